// The about box and the failure boxes.
#include "tests/support/texts.h"

#include <korvane/automation.h>

#include <doctest.h>

using namespace test;

namespace {

/// Reads one control of the dialog with a title as soon as that is up, and then presses a button.
struct Visitor {
    // All of this is static because the timer function is a plain function pointer without
    // captures. It also means that just one dialog can be expected at a time.
    static inline const wchar_t* title;
    static inline int control, button;
    static inline std::string seen;

    static void Expect(const wchar_t* expectedTitle, int controlToRead, int buttonToPress)
    {
        title = expectedTitle, control = controlToRead, button = buttonToPress;
        // The timer belongs to no window and fires from the message loop that the modal dialog
        // runs. Expect therefore has to be called before the box is opened.
        SetTimer(
            nullptr, 0, 50, [](HWND, UINT, UINT_PTR timer, DWORD) __stdcall {
                const HWND dialog = FindWindowW(nullptr, title);
                // Not up yet: the timer goes on and looks again 50 ms later.
                if (!dialog) return;
                KillTimer(nullptr, timer);
                wchar_t text[256] = L"";
                GetDlgItemTextW(dialog, control, text, std::size(text));
                seen = Narrow(text);
                // Posted and not sent, so that this function has returned before the dialog acts
                // on the button.
                PostMessageW(dialog, WM_COMMAND, button, 0);
            });
    }
};

} // namespace

TEST_CASE("the about box closes itself on time, or when it is cancelled")
{
    const DWORD start = GetTickCount();
    CHECK(OA_KorvaneAboutBoxA(nullptr, "Test Host", 500));
    // The unsigned difference stays right even if the tick count wraps round to 0 in between.
    CHECK(GetTickCount() - start >= 500);

    Visitor::Expect(L"About Test Host", 102, IDCANCEL);
    // With a time of 0 the box waits for its user, and Cancel makes the result false.
    CHECK_FALSE(OA_KorvaneAboutBoxW(nullptr, L"Test Host", 0));
    CHECK(Visitor::seen.starts_with("Version 9.30.082 ["));
    CHECK(Visitor::seen.ends_with("/400] 1400"));
}

TEST_CASE("a definition error is shown at its place")
{
    constexpr int kMessageText = 0xFFFF;
    OA_IgnoreDialogsSet(FALSE);
    Visitor::Expect(L"Method Definition Error", kMessageText, IDOK);
    // The comma is missing in the second of three members. The box quotes that member alone, with
    // the mark where reading stopped, and says nothing of the third, which is faulty too.
    CHECK_FALSE(OA_CreateTypeW(L"Fine|Add&(a& b&)|Worse("));
    CHECK(Visitor::seen == "Add&(a& b<here>&)\n\nExpecting')'");
    // Dialogs are ignored again, so that a later faulty definition can't stop the run with a box.
    OA_IgnoreDialogsSet(TRUE);
}
