// The guard that stands on the thread's stack while the engine shows a dialog or a message box.
//
// Through it the rest of the engine pumps the dialog's messages, hides it for a pause and closes it.
#pragma once

#include "base/platform.h"

#include <optional>

namespace kvb {

class CodeUnit;
class KV_DynDlgInfo;

/// Why the engine closed a dialog. The numbers are also commands of the dialog's system menu.
enum class CloseCode : UINT { None = 0, Pause = 272, End = 288, Engine = 304 };

constexpr bool IsCloseCode(UINT number)
{
    const auto reason = static_cast<CloseCode>(number);
    return reason == CloseCode::Pause || reason == CloseCode::End || reason == CloseCode::Engine;
}

/// What the host notifications mean to a dialog.
enum class DialogNotice {
    Pause,  ///< the run has paused: user dialogs hide
    Resume, ///< it goes on: they come back
    Break,  ///< it is being broken off: standard dialogs close
};

/// A shell window offers its WM_SYSCOMMAND to the dialog inside it as this message; non-zero means handled.
constexpr UINT kOfferSysCommandMessage = WM_USER + 0x100;

class KV_Info : Pinned {
public:
    virtual ~KV_Info();

    CodeUnit& Unit() const { return code_; }
    /// The guard that was on top when this one began.
    KV_Info* GetNext() const { return next_; }
    void SetNext(KV_Info* next) { next_ = next; }
    /// Null before the window exists and after it is closed.
    HWND GetWindow() const { return window_; }
    CloseCode GetCloseCode() const { return closeCode_; }

    /// Takes one message step for the dialog; false leaves the messages to the host.
    virtual bool PumpMessages() = 0;
    /// Answers whether the dialog consumed the message.
    virtual bool TranslateMessage(MSG& message);
    virtual void InitDialog(HWND window);
    virtual void Notify(DialogNotice notice);
    /// Shows a user dialog that is hidden.
    virtual void Resume() {}
    virtual KV_DynDlgInfo* AsUserDialog() { return nullptr; }

    /// Acts on a system command that is a `CloseCode`, and answers false for any other.
    bool HandleDialogSysCommand(WPARAM command);

    /// Also brings the owner to the front. It may be null.
    HWND GetOwnerWindow();
    /// Tell the host that a modal window comes and goes; calls out of turn do nothing.
    void BeginModal();
    void EndModal();

protected:
    explicit KV_Info(CodeUnit& code);

    virtual void Close(CloseCode) {}
    /// Gives the frame the code unit's icons and its Pause and End commands.
    void SetupDialogFrame();
    bool IsModal() const { return modality_ != Modality::Off; }
    /// Null also when it has not been asked for.
    HWND KnownOwner() const { return owner_.value_or(nullptr); }
    void ForgetOwner() { owner_.reset(); }

    CodeUnit& code_;
    HWND window_ = nullptr;
    CloseCode closeCode_ = CloseCode::None;

private:
    enum class Modality { Off, Changing, On };

    KV_Info* next_ = nullptr;
    Modality modality_ = Modality::Off;
    std::optional<HWND> owner_;
};

/// The top-level window of a dialog: its parent when it is a child window, else the dialog itself.
HWND DialogFrameOf(HWND dialog);
/// Does nothing for a window that is null, hidden or minimised.
void BringToForeground(HWND window);
bool IsTopmost(HWND window);

} // namespace kvb
