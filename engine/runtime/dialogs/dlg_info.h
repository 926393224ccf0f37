// The guard of a dialog whose controls the engine creates from a description, and the window procedures that feed it.
#pragma once

#include "engine/runtime/dialogs/dlg.h"
#include "engine/runtime/dialogs/info.h"

#include <korvane/api.h>

#include <memory>

namespace kvb {

/// The notification code by which a button reports that it has got the focus.
constexpr int kButtonFocusedCode = 100;
/// Posted to a dialog; the wParam is what its dialog function will be told.
constexpr UINT kFunctionKeyMessage = kOfferSysCommandMessage + 1;

class KV_DlgInfo : public KV_Info {
public:
    bool PumpMessages() override;

    /// What the dialog procedure answers.
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    KV_DlgInfo(CodeUnit& code, std::shared_ptr<KV_Dlg> description)
        : KV_Info(code), description_(std::move(description))
    {
    }

    virtual bool IsDialogEnabled() const { return true; }
    virtual bool OnCommand(int id, int notification) = 0;
    virtual void OnFunctionKey(int /*key*/) {}
    /// The dialog window itself has got the focus.
    virtual void OnSetFocus() = 0;

    /// For `CreateDialogParam` and `DialogBoxParam`.
    LPARAM CreationParameter() { return reinterpret_cast<LPARAM>(this); }

    std::shared_ptr<KV_Dlg> description_;
};

} // namespace kvb

KVB_API(INT_PTR) KV_DynamicDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
KVB_API(LRESULT) KV_ButtonWndProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam);
