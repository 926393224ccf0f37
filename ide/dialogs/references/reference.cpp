// Reading, showing, resolving and writing one reference.
#include "ide/dialogs/references/reference.h"

#include "base/bstr.h"
#include "base/com_ptr.h"
#include "library/ide_services.h"
#include <korvane/automation.h>

#include <cwchar>

namespace kvb::ide {
namespace {

/// The part of `text` from `start` up to the next '#', or -1 when none follows.
int NextField(const WString& text, int start, WString& field)
{
    const int hash = text.FindChar(L'#', start);
    if (hash < 0) return -1;
    field = text.Mid(start, hash - start);
    return hash + 1;
}

WString FromBstr(BSTR text)
{
    Bstr owned = Bstr::Adopt(text);
    return WString(owned.Text());
}

WString BadPrefix(ReferenceEnvironment& env) { return env.LoadString(kBadReferenceString).Concat(L": "); }

WString Decimal(int value)
{
    wchar_t buffer[16];
    swprintf(buffer, 16, L"%d", value);
    return WString(buffer);
}

/// Compares this entry's text with the other's over the length of this one, ignoring case.
bool SameOverOwnLength(const WString& mine, const WString& theirs)
{
    const int length = mine.Length();
    return theirs.Length() >= length &&
           CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, mine.Text(), length, theirs.Text(), length) == CSTR_EQUAL;
}

WString LocaleText(LCID locale, LCTYPE what)
{
    wchar_t buffer[128];
    if (!GetLocaleInfoW(locale, what, buffer, 128)) return {};
    return WString(buffer);
}

DISPID BridgeMember(IDispatch* bridge, const wchar_t* method)
{
    return bridge ? OA_GetDispatchIDW(bridge, method) : DISPID_UNKNOWN;
}

} // namespace

bool StartsWithNoCase(const wchar_t* text, const wchar_t* prefix)
{
    const int length = TextLength(prefix);
    return TextLengthMax(text, length) == length &&
           CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text, length, prefix, length) == CSTR_EQUAL;
}

int ReadLenientHex(const wchar_t* text, int count)
{
    unsigned value = 0;
    if (!text) return 0;
    for (int i = 0; text[i] && (count < 0 || i < count); ++i) {
        const wchar_t c = text[i];
        value <<= 4;
        if (c >= L'0' && c <= L'9')
            value += c - L'0';
        else if (c >= L'A' && c <= L'F')
            value += c - L'A' + 10;
        else if (c >= L'a' && c <= L'f')
            value += c - L'a' + 10;
    }
    return static_cast<int>(value);
}

WString ParseAssemblyAttribute(WString& displayName, const wchar_t* attribute)
{
    WString key;
    key.InitConcat3(L", ", attribute, L"=");
    const int at = displayName.Find(key.Text());
    if (at < 0) return {};
    const int valueStart = at + key.Length();
    const int comma = displayName.FindChar(L',', valueStart);
    WString value = displayName.Mid(valueStart, comma < 0 ? kNone : comma - valueStart);
    if (comma < 0)
        displayName.Truncate(at);
    else
        displayName.Delete(at, comma - at);
    return value;
}

// ---- The managed bridge ----

bool BridgeAsksTwo(IDispatch* bridge, const wchar_t* method, const wchar_t* first, const wchar_t* second)
{
    const DISPID member = BridgeMember(bridge, method);
    if (member == DISPID_UNKNOWN) return false;
    OA_ArgBlock block;
    OA_ArgStart(2, &block);
    OA_ArgAddStringW(&block, first);
    OA_ArgAddStringW(&block, second);
    return OA_InvokeBOOL(bridge, member, &block, nullptr) != FALSE;
}

WString BridgeText(IDispatch* bridge, const wchar_t* method, const wchar_t* argument)
{
    const DISPID member = BridgeMember(bridge, method);
    if (member == DISPID_UNKNOWN) return {};
    OA_ArgBlock block;
    OA_ArgStart(1, &block);
    OA_ArgAddStringW(&block, argument);
    return FromBstr(OA_InvokeBSTRW(bridge, member, &block, nullptr));
}

bool BridgeGivesObject(IDispatch* bridge, const wchar_t* method, const wchar_t* argument)
{
    const DISPID member = BridgeMember(bridge, method);
    if (member == DISPID_UNKNOWN) return false;
    OA_ArgBlock block;
    OA_ArgStart(1, &block);
    OA_ArgAddStringW(&block, argument);
    ComPtr<IDispatch> loaded = ComPtr<IDispatch>::Adopt(OA_InvokeDisp(bridge, member, &block, nullptr));
    return loaded.Get() != nullptr;
}

// ---- Reference ----

WString Reference::GetLine() const
{
    WString line;
    line.InitConcat3(kReferencePrefix, GetText().Text(), L"\r\n");
    return line;
}

// ---- ComReference ----

ComReference::ComReference(const wchar_t* description_, const wchar_t* guid_, const wchar_t* versionText_,
                           const wchar_t* lcidText_, const wchar_t* path_, const wchar_t* name_, int major_, int minor_,
                           bool checked_)
    : description(description_), guid(guid_), versionText(versionText_), lcidText(lcidText_), path(path_), name(name_),
      major(major_), minor(minor_)
{
    checked = checked_;
}

void ComReference::InitFromText(const wchar_t* line, const wchar_t* nameOverride, bool fixed_)
{
    checked = true;
    fixed = fixed_;
    major = minor = -1;
    const wchar_t* rest = line ? line : L"";
    if (StartsWithNoCase(rest, kReferencePrefix)) rest += kReferencePrefixLength;
    const WString text(rest);
    lineText_ = text;
    description = text;

    if (text.FirstChar() != L'{') {
        const int gt = text.FindChar(L'>');
        if (gt >= 0) {
            guid = text.Left(gt + 1);
            path = text.Mid(gt + 1);
            description.Free();
            name.Free();
            bad = false;
        }
        return;
    }
    if (nameOverride && *nameOverride) description.Assign(nameOverride);
    hasDescription = !description.IsEmpty();

    int at = NextField(text, 0, guid);
    if (at < 0) return;
    at = NextField(text, at, versionText);
    if (at < 0) return;
    const int dot = versionText.FindChar(L'.');
    if (dot < 0) return;
    major = ReadLenientHex(versionText.Text(), dot);
    minor = ReadLenientHex(versionText.Text() + dot + 1);
    if ((at = NextField(text, at, lcidText)) < 0) return;
    if ((at = NextField(text, at, path)) < 0) return;
    WString described;
    if ((at = NextField(text, at, described)) < 0) return;
    // A line that carries its own description keeps it, over the name the editor offered the line under.
    description = described;
    hasDescription = !description.IsEmpty();
    name = text.Mid(at);
}

void ComReference::SetName(const wchar_t* newName)
{
    if (name.Equals(newName ? newName : L"")) return;
    name.Assign(newName);
    lineText_.Free();
}

void ComReference::CopyName(const Reference& other)
{
    if (other.IsNet()) return;
    SetName(static_cast<const ComReference&>(other).name.Text());
}

WString ComReference::GetText() const
{
    if (!lineText_.IsEmpty()) return lineText_;
    if (IsProject()) return guid.Concat(path);
    WString text(guid);
    for (const WString* field : {&versionText, &lcidText, &path, &description}) {
        text.Append(L"#");
        text.Append(*field);
    }
    if (!name.IsEmpty()) {
        text.Append(L"#");
        text.Append(name);
    }
    return text;
}

WString ComReference::GetDisplayText(ReferenceEnvironment& env) const
{
    if (IsProject()) return env.MacroCaption(guid.Text());
    WString text;
    if (bad) text = BadPrefix(env);
    if (hasDescription)
        text.Append(description);
    else if (!path.IsEmpty())
        text.Append(path);
    else if (!guid.IsEmpty())
        text.Append(guid);
    else
        text.Append(description);
    if (major != -1) {
        text.Append(L" (");
        text.Append(Decimal(major));
        text.Append(L".");
        text.Append(Decimal(minor));
        text.Append(L")");
    }
    return text;
}

WString ComReference::GetLanguageText(ReferenceEnvironment& env) const
{
    const LCID locale = static_cast<LCID>(ReadLenientHex(lcidText.Text()));
    if (locale == 0) return env.LoadString(kStandardLanguageString);
    const LANGID primary = static_cast<LANGID>(locale & 0x3FF);
    WString text = LocaleText(MAKELCID(primary, SORT_DEFAULT), LOCALE_SNATIVELANGNAME);
    if (primary != 0 && !text.IsEmpty()) {
        const WString country = LocaleText(locale, LOCALE_SNATIVECTRYNAME);
        if (country.IsEmpty()) return {};
        text.Append(L"/");
        text.Append(country);
    }
    return text;
}

bool ComReference::Matches(ReferenceEnvironment&, const Reference& other) const
{
    if (other.IsNet()) return false;
    const auto& that = static_cast<const ComReference&>(other);
    return SameOverOwnLength(guid, that.guid) && SameOverOwnLength(lcidText, that.lcidText);
}

void ComReference::Resolve(ReferenceEnvironment&)
{
    if (resolved) return;
    GUID library{};
    if (guid.IsEmpty() || FAILED(IIDFromString(const_cast<wchar_t*>(guid.Text()), &library))) return;
    ITypeLib* loaded = nullptr;
    if (FAILED(LoadTypeLibFromRegistry(library, static_cast<WORD>(major), static_cast<WORD>(minor),
                                       static_cast<LCID>(ReadLenientHex(lcidText.Text())), &loaded)) ||
        !loaded) {
        bad = true;
        return;
    }
    ComPtr<ITypeLib> typeLib = ComPtr<ITypeLib>::Adopt(loaded);
    BSTR libName = nullptr, docString = nullptr;
    if (SUCCEEDED(typeLib->GetDocumentation(-1, &libName, &docString, nullptr, nullptr))) {
        const WString libraryName = FromBstr(libName);
        const WString doc = FromBstr(docString);
        if (name.IsEmpty()) name = libraryName;
        if (!doc.IsEmpty()) {
            description = doc;
            hasDescription = true;
        }
        resolved = true;
    } else {
        // A library whose own documentation cannot be read still serves a reference that names nothing.
        resolved = description.IsEmpty();
    }
    bad = !resolved;
}

bool ComReference::IsBetterThan(ReferenceEnvironment&, const Reference& other) const
{
    const auto& that = static_cast<const ComReference&>(other);
    return major > that.major || (major == that.major && minor > that.minor);
}

bool ComReference::IsAcceptableFor(ReferenceEnvironment& env, const Reference& other) const
{
    // A line whose version does not fit a library's 16-bit parts (one that overflows reads as -1) names no version
    // that a registered one could be higher than: it keeps its own entry.
    const auto& that = static_cast<const ComReference&>(other);
    return that.HasLibraryVersion() && IsBetterThan(env, other);
}

bool ComReference::IsSameVersion(ReferenceEnvironment&, const Reference& other) const
{
    const auto& that = static_cast<const ComReference&>(other);
    return major == that.major && minor == that.minor;
}

// ---- NetReference ----

NetReference::NetReference(const wchar_t* displayName_, const wchar_t* path_, bool checked_)
    : displayName(displayName_), path(path_)
{
    checked = checked_;
    CheckArchitecture();
}

void NetReference::InitFromText(const wchar_t* line, bool checked_)
{
    const wchar_t* whole = line ? line : L"";
    displayName.Assign(StartsWithNoCase(whole, kNetLinePrefix) ? whole + kReferencePrefixLength + 1 : whole);
    if (StartsWithNoCase(whole, kReferencePrefix)) lineText_.Assign(whole + kReferencePrefixLength);
    path = ParseAssemblyAttribute(displayName, L"Path");
    checked = checked_;
    CheckArchitecture();
}

void NetReference::CheckArchitecture()
{
    WString name(displayName);
    const WString architecture = ParseAssemblyAttribute(name, L"processorArchitecture");
    if (!architecture.IsEmpty() && lstrcmpiW(architecture.Text(), L"MSIL") != 0 &&
        lstrcmpiW(architecture.Text(), L"x86") != 0)
        bad = true;
}

WString NetReference::GetDisplayText(ReferenceEnvironment& env) const
{
    WString text;
    if (bad) text = BadPrefix(env);
    WString shown(displayName);
    ParseAssemblyAttribute(shown, L"Culture");
    ParseAssemblyAttribute(shown, L"PublicKeyToken");
    text.Append(shown);
    return text;
}

WString NetReference::GetLanguageText(ReferenceEnvironment&) const
{
    WString name(displayName);
    return ParseAssemblyAttribute(name, L"Culture");
}

WString NetReference::GetName() const
{
    const int comma = displayName.FindChar(L',');
    return comma < 0 ? displayName : displayName.Left(comma);
}

WString NetReference::GetLocation() const { return path.IsEmpty() ? WString(L"Global Assembly Cache") : path; }

WString NetReference::GetText() const
{
    if (!lineText_.IsEmpty()) return lineText_;
    WString text;
    text.InitConcat(L"#", displayName.Text());
    if (!path.IsEmpty()) {
        text.Append(L", Path=");
        text.Append(path);
    }
    return text;
}

bool NetReference::Matches(ReferenceEnvironment& env, const Reference& other) const
{
    if (!other.IsNet()) return false;
    const auto& that = static_cast<const NetReference&>(other);
    if (path.IsEmpty() != that.path.IsEmpty()) return false;
    if (!path.IsEmpty() && lstrcmpiW(path.Text(), that.path.Text()) == 0) return true;
    return BridgeAsksTwo(env.NetBridge(), L"ReferenceMatch", displayName.Text(), that.displayName.Text());
}

void NetReference::Resolve(ReferenceEnvironment& env)
{
    if (resolved) return;
    IDispatch* bridge = env.NetBridge();
    resolved = path.IsEmpty() ? BridgeGivesObject(bridge, L"LoadAssembly", displayName.Text())
                              : BridgeGivesObject(bridge, L"LoadAssemblyFile", path.Text());
    bad = !resolved;
}

bool NetReference::IsBetterThan(ReferenceEnvironment& env, const Reference& other) const
{
    const auto& that = static_cast<const NetReference&>(other);
    return BridgeAsksTwo(env.NetBridge(), L"ReferenceBetter", displayName.Text(), that.displayName.Text());
}

} // namespace kvb::ide
