// What the engine's lower folders ask of the host through their code unit: module texts, debug output,
// notifications and the host's turn to handle its events. The code unit's host side implements it.
#pragma once

#include "engine/core/text.h"
#include "engine/core/unit/exec_state.h"

#include <optional>

struct _NetUtil;

namespace kvb {

class KV_Macro;
class KV_Project;

class UnitHost {
public:
    /// The id of a debugger text that answers no command.
    static constexpr int32_t kUnsolicited = -1;

    /// The owner as the host sees it. Lent.
    virtual IDispatch* GetDispatch() const = 0;
    /// Lent; null only while the code unit is being destroyed.
    virtual IDispatch* Callback() const = 0;
    virtual bool DoesEvents() const = 0;

    virtual void Notify(Notification code, KV_Macro* macro = nullptr, KV_Project* project = nullptr) = 0;
    virtual void HostNotifyAction(std::wstring_view text, int32_t id = kUnsolicited) = 0;
    /// Tells the host that the prototypes of the unit's procedures have changed.
    virtual void SendPrototypeChange() = 0;

    /// The name by which the host knows a module; `baseName` is the module that names it.
    virtual OwnedWString MapMacroName(std::wstring_view name, std::wstring_view baseName = {}) = 0;
    /// Takes the "module|" off a path and answers it mapped; nothing when there is no "|".
    virtual std::optional<OwnedWString> TakeMacroPathPart(std::wstring_view& path) = 0;
    virtual OwnedWString GetMacroCaption(std::wstring_view name) = 0;
    /// Nothing when there is no such module.
    virtual std::optional<OwnedWString> ReadMacroText(std::wstring_view name) = 0;
    virtual bool HostParseMacroProperties(KV_Macro& macro, std::wstring_view properties) = 0;
    /// False when the host has installed the references itself.
    virtual bool HostSetMacroReferences(std::wstring_view name) = 0;
    /// False when the host has no such method.
    virtual bool HostEditEventCode(std::wstring_view handler, bool any) = 0;
    /// Keeps the code until the module `GetRunThisModuleName` is read.
    virtual void SetRunThisCode(std::wstring_view code) = 0;
    virtual OwnedWString GetRunThisModuleName() const = 0;
    /// Looked up when none has been set.
    virtual const OwnedWString& GetHelpFile() = 0;

    /// The bridge's services, started on first use; null when there is no bridge.
    virtual _NetUtil* GetNetUtil() = 0;
    /// Starts the bridge and refers to its core library, at the first call.
    virtual void EnsureNetReference() = 0;
    virtual bool IsNetAvailable() = 0;

protected:
    ~UnitHost() = default;
};

} // namespace kvb
