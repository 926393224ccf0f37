// New, Open, Save, Close, the recent files, the current sheet and the title.
#include <windows.h>

#include "ide/frame/files/file_commands.h"
#include "ide/frame/files/module_references.h"

#include "ide/frame/callback/host_events.h"
#include "ide/frame/debugger/channel.h"

#include "base/bstr.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/model/view_messages.h"
#include "ide/editor/winutil/ui_colors.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/controls/tab_protocol.h"
#include "ide/frame/files/module_file.h"
#include "ide/frame/files/module_names.h"
#include "ide/frame/host/host_link.h"
#include "ide/frame/host/host_texts.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/special_kinds.h"

#include <korvane/automation.h>

#include <commdlg.h>

#include <string>
#include <vector>

namespace kvb::ide::files {
namespace {

constexpr int kMaxSheets = 9;
constexpr wchar_t kCtrlZ = L'\x1A';
constexpr int kOwnRemoteId = -2; // the id under which a remote engine's answers come back to this editor only

bool HasSheetTabsOrProject(const EditorFrame& frame)
{
    return frame.HasStyle(FrameStyle::SheetTabs | FrameStyle::Project);
}

std::wstring_view View(const WString& text) { return std::wstring_view(text.Text(), text.Length()); }
WString FromStd(const std::wstring& text) { return WString(text.c_str(), static_cast<int>(text.size())); }

bool SameName(const wchar_t* a, const wchar_t* b) { return lstrcmpiW(a ? a : L"", b ? b : L"") == 0; }

int SheetKindOf(const Sheet& sheet) { return static_cast<int>(sheet.GetModuleKind()); }

long AppLanguage(EditorFrame& frame) { return frame.CodeUnitSpecial(kSpecialAppLanguage, 0); }

bool InEventMode(EditorFrame& frame)
{
    if (frame.debugger.remote) return frame.debugger.eventMode;
    return frame.CodeUnit() && CU_EventMode(frame.CodeUnit()) != 0;
}

bool EngineStopped(EditorFrame& frame) { return debugger::IsStopped(frame); }

bool EngineInDesignMode(EditorFrame& frame)
{
    if (frame.debugger.remote) return frame.debugger.designMode;
    return frame.CodeUnit() && CU_DesignMode(frame.CodeUnit()) != 0;
}

void UpdateSheetTab(EditorFrame& frame, WPARAM change, int position)
{
    if (HWND tabs = frame.Child(IDE_CHILD_SHEET_TABS)) SendMessageW(tabs, STM_UPDATECELL, change, position);
}

/// The text of a module file cut at its first Ctrl-Z, with its line breaks made CR LF.
void CleanModuleText(WString& text)
{
    int end = text.FindChar(kCtrlZ);
    if (end >= 0) text.Truncate(end);
    text.NormalizeLineBreaks();
}

/// A directive "'#hidden..." at the start of the text or of a line keeps an implicitly opened module out of sight.
bool HasHiddenDirective(const WString& text)
{
    const wchar_t* at = text.Text();
    for (;;) {
        if (at[0] == L'\'' && at[1] == L'#' &&
            CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, at + 2, lstrlenW(at + 2) < 6 ? lstrlenW(at + 2) : 6,
                           L"hidden", 6) == CSTR_EQUAL)
            return true;
        const wchar_t* next = wcschr(at, L'\n');
        if (!next) return false;
        at = next + 1;
    }
}

void ShowFileMessage(EditorFrame& frame, UINT id, bool show)
{
    if (show) frame.ShowMessageBoxResource(id, MB_OK | MB_ICONEXCLAMATION, nullptr);
}

/// A file message with the line that says why, <FILE> in it replaced by the file's name.
WString FileMessage(EditorFrame& frame, UINT id, UINT reason, const wchar_t* name)
{
    WString message = frame.LoadString(id);
    if (reason) {
        message.Append(L"\r\n");
        message.Append(frame.LoadString(reason));
    }
    message.Replace(L"<FILE>", name);
    return message;
}

/// Why a file that gave no text gave none, when the file system can tell: 0 otherwise (an empty file, a host's).
UINT WhyNoText(const wchar_t* name)
{
    if (!IsFileMacroName(name)) return 0;
    const DWORD attributes = GetFileAttributesW(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return IDE_STR_NO_SUCH_FILE;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? IDE_STR_IS_FOLDER : 0;
}

UINT WhyNotWritten(WriteFailure failure)
{
    switch (failure) {
    case WriteFailure::None: return 0;
    case WriteFailure::NoFolder: return IDE_STR_NO_FOLDER;
    case WriteFailure::IsFolder: return IDE_STR_IS_FOLDER;
    case WriteFailure::ReadOnly: return IDE_STR_FILE_READ_ONLY;
    case WriteFailure::CannotCreate: return IDE_STR_CANNOT_CREATE;
    case WriteFailure::CannotWrite: return IDE_STR_CANNOT_WRITE;
    case WriteFailure::CannotReplace: return IDE_STR_CANNOT_REPLACE;
    }
    return 0;
}

} // namespace

// ---- The sheet list ----

Sheet* FindSheet(const EditorFrame& frame, const wchar_t* name)
{
    for (Sheet* sheet = frame.sheets.first; sheet; sheet = sheet->Next())
        if (SameName(sheet->MacroName().Text(), name)) return sheet;
    return nullptr;
}

int IndexOfSheet(const EditorFrame& frame, const Sheet* wanted)
{
    if (!wanted) return 0;
    int position = 1;
    for (Sheet* sheet = frame.sheets.first; sheet; sheet = sheet->Next(), ++position)
        if (sheet == wanted) return position;
    return 0;
}

int CountSheets(const EditorFrame& frame)
{
    if (!HasSheetTabsOrProject(frame)) return 0;
    int count = 0;
    for (Sheet* sheet = frame.sheets.first; sheet; sheet = sheet->Next()) ++count;
    return count;
}

bool IsMacroSheet(EditorFrame& frame, Sheet* sheet)
{
    if (!sheet) sheet = frame.sheets.current;
    if (!sheet) return false;
    if (frame.debugger.remote) return sheet == frame.sheets.current ? frame.debugger.macroLoaded : true;
    return frame.CodeUnit() && CU_IsMacroW(frame.CodeUnit(), sheet->MacroName().Text()) != 0;
}

// ---- New modules ----

WString UntitledName(const EditorFrame& frame, int kind)
{
    return FromStd(ide::UntitledName(kind, frame.settings.newModuleCounters[kind & 3]));
}

void ReleaseUntitledName(EditorFrame& frame, Sheet& sheet)
{
    const WString& name = sheet.MacroName();
    if (!IsUntitledName(View(name))) return;
    int kind = UntitledKind(View(name));
    int& counter = frame.settings.newModuleCounters[kind];
    --counter;
    if (lstrcmpW(UntitledName(frame, kind).Text(), name.Text()) != 0) ++counter;
}

Sheet* NewSheet(EditorFrame& frame, bool reuseUntitled, bool showErrors)
{
    Sheet* current = frame.sheets.current;
    if (reuseUntitled && current && IsUntitledName(View(current->MacroName())) && current->IsDisposable() &&
        !current->IsModified() && !IsMacroSheet(frame, current))
        return current;
    if (frame.HasStyle(FrameStyle::SheetTabs) && frame.SheetCount() >= kMaxSheets) {
        Sheet* closed = nullptr;
        for (Sheet* sheet = frame.sheets.last; sheet && !closed; sheet = sheet->Prev())
            if (sheet->IsDisposable() && QuerySaveSheet(frame, true, false, sheet) && CloseSheet(frame, sheet, true))
                closed = sheet;
        if (!closed) {
            ShowFileMessage(frame, IDE_STR_NO_MORE_SHEETS, showErrors);
            return nullptr;
        }
    }
    UpdateSheetTab(frame, kSheetCellTool, HasSheetTabsOrProject(frame) ? frame.SheetCount() + 1 : 0);
    return new Sheet(frame, SheetKind::kCode, &frame.sheets.first, &frame.sheets.last);
}

void NewModule(EditorFrame& frame, int kind, Sheet* sheet)
{
    Sheet* target = sheet ? sheet : frame.sheets.current;
    if (!target) return;
    ReleaseUntitledName(frame, *target);
    if (kind == kKindMacro && InEventMode(frame))
        kind = SameName(frame.texts.filterPatterns.Text(), frame.texts.objectModuleExt.Text()) ? kKindObjectModule
                                                                                               : kKindCodeModule;
    WString name = UntitledName(frame, kind);

    NewModuleSettings settings;
    settings.kind = kind;
    settings.objectKindName = frame.texts.objectKindName.Text();
    settings.caption = GetMacroCaption(frame, name.Text()).Text();
    settings.appLanguage = AppLanguage(frame);
    settings.defaultLanguage = frame.GetDefaultLanguage();
    settings.projectMode = frame.HasStyle(FrameStyle::Project);
    settings.tabAsSpaces = frame.settings.tabAsSpaces;
    settings.tabWidth = frame.settings.tabWidth;
    NewModuleText made = MakeNewModuleText(settings);

    LoadSheetText(frame, true, name.Text(), made.text.c_str(), target);
    ++frame.settings.newModuleCounters[kind & 3];
    target->MarkDisposable();
    target->GoToLine(made.caretLine, 0, 1);
    if (EditView* view = target->View()) view->SetCaret(made.caretLine, made.caretColumn, 1); // after the indentation
    TellHostSheetActivated(frame, IndexOfSheet(frame, target));
}

void NewModuleCommand(EditorFrame& frame, int kind)
{
    if (!HasSheetTabsOrProject(frame)) {
        if (QuerySaveSheet(frame, true, false, frame.sheets.current)) NewModule(frame, kind, nullptr);
        return;
    }
    if (Sheet* sheet = NewSheet(frame, false, true)) {
        NewModule(frame, kind, sheet);
        ActivateSheet(frame, sheet);
    }
}

// ---- Opening ----

WString ReadModuleText(EditorFrame& frame, const wchar_t* name, bool* holdsNul)
{
    WString text;
    if (holdsNul) *holdsNul = false;
    // A remote engine's module text arrives through the debugger channel.
    if (frame.debugger.remote || frame.IsReadingRemoteText()) return debugger::ReadMacroText(frame, name, false);
    if (name && IsHostModuleName(name)) {
        ReadHostModule(frame, name, text);
        return text;
    }
    _CodeUnit* unit = frame.CodeUnit();
    if (!unit) return text;
    IDispatch* reader = CU_DefaultCallBack(unit);
    Bstr read = Bstr::Adopt(CB_ReadMacroW(reader, reinterpret_cast<IDispatch*>(unit), name));
    if (reader) reader->Release();
    // The text ends at its first NUL here: a caller that would keep the text must know that there was more.
    if (holdsNul) *holdsNul = read.View().find(L'\0') != std::wstring_view::npos;
    text.Assign(read.Text());
    return text;
}

bool WriteSheetProperties(EditorFrame& frame, Sheet& sheet, bool withText)
{
    if (!frame.host.events && !frame.host.callbacks.properties) return true;
    // What the host adds or removes while it reads them counts as the module's own references.
    frame.CodeUnitSpecial(kSpecialUserExtension, 1);
    bool asked = false;
    const WString properties = withText ? sheet.PropertiesText() : WString();
    const bool answer = host_events::ParseModuleProperties(frame, sheet.MacroName().Text(), properties.Text(), asked);
    frame.CodeUnitSpecial(kSpecialUserExtension, 0);
    return answer;
}

void RefreshHeaderFromHost(EditorFrame& frame, Sheet& sheet)
{
    if (!sheet.IsFormFile() || sheet.HeaderAskedOfHost()) return;
    if (!frame.host.events && !frame.host.callbacks.header) return;
    sheet.SetHeaderAskedOfHost(true);
    const WString header = sheet.PropertiesText();
    WString answer;
    if (AskHostFormHeader(frame, sheet.MacroName().Text(), header.Text(), answer) && !answer.Equals(header.Text()))
        sheet.ReplaceFileHeader(answer.Text());
    // The host has read the module's properties now.
    sheet.SetPropertiesState(PropertiesState::kHostParsed);
}

void LoadSheetText(EditorFrame& frame, bool newName, const wchar_t* name, const wchar_t* text, Sheet* sheet)
{
    Sheet* target = sheet ? sheet : frame.sheets.current;
    if (!target) return;
    if (!text) text = L"";
    const WString keptName = target->MacroName();
    const WString oldHeader = target->HeaderText();
    const WString oldReferences = target->ReferenceText();
    // Another module in the sheet is offered to the host afresh, even where the host declined the last one.
    PropertiesState properties = target->GetPropertiesState();
    if (newName && properties == PropertiesState::kDeclined) properties = PropertiesState::kNotGiven;
    if (newName) target->SetHeaderAskedOfHost(false);

    // The engine's view of the module (its references, and the properties the host holds) follows only a new name
    // or a changed header or reference block.
    const int length = lstrlenW(text);
    const wchar_t* code = target->ReadReferenceBlock(text, length);
    const int codeLength = code ? length - static_cast<int>(code - text) : 0;
    const bool changed = newName || !oldHeader.Equals(target->HeaderText().Text()) ||
                         !oldReferences.Equals(target->ReferenceText().Text());
    const bool loaded = IsMacroSheet(frame, target);
    if (changed) {
        frame.DropEngineTables(*target);
        if (target == frame.sheets.current) frame.CheckContainerKeywords(false);
        if (!loaded) {
            if (properties == PropertiesState::kHostParsed) {
                WriteSheetProperties(frame, *target, false);
                properties = PropertiesState::kNotGiven;
            }
            ApplySheetReferences(frame, target, nullptr, false);
        }
    }

    target->BatchUpdate(true);
    target->Reload(true, newName ? name : keptName.Text(), code, codeLength);
    if (target == frame.sheets.current)
        frame.RequestUpdate(PendingUpdate::CaretProcedure | PendingUpdate::Layout | PendingUpdate::RemoteCommandStates);
    // The engine's breakpoints of the module become marks on the sheet's lines.
    if (_CodeUnit* unit = frame.HasLocalCodeUnit() ? frame.CodeUnit() : nullptr) {
        int hidden = target->HeaderLineCount() + target->ReferenceLineCount();
        for (short i = 0; i < 0x7FFF; ++i) {
            long line = CU_BreakLineNumW(unit, target->MacroName().Text(), i);
            if (line == 0) break;
            if (line - hidden > 0) target->SetBreakpointMark(line - hidden, 1);
        }
    }
    if (changed) {
        if (!loaded) ApplySheetReferences(frame, target, nullptr, true);
        if (properties == PropertiesState::kNotGiven)
            properties = loaded || WriteSheetProperties(frame, *target, true) ? PropertiesState::kHostParsed
                                                                              : PropertiesState::kDeclined;
    }
    target->SetPropertiesState(properties);
    target->ResolveUses();
    frame.UpdateBrowseContexts();
    target->ReloadReferences();
    target->BatchUpdate(false);
}

Sheet* OpenFile(EditorFrame& frame, const wchar_t* name, bool showErrors, Sheet* sheet, WString* refusal)
{
    if (refusal) refusal->Free();
    if (!name || !*name) return nullptr;
    bool isNew = false;
    if (sheet) {
        if (!QuerySaveSheet(frame, true, false, sheet)) return nullptr;
    } else if (!HasSheetTabsOrProject(frame)) {
        sheet = frame.sheets.current;
        if (!QuerySaveSheet(frame, true, false, sheet)) return nullptr;
    } else if (Sheet* open = FindSheet(frame, name)) {
        if (frame.debugger.remoteReadText.IsEmpty()) return open;
        if (!QuerySaveSheet(frame, true, false, open)) return nullptr;
        sheet = open;
    } else {
        sheet = NewSheet(frame, !frame.HasStyle(FrameStyle::Project), showErrors);
        isNew = sheet && sheet != frame.sheets.current;
    }
    if (!sheet) return nullptr;

    bool holdsNul = false;
    WString text = ReadModuleText(frame, name, &holdsNul);
    auto giveUp = [&](const WString& message) -> Sheet* {
        if (isNew) CloseSheet(frame, sheet, false);
        if (showErrors) frame.ShowMessageBox(message.Text(), MB_OK | MB_ICONEXCLAMATION, nullptr);
        if (refusal) *refusal = message;
        return nullptr;
    };
    // Binary content, or a text in an encoding that was not recognised: shown cut at its first NUL it would be saved
    // back as that remnant. The file is left alone and the sheet keeps what it had.
    if (holdsNul) return giveUp(FileMessage(frame, IDE_STR_NOT_TEXT, 0, name));
    if (text.IsEmpty()) return giveUp(FileMessage(frame, IDE_STR_CANNOT_OPEN, WhyNoText(name), name));
    CleanModuleText(text);
    if (!showErrors && HasHiddenDirective(text)) return giveUp(WString());

    ReleaseUntitledName(frame, *sheet);
    LoadSheetText(frame, true, name, text.Text(), sheet);
    sheet->SetModified(false);
    TellHostSheetActivated(frame, IndexOfSheet(frame, sheet));
    return sheet;
}

WString ChooseMacroFile(EditorFrame& frame, Sheet* sheet)
{
    WString chosen;
    if (OA_IgnoreDialogsGet()) return chosen;
    const bool open = sheet == nullptr;
    if (!open) {
        WString name = sheet->MacroName();
        if (IsUntitledName(View(name)))
            chosen = GetSheetCaption(frame, sheet).Concat(L".").Concat(DefaultExtension(frame, sheet));
        else
            chosen = name;
    }
    if (AskHostFile(frame, open, chosen)) return chosen;

    std::wstring filter =
        BuildFileFilter(View(frame.texts.filterNames), View(frame.texts.filterPatterns), frame.settings.dialogMode == 2,
                        View(frame.texts.objectModuleExt), View(DefaultExtension(frame, sheet)));
    std::vector<wchar_t> file(4096, L'\0');
    lstrcpynW(file.data(), chosen.Text(), static_cast<int>(file.size()));
    WString extension = DefaultExtension(frame, sheet);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    dialog.hwndOwner = WindowRef(frame.Window()).GetActiveOwner();
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = frame.texts.openText.IsEmpty() ? nullptr : frame.texts.openText.Text();
    dialog.lpstrDefExt = extension.Text();
    dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    if (frame.HasStyle(open ? FrameStyle::OpenKeepsFolder : FrameStyle::SaveKeepsFolder))
        dialog.Flags |= OFN_NOCHANGEDIR;
    frame.BeginModal();
    BOOL ok = open ? GetOpenFileNameW(&dialog) : GetSaveFileNameW(&dialog);
    frame.EndModal();
    chosen.Free();
    if (!ok) return chosen;
    chosen.Assign(file.data());
    if (!(dialog.Flags & OFN_NOCHANGEDIR) && !frame.texts.openText.IsEmpty()) {
        std::wstring folder(file.data());
        size_t slash = folder.rfind(L'\\');
        folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
        if (folder.find(L'\\') == std::wstring::npos) folder += L'\\';
        frame.texts.openText = FromStd(folder);
    }
    return chosen;
}

void OpenCommand(EditorFrame& frame)
{
    if (frame.debugger.remote) {
        // The remote engine answers with its folder and files, for the remote Open dialog.
        WString macroExtension = DefaultExtension(frame, nullptr);
        std::wstring list = L"|" + std::wstring(macroExtension.Text());
        if (lstrcmpiW(macroExtension.Text(), L"bas") != 0) list += L"|bas";
        list += L"|" + std::wstring(frame.texts.objectModuleExt.Text()) + L"|cls";
        std::wstring argument = std::wstring(frame.debugger.remoteOpenFolder.Text()) + list;
        frame.SendDebugCommand(L"?opendialog", argument.c_str(), kOwnRemoteId, -1, -1);
        return;
    }
    WString name = ChooseMacroFile(frame, nullptr);
    if (name.IsEmpty()) return;
    if (Sheet* sheet = OpenFile(frame, name.Text(), true, nullptr)) {
        ActivateSheet(frame, sheet);
        AddRecentFile(frame, sheet->MacroName().Text());
    }
}

// ---- Saving ----

bool SaveMacro(EditorFrame& frame, const wchar_t* name, bool showMessages, Sheet* sheet)
{
    if (!sheet) sheet = frame.sheets.current;
    if (!name || !*name || !sheet) {
        ShowFileMessage(frame, IDE_STR_NOT_SAVED, showMessages);
        return false;
    }
    if (Sheet* other = FindSheet(frame, name); other && other != sheet) {
        ShowFileMessage(frame, IDE_STR_ALREADY_OPEN, showMessages);
        return false;
    }
    if (!FindSheet(frame, name) && frame.HasLocalCodeUnit() && CU_IsMacroW(frame.CodeUnit(), name)) {
        ShowFileMessage(frame, IDE_STR_LOADED_BUSY, showMessages);
        return false;
    }
    sheet->ClearExecutionLine();
    sheet->CommitEditedLine();
    RefreshHeaderFromHost(frame, *sheet);
    WString text = sheet->ComposeFileText();
    if (text.IsEmpty()) text.Assign(L"\r\n");

    if (IsHostModuleName(name)) {
        if (!WriteHostModule(frame, name, text.Text())) {
            ShowFileMessage(frame, IDE_STR_NOT_SAVED, showMessages);
            return false;
        }
    } else {
        auto encoding = static_cast<ModuleEncoding>(frame.CodeUnitSpecial(kSpecialStoreEncoding, 0));
        std::string bytes = EncodeModuleText(View(text), encoding, OA_NlsGetThreadACP());
        // The module is written to a new file first, so that a failed write never costs the saved one.
        if (const WriteFailure failure = ReplaceFileContents(name, bytes); failure != WriteFailure::None) {
            if (showMessages)
                frame.ShowMessageBox(FileMessage(frame, IDE_STR_NOT_SAVED, WhyNotWritten(failure), name).Text(),
                                     MB_OK | MB_ICONEXCLAMATION, nullptr);
            return false;
        }
    }
    sheet->MarkSaved(name);
    if (sheet == frame.sheets.current) SetTitle(frame, frame.texts.title.Text());
    return true;
}

bool SaveSheet(EditorFrame& frame, Sheet& sheet)
{
    if (IsUntitledName(View(sheet.MacroName()))) return SaveSheetAs(frame, sheet);
    WString name = sheet.MacroName();
    return SaveMacro(frame, name.Text(), true, &sheet);
}

bool SaveSheetAs(EditorFrame& frame, Sheet& sheet)
{
    WString name = ChooseMacroFile(frame, &sheet);
    if (name.IsEmpty()) return false;
    if (!SaveMacro(frame, name.Text(), true, &sheet)) return false;
    AddRecentFile(frame, sheet.MacroName().Text());
    return true;
}

bool SaveAllSheets(EditorFrame& frame)
{
    for (Sheet* sheet = frame.sheets.first; sheet; sheet = sheet->Next())
        if (sheet->IsModified() && !SaveSheet(frame, *sheet)) return false;
    return true;
}

// ---- Closing and the current sheet ----

bool QuerySaveSheet(EditorFrame& frame, bool canCancel, bool skipHost, Sheet* sheet)
{
    if (!sheet) return true;
    static thread_local int askingHost = 0;
    if (!skipHost && askingHost == 0) {
        ++askingHost;
        SaveAnswer answer = AskHostSaveQuestion(frame, IndexOfSheet(frame, sheet));
        --askingHost;
        if (answer == SaveAnswer::GoOn) return true;
        if (answer == SaveAnswer::Refuse) return false;
    }
    if (!sheet->IsModified() || !frame.HasStyle(FrameStyle::FileCommands | FrameStyle::Project)) return true;
    WString question = frame.LoadString(IDE_STR_SAVE_QUESTION);
    question.Replace(L"<FILE>", GetSheetCaption(frame, sheet).Text());
    UINT style = (canCancel ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONQUESTION | MB_TASKMODAL;
    switch (frame.ShowMessageBox(question.Text(), style, nullptr)) {
    case IDCANCEL: return false;
    case IDNO: return true;
    case IDYES: return SaveSheet(frame, *sheet);
    default: return false; // no one could be asked (dialogs are ignored): the changes are kept, not thrown away
    }
}

bool CloseSheet(EditorFrame& frame, Sheet* sheet, bool keepLast)
{
    // While a box or dialog of the frame is open, the code that opened it may still hold this sheet or walk the list.
    if (!sheet || frame.ModalCount() > 0) return false;
    const bool onlySheet = !sheet->Prev() && !sheet->Next();
    if (onlySheet && keepLast) return false;
    // A module that goes, or is emptied, is taken back from the host that holds its properties, and takes its
    // references out of the engine: a module opened again would find its group still there.
    if (!IsMacroSheet(frame, sheet)) {
        if (sheet->GetPropertiesState() == PropertiesState::kHostParsed) {
            WriteSheetProperties(frame, *sheet, false);
            sheet->SetPropertiesState(PropertiesState::kNotGiven);
        }
        ApplySheetReferences(frame, sheet, nullptr, false);
    }
    if (onlySheet) {
        NewModule(frame, kKindMacro, sheet);
        return false;
    }
    ReleaseUntitledName(frame, *sheet);
    if (sheet == frame.sheets.current) ActivateSheet(frame, sheet->Next() ? sheet->Next() : sheet->Prev());
    delete sheet;
    UpdateSheetTab(frame, kSheetCellErase | kSheetCellTool, frame.SheetCount() + 1);
    return true;
}

bool CloseSheetAt(EditorFrame& frame, int position)
{
    Sheet* sheet = position == 0 ? frame.sheets.current : frame.SheetAt(position);
    if (!sheet || frame.ModalCount() > 0) return false;
    CloseSheet(frame, sheet, false);
    return true;
}

bool CloseAllSheets(EditorFrame& frame, bool canCancel, bool skipHost)
{
    if (frame.ModalCount() > 0) return false;
    for (Sheet* sheet = frame.sheets.first; sheet; sheet = sheet->Next())
        if (!QuerySaveSheet(frame, canCancel, skipHost, sheet)) return false;
    if (frame.sheets.first) ActivateSheet(frame, frame.sheets.first);
    while (frame.sheets.last && CloseSheet(frame, frame.sheets.last, false)) {
    }
    return true;
}

void ActivateSheet(EditorFrame& frame, Sheet* sheet)
{
    if (sheet && sheet != frame.sheets.current) {
        UpdateSheetTab(frame, 0, frame.CurrentSheetIndex());
        frame.sheets.current = sheet;
        // The caret's procedure belonged to the last sheet: the local names are those of this one now.
        if (frame.symbols.scanLine != 0) frame.SetScanLine(0);
        // The sheet's own names take the place of the last sheet's (made on demand when it has none yet), and the
        // keywords of another language are dropped.
        frame.symbols.keywordTables[3] = sheet->MacroKeywords();
        frame.SetKeywordLanguage(sheet->GetLanguage());
        frame.RequestUpdate(PendingUpdate::KeywordTables);
        SendMessageW(frame.windows.codePane, view_message::kShowSheet, 0, reinterpret_cast<LPARAM>(sheet));
        frame.ProcessNow(PendingUpdate::CaretProcedure | PendingUpdate::RemoteCommandStates |
                         PendingUpdate::LineIndicator);
        frame.RequestUpdate(PendingUpdate::ObjectList | PendingUpdate::CaretProcedure | PendingUpdate::Layout |
                            PendingUpdate::WithEvents | PendingUpdate::ImportsLines);
        UpdateSheetTab(frame, 0, frame.CurrentSheetIndex());
    }
    frame.ReturnFocusToCodePane();
    TellHostSheetActivated(frame, frame.CurrentSheetIndex());
}

bool ActivateSheetAt(EditorFrame& frame, int position)
{
    Sheet* sheet = position > 0 ? frame.SheetAt(position) : nullptr;
    if (!sheet) return false;
    ActivateSheet(frame, sheet);
    return true;
}

// ---- Recent files ----

void AddRecentFile(EditorFrame& frame, const wchar_t* name)
{
    if (!name || !*name) return;
    auto& files = frame.settings.recentFiles;
    for (int i = 0; i < static_cast<int>(files.size()); ++i)
        if (SameName(files[i].Text(), name)) {
            RemoveRecentFile(frame, i);
            break;
        }
    for (size_t i = files.size() - 1; i > 0; --i) files[i] = files[i - 1];
    files[0].Assign(name);
    frame.RequestUpdate(PendingUpdate::NotifyHostChanged);
}

void RemoveRecentFile(EditorFrame& frame, int index)
{
    auto& files = frame.settings.recentFiles;
    if (index < 0 || index >= static_cast<int>(files.size())) return;
    for (size_t i = index; i + 1 < files.size(); ++i) files[i] = files[i + 1];
    files.back().Free();
    frame.RequestUpdate(PendingUpdate::NotifyHostChanged);
}

void OpenRecentFile(EditorFrame& frame, int index)
{
    if (index < 0 || index >= static_cast<int>(frame.settings.recentFiles.size())) return;
    WString name = frame.settings.recentFiles[index];
    Sheet* sheet = name.IsEmpty() ? nullptr : OpenFile(frame, name.Text(), true, nullptr);
    RemoveRecentFile(frame, index);
    if (!sheet) return;
    ActivateSheet(frame, sheet);
    AddRecentFile(frame, sheet->MacroName().Text());
}

// ---- Captions and the title ----

WString GetMacroCaption(EditorFrame& frame, const wchar_t* name)
{
    WString caption;
    if (!name) name = L"";
    if (IsUntitledName(name)) {
        CaptionWords words;
        words.macro = frame.texts.macroKindName.Text();
        words.module = frame.LoadString(IDE_STR_MODULE_WORD, L"Module").Text();
        words.object = frame.texts.objectModuleName.Text();
        words.classWord = frame.LoadString(IDE_STR_CLASS_WORD, L"Class").Text();
        return FromStd(UntitledCaption(name, words));
    }
    if (frame.debugger.remote) {
        // A remote engine's captions come with its replies; a module it has not named yet shows its file name.
        if (const wchar_t* cached = frame.debugger.captionCache.Get(name)) {
            caption.Assign(cached);
            return caption;
        }
        const wchar_t* slash = wcsrchr(name, L'\\');
        caption.Assign(slash ? slash + 1 : name);
        return caption;
    }
    if (_CodeUnit* unit = frame.CodeUnit()) {
        Bstr engine = Bstr::Adopt(CU_MacroCaptionW(unit, name));
        caption.Assign(engine.IsEmpty() ? name : engine.Text());
        return caption;
    }
    if (!AskHostCaption(frame, name, caption)) caption.Assign(name);
    return caption;
}

WString GetSheetCaption(EditorFrame& frame, Sheet* sheet)
{
    if (!sheet) sheet = frame.sheets.current;
    return GetMacroCaption(frame, sheet ? sheet->MacroName().Text() : L"");
}

WString DefaultExtension(const EditorFrame& frame, const Sheet* sheet)
{
    if (!sheet) sheet = frame.sheets.current;
    switch (sheet ? SheetKindOf(*sheet) : kKindMacro) {
    case kKindCodeModule: return WString(L"bas");
    case kKindObjectModule: return frame.texts.objectModuleExt;
    case kKindClassModule: return WString(L"cls");
    default: break;
    }
    WString first = frame.texts.filterPatterns.IsEmpty() ? WString(L"kvb") : frame.texts.filterPatterns;
    int end = first.FindAnyOf(L"|;");
    if (end >= 0) first.Truncate(end);
    return first;
}

WString StripTitle(const EditorFrame& frame, const wchar_t* text)
{
    if (!frame.CodeUnit()) return WString(text);
    return FromStd(ide::StripTitle(text ? text : L"", IsNewLook()));
}

void BuildTitle(EditorFrame& frame, const wchar_t* text)
{
    if (!text || !*text) text = L"Korvane Basic";
    WString base = StripTitle(frame, text);
    if (!frame.CodeUnit()) {
        frame.texts.title = base;
        return;
    }
    CU_CaptionPutW(frame.CodeUnit(), base.Text());
    frame.settings.titleState = IDE_STR_DESIGN;
    if (IsMacroSheet(frame, nullptr))
        frame.settings.titleState = EngineStopped(frame) ? IDE_STR_BREAK_STATE : IDE_STR_RUN_STATE;

    TitleParts parts;
    parts.base = base.Text();
    if (Sheet* sheet = frame.sheets.current) {
        parts.caption = GetMacroCaption(frame, sheet->MacroName().Text()).Text();
        parts.modified = sheet->IsModified();
        parts.kindText = sheet->GetKindText(true).Text();
    }
    parts.defaultExtension = DefaultExtension(frame, nullptr).Text();
    if (EngineInDesignMode(frame) || frame.settings.titleState != IDE_STR_DESIGN)
        parts.state = frame.LoadString(frame.settings.titleState).Text();
    parts.projectMode = frame.HasStyle(FrameStyle::Project);
    parts.newLook = IsNewLook();
    frame.texts.title = FromStd(ComposeTitle(parts));
}

void SetTitle(EditorFrame& frame, const wchar_t* text)
{
    WString before = frame.texts.title;
    BuildTitle(frame, text);
    if (lstrcmpW(before.Text(), frame.texts.title.Text()) == 0) return;
    DefWindowProcW(frame.Window(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(frame.texts.title.Text()));
    if (frame.CodeUnit()) TellHost(frame, JM_NOTIFY_CHANGED);
    if (HWND parent = GetParent(frame.Window()); parent && (GetWindowLongW(frame.Window(), GWL_STYLE) & WS_CHILD))
        PostMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(frame.Window()), EN_CHANGE),
                     reinterpret_cast<LPARAM>(frame.Window()));
}

} // namespace kvb::ide::files

// ---- The frame's own operations on its sheets ----
namespace kvb::ide {

void EditorFrame::SetTitle(const wchar_t* title) { files::SetTitle(*this, title); }

WString EditorFrame::GetTitleCaption() const
{
    WString caption = files::StripTitle(*this, texts.title.Text());
    return caption.IsEmpty() ? WString(L"Korvane Basic") : caption;
}

bool EditorFrame::QuerySaveSheet(bool canCancel, bool skipHost, Sheet* sheet)
{
    return files::QuerySaveSheet(*this, canCancel, skipHost, sheet);
}

bool EditorFrame::CloseAllSheets(bool canCancel, bool skipHost)
{
    return files::CloseAllSheets(*this, canCancel, skipHost);
}

bool EditorFrame::CanCloseAllSheets() const
{
    for (Sheet* sheet = sheets.first; sheet; sheet = sheet->Next())
        if (sheet->IsModified() && sheet != sheets.current) return false;
    return true;
}

Sheet* EditorFrame::OpenMacroSheet(const wchar_t* name)
{
    if (!name || !*name) return nullptr;
    if (Sheet* open = files::FindSheet(*this, name)) {
        files::ActivateSheet(*this, open);
        return open;
    }
    if (!HasStyle(FrameStyle::SheetTabs | FrameStyle::Project | FrameStyle::FileCommands) && !IsFileMacroName(name))
        return nullptr;
    if (IsHiddenModuleName(name)) return nullptr;
    Sheet* sheet = files::OpenFile(*this, name, false, nullptr);
    if (!sheet) return nullptr;
    if (HasStyle(FrameStyle::Project))
        sheet->ClearDisposable();
    else if (files::IsMacroSheet(*this, sheet))
        sheet->MarkDisposable();
    files::ActivateSheet(*this, sheet);
    return sheets.current == sheet ? sheet : nullptr;
}

bool EditorFrame::ActivateSheetAt(int position) { return files::ActivateSheetAt(*this, position); }

void EditorFrame::NewModule(int kind, Sheet* sheet) { files::NewModule(*this, kind, sheet); }

Sheet* EditorFrame::FindSheet(const wchar_t* name) const { return files::FindSheet(*this, name); }

void EditorFrame::ActivateSheet(Sheet& sheet) { files::ActivateSheet(*this, &sheet); }

void EditorFrame::FocusSheet(Sheet& sheet)
{
    if (&sheet != sheets.current) files::ActivateSheet(*this, &sheet);
    SetFocus(windows.codePane);
    RequestUpdate(PendingUpdate::CommandStates);
}

bool EditorFrame::OpenUsedModule(const wchar_t* name) { return OpenMacroSheet(name) != nullptr; }

WString EditorFrame::ReadUsedModule(const wchar_t* name)
{
    // A remote engine's modules come only with a sheet to show them.
    if (IsRemote() || !name || !*name) return WString();
    // Read as a module opened in a sheet is: whatever its files' line ends, its lines are found.
    WString text = files::ReadModuleText(*this, name);
    files::CleanModuleText(text);
    return text;
}

WString EditorFrame::GetModuleKindText(int kind, bool localized)
{
    if (!localized) {
        switch (kind) {
        case 0: return WString(L"Macro");
        case 1: return WString(L"Module");
        case 2: return texts.objectKindName;
        case 3: return WString(L"Class");
        default: break;
        }
    }
    if (kind == 0) return texts.macroKindName;
    if (kind == 2) return texts.objectModuleName;
    return LoadString(IDE_STR_MACRO + kind);
}

WString EditorFrame::GetSheetCaption(Sheet& sheet) { return files::GetSheetCaption(*this, &sheet); }

bool EditorFrame::IsMacroSheet(Sheet& sheet) { return files::IsMacroSheet(*this, &sheet); }

bool EditorFrame::IsDesignMode() const
{
    if (debugger.remote) return debugger.designMode;
    return CodeUnit() && CU_DesignMode(CodeUnit()) != 0;
}

} // namespace kvb::ide
