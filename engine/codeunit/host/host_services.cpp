// What a code unit asks of its host: source texts, names, captions and consent.
#include "automation/strings.h"
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/host/host_method.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/name_selection.h"
#include "engine/core/errors.h"
#include "resources/string_ids.h"

#include <algorithm>

#include <new>

namespace kvb {

namespace {

constexpr wchar_t kEndOfFileMark = 0x1A;

/// The word for a module that has no file yet, by the letter after its "?".
std::optional<StringId> WordForUnsavedModule(std::wstring_view name)
{
    if (name.size() < 2 || name[0] != L'?') return std::nullopt;
    switch (name[1]) {
    case L'A': return StringId::Macro;
    case L'B': return StringId::Module;
    case L'C': return StringId::Object;
    case L'D': return StringId::Class;
    default: return std::nullopt;
    }
}

} // namespace

HostMethod::HostMethod(KV_CodeImp& code, const wchar_t* name)
    : callback_(code.Callback()), unit_(code.GetDispatch()),
      id_(callback_ ? OA_GetDispatchIDW(callback_.Get(), name) : DISPID_UNKNOWN)
{
}

void HostMethod::Dispatch(std::span<Variant> arguments, Variant* result) const
{
    std::reverse(arguments.begin(), arguments.end());
    DISPPARAMS parameters{arguments.data(), nullptr, static_cast<UINT>(arguments.size()), 0};
    ExcepInfo exception;
    const HRESULT outcome =
        callback_->Invoke(id_, IID_NULL, kEnglishLocale, DISPATCH_METHOD, &parameters, result, &exception, nullptr);
    if (FAILED(outcome) && result) result->Reset();
}

Variant HostMethod::Coerce(Variant value, VARTYPE type)
{
    if (value.vt != type && value.vt != VT_EMPTY &&
        FAILED(VariantChangeTypeEx(&value, &value, kEnglishLocale, 0, type)))
        value.Reset();
    return value;
}

void KV_CodeImp::HostNotifyAction(std::wstring_view text, int32_t id)
{
    CurrentTrace(*this).Event(TraceVerb::None, text);
    HostMethod(*this, L"NotifyAction").Call(text, id);
}

OwnedWString KV_CodeImp::HostGetTarget() { return HostMethod(*this, L"GetTarget").CallForText(); }

bool KV_CodeImp::HostNewMacroInstance(KV_Macroobject& instance, std::wstring_view parameter)
{
    const HostMethod method(*this, L"NewMacroInstance");
    if (!method) return true;
    const KV_Macro* macro = &instance.Macro();
    if (std::ranges::count(macrosMakingInstances_, macro) != 0) return false;

    macrosMakingInstances_.push_back(macro);
    const ScopeExit done([&] { macrosMakingInstances_.pop_back(); });
    const ScopedValue making(newmacroobject_, &instance);
    const Variant answer = method.CallFor(VT_DISPATCH, macro->GetQualifiedName(), parameter);
    instance.SetCloneDispatch(ComPtr(answer.vt == VT_DISPATCH ? answer.pdispVal : nullptr));
    return instance.CloneDispatch() != nullptr;
}

bool KV_CodeImp::HostParseMacroProperties(KV_Macro& macro, std::wstring_view properties)
{
    constexpr int32_t kAddingModuleExtensions = -1;
    const HostMethod method(*this, L"ParseMacroProperties");
    if (!method) return true;
    const ScopedValue mode(settings_.userextension_, kAddingModuleExtensions);
    return method.CallForBool(macro.GetQualifiedName(), properties);
}

bool KV_CodeImp::HostSetMacroReferences(std::wstring_view name)
{
    const HostMethod method(*this, L"SetMacroReferences");
    return !method || method.CallForBool(name);
}

bool KV_CodeImp::HostEditEventCode(std::wstring_view handler, bool any)
{
    const HostMethod method(*this, L"EditEventCode");
    method.Call(handler, any);
    return static_cast<bool>(method);
}

bool KV_CodeImp::HostDesignModeChanging(bool designMode)
{
    return HostMethod(*this, L"DesignModeChanging").CallForBool(designMode);
}

OwnedWString KV_CodeImp::MapMacroName(std::wstring_view name, std::wstring_view baseName)
{
    const KV_Project* project = SelectedProject();
    if (project && name.starts_with(L'"')) {
        std::wstring_view quoted = name;
        name = TakeQuotedWord(quoted);
    }
    if (!project || !project->IsDefault() || name.empty() || IsOwnModuleName(name)) return OwnedWString(name);
    const HostMethod method(*this, L"MapMacroName");
    if (!method) return OwnedWString(name);

    const bool asksForNames = name.ends_with(L'?');
    if (asksForNames) name.remove_suffix(1);
    return method.CallForText(name, baseName) + (asksForNames ? L"?" : L"");
}

std::optional<OwnedWString> KV_CodeImp::TakeMacroPathPart(std::wstring_view& path)
{
    const size_t bar = path.find(L'|');
    if (bar == path.npos) return std::nullopt;
    const std::wstring_view name = path.substr(0, bar);
    path.remove_prefix(bar + 1);
    return MapMacroName(name);
}

OwnedWString KV_CodeImp::GetMacroCaption(std::wstring_view name)
{
    OwnedWString caption(name);
    const KV_Project* project = SelectedProject();
    if (!project) return caption;
    if (const HostMethod method(*this, L"GetMacroCaption"); method && project->IsDefault())
        caption = method.CallForText(name);

    if (const std::optional<StringId> word = WordForUnsavedModule(caption)) {
        caption.replace(0, 2, LoadStringResource(ToNumber(*word)));
    } else if (caption == L">") {
        caption = LoadStringResource(ToNumber(StringId::General));
    }
    caption.erase(0, caption.rfind(L'\\') + 1);
    ReplaceAll(caption, L"\r\n", L" ");
    ReplaceAll(caption, L"|", L" ");
    return caption;
}

/// The host knows nothing of these modules, so it must not turn their names into paths.
bool KV_CodeImp::IsOwnModuleName(std::wstring_view name) const
{
    return EqualsNoCase(name, kHiddenCodeName) || name == GetRunThisModuleName();
}

std::optional<OwnedWString> KV_CodeImp::ReadMacroText(std::wstring_view name)
{
    if (EqualsNoCase(name, kHiddenCodeName)) return hiddenCode_;
    if (name == GetRunThisModuleName()) return std::exchange(macrorunthiscode_, {});

    const HostMethod method(*this, L"ReadMacro");
    OwnedWString text = method.CallForText(name);
    // Without memory to ask, the module is not missing: the load fails for want of memory.
    if (method.MissedText()) throw std::bad_alloc();
    if (text.empty()) return std::nullopt;
    text.resize(std::min(text.find(kEndOfFileMark), text.size()));
    return text;
}

std::optional<OwnedWString> KV_CodeImp::ReadProjectText()
{
    const KV_Project* project = SelectedProject();
    return project ? ReadMacroText(Concat(project->GetName(), L">")) : std::nullopt;
}

void KV_CodeImp::SetRunThisCode(std::wstring_view code)
{
    ++macrorunthisnumber_;
    // A line end of either kind makes the text a module; a line alone is the body of its Main.
    const bool isModule = code.find_first_of(L"\r\n") != code.npos;
    macrorunthiscode_ = isModule ? OwnedWString(code) : Concat(L"Public Sub Main\r\n", code, L"\r\nEnd Sub\r\n");
    macrorunthiswrapped_ = !isModule;
}

OwnedWString KV_CodeImp::GetRunThisModuleName() const
{
    return TextBuffer().Append(L"*xMacroRunThis").AppendDecimal(macrorunthisnumber_).Append(L"*").ToOwnedWString();
}

} // namespace kvb
