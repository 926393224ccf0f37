// The references a module's '#Reference lines name: registered type libraries, other projects of the code unit and,
// in the .NET dialect, assemblies. A reference is read from its line, resolved against the registry or the managed
// bridge, shown in the references dialog and written back as the same line. Nothing here needs a window, so the
// line formats are tested as plain text.
#pragma once

#include "base/platform.h"
#include "ide/editor/text/wstring.h"

namespace kvb::ide {

/// What a reference asks of the editor it is listed for.
class ReferenceEnvironment {
public:
    /// A string of the editor's string table.
    virtual WString LoadString(int id) = 0;
    /// The caption the editor shows for a project prefix ("Name>").
    virtual WString MacroCaption(const wchar_t* prefix) = 0;
    /// The code unit's .NET utility object, lent; null where .NET is not available.
    virtual IDispatch* NetBridge() = 0;

protected:
    ~ReferenceEnvironment() = default;
};

inline constexpr int kBadReferenceString = 623;
inline constexpr int kStandardLanguageString = 624;
inline constexpr wchar_t kReferencePrefix[] = L"'#Reference ";
inline constexpr int kReferencePrefixLength = 12;
inline constexpr wchar_t kTypeLibLinePrefix[] = L"'#Reference {";
inline constexpr int kTypeLibLinePrefixLength = 13;
inline constexpr wchar_t kNetLinePrefix[] = L"'#Reference #";

/// One entry of a module's references. The list that shows it owns it.
class Reference {
public:
    virtual ~Reference() = default;

    virtual bool IsNet() const = 0;
    /// Takes the other's alias.
    virtual void CopyName(const Reference& other) = 0;
    virtual WString GetDisplayText(ReferenceEnvironment& env) const = 0;
    virtual WString GetLanguageText(ReferenceEnvironment& env) const = 0;
    virtual WString GetName() const = 0;
    virtual WString GetLocation() const = 0;
    /// The line's text after "'#Reference ".
    virtual WString GetText() const = 0;
    /// The same library or assembly; `other` is of the same kind.
    virtual bool Matches(ReferenceEnvironment& env, const Reference& other) const = 0;
    virtual void Resolve(ReferenceEnvironment& env) = 0;
    virtual bool IsBetterThan(ReferenceEnvironment& env, const Reference& other) const = 0;
    virtual bool IsAcceptableFor(ReferenceEnvironment& env, const Reference& other) const = 0;
    virtual bool IsSameVersion(ReferenceEnvironment& env, const Reference& other) const = 0;

    /// The whole module line: "'#Reference ", the text, CR LF.
    WString GetLine() const;
    /// Takes the module line that `other` was read from as its own text, so that a library the module names in the
    /// version it has is written back as the module wrote it, until the user gives it a name.
    void KeepLineOf(const Reference& other) { lineText_ = other.lineText_; }

    bool fixed = false;    // belongs to the host or the project: never unchecked, moved, renamed or written
    bool resolved = false; // its library or assembly was found
    bool bad = false;      // resolving failed
    bool checked = false;  // the module uses it; only checked references are written
    /// Chosen by one of the module's own lines: the host's libraries that name the same library leave it unfixed,
    /// so that the module keeps it.
    bool named = false;

protected:
    /// The text of the module line this reference was read from, while it still says what the reference is: a line
    /// that no candidate took is written back as it was read.
    WString lineText_;
};

/// A registered type library, or another project of the code unit.
class ComReference final : public Reference {
public:
    ComReference() = default;
    ComReference(const wchar_t* description, const wchar_t* guid, const wchar_t* versionText, const wchar_t* lcidText,
                 const wchar_t* path, const wchar_t* name, int major, int minor, bool checked);

    /// Reads a module line (with or without its "'#Reference "): the fields up to the first one missing.
    void InitFromText(const wchar_t* line, const wchar_t* nameOverride, bool fixed);
    /// The alias typed in the dialog; the line is then written from the fields.
    void SetName(const wchar_t* name);
    bool IsProject() const { return !guid.IsEmpty() && guid.FirstChar() != L'{'; }
    /// Both version parts were read and fit a type library's version.
    bool HasLibraryVersion() const { return major >= 0 && major <= 0xFFFF && minor >= 0 && minor <= 0xFFFF; }

    bool IsNet() const override { return false; }
    void CopyName(const Reference& other) override;
    WString GetDisplayText(ReferenceEnvironment& env) const override;
    WString GetLanguageText(ReferenceEnvironment& env) const override;
    WString GetName() const override { return description; }
    WString GetLocation() const override { return path; }
    WString GetText() const override;
    bool Matches(ReferenceEnvironment& env, const Reference& other) const override;
    void Resolve(ReferenceEnvironment& env) override;
    bool IsBetterThan(ReferenceEnvironment& env, const Reference& other) const override;
    bool IsAcceptableFor(ReferenceEnvironment& env, const Reference& other) const override;
    bool IsSameVersion(ReferenceEnvironment& env, const Reference& other) const override;

    WString description;
    WString guid;        // braced; for a project the prefix up to and including '>'
    WString versionText; // major '.' minor in hexadecimal, as written
    WString lcidText;
    WString path;
    WString name; // the alias; may be empty
    int major = -1;
    int minor = -1;
    bool hasDescription = true;
};

/// A .NET assembly.
class NetReference final : public Reference {
public:
    NetReference() = default;
    NetReference(const wchar_t* displayName, const wchar_t* path, bool checked);

    void InitFromText(const wchar_t* line, bool checked);
    /// Marks an assembly built for another processor bad.
    void CheckArchitecture();

    bool IsNet() const override { return true; }
    void CopyName(const Reference&) override {}
    WString GetDisplayText(ReferenceEnvironment& env) const override;
    WString GetLanguageText(ReferenceEnvironment& env) const override;
    WString GetName() const override;
    WString GetLocation() const override;
    WString GetText() const override;
    bool Matches(ReferenceEnvironment& env, const Reference& other) const override;
    void Resolve(ReferenceEnvironment& env) override;
    bool IsBetterThan(ReferenceEnvironment& env, const Reference& other) const override;
    bool IsAcceptableFor(ReferenceEnvironment&, const Reference&) const override { return true; }
    bool IsSameVersion(ReferenceEnvironment&, const Reference&) const override { return false; }

    WString displayName; // without its Path attribute
    WString path;        // empty for an assembly of the global cache
};

/// Version parts and locales: every unit shifts the value by four bits, and a hexadecimal digit adds itself.
int ReadLenientHex(const wchar_t* text, int count = -1);
/// Takes ", <attribute>=<value>" out of an assembly display name and answers the value (empty when absent).
WString ParseAssemblyAttribute(WString& displayName, const wchar_t* attribute);
/// The text begins with the prefix, ignoring case.
bool StartsWithNoCase(const wchar_t* text, const wchar_t* prefix);

// ---- The managed bridge, by method name. Each answers as a refusal when the bridge is null or fails. ----
bool BridgeAsksTwo(IDispatch* bridge, const wchar_t* method, const wchar_t* first, const wchar_t* second);
WString BridgeText(IDispatch* bridge, const wchar_t* method, const wchar_t* argument);
/// Whether the method answered an object (which is let go at once).
bool BridgeGivesObject(IDispatch* bridge, const wchar_t* method, const wchar_t* argument);

} // namespace kvb::ide
