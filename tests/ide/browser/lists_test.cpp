// The object and procedure lists above the code pane: they name the caret's object and procedure, offer the
// module's objects and procedures when dropped down, and choosing one moves the caret to it.
#include "tests/ide/browser/browser_support.h"

using namespace browser_test;

namespace {

int CaretLine(const Editor& editor)
{
    return static_cast<int>(SendMessageW(editor.Child(kCodePane), EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)) + 1;
}

void DropDown(const Editor& editor, int id)
{
    editor.S(WM_COMMAND, MAKEWPARAM(id, CBN_DROPDOWN), reinterpret_cast<LPARAM>(editor.Child(id)));
    Settle();
}

/// Drops a list down and chooses the entry, as the user does.
void Choose(const Editor& editor, int id, const wchar_t* text)
{
    HWND list = editor.Child(id);
    DropDown(editor, id);
    REQUIRE(SendMessageW(list, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)) >= 0);
    editor.S(WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(list));
    Settle();
}

} // namespace

TEST_CASE("the lists show the module's objects and procedures and choosing one moves the caret to it")
{
    CoInitialize(nullptr);
    RegisteredSample sample;
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(SampleReference() +
                   L"\r\nDim WithEvents gadget As Widget\r\n" // 1
                   L"Sub Other()\r\n"                         // 2
                   L"    Debug.Print 1\r\n"                   // 3
                   L"End Sub\r\n"                             // 4
                   L"\r\n"                                    // 5
                   L"Function Twice(x)\r\n"                   // 6
                   L"    Twice = 2 * x\r\n"                   // 7
                   L"End Function\r\n");                      // 8
    HWND objects = editor.Child(kObjectList), procedures = editor.Child(kProcList);

    editor.SetCaret(7, 4);
    Settle();
    CHECK(Narrow(ComboShown(objects)) == "(General)");
    CHECK(Narrow(ComboShown(procedures)) == "Twice");
    // Closed, each list holds just what it shows; dropped down, they offer the module's objects and procedures.
    CHECK(ComboEntries(objects).size() == 1);
    CHECK(ComboEntries(procedures).size() == 1);
    DropDown(editor, kObjectList);
    CHECK(ComboEntries(objects) == std::vector<std::wstring>{L"(General)", L"gadget"});
    DropDown(editor, kProcList);
    CHECK(ComboEntries(procedures) == std::vector<std::wstring>{L"(declarations)", L"Other", L"Twice"});
    CHECK(SendMessageW(procedures, CB_GETITEMDATA, 1, 0) == 1); // written procedures are drawn in bold

    // Below a procedure's End line the lists still name that procedure; above the first one, the declarations.
    editor.SetCaret(5);
    Settle();
    CHECK(Narrow(ComboShown(procedures)) == "Other");
    editor.SetCaret(1);
    Settle();
    CHECK(Narrow(ComboShown(procedures)) == "(declarations)");

    Choose(editor, kProcList, L"Twice");
    CHECK(CaretLine(editor) == 7);
    Choose(editor, kProcList, L"Other");
    CHECK(CaretLine(editor) == 3);
    CHECK(Narrow(ComboShown(procedures)) == "Other");

    // An object the code unit offers no events for gets a single blank entry; the caret stays.
    Choose(editor, kObjectList, L"gadget");
    CHECK(CaretLine(editor) == 3);
    DropDown(editor, kProcList);
    CHECK(ComboEntries(procedures) == std::vector<std::wstring>{L" "});
    CoUninitialize();
}
