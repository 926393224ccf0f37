// The object and procedure lists above the code pane: they name the caret's object and procedure, offer the
// module's objects and procedures when dropped down, and choosing one moves the caret to it.
#include "tests/ide/browser/browser_support.h"

using namespace browser_test;

namespace {

// With -1 the message asks for the caret's line, counted from 0; adding 1 gives the numbers
// written beside the module texts below.
int CaretLine(const Editor& editor)
{
    return static_cast<int>(SendMessageW(editor.Child(kCodePane), EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)) + 1;
}

// Sends the frame the notification a combo box gives its parent when it opens, without opening the
// list on screen. The frame fills the list in answer, so entries are read after this call.
void DropDown(const Editor& editor, int id)
{
    editor.S(WM_COMMAND, MAKEWPARAM(id, CBN_DROPDOWN), reinterpret_cast<LPARAM>(editor.Child(id)));
    Settle();
}

/// Drops a list down and chooses the entry, as the user does.
void Choose(const Editor& editor, int id, const wchar_t* text)
{
    HWND list = editor.Child(id);
    // This has to come first: a closed list holds one entry, the one it shows, and the search
    // below would miss the others.
    DropDown(editor, id);
    // Given -1, CB_SELECTSTRING searches from the top, ignores case and takes the first entry that
    // begins with the text. It answers CB_ERR (-1) when none does.
    REQUIRE(SendMessageW(list, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)) >= 0);
    // Selecting by message sends the parent no notification, so the choice is reported by hand.
    editor.S(WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(list));
    Settle();
}

} // namespace

TEST_CASE("the lists show the module's objects, events and procedures, and choosing one moves the caret to it")
{
    CoInitialize(nullptr);
    RegisteredSample sample;
    Editor editor;
    REQUIRE(editor.window);
    // The numbers at the right are the caret lines used below. The reference line in front is not
    // counted, so the Dim line is 1.
    editor.SetText(SampleReference() + L"\r\nDim WithEvents gadget As Widget\r\n" // 1
                                       L"Sub Other()\r\n"                         // 2
                                       L"    Debug.Print 1\r\n"                   // 3
                                       L"End Sub\r\n"                             // 4
                                       L"\r\n"                                    // 5
                                       L"Function Twice(x)\r\n"                   // 6
                                       L"    Twice = 2 * x\r\n"                   // 7
                                       L"End Function\r\n"                        // 8
                                       L"Sub gadget_Changed()\r\n"                // 9
                                       L"    Other\r\n"                           // 10
                                       L"End Sub\r\n");                           // 11
    HWND objects = editor.Child(kObjectList), procedures = editor.Child(kProcList);

    editor.SetCaret(7, 4);
    Settle();
    // The caret is in Twice, whose name belongs to no object, so the object list falls back to its
    // general entry.
    CHECK(Narrow(ComboShown(objects)) == "(General)");
    CHECK(Narrow(ComboShown(procedures)) == "Twice");
    // Closed, each list holds just what it shows; dropped down, they offer the module's objects and procedures.
    CHECK(ComboEntries(objects).size() == 1);
    CHECK(ComboEntries(procedures).size() == 1);
    DropDown(editor, kObjectList);
    // The WithEvents variable is what brings gadget into the list.
    CHECK(ComboEntries(objects) == std::vector<std::wstring>{L"(General)", L"gadget"});
    DropDown(editor, kProcList);
    // gadget_Changed is absent although the module holds it: it belongs to gadget and is listed
    // there as Changed.
    CHECK(ComboEntries(procedures) == std::vector<std::wstring>{L"(declarations)", L"Other", L"Twice"});
    CHECK(SendMessageW(procedures, CB_GETITEMDATA, 1, 0) == 1); // written procedures are drawn in bold

    // Below a procedure's End line the lists still name that procedure; above the first one, the declarations.
    editor.SetCaret(5);
    Settle();
    CHECK(Narrow(ComboShown(procedures)) == "Other");
    editor.SetCaret(1);
    Settle();
    CHECK(Narrow(ComboShown(procedures)) == "(declarations)");

    // The caret lands on the line below the procedure's header: Function Twice stands on 6 and
    // gives 7, Sub Other stands on 2 and gives 3.
    Choose(editor, kProcList, L"Twice");
    CHECK(CaretLine(editor) == 7);
    Choose(editor, kProcList, L"Other");
    CHECK(CaretLine(editor) == 3);
    CHECK(Narrow(ComboShown(procedures)) == "Other");

    // The object's events, its handler marked as written; choosing the object leaves the caret, the event moves it.
    Choose(editor, kObjectList, L"gadget");
    CHECK(CaretLine(editor) == 3);
    DropDown(editor, kProcList);
    CHECK(ComboEntries(procedures) == std::vector<std::wstring>{L"Changed"});
    CHECK(SendMessageW(procedures, CB_GETITEMDATA, 0, 0) == 1);
    Choose(editor, kProcList, L"Changed");
    CHECK(CaretLine(editor) == 10);
    CHECK(Narrow(ComboShown(objects)) == "gadget");
    CoUninitialize();
}

TEST_CASE("an object whose events the host offers lists its events, its written handler marked, under its name")
{
    Editor editor;
    REQUIRE(editor.window);
    auto* unit = reinterpret_cast<_CodeUnit*>(editor.S(JMM_CODEUNIT));
    REQUIRE(unit);
    // The part before the underscore is the object and the part after it the event, so these two
    // prototypes make one object, Door, with the events Opened and Closed.
    _Handler* opened = CU_CreateHandlerW(unit, L"Sub Door_Opened(ByVal wide As Boolean)");
    _Handler* closed = CU_CreateHandlerW(unit, L"Sub Door_Closed()");
    REQUIRE(opened);
    REQUIRE(closed);
    editor.SetText(L"Sub Helper()\r\nEnd Sub\r\n"                // 1-2
                   L"Sub Door_Opened(ByVal wide As Boolean)\r\n" // 3
                   L"    Helper\r\n"                             // 4
                   L"End Sub\r\n");                              // 5
    HWND objects = editor.Child(kObjectList), procedures = editor.Child(kProcList);

    editor.SetCaret(4, 4);
    Settle();
    CHECK(Narrow(ComboShown(objects)) == "Door");
    CHECK(Narrow(ComboShown(procedures)) == "Opened");
    DropDown(editor, kObjectList);
    CHECK(ComboEntries(objects) == std::vector<std::wstring>{L"(General)", L"Door"});
    DropDown(editor, kProcList);
    // The events come in name order, not in the order the handlers were created. The item data
    // tells the two apart: Closed has no procedure in the text (0), Opened has one (1).
    CHECK(ComboEntries(procedures) == std::vector<std::wstring>{L"Closed", L"Opened"});
    CHECK(SendMessageW(procedures, CB_GETITEMDATA, 0, 0) == 0);
    CHECK(SendMessageW(procedures, CB_GETITEMDATA, 1, 0) == 1);

    // The handler is not one of the module's general procedures.
    Choose(editor, kObjectList, L"(General)");
    DropDown(editor, kProcList);
    CHECK(ComboEntries(procedures) == std::vector<std::wstring>{L"(declarations)", L"Helper"});
    Choose(editor, kProcList, L"Helper");
    CHECK(CaretLine(editor) == 2);
    // The object is chosen before the event, because Opened is offered only while Door is the
    // object shown.
    Choose(editor, kObjectList, L"Door");
    Choose(editor, kProcList, L"Opened");
    CHECK(CaretLine(editor) == 4);

    // The test holds a reference to each handler and to the code unit, and gives all three back.
    opened->Release();
    closed->Release();
    unit->Release();
}

TEST_CASE("in a class module the module's own object offers Initialize and Terminate")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"VERSION 1.0 CLASS\r\nAttribute VB_Name = \"Gate\"\r\n"
                   L"Private Sub Class_Initialize()\r\n" // 1
                   L"    Debug.Print 1\r\n"              // 2
                   L"End Sub\r\n");                      // 3
    HWND objects = editor.Child(kObjectList), procedures = editor.Child(kProcList);
    editor.SetCaret(2, 4);
    Settle();
    DropDown(editor, kObjectList);
    CHECK(ComboEntries(objects) == std::vector<std::wstring>{L"(General)", L"Class"});
    CHECK(Narrow(ComboShown(objects)) == "Class");
    CHECK(Narrow(ComboShown(procedures)) == "Initialize");
    DropDown(editor, kProcList);
    // Terminate is offered though the module does not have it; its item data of 0 says so.
    CHECK(ComboEntries(procedures) == std::vector<std::wstring>{L"Initialize", L"Terminate"});
    CHECK(SendMessageW(procedures, CB_GETITEMDATA, 0, 0) == 1);
    CHECK(SendMessageW(procedures, CB_GETITEMDATA, 1, 0) == 0);
}

TEST_CASE("a Declare line between a procedure and the caret puts the caret in the declarations")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Sub First()\r\n"                                                      // 1
                   L"End Sub\r\n"                                                          // 2
                   L"Declare Function Beep Lib \"kernel32\" (ByVal f As Long) As Long\r\n" // 3
                   L"\r\n"                                                                 // 4
                   L"Property Get Size()\r\n"                                              // 5
                   L"End Property\r\n");                                                   // 6
    HWND procedures = editor.Child(kProcList);
    // A Declare has no End line, so it owns just its own line: on 3 the list names Beep, on 4 it
    // is back at the declarations. After an End Sub such a blank line would still name the
    // procedure above. The order of the cases changes the expected text at each step, so a list
    // that failed to follow the caret would be caught.
    const std::pair<int, const char*> cases[] = {
        {4, "(declarations)"}, {3, "Beep [Declare]"}, {5, "Size [PropertyGet]"}, {2, "First"}};
    for (const auto& [line, shown] : cases) {
        CAPTURE(line);
        editor.SetCaret(line);
        Settle();
        CHECK(Narrow(ComboShown(procedures)) == shown);
    }
}
