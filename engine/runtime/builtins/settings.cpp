// Built-ins that keep a macro's settings in the current user's registry.
#include "base/handles.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/runtime/builtins/result_array.h"
#include "engine/runtime/calls/builtin.h"

namespace kvb {
namespace {

// Reads, writes, lists and deletes text values below HKEY_CURRENT_USER. SettingsSection takes the
// application and section from the first two arguments and builds the key's path, which
// OpenUserKey opens, or creates when a setting is saved. The bodies refuse empty names before they
// touch the registry, since an empty part would address a different key or a key's default value.
constexpr DWORD kLongestSettingName = 4097;

/// An application name that begins with "..\" steps out of the common settings key.
OwnedWString SettingsPath(std::wstring_view application)
{
    // The backslash after the dots is kept as the separator: `..\Tool` gives `Software\Tool`.
    if (application.starts_with(L"..\\")) return Concat(L"Software", application.substr(2));
    return Concat(L"Software\\VB and VBA Program Settings\\", application);
}

/// The application and the section that the first two arguments name.
struct SettingsSection {
    explicit SettingsSection(BuiltinCall& call) : application(call.Text(0)), name(call.Text(1)) {}

    bool IsNamed() const { return !application.empty() && !name.empty(); }
    // Call it only when IsNamed holds: with an empty section the path would end at the
    // application's own key.
    OwnedWString Path() const { return Concat(SettingsPath(application), L'\\', name); }

    OwnedWString application;
    OwnedWString name;
};

// By default only an existing key is opened; RegCreateKeyW has the same signature and also makes a
// missing one. Failure gives an empty handle, which callers must test.
RegistryKey OpenUserKey(const OwnedWString& path, decltype(&RegOpenKeyW) open = RegOpenKeyW)
{
    HKEY key;
    return RegistryKey(open(HKEY_CURRENT_USER, path.c_str(), &key) == ERROR_SUCCESS ? key : nullptr);
}

/// Nothing unless the value exists and is text.
std::optional<OwnedWString> ReadSetting(const RegistryKey& key, const wchar_t* name)
{
    DWORD type, size;
    // The first query passes no buffer and learns only type and size. Numbers and expandable
    // strings count as absent.
    if (!key || RegQueryValueExW(key.Get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    // The size is in bytes, and stored text need not end in a zero, so there is room for one more
    // character: `ab` with its zero takes 6 bytes and gets 4 characters.
    OwnedWString text(size / sizeof(wchar_t) + 1, L'\0');
    // `size` still holds the buffer's limit, so a value that has grown since the first query fails
    // here instead of overrunning the buffer.
    if (RegQueryValueExW(key.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // Copying from the C string ends the text at its first zero and drops the padding.
    return text.c_str();
}

OwnedWString SettingArgument(BuiltinCall& call)
{
    // The fourth argument is GetSetting's fallback and SaveSetting's new value; Null counts as
    // empty text in both.
    return call.Optional(3) ? call[3].ToOwnedWString(TextMode::NullAsEmpty) : OwnedWString();
}

void GetSetting(BuiltinCall& call)
{
    const SettingsSection section(call);
    const OwnedWString name = call.Text(2), fallback = SettingArgument(call);
    // Asked after the conversions above, so that a stop they caused ends the call before the
    // registry is read.
    if (!section.IsNamed() || name.empty() || call.code.StopRequested()) return RaiseError(Error::InvalidArgument);
    // The fallback covers a missing key, a missing value and one that is not text.
    call.result->SetText(ReadSetting(OpenUserKey(section.Path()), name.c_str()).value_or(fallback));
}

void SaveSetting(BuiltinCall& call)
{
    const SettingsSection section(call);
    const OwnedWString name = call.Text(2), setting = SettingArgument(call);
    if (!section.IsNamed() || name.empty() || call.code.StopRequested()) return RaiseError(Error::InvalidArgument);

    const RegistryKey key = OpenUserKey(section.Path(), RegCreateKeyW);
    const auto* data = reinterpret_cast<const BYTE*>(setting.c_str());
    // REG_SZ data is counted in bytes with its final zero: `ab` takes 6, an empty setting 2.
    const DWORD size = (setting.size() + 1) * sizeof(wchar_t);
    if (!key || RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ, data, size) != ERROR_SUCCESS)
        RaiseError(Error::InvalidArgument);
}

void DeleteSetting(BuiltinCall& call)
{
    const SettingsSection section(call);
    const bool wholeSection = !call.Optional(2);
    const OwnedWString name = wholeSection ? section.name : call.Text(2);
    if (!section.IsNamed() || name.empty()) return RaiseError(Error::InvalidArgument);

    // A section is a key below the application's key, while a setting is a value in the section's
    // key, so the parent to open differs.
    const RegistryKey parent = OpenUserKey(wholeSection ? SettingsPath(section.application) : section.Path());
    const auto remove = wholeSection ? RegDeleteKeyW : RegDeleteValueW;
    // A parent that cannot be opened passes silently, but a failed removal raises. RegDeleteKeyW
    // also refuses a key that has subkeys.
    if (parent && remove(parent.Get(), name.c_str()) != ERROR_SUCCESS) RaiseError(Error::InvalidArgument);
}

void GetAllSettings(BuiltinCall& call)
{
    const SettingsSection section(call);
    if (!section.IsNamed()) return RaiseError(Error::InvalidArgument);
    const RegistryKey key = OpenUserKey(section.Path());
    // A section that cannot be opened, like one without values, leaves the result unset.
    if (!key) return;

    DWORD count;
    if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return RaiseError(Error::InvalidArgument);
    if (count == 0) return;

    // Storage runs down the first column, then the second: with 3 settings, row 1 has its name at
    // position 1 and its value at position 4.
    ResultArray<VT_BSTR> table(count, 2);
    if (!table) return;
    for (DWORD row = 0; row < count; ++row) {
        wchar_t name[kLongestSettingName + 1];
        // RegEnumValueW overwrites the length with that of the name, so it is set anew for each
        // row.
        DWORD length = std::size(name);
        const bool named =
            RegEnumValueW(key.Get(), row, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        const std::optional<OwnedWString> setting = named ? ReadSetting(key, name) : std::nullopt;
        // One value that is not text, or that vanished since the count, fails the whole call.
        if (!setting) return RaiseError(Error::InvalidArgument);
        // Detach hands the string over to the array, which owns it from here on.
        table[row] = ToBstr(name).Detach();
        table[count + row] = ToBstr(*setting).Detach();
    }
    table.MoveInto(*call.result);
}

} // namespace

BuiltinFamily SettingsBuiltins()
{
    static constexpr BuiltinDescriptor kFamily[] = {
        Builtin(Token::DeleteSetting, "$$[$", kNoResult, DeleteSetting),
        Builtin(Token::GetAllSettings, "$$", KV_VARIANT, GetAllSettings),
        Builtin(Token::GetSetting, "$$$[?", KV_STR, GetSetting),
        Builtin(Token::SaveSetting, "$$$?", kNoResult, SaveSetting),
    };
    return kFamily;
}

} // namespace kvb
