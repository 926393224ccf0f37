// The table of the editor's query commands and their handlers.
#include <windows.h>

#include "ide/frame/query/query_commands.h"

#include "base/bstr.h"
#include "ide/editor/model/edit_view.h"
#include "ide/editor/model/sheet.h"
#include "ide/frame/window/editor_frame.h"

#include <string>
#include <vector>

namespace kvb::ide::query {
namespace {

using Arguments = std::vector<VARIANT>;
using Handler = void (*)(EditorFrame& frame, _Result* result, const Arguments& arguments);

// Null and empty arguments differ here: L"" marks a command that takes none and is still listed,
// while null keeps the row out of both the "?" list and the "?Name" help. A hidden row still runs
// when it is asked for by its name.
struct QueryRow {
    const wchar_t* name;
    Handler handler;
    const wchar_t* arguments; // null hides the row from "?"
    const wchar_t* description;
};

// Takes over the value: it is cleared here together with the key's BSTR, so a caller passes a
// VARIANT that owns its contents and must not free it afterwards. A failing put_Item is not
// reported; the item is then missing from the answer.
void SetItem(_Result* result, const wchar_t* key, VARIANT& value)
{
    VARIANT name;
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(key);
    result->put_Item(name, value);
    VariantClear(&name);
    VariantClear(&value);
}

// A null text becomes an empty item rather than no item, so the key is still put into the result.
void SetText(_Result* result, const wchar_t* key, const wchar_t* text)
{
    VARIANT value;
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(text ? text : L"");
    SetItem(result, key, value);
}

void SetNumber(_Result* result, const wchar_t* key, long number)
{
    VARIANT value;
    value.vt = VT_I4;
    value.lVal = number;
    SetItem(result, key, value);
}

void SetBool(_Result* result, const wchar_t* key, bool flag)
{
    VARIANT value;
    value.vt = VT_BOOL;
    // A VARIANT_BOOL holds -1 for true, where a C++ bool converts to 1, hence the conversion.
    value.boolVal = ToVariantBool(flag);
    SetItem(result, key, value);
}

// Follows one level of VT_BYREF | VT_VARIANT, the form in which a variable may be passed. The
// pointer returned leads into the argument or to what it refers to, so it must not outlive the
// argument.
const VARIANT* Deref(const VARIANT& value)
{
    return value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal ? value.pvarVal : &value;
}

/// The argument as a string, or null when it is none.
const wchar_t* StringArgument(const Arguments& arguments, size_t index)
{
    if (index >= arguments.size()) return nullptr;
    const VARIANT* value = Deref(arguments[index]);
    // A null BSTR counts as an empty string by COM's convention, so it reads as L"" and not as a
    // missing argument. No conversion takes place: a VT_I4 argument gives null. The text stays the
    // property of the argument.
    if (value->vt == VT_BSTR) return value->bstrVal ? value->bstrVal : L"";
    if (value->vt == (VT_BYREF | VT_BSTR) && value->pbstrVal) return *value->pbstrVal ? *value->pbstrVal : L"";
    return nullptr;
}

// Declared ahead of the table, which takes their addresses, because ListCommands in turn loops
// over the table.
void ListCommands(EditorFrame& frame, _Result* result, const Arguments& arguments);
void Feature(EditorFrame& frame, _Result* result, const Arguments& arguments);
void Features(EditorFrame& frame, _Result* result, const Arguments& arguments);
void EditorInfo(EditorFrame& frame, _Result* result, const Arguments& arguments);
void SymbolInfo(EditorFrame& frame, _Result* result, const Arguments& arguments);

// The order of the rows is the order in which "?" lists them. Lookups ignore case and stop at the
// first match.
constexpr QueryRow kQueryTable[] = {
    {L"?", ListCommands, L"", L"List all commands"},
    {L"Feature", Feature, nullptr, nullptr},
    {L"Features", Features, nullptr, nullptr},
    {L"GetEditorInfo", EditorInfo, L"", L"Get editor information"},
    {L"GetSymbolInfo", SymbolInfo, L"[SymbolName]", L"Get symbol information"},
};

void ListCommands(EditorFrame&, _Result* result, const Arguments&)
{
    // The engine may have put its own list into the result already, and the editor's names are
    // added behind it. "A B" becomes "A B GetEditorInfo GetSymbolInfo"; with no engine list the
    // text is "? GetEditorInfo GetSymbolInfo".
    std::wstring text = ResultText(result, L"Commands").Text();
    // Noted before the loop, because text stops being empty as soon as the first row is added.
    const bool engineListed = !text.empty();
    for (const QueryRow& row : kQueryTable) {
        if (!row.arguments || (engineListed && lstrcmpW(row.name, L"?") == 0)) continue;
        if (!text.empty()) text += L' ';
        text += row.name;
    }
    SetText(result, L"Commands", text.c_str());
}

// One argument reads the setting, two write it and then read it back. Wrong input returns without
// adding an item, which AnswerQuery takes as no answer unless the engine left items of its own.
void Feature(EditorFrame& frame, _Result* result, const Arguments& arguments)
{
    if (arguments.empty() || arguments.size() > 2) return;
    const wchar_t* name = StringArgument(arguments, 0);
    if (!name || lstrcmpiW(name, L"RunModules") != 0) return;
    if (arguments.size() == 2) {
        const wchar_t* value = StringArgument(arguments, 1);
        if (!value) return;
        const TextBool flag = WString(value).ParseBool();
        // Text that is neither true nor false leaves the setting as it was.
        if (flag == TextBool::kNeither) return;
        frame.settings.runModules = flag == TextBool::kTrue;
    }
    SetBool(result, L"Value", frame.settings.runModules);
}

void Features(EditorFrame& frame, _Result* result, const Arguments&)
{
    SetBool(result, L"RunModules", frame.settings.runModules);
}

void EditorInfo(EditorFrame& frame, _Result* result, const Arguments& arguments)
{
    const wchar_t* editor = L"Macro";
    Sheet* sheet = frame.sheets.current;
    if (!arguments.empty()) {
        const wchar_t* chosen = StringArgument(arguments, 0);
        // An argument that is no string ends the query here; the current sheet is the default just
        // when no argument is given.
        if (!chosen) return;
        // SubFocus is turned into one of the three editor names and then goes through the same
        // comparisons as a name given outright. The object and procedure lists count as Macro;
        // focus in another child gives no answer.
        if (lstrcmpiW(chosen, L"SubFocus") == 0) {
            const int focused = GetDlgCtrlID(frame.GetFocusedChild());
            if (focused == IDE_CHILD_IMMEDIATE)
                chosen = L"Immediate";
            else if (focused == IDE_CHILD_WATCH)
                chosen = L"Watch";
            else if (focused == IDE_CHILD_CODE || focused == IDE_CHILD_OBJECT_LIST || focused == IDE_CHILD_PROC_LIST)
                chosen = L"Macro";
            else
                return;
        }
        if (lstrcmpiW(chosen, L"Immediate") == 0)
            editor = L"Immediate", sheet = frame.sheets.immediate;
        else if (lstrcmpiW(chosen, L"Watch") == 0)
            editor = L"Watch", sheet = frame.sheets.watch;
        else if (lstrcmpiW(chosen, L"Macro") != 0)
            return;
    }
    // The chosen editor may have no sheet, and then nothing is added.
    if (!sheet) return;
    // A sheet without a view still reports its undo and redo counts, but no editor name and no
    // caret.
    if (EditView* view = sheet->View()) {
        SetText(result, L"Editor", editor);
        SetNumber(result, L"LineCount", view->LineCount());
        SetNumber(result, L"CaretColumn", view->CaretColumn());
        SetNumber(result, L"CaretColumnCount", view->CaretLineWidth());
        SetNumber(result, L"CaretLine", view->CaretLine());
        SetText(result, L"CaretLineText", view->CaretLineDisplayText().Text());
    }
    SetNumber(result, L"RedoCount", sheet->CountUndoSteps(UndoChain::kRedo));
    SetNumber(result, L"UndoCount", sheet->CountUndoSteps(UndoChain::kUndo));
}

void SymbolInfo(EditorFrame& frame, _Result* result, const Arguments& arguments)
{
    WString symbol;
    if (!arguments.empty()) {
        const wchar_t* given = StringArgument(arguments, 0);
        if (!given) return;
        symbol.Assign(given);
    } else {
        symbol = frame.CodePane().GetWordAtCaret(0);
    }
    // Set before the lookup, so a symbol that cannot be resolved is still answered with its name
    // alone.
    SetText(result, L"SymbolName", symbol.Text());
    const WString path = symbol.MemberPath();
    if (path.IsEmpty()) return;

    WString helpFile;
    DWORD helpContext = 0;
    // Library names are tried first, so a name that fits a library is not looked up as an object
    // or member.
    if (BrowseLibrary* library = frame.FindLibraryByName(nullptr, path.Text(), nullptr)) {
        SetBool(result, L"UserDefined", false);
        library->GetDocumentation(nullptr, nullptr, &helpContext, &helpFile);
    } else {
        BrowseItem item(&frame), value(&frame);
        WString definition;
        if (!frame.ResolveDottedName(item, definition, value, path.Text())) return;
        if (!definition.IsEmpty()) SetText(result, L"Definition", definition.Text());
        if (item.IsEmpty()) return;
        // The member's name is what stands before the first blank or parenthesis: "Open(File)"
        // gives "Open", "Count As Long" gives "Count", and a definition with neither is taken
        // whole.
        const int end = definition.FindAnyOf(L" (");
        const WString member = definition.Left(end < 0 ? definition.Length() : end);
        BrowseType* type = item.type;
        if (type && type->IsSourceType()) {
            SetBool(result, L"UserDefined", true);
            const Sheet* owner = type->Context().sheet;
            if (owner) SetText(result, L"ModuleName", owner->MacroName().Text());
            SetNumber(result, L"LineNumber", type->FindSourceLine(member.Text()));
            // The sheet's place is counted from 1 along the frame's list, so the third sheet gives
            // 3. It stays 0 when the type has no sheet or the sheet is not in the list.
            long position = 0, index = 1;
            for (const Sheet* sheet = frame.sheets.first; sheet && owner; sheet = sheet->Next(), ++index)
                if (sheet == owner) position = index;
            SetNumber(result, L"SheetNumber", position);
        } else if (type) {
            // For a type that does not come from source, a group name decides whether it counts as
            // user defined, and it then serves as the module name.
            SetBool(result, L"UserDefined", !type->groupName.IsEmpty());
            if (!type->groupName.IsEmpty()) SetText(result, L"ModuleName", type->groupName.Text());
            ComPtr<ITypeLib> library;
            type->GetHelpInfo(member.Text(), helpFile, helpContext, library);
        } else {
            SetBool(result, L"UserDefined", false);
        }
    }
    // The context number is reported together with a help file, since it means nothing without
    // one.
    if (!helpFile.IsEmpty()) {
        SetText(result, L"HelpFile", helpFile.Text());
        SetNumber(result, L"HelpContext", static_cast<long>(helpContext));
    }
}

/// Whether the result holds an item of its own: its count includes the text form that every result carries.
bool HasItems(_Result* result)
{
    short count = 0;
    return SUCCEEDED(result->get_Count(&count)) && count > 1;
}

} // namespace

WString ResultText(_Result* result, const wchar_t* key)
{
    if (!result) return WString();
    VARIANT name, value;
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(key);
    VariantInit(&value);
    WString text;
    // The value is converted in place, so a VT_I4 of 12 reads as "12". When the conversion fails
    // the text stays empty and the value is still cleared below.
    if (SUCCEEDED(result->get_Item(name, &value)) && SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BSTR)))
        text.Assign(value.bstrVal ? value.bstrVal : L"");
    VariantClear(&value);
    VariantClear(&name);
    return text;
}

// Tries "?Name" help first, then runs the table row whose name fits the command. Handlers report
// nothing themselves: whether the query was answered is read from the result's item count, so
// items from the engine count as well.
bool AnswerQuery(EditorFrame& frame, _Result* result)
{
    // A failure here leaves the query to the engine: its items, if any, still answer it.
    Bstr command;
    if (FAILED(result->get_QueryCommand(command.Put()))) return HasItems(result);
    const wchar_t* text = command.Text();
    // A lone "?" does not enter here and reaches ListCommands through the table. "?GetEditorInfo"
    // is compared from its second character on and is answered without reading the arguments.
    if (*text == L'?' && text[1])
        for (const QueryRow& row : kQueryTable)
            if (row.arguments && lstrcmpiW(row.name, text + 1) == 0) {
                SetText(result, L"Command", row.name);
                SetText(result, L"Args", row.arguments);
                SetText(result, L"Description", row.description);
                return true;
            }

    SAFEARRAY* array = nullptr;
    if (FAILED(result->get_QueryArgs(&array))) return HasItems(result);
    Arguments arguments;
    if (array) {
        if (SafeArrayGetDim(array) != 1) {
            SafeArrayDestroy(array);
            return HasItems(result);
        }
        VARIANT* items = nullptr;
        if (FAILED(SafeArrayAccessData(array, reinterpret_cast<void**>(&items)))) {
            SafeArrayDestroy(array);
            return HasItems(result);
        }
        // The copies are bitwise and share their strings with the array. They must not be cleared,
        // and the handler has to run before the array is destroyed.
        arguments.assign(items, items + array->rgsabound[0].cElements);
        for (const QueryRow& row : kQueryTable)
            if (lstrcmpiW(row.name, text) == 0) {
                row.handler(frame, result, arguments);
                break;
            }
        // The lock must go first: SafeArrayDestroy refuses an array that is still locked.
        SafeArrayUnaccessData(array);
        SafeArrayDestroy(array);
    } else {
        // With no argument array the same lookup runs with an empty list.
        for (const QueryRow& row : kQueryTable)
            if (lstrcmpiW(row.name, text) == 0) {
                row.handler(frame, result, arguments);
                break;
            }
    }
    return HasItems(result);
}

_Result* RunQuery(EditorFrame& frame, const wchar_t* command, SAFEARRAY* arguments)
{
    _CodeUnit* unit = frame.CodeUnit();
    if (!unit) return nullptr;
    // AnswerQuery compares the command that the result reports, not this text, so the names in the
    // table carry no "+".
    const std::wstring text = std::wstring(L"+") + (command ? command : L"");
    SAFEARRAY* given = arguments;
    _Result* answer = CU_QueryW(unit, text.c_str(), &given);
    if (!answer) return nullptr;
    _Result* result = nullptr;
    const HRESULT found = answer->QueryInterface(__uuidof(_Result), reinterpret_cast<void**>(&result));
    // Released before the outcome is tested, so the first reference is given up on success and
    // failure alike.
    answer->Release();
    if (FAILED(found) || !result) return nullptr;
    // On success the reference from QueryInterface passes to the caller; otherwise it is released
    // here.
    if (AnswerQuery(frame, result)) return result;
    result->Release();
    return nullptr;
}

} // namespace kvb::ide::query
