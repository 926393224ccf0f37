// User dialogs and the standard ones, with real windows.
#include "tests/runtime/user.h"

#include <doctest.h>

using namespace test;

namespace {

// Shows real dialogs from macros and plays the user, then checks the text that the macros print. A
// User holds a list of steps that are used up in order, across several runs if need be, while
// FormMacro supplies the same form to most cases. The numbers here count up from 1001 in the order
// in which FormMacro declares the controls, option group included, so a control inserted there
// shifts all that follow it.
enum { kName = 1001, kCheck, kGroup, kFirstOption, kSecondOption, kSorted, kMany, kCombo, kDrop, kApply };
constexpr UINT kPauseCommand = 272;

/// Shows the dialog by `call`, and then prints the record.
std::string FormMacro(const std::string& call, const std::string& dialogFunction = "")
{
    // The record is printed without separators: "old20143" reads as name old, check 2, group 0,
    // sorted 1, many 4, an empty combo and drop 3. Since names(2) stays empty, positions in a list
    // differ from indices of the array.
    return R"(
Sub Main
    Dim names$(1 To 4)
    names(1) = "pear" : names(3) = "apple" : names(4) = "quince"
    Begin Dialog UserDialog 40, 24, 400, 240, "Form", .OnAction
        TextBox 8, 12, 160, 24, .Name
        CheckBox 8, 40, 160, 12, "Check", .Check, 1
        OptionGroup .Group
            OptionButton 8, 60, 160, 12, "One"
            OptionButton 8, 75, 160, 12, "Two"
        ListBox 8, 90, 160, 60, names(), .Sorted, 2
        MultiListBox 200, 90, 160, 60, names(), .Many
        ComboBox 8, 160, 160, 60, names(), .Combo
        DropListBox 200, 160, 160, 60, names(), .Drop
        PushButton 200, 60, 80, 20, "&Apply now please"
        Picture 300, 10, 40, 40, "", 0, .Image
        OKButton 200, 10, 80, 20
        CancelButton 200, 35, 80, 20
    End Dialog
    Dim form As UserDialog
    form.Name = "old" : form.Check = 2 : form.Sorted = 1 : form.Many = Array(4) : form.Drop = 3
    On Error Resume Next
    )" + call +
           R"(
    Debug.Print Err.Number & " " & form.Name & form.Check & form.Group & form.Sorted & Join(form.Many, "") & form.Combo & form.Drop
End Sub

Function OnAction(item$, action%, supplement&) As Boolean
    )" + dialogFunction +
           R"(
End Function)";
}

// Turns the record into "new01314quince-1". The check goes from 2 to 0. The first entry of the
// sorted list is apple, which is names(3), so the value is 3. Selecting the first entry of the
// multiple list adds 1 to the 4 already chosen. Messages that set a selection send the dialog no
// notification, so the dialog has to read the controls themselves.
void FillIn(HWND dialog)
{
    SetDlgItemTextW(dialog, kName, L"new");
    Command(dialog, kCheck);
    Command(dialog, kSecondOption);
    SendDlgItemMessageW(dialog, kSorted, LB_SETCURSEL, 0, 0);
    SendDlgItemMessageW(dialog, kMany, LB_SETSEL, TRUE, 0);
    SendDlgItemMessageW(dialog, kCombo, CB_SETCURSEL, 2, 0);
    SendDlgItemMessageW(dialog, kDrop, CB_SETCURSEL, -1, 0);
}

// The command goes to the top-level window, because a user dialog handed to a step is a child of
// the window with the caption. It is posted, so the step returns before the pause begins.
void Pause(HWND dialog) { PostMessageW(GetAncestor(dialog, GA_ROOT), WM_SYSCOMMAND, kPauseCommand, 0); }

} // namespace

TEST_CASE("a dialog saves what was entered, unless it is cancelled")
{
    WindowedHost host;
    // Each of the three runs below uses two steps, one to fill in the form and one to press a
    // button.
    User user{FillIn, Press(IDOK), FillIn, Press(IDCANCEL), FillIn, Press(kApply)};
    CHECK(host.Run(FormMacro("Dialog form")) == "0 new01314quince-1\n");
    // Used as a statement, a cancelled Dialog raises an error, and the record keeps its old
    // values.
    CHECK(host.Run(FormMacro("Dialog form")) == "10031 old20143\n");
    CHECK(host.Run(FormMacro("Debug.Print Dialog(form)")) == " 1\n0 new01314quince-1\n");
    CHECK(IsWindowEnabled(host.window.Get()));
}

TEST_CASE("a dialog is laid out in its own units, and disables its owner")
{
    WindowedHost host;
    User user{[&](HWND dialog) {
        // Four by eight dialog units map to one average character width and one character height.
        // The form's units are eighths of that width and twelfths of that height, so 400 by 240
        // gives 50 by 20 characters.
        RECT unit{0, 0, 4, 8}, client, box;
        MapDialogRect(dialog, &unit);
        GetClientRect(dialog, &client);
        CHECK(client.right == 50 * unit.right);
        CHECK(client.bottom == 20 * unit.bottom);
        GetWindowRect(GetDlgItem(dialog, kName), &box);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
        // The text box starts at 8, one character width, and ends at 12 + 24 = 36, three character
        // heights. Its window reaches one pixel further on each side.
        CHECK(box.left == unit.right - 1);
        CHECK(box.bottom == 3 * unit.bottom + 1);
        CHECK(TextOfWindow(GetParent(dialog)) == "Form");
        CHECK(LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)) == IDCANCEL);
        CHECK(!IsWindowEnabled(host.window.Get()));
        PostMessageW(GetParent(dialog), WM_CLOSE, 0, 0);
    }};
    CHECK(host.Run(FormMacro("Dialog form, 0")).starts_with("10031"));
}

TEST_CASE("the dialog function gets its actions in order")
{
    WindowedHost host;
    User user{
        [](HWND dialog) { SetDlgItemTextW(dialog, kName, L"typed"); },
        [](HWND dialog) { SetFocus(GetDlgItem(dialog, kCheck)); },
        Press(kSecondOption),
        [](HWND dialog) { PostMessageW(GetDlgItem(dialog, kCheck), WM_KEYDOWN, VK_F2, 0); },
        Press(kApply),
        [](HWND dialog) { Command(dialog, kSorted, LBN_DBLCLK); },
    };
    // Returning True for the push button keeps the dialog open, so that the last step still finds
    // it.
    const std::string log = host.Run(FormMacro("Dialog form, -1", R"(
        If action <> 5 Then Debug.Print action & item & IIf(action = 1, "", supplement) & " ";
        OnAction = item = "Applynow")"));
    // Each entry is the action, the item and the supplement. The changed text, 3Name5 with its
    // length of 5, is reported only when the focus leaves the box, and before 4Check0 for the
    // control that receives it. F2 arrives as 6Check2, and a double click in the list presses the
    // default button, 2OK1.
    CHECK(log == "1 4Name-1 3Name5 4Check0 2Group1 6Check2 2Applynow1010 2OK1 0 typed21143\n");
}

TEST_CASE("the Dlg built-ins work on the live dialog")
{
    WindowedHost host;
    const std::string log = host.Run(FormMacro("Debug.Print Dialog(form)", R"(
        If action <> 5 Then Exit Function
        Debug.Print DlgCount(); DlgName(3); DlgNumber("applynow"); DlgType("Drop"); DlgControlId("OK"); DlgText("Sorted")
        DlgText -1, "Renamed" : DlgText "Name", "set" : DlgText "Drop", "none" : DlgValue "Group", -1 : DlgFocus "Combo"
        DlgEnable "Check" : DlgVisible "Group", False
        Debug.Print DlgText(-1); DlgFocus(); DlgEnable("Check"); DlgVisible("Two")
        DlgEnable -1, False : Debug.Print DlgEnable(-1); DlgEnable("OK"); : DlgEnable -1, True : Debug.Print DlgFocus()

        Dim many$(1199), all(1199)
        For i = 0 To 1199
            many(i) = "x" : all(i) = i
        Next
        DlgListBoxArray "Many", many() : DlgValue "Many", all
        Debug.Print DlgListBoxArray("Many"); UBound(DlgValue("Many"))
        DlgValue "Many", Array(7)
        x = Format(0, "$Feature DlgValueIsListIndex On") : Debug.Print DlgValue("Sorted"); : DlgValue "Sorted", 0
        x = Format(0, "$Feature DlgValueIsListIndex Off")

        On Error Resume Next
        x = DlgValue("Name")
        Debug.Print Err.Number;
        DlgValue "Group", 2
        Debug.Print Err.Number;
        DlgVisible -1
        Debug.Print Err.Number;
        DlgText "Nobody", ""
        Debug.Print Err.Number;
        DlgSetPicture "Image", "missing.bmp", 16
        Debug.Print Err.Number
        Err.Clear
        DlgEnd 7)"));
    // Controls count from 0, so DlgName(3) is the first option. Hiding the group hides its options
    // too. With the list index feature on, values are positions in the sorted list: pear is at 1,
    // and setting 0 selects apple, which the record saves as 3. DlgEnd 7 becomes the result of
    // Dialog and still saves the record.
    CHECK(log == " 13One 9DropListBox 1pear\n"
                 "RenamedComboFalseFalse\n"
                 "FalseFalseCombo\n"
                 " 1200 1199\n"
                 " 1 10080 10620 10032 10528 10620\n"
                 " 7\n"
                 "0 set2-137-1\n");
}

TEST_CASE("Escape means OK where there is no Cancel button")
{
    WindowedHost host;
    User user{[](HWND dialog) { PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0); }};
    CHECK(host.Run("Sub Main\nBegin Dialog D 99, 99\nOKButton 0, 0, 50, 20\nEnd Dialog\nDim d As D\nDebug.Print "
                   "Dialog(d)\nEnd Sub") == "-1\n");
}

TEST_CASE("a pause hides the dialog and keeps what it holds")
{
    WindowedHost host;
    User user{FillIn, Pause, Press(IDOK)};
    host.Run(FormMacro("Dialog form"));
    // Run returns here with the macro stopped inside Dialog. Continuing makes sense only in that
    // state, and the last step then presses OK in the dialog that is shown again.
    REQUIRE(CU_IsStopped(host));
    CHECK(!ActiveDialog());
    CHECK(IsWindowEnabled(host.window.Get()));

    CU_Continue(host);
    CU_Run(host, 0);
    CHECK(host.TakeOutput() == "0 new01314quince-1\n");
}

TEST_CASE("End, or an error in its function, closes the dialog")
{
    WindowedHost host;
    HWND shown = nullptr;
    User user{[&](HWND dialog) {
        shown = dialog;
        CU_HaltAll(host);
    }};
    CHECK(host.Run(FormMacro("Dialog form")) == "");
    CHECK(shown);
    CHECK(!IsWindow(shown));

    // The name was already changed on the live dialog when the error struck, yet the record keeps
    // "old", as it does after a cancel.
    CHECK(host.Run(FormMacro("Dialog form", "If action = 5 Then DlgText \"Name\", \"lost\" : Error 5")) ==
          "5 old20143\n");
    CHECK(!ActiveDialog());
    CHECK(IsWindowEnabled(host.window.Get()));
}

TEST_CASE("the standard dialogs answer what the user chose")
{
    constexpr int kInputEdit = 100;
    WindowedHost host;
    User user{
        [](HWND box) {
            CHECK(TextOfWindow(box) == "Korvane Basic");
            Command(box, IDNO);
        },
        [](HWND box) {
            CHECK(TextOfWindow(GetDlgItem(box, kInputEdit)) == "default");
            SetDlgItemTextW(box, kInputEdit, L"typed");
            Command(box, IDOK);
        },
        Press(IDCANCEL),
        Press(IDOK),
        Press(IDCANCEL),
    };
    // The steps match the calls in order. A cancelled input box or file dialog gives an empty
    // string, and "chosen" gets the extension txt.
    CHECK(host.Run(R"(Sub Main
        Debug.Print MsgBox("Sure?", vbYesNo, , "12:Arial"); InputBox("Name?", , "default"); InputBox("Name?", "Title", "lost")
        Debug.Print GetFilePath("chosen", "txt", "C:\", , 2); GetFilePath("lost")
        AboutKorvaneBasic 1
    End Sub)") == " 7typed\nC:\\chosen.txt\n");
}

TEST_CASE("a message box that a pause has closed comes back")
{
    WindowedHost host;
    User user{Pause, Press(IDNO)};
    CHECK(host.Run("Sub Main\nDebug.Print MsgBox(\"Sure?\", vbYesNo)\nEnd Sub") == "");
    REQUIRE(CU_IsStopped(host));
    CU_Continue(host);
    CU_Run(host, 0);
    CHECK(host.TakeOutput() == " 7\n");
}

TEST_CASE("a dialog that gets no window is an error, and an input box that gets none is cancelled")
{
    WindowedHost host;
    // A nonzero answer to HCBT_CREATEWND makes the creation of the window fail. Other windows
    // pass, and the hook covers this thread alone.
    const auto refuseDialogs = [](int event, WPARAM window, LPARAM) CALLBACK -> LRESULT {
        return event == HCBT_CREATEWND && IsDialogWindow(reinterpret_cast<HWND>(window));
    };
    const HHOOK hook = SetWindowsHookExW(WH_CBT, refuseDialogs, nullptr, GetCurrentThreadId());
    // The output starts with the error number, so the dialog function was never called, not even
    // for its first action.
    CHECK(host.Run(FormMacro("Dialog form", "Debug.Print action")) == "10034 old20143\n");
    CHECK(host.Run("Sub Main\nDebug.Print Len(InputBox(\"Name?\", , \"default\"))\nEnd Sub") == " 0\n");
    UnhookWindowsHookEx(hook);
    CHECK(IsWindowEnabled(host.window.Get()));
}
