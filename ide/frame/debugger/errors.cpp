// The current error, where it happened and how it is shown; a host's own errors; module names; event-handler code.
#include <windows.h>

#include "ide/frame/debugger/errors.h"

#include "base/bstr.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/text/line_kind.h"
#include "ide/editor/text/line_scanner.h"
#include "ide/frame/callback/host_events.h"
#include "ide/frame/debugger/channel.h"
#include "ide/frame/debugger/debugger_strings.h"
#include "ide/frame/files/module_file.h"
#include "ide/frame/host/host_link.h"
#include "ide/frame/panes/debug_panes.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/special_kinds.h"

#include <korvane/automation.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kvb::ide::errors {
namespace {

constexpr int kNotifyErrors = 0;
// E_ABORT, the code for an operation that was called off. ShowErrorRecord treats it as already
// dealt with and shows nothing.
constexpr long kAbortScode = static_cast<long>(0x80004004);
constexpr int kDotNetLanguage = 2;

// The names under which the remote error text keeps each property. Texts and numbers share one
// table, so both GetErrorText and GetErrorNumber look fields up through it.
const wchar_t* RemoteField(Property property)
{
    switch (property) {
    case Property::MacroName: return L"MacroName";
    case Property::HelpContext: return L"HelpContext";
    case Property::HelpFile: return L"HelpFile";
    case Property::Line: return L"Line";
    case Property::LineNum: return L"LineNum";
    case Property::Number: return L"Number";
    case Property::Offset: return L"Offset";
    case Property::Desc: return L"Desc";
    case Property::Source: return L"Source";
    }
    return L"";
}

// Takes ownership of the BSTR, so callers pass an engine call's result straight in and must not
// free it themselves.
WString FromBstr(BSTR text)
{
    Bstr owned = Bstr::Adopt(text);
    return WString(owned.Text(), static_cast<int>(owned.Length()));
}

// Upper-case digits without a prefix, since the callers add their own: "&H" in FormatErrorMessage,
// "0x" in ShowErrorRecord. A 32-bit value needs at most eight digits and the terminator, so the
// buffer is ample.
std::wstring Hex(unsigned long value)
{
    wchar_t text[16];
    wsprintfW(text, L"%lX", value);
    return text;
}

/// The location line a description may end in: a line break, "[module|...#line]", blanks and the statement.
bool SplitLocationLine(WString& description, WString& module, long& line, WString& statement)
{
    std::wstring text = description.Text();
    const size_t feed = text.find(L"\n[");
    if (feed == std::wstring::npos) return false;
    const std::wstring location = text.substr(feed + 2);
    const size_t bar = location.find(L'|');
    if (bar == std::wstring::npos) return false;
    // If there is no '#', the search for ']' starts at the bar just to have a valid position; the
    // next test rejects the text anyway.
    const size_t hash = location.find(L'#', bar), close = location.find(L']', hash == std::wstring::npos ? bar : hash);
    if (hash == std::wstring::npos || close == std::wstring::npos) return false;
    const long number = _wtol(location.c_str() + hash + 1);
    // _wtol answers 0 for text that is not a number, so a location without a usable line number is
    // refused here and the description stays whole.
    if (number == 0) return false;
    module.Assign(location.substr(0, bar).c_str());
    line = number;
    size_t start = close + 1;
    while (start < location.size() && location[start] == L' ') ++start;
    statement.Assign(location.c_str() + start);
    size_t cut = feed;
    // The search matched only the line feed, so a carriage return before it has to be cut as well
    // or it would stay at the end of the description.
    if (cut > 0 && text[cut - 1] == L'\r') --cut;
    description.Assign(text.substr(0, cut).c_str());
    return true;
}

// A name wrapped in asterisks. The length test keeps a lone "*" from counting, because there the
// first and the last character are the same one.
bool IsHidden(const WString& name) { return name.Length() >= 2 && name.FirstChar() == L'*' && name.LastChar() == L'*'; }

/// For an error in a hidden module, the first frame outside such modules.
void LeaveHiddenModule(EditorFrame& frame, Location& location)
{
    // Walks up the callers until GetCallerLine yields an empty text, which ends the stack and
    // leaves the location unchanged.
    for (int index = 0;; ++index) {
        panes::CallerLine caller = panes::GetCallerLine(frame, index);
        if (caller.text.IsEmpty()) return;
        if (IsHidden(caller.module)) {
            // A hidden frame is passed over only when it is the error's own module and line. A
            // different hidden frame ends the walk with the location untouched.
            if (lstrcmpiW(caller.module.Text(), location.module.Text()) == 0 && caller.line == location.line) continue;
            return;
        }
        // Only module and line are replaced. ShowErrorLocation calls this with offset -1, so no
        // column belonging to the hidden statement is carried over to the caller's line.
        location.module = caller.module;
        location.line = caller.line;
        return;
    }
}

// Makes GetErrorText and GetErrorNumber answer from a given record for as long as the scope lives.
// Restoring the previous pointer, not null, lets scopes nest. Only the address is stored, so the
// record has to be declared before the scope and outlive it.
struct OverrideScope {
    OverrideScope(EditorFrame& frame, ErrorOverride* record) : frame(frame), previous(frame.errorOverride)
    {
        frame.errorOverride = record;
    }
    ~OverrideScope() { frame.errorOverride = previous; }
    EditorFrame& frame;
    ErrorOverride* previous;
};

} // namespace

// ---- The current error ----

WString GetErrorText(EditorFrame& frame, Property property)
{
    // An override wins over both the remote text and the engine, which is how an error the engine
    // knows nothing of passes through the same display code. Numeric properties asked for here
    // give an empty text.
    if (const ErrorOverride* record = frame.errorOverride) {
        switch (property) {
        case Property::MacroName: return record->moduleName;
        case Property::HelpFile: return record->helpFile;
        case Property::Line: return record->lineText;
        case Property::Desc: return record->description;
        case Property::Source: return record->source;
        default: return WString();
        }
    }
    if (frame.debugger.remote)
        return debugger::GetDataValue(frame.debugger.remoteErrorText.Text(), RemoteField(property));
    _CodeUnit* unit = frame.CodeUnit();
    if (!unit) return WString();
    switch (property) {
    case Property::MacroName: return FromBstr(CU_ErrorMacroNameW(unit));
    case Property::HelpFile: return FromBstr(CU_ErrorHelpFileW(unit));
    case Property::Line: return FromBstr(CU_ErrorLineW(unit));
    case Property::Desc: return FromBstr(CU_ErrorDescW(unit));
    case Property::Source: return FromBstr(CU_ErrorSourceW(unit));
    default: return WString();
    }
}

// Uses the same order of sources as GetErrorText: override, remote text, engine. An unknown offset
// is -1, because 0 is a real position at the start of the statement; other unknown numbers are 0.
long GetErrorNumber(EditorFrame& frame, Property property)
{
    if (const ErrorOverride* record = frame.errorOverride) {
        switch (property) {
        case Property::HelpContext: return record->helpContext;
        case Property::LineNum: return record->lineNumber;
        case Property::Number: return record->number;
        case Property::Offset: return record->offset;
        default: return 0;
        }
    }
    if (frame.debugger.remote) {
        const WString value = debugger::GetDataValue(frame.debugger.remoteErrorText.Text(), RemoteField(property));
        // GetDataInt returns 0 for an absent field, which would look like an error at the first
        // character, so absence has to be detected on the text first.
        if (property == Property::Offset && value.IsEmpty()) return -1;
        return debugger::GetDataInt(RemoteField(property), frame.debugger.remoteErrorText.Text());
    }
    _CodeUnit* unit = frame.CodeUnit();
    if (!unit) return property == Property::Offset ? -1 : 0;
    switch (property) {
    case Property::HelpContext: return CU_ErrorHelpContext(unit);
    case Property::LineNum: return CU_ErrorLineNum(unit);
    case Property::Number: return CU_ErrorNumber(unit);
    case Property::Offset: return CU_ErrorOffset(unit);
    default: return 0;
    }
}

WString FormatErrorMessage(EditorFrame& frame, const wchar_t* module, long line, const wchar_t* lineText, int offset,
                           long number, const wchar_t* description)
{
    std::wstring text;
    if (module && *module) {
        std::wstring statement = lineText ? lineText : L"";
        // An offset of -1 inserts no marker, and one equal to the length puts it at the end.
        // Anything larger is ignored, as insert would throw. With "x = y" and offset 4 the marker
        // lands just before "y".
        if (offset >= 0 && offset <= static_cast<int>(statement.size()))
            statement.insert(static_cast<size_t>(offset), frame.LoadString(IDE_STR_HERE).Text());
        text = std::wstring(module) + L"#" + std::to_wstring(line) + L": " + statement + L"\n";
    }
    // Numbers from 0 to 65535 are shown in decimal and the rest in hexadecimal: 10 gives "(10) ",
    // while -2147467259 gives "(&H80004005) ".
    const bool small = number >= 0 && number <= 0xFFFF;
    text += L"(" + (small ? std::to_wstring(number) : L"&H" + Hex(static_cast<unsigned long>(number))) + L") ";
    text += description ? description : L"";
    return WString(text.c_str());
}

// Returns whether the error has been dealt with, by the host, by showing its line or by a message
// box. False means there is no engine or no current error.
bool ShowError(EditorFrame& frame, bool askHost)
{
    if (askHost && HostTakesCommand(frame, JM_CMD_SHOWERROR)) return true;
    if (!frame.CodeUnit()) return false;
    Location location;
    location.description = GetErrorText(frame, Property::Desc);
    // An empty description is the sign that there is no current error, whatever the other
    // properties hold.
    if (location.description.IsEmpty()) return false;
    location.module = GetErrorText(frame, Property::MacroName);
    location.lineText = GetErrorText(frame, Property::Line);
    location.line = GetErrorNumber(frame, Property::LineNum);
    location.offset = static_cast<int>(GetErrorNumber(frame, Property::Offset));
    location.number = GetErrorNumber(frame, Property::Number);
    // Besides marking the line, this keeps ShowErrorLocation from notifying the host. With no
    // record set either, that call does not come back into ShowError.
    location.markExecutionLine = true;
    const Location asked = location;
    if (ShowErrorLocation(frame, location)) return true;
    // The location could not be opened, for instance because the module name is empty or the line
    // lies in the header. The whole error is then put into a message box, and the result is still
    // true because the user has been told.
    MessageBeep(MB_ICONASTERISK);
    const WString message = FormatErrorMessage(frame, asked.module.Text(), asked.line, asked.lineText.Text(),
                                               asked.offset, asked.number, asked.description.Text());
    frame.ShowMessageBox(message.Text(), MB_OK | MB_ICONEXCLAMATION, nullptr);
    return true;
}

// Takes the location by value because it rewrites it on the way. With a record, it installs an
// override and goes through ShowError, which calls back here without one; that inner call opens
// the sheet and shows the text. A location line found in the description replaces the module, line
// and statement the caller gave.
bool ShowErrorLocation(EditorFrame& frame, Location location)
{
    long helpContext = 0;
    WString helpFile;
    if (const ErrorRecord* record = location.record) {
        location.description = record->description;
        helpContext = record->helpContext;
        helpFile = record->helpFile;
        // Keeps the low 16 bits, so the number falls in the range FormatErrorMessage prints in
        // decimal: 0x1000A becomes 10.
        location.number = record->code & 0xFFFF;
    }
    bool tellHost = false;
    WString module, statement;
    long line = 0;
    if (SplitLocationLine(location.description, module, line, statement)) {
        location.module = module;
        location.line = line;
        location.lineText = statement;
        // The location line carries no column, so an offset given by the caller would no longer
        // fit the new statement.
        location.offset = -1;
        tellHost = !location.markExecutionLine;
    }
    // Needs the engine for its call stack, and applies only where the execution line is to be
    // marked and no column is known.
    if (frame.CodeUnit() && location.offset == -1 && location.markExecutionLine && IsHidden(location.module))
        LeaveHiddenModule(frame, location);

    const bool hostListens = frame.host.events || frame.host.callbacks.notify;
    if (location.record || (tellHost && hostListens)) {
        ErrorOverride record;
        record.moduleName = location.module;
        record.helpContext = helpContext;
        record.helpFile = helpFile;
        record.lineText = location.lineText;
        record.lineNumber = location.line;
        record.number = location.number;
        record.offset = static_cast<int16_t>(location.offset);
        record.description = location.description;
        // Has to be in place before TellHost and ShowError, so that error properties read during
        // either call come from this record and not from the engine's last error.
        OverrideScope scope(frame, &record);
        if (tellHost) TellHost(frame, kNotifyErrors);
        // ShowError reads the fields back through the override and may first offer them to the
        // host. Without a record, control leaves the block, the override ends and the location is
        // shown below.
        if (location.record) return ShowError(frame, true);
    }
    panes::ActivateHost(frame, false, true);

    if (location.module.IsEmpty()) return false;
    Sheet* sheet = frame.OpenMacroSheet(location.module.Text());
    if (!sheet) return false;
    sheet->ClearDisposable();
    if (location.line) {
        const int sheetLine = static_cast<int>(location.line) - sheet->HeaderLineCount() - sheet->ReferenceLineCount();
        // The line is inside the hidden header or the references. The sheet stays open, but false
        // lets ShowError fall back to its message box.
        if (sheetLine < 1) return false;
        EditPane code = frame.CodePane();
        code.SetCaret(sheetLine, location.offset > 0 ? location.offset : 0, 1);
        if (location.markExecutionLine) {
            code.SetExecutionLine(sheetLine);
            if (debugger::IsRunning(frame)) frame.debugger.selectedDepth = -1;
        }
    }
    if (!location.description.IsEmpty()) {
        if (location.useMessageBox)
            frame.ShowMessageBox(location.description.Text(), MB_OK | MB_ICONEXCLAMATION, nullptr);
        else
            frame.ShowMessage(location.description.Text(), true);
    }
    return true;
}

bool ShowErrorRecord(EditorFrame& frame, const ErrorRecord* given)
{
    if (!given) {
        frame.ShowMessageBox(frame.LoadString(IDE_STR_NO_ERROR_INFO).Text(), MB_OK | MB_ICONEXCLAMATION, nullptr);
        return false;
    }
    if (given->scode == kAbortScode) return true;
    // Works on a copy, so that a missing description can be filled in without touching the
    // caller's record.
    ErrorRecord record = *given;
    if (record.description.IsEmpty()) {
        record.description =
            record.scode != 0
                ? LoadStringReplace(frame, IDE_STR_ACTIVEX_ERROR_CODE, L"<N>",
                                    (L"0x" + Hex(static_cast<unsigned long>(record.scode))).c_str())
                : LoadStringReplace(frame, IDE_STR_ERROR_CODE, L"<N>", std::to_wstring(record.code).c_str());
    }
    Location location;
    location.useMessageBox = true;
    // Points at a local, which is enough because ShowErrorLocation is done with it by the time it
    // returns.
    location.record = &record;
    return ShowErrorLocation(frame, location);
}

bool ShowHostErrorRecord(EditorFrame& frame, const JM_ERRORRECORD* given)
{
    // Null is passed on instead of being refused here, so the user still gets the message that no
    // error information exists.
    if (!given) return ShowErrorRecord(frame, nullptr);
    ErrorRecord record;
    record.scode = given->scode;
    record.code = given->code;
    record.description.Assign(given->description);
    record.source.Assign(given->source);
    record.helpContext = given->helpContext;
    record.helpFile.Assign(given->helpFile);
    return ShowErrorRecord(frame, &record);
}

// Reads the error's members by name through IDispatch, so any object that offers some of them will
// do. The reference remains the caller's; nothing here releases it.
bool ShowErrorObject(EditorFrame& frame, IDispatch* error)
{
    if (!error) return ShowErrorRecord(frame, nullptr);
    const auto text = [&](const wchar_t* name) {
        const DISPID id = OA_GetDispatchIDW(error, name);
        // A member the object lacks counts as empty, or as 0 for numbers. ShowErrorRecord then
        // builds a description from scode or wCode if that text is missing.
        return id == DISPID_UNKNOWN ? WString() : FromBstr(OA_InvokeBSTRW(error, id, nullptr, nullptr));
    };
    const auto number = [&](const wchar_t* name) {
        const DISPID id = OA_GetDispatchIDW(error, name);
        return id == DISPID_UNKNOWN ? 0L : OA_InvokeI4(error, id, nullptr, nullptr);
    };
    ErrorRecord record;
    record.description = text(L"Description");
    record.source = text(L"Source");
    record.helpFile = text(L"HelpFile");
    record.helpContext = number(L"HelpContext");
    record.scode = number(L"scode");
    record.code = number(L"wCode");
    return ShowErrorRecord(frame, &record);
}

// Gives null in remote mode, where the engine is reached only through texts and could not hand
// over an object pointer. A null expression is evaluated as an empty one.
IDispatch* EvaluateObject(EditorFrame& frame, const wchar_t* expression)
{
    if (frame.debugger.remote || !frame.CodeUnit()) return nullptr;
    return CU_EvaluateObjectW(frame.CodeUnit(), expression ? expression : L"", 0);
}

WString LoadStringReplace(EditorFrame& frame, int id, const wchar_t* key, const wchar_t* value)
{
    WString text = frame.LoadString(id);
    text.Replace(key, value);
    return text;
}

// ---- Module names ----

WString MapMacroName(EditorFrame& frame, const wchar_t* name, const wchar_t* baseName)
{
    if (!name || !*name) return WString();
    // Names that are not files belong to the host, which may map them; if it does not, the name is
    // returned as given.
    if (!IsFileMacroName(name)) {
        WString mapped;
        if (host_events::MapMacroName(frame, name, baseName, mapped)) return mapped;
        return WString(name);
    }
    std::wstring path = name;
    const std::wstring base = baseName ? baseName : L"";
    // A leading backslash or a colon anywhere makes a path absolute, so "\\dir\\a.bas" and
    // "C:a.bas" both count and are not joined to the base.
    const auto isAbsolute = [](const std::wstring& text) {
        return text.starts_with(L"\\") || text.find(L':') != std::wstring::npos;
    };
    // A relative name is taken from the folder of the module that mentions it: "Util.bas" with
    // base "C:\\Lib\\Main.bas" becomes "C:\\Lib\\Util.bas". If the base is not an absolute file
    // name itself, the name goes to GetFullPath unchanged.
    if (!isAbsolute(path) && IsFileMacroName(base) && isAbsolute(base)) {
        const size_t slash = base.rfind(L'\\');
        if (slash != std::wstring::npos) path = base.substr(0, slash + 1) + path;
    }
    const std::wstring full = GetFullPath(path);
    return WString(full.empty() ? name : full.c_str());
}

// ---- Event-handler code ----

WString GetHandlerPrototypes(EditorFrame& frame, const wchar_t* handler)
{
    _CodeUnit* unit = frame.CodeUnit();
    Sheet* sheet = frame.sheets.current;
    if (!unit || !sheet) return WString();
    // The language is a setting of the shared engine, so it is switched to the sheet's for this
    // one query and put back below. A return added in between would leave the engine in the wrong
    // language.
    const long previous = CU_Special(unit, kSpecialLanguage, sheet->GetLanguage());
    const std::wstring prefix = std::wstring(sheet->MacroName().Text()) + L"|" + (handler ? handler : L"");
    WString prototypes = FromBstr(CU_PrototypesW(unit, prefix.c_str()));
    CU_Special(unit, kSpecialLanguage, previous);
    return prototypes;
}

// Yields the one-line header of the handler, or an empty text when object and event do not name an
// event. IsEventHandlerName uses that emptiness as its test.
WString EventHandlerPrototype(EditorFrame& frame, const wchar_t* object, const wchar_t* event)
{
    if (!frame.CodeUnit() || !event) return WString();
    const std::wstring handler = object && *object ? std::wstring(object) + L"_" + event : std::wstring(event);
    Sheet* sheet = frame.sheets.current;
    // Initialize and Terminate of the module's own object are answered here without asking the
    // engine for prototypes, which is why this comes before the remote test and works in remote
    // mode too. The comparison relies on the order of ModuleKind: kObject and the kinds after it
    // qualify.
    if (sheet && static_cast<int>(sheet->GetModuleKind()) >= static_cast<int>(ModuleKind::kObject) && object &&
        lstrcmpiW(sheet->GetKindText(false).Text(), object) == 0 &&
        (lstrcmpiW(event, L"Initialize") == 0 || lstrcmpiW(event, L"Terminate") == 0))
        return WString((L"Private Sub " + handler + L"()").c_str());
    if (frame.debugger.remote) return WString();
    const std::wstring prototypes = GetHandlerPrototypes(frame, handler.c_str()).Text();
    for (size_t from = 0; from < prototypes.size();) {
        size_t end = prototypes.find(L'\n', from);
        if (end == std::wstring::npos) end = prototypes.size();
        std::wstring line = prototypes.substr(from, end - from);
        from = end + 1;
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        // The third word is the handler's name: "Private Sub Name(...)".
        size_t at = 0;
        // Steps past two spaces. In "Private Sub Button_Click()" the position goes from 0 to 8 to
        // 12, where the name starts. Lines with fewer than three words are skipped.
        for (int word = 0; word < 2 && at != std::wstring::npos; ++word) {
            at = line.find(L' ', at);
            if (at != std::wstring::npos) ++at;
        }
        if (at == std::wstring::npos) continue;
        const size_t stop = line.find_first_of(L" (", at);
        if (lstrcmpiW(line.substr(at, stop == std::wstring::npos ? std::wstring::npos : stop - at).c_str(),
                      handler.c_str()) != 0)
            continue;
        // In this language the header also names its event: "Private Sub Button_Click() Handles
        // Button.Click".
        if (sheet && sheet->GetLanguage() == kDotNetLanguage)
            line += L" Handles " + std::wstring(object ? object : L"") + L"." + event;
        return WString(line.c_str());
    }
    return WString();
}

// Splits at the last underscore, so the object may contain underscores itself: "My_Button_Click"
// gives "My_Button" and "Click". On success the name is cut down to the event and the object
// returned; otherwise the name is left alone and the result is empty.
WString IsEventHandlerName(EditorFrame& frame, WString& name)
{
    const int bar = name.FindLastChar(L'_');
    if (bar < 0) return WString();
    const WString object = name.Left(bar);
    const WString event = name.Mid(bar + 1);
    if (EventHandlerPrototype(frame, object.Text(), event.Text()).IsEmpty()) return WString();
    name = event;
    return object;
}

namespace {

/// A procedure header of the code pane: its logical line and the name the procedure list shows for it.
struct ProcedureHeader {
    int firstLine = 0;
    int lastLine = 0;
    std::wstring name; // with the list's suffix, " [PropertyGet]" or " [Declare]"
    bool declare = false;
};

std::vector<ProcedureHeader> ProcedureHeaders(EditorFrame& frame)
{
    std::vector<ProcedureHeader> headers;
    Sheet* sheet = frame.sheets.current;
    EditView* view = sheet ? sheet->View() : nullptr;
    if (!view) return headers;
    const bool net = sheet->GetLanguage() == kDotNetLanguage;
    for (int line = 1; line <= view->LineCount(); ++line) {
        int first = 0, last = 0;
        view->LogicalLineRange(line, &first, &last);
        const WString text = view->LogicalLineText(first);
        // Jumps to the end of a continued line, so that a header spread over several lines is
        // listed once. The maximum keeps the loop from ever moving backwards.
        line = std::max(line, last);
        constexpr LineKind kHeader = line_kind::kOpensBlock | line_kind::kProcedureLevel;
        if ((ClassifyLine(text.Text()) & kHeader) != kHeader) continue;
        LineScanner scanner(text.Text(), text.Length(), ScanMode::kBlanks);
        bool isPublic = false, isDeclare = false;
        ProcedureKind kind = ProcedureKind::kNone;
        const WString name = scanner.ReadProcedureHeader(net, &isPublic, &kind, &isDeclare);
        if (!name.IsEmpty()) headers.push_back({first, std::max(first, last), name.Text(), isDeclare});
    }
    return headers;
}

} // namespace

// Puts the caret into the procedure, writing an empty handler first if there is none and the
// engine knows its prototype. With `any` and an object, the first procedure of that object is good
// enough. Without a procedure name the caret goes to the top.
void GoToOrCreateProcedure(EditorFrame& frame, const wchar_t* object, const wchar_t* procedure, bool any)
{
    EditPane code = frame.CodePane();
    if (!procedure || !*procedure) {
        code.SetCaret(1, 0, 1);
        return;
    }
    const bool hasObject = object && *object;
    const std::wstring sought = hasObject ? std::wstring(object) + L"_" + procedure : std::wstring(procedure);
    const std::wstring prefix = hasObject ? std::wstring(object) + L"_" : std::wstring();

    const std::wstring text = code.GetText().Text();
    std::vector<std::wstring> lines;
    for (size_t from = 0;;) {
        const size_t end = text.find(L"\r\n", from);
        lines.push_back(text.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from));
        if (end == std::wstring::npos) break;
        from = end + 2;
    }
    const ProcedureHeader* found = nullptr;
    // Sheet lines start at 1, so 0 is free to mean that the new procedure goes at the end.
    int insertAt = 0;
    const std::vector<ProcedureHeader> headers = ProcedureHeaders(frame);
    for (const ProcedureHeader& header : headers) {
        const std::wstring& name = header.name;
        // The prefix includes the underscore, so "Button1_" accepts "Button1_Click" but not
        // "Button10_Click".
        if (lstrcmpiW(name.c_str(), sought.c_str()) == 0 ||
            (any && hasObject &&
             CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(),
                            static_cast<int>(std::min(name.size(), prefix.size())), prefix.c_str(),
                            static_cast<int>(prefix.size())) == CSTR_EQUAL)) {
            found = &header;
            break;
        }
        // Remembers the first event handler that sorts after the new name, to keep handlers in
        // alphabetical order; ordinary procedures do not decide the place. With Button_Click and
        // Text_Change present, List_Click goes before Text_Change. The loop runs on, since the
        // sought procedure may still follow.
        if (!insertAt && lstrcmpiW(name.c_str(), (any && hasObject ? prefix : sought).c_str()) > 0) {
            // A copy, because IsEventHandlerName cuts its argument down to the event on success.
            WString candidate(name.c_str());
            if (!IsEventHandlerName(frame, candidate).IsEmpty()) insertAt = header.firstLine;
        }
    }
    if (found) {
        // The body starts below the whole header, however many lines it is continued over; a Declare has none.
        code.SetCaret(found->declare ? found->firstLine : found->lastLine + 1, 0, 2);
        return;
    }
    // Tested only after the search, so existing procedures can still be reached in a read-only
    // sheet.
    if (code.IsReadOnly()) {
        frame.ShowMessage(frame.LoadString(IDE_STR_PROCEDURE_UNDEFINED).Text(), true);
        return;
    }
    if (!frame.CodeUnit()) return;
    const std::wstring prototype = EventHandlerPrototype(frame, hasObject ? object : nullptr, procedure).Text();
    if (prototype.empty()) return;
    std::wstring inserted;
    if (!insertAt) {
        // One empty line comes between the last text and the new procedure.
        code.MoveCaretToEnd();
        const int count = static_cast<int>(lines.size());
        // Text whose last line is unfinished needs two line breaks, one to end it and one for the
        // empty line. Text ending in a single break needs one more, and text that already ends in
        // an empty line, or has no content, needs none.
        if (!lines.back().empty())
            inserted += L"\r\n\r\n";
        else if (count >= 2 && !lines[static_cast<size_t>(count - 2)].empty())
            inserted += L"\r\n";
    } else {
        code.SetCaret(insertAt, 0, 1);
    }
    // "Private Sub X()": the word after "Private" closes the procedure.
    const size_t first = prototype.find(L' ');
    const size_t second = first == std::wstring::npos ? first : prototype.find_first_of(L" (", first + 1);
    // For "Private Function X() As Long" the two positions are 7 and 16, so the kind is "Function"
    // and the closing line "End Function".
    const std::wstring kind =
        first == std::wstring::npos
            ? L"Sub"
            : prototype.substr(first + 1, second == std::wstring::npos ? second : second - first - 1);
    inserted += prototype + L"\r\n\r\nEnd " + kind + L"\r\n";
    // Separates the new procedure from the one it was put in front of. It adds a line, which the
    // caret calculation below has to count.
    if (insertAt) inserted += L"\r\n";
    code.ReplaceSel(inserted.c_str(), true);
    // Counts back from the caret after the inserted text. If the header is on line n, the caret is
    // on n + 3 at the end of the sheet, or n + 4 with the extra empty line; both give the body
    // line n + 1.
    const int bodyLine = code.GetCaretLine() - (insertAt ? 3 : 2);
    code.SetCaret(bodyLine, 0, 1);
    code.ReplaceSel(L"\t", true);
    // The lists show the new procedure once they are filled again.
    frame.RequestUpdate(PendingUpdate::ObjectList | PendingUpdate::CaretProcedure);
    // Reached only when a new procedure has been written, not when an existing one was found. The
    // host's answer is not used.
    HostTakesCommand(frame, JM_CMD_GOTOPROCEDURE);
}

// Accepts "module|object_event", "|object_event" for the current sheet, "module|" for the top of a
// module, and a name without a bar for the code pane as it is.
void EditEventCode(EditorFrame& frame, const wchar_t* handler, bool any)
{
    if (!handler) return;
    std::wstring rest = handler;
    const size_t bar = rest.find(L'|');
    if (bar != std::wstring::npos) {
        Location location;
        location.module.Assign(bar == 0 && frame.sheets.current ? frame.sheets.current->MacroName().Text()
                                                                : rest.substr(0, bar).c_str());
        // The location has neither line nor description, so this just opens the module. If that
        // fails nothing may follow, as the procedure would be written into whatever sheet is
        // showing.
        if (!ShowErrorLocation(frame, location)) return;
        rest = rest.substr(bar + 1);
        if (rest.empty()) {
            frame.CodePane().SetCaret(1, 0, 1);
            return;
        }
    }
    panes::ActivateHost(frame, false, true);
    // Splits at the last underscore, the same rule as IsEventHandlerName, so both agree on which
    // part is the object. Without an underscore the whole text is a plain procedure name.
    const size_t underscore = rest.rfind(L'_');
    if (underscore == std::wstring::npos)
        GoToOrCreateProcedure(frame, nullptr, rest.c_str(), any);
    else
        GoToOrCreateProcedure(frame, rest.substr(0, underscore).c_str(), rest.c_str() + underscore + 1, any);
    frame.RequestUpdate(PendingUpdate::DeclarationTables);
}

} // namespace kvb::ide::errors

namespace kvb::ide {

void EditorFrame::GoToOrCreateProcedure(const wchar_t* object, const wchar_t* procedure)
{
    // Passes false for `any`, so only the exact procedure counts as found and another handler of
    // the same object does not.
    errors::GoToOrCreateProcedure(*this, object, procedure, false);
}

void EditorFrame::ShowErrorAtLine(Sheet& sheet, UINT stringId, int fileLine)
{
    errors::Location location;
    location.module = sheet.MacroName();
    // Counted in the file, header and reference lines included, because ShowErrorLocation
    // subtracts them to get the sheet line.
    location.line = fileLine;
    location.description = LoadString(static_cast<int>(stringId));
    location.useMessageBox = true;
    errors::ShowErrorLocation(*this, location);
}

} // namespace kvb::ide
