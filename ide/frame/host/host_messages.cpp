// The messages by which a host steers an editor window. Each handler answers its result directly; a text the host
// hands over, or a buffer it lends, is read and written under a fault guard, so that a wrong pointer gives the
// message's failure instead of ending the host.
#include <windows.h>

#include "ide/frame/host/host_messages.h"

#include "base/bstr.h"
#include "base/fault_guard.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/model/view_messages.h"
#include "ide/frame/callback/callback.h"
#include "ide/frame/callback/hooks.h"
#include "ide/frame/commands/command_actions.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/commands/debugger_link.h"
#include "ide/frame/controls/status_protocol.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/debugger/channel.h"
#include "ide/frame/debugger/errors.h"
#include "ide/frame/debugger/properties_dialog.h"
#include "ide/frame/files/file_commands.h"
#include "ide/frame/files/module_file.h"
#include "ide/frame/host/host_link.h"
#include "ide/frame/host/host_texts.h"
#include "ide/frame/panes/debug_panes.h"
#include "ide/frame/query/query_commands.h"
#include "ide/frame/window/app_info.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/special_kinds.h"

#include <korvane/automation.h>

#include <cwchar>
#include <vector>

namespace kvb::ide {
namespace {

constexpr LRESULT kDone = 0, kFailed = 1;
constexpr LRESULT Answer(bool succeeded) { return succeeded ? kDone : kFailed; }
constexpr int kColorSlotCount = 12;
constexpr int kFixedCommandBuffer = 256;

std::wstring_view View(const WString& text) { return {text.Text(), static_cast<size_t>(text.Length())}; }
WString FromStd(const std::wstring& text) { return WString(text.c_str(), static_cast<int>(text.size())); }

/// The host's text at lParam: null is the empty text; false when the pointer cannot be read.
bool ReadHostText(LPARAM lParam, WString& text)
{
    text.Free();
    const auto* source = reinterpret_cast<const wchar_t*>(lParam);
    if (!source) return true;
    size_t length = 0;
    if (!RunSwallowingFaults([&] { length = wcslen(source); })) return false;
    if (length > 0x3FFFFFFF) return false;
    std::vector<wchar_t> copy(length + 1, L'\0');
    if (!RunSwallowingFaults([&] { wmemcpy(copy.data(), source, length); })) return false;
    text.AssignN(copy.data(), static_cast<int>(length));
    return true;
}

/// A text result: the length for a null buffer or a size of 0 (or below), else at most size - 1 units and a zero,
/// answering the units copied; 0 when the buffer cannot be written.
LRESULT CopyTextResult(const wchar_t* text, int length, WPARAM wParam, LPARAM lParam)
{
    auto* buffer = reinterpret_cast<wchar_t*>(lParam);
    const int size = static_cast<int>(wParam);
    if (!buffer || size <= 0) return length;
    const int copied = length < size - 1 ? length : size - 1;
    bool written = RunSwallowingFaults([&] {
        wmemcpy(buffer, text, copied);
        buffer[copied] = L'\0';
    });
    return written ? copied : 0;
}
/// A text result asked without a buffer: it answers the length, and the fetch with a buffer follows.
bool IsLengthQuery(WPARAM wParam, LPARAM lParam) { return !lParam || static_cast<int>(wParam) <= 0; }

LRESULT TextResult(const WString& text, WPARAM wParam, LPARAM lParam)
{
    return CopyTextResult(text.Text(), text.Length(), wParam, lParam);
}

bool Flag(LPARAM lParam) { return lParam != 0; }

Sheet* Current(EditorFrame& frame) { return frame.sheets.current; }
const wchar_t* CurrentName(EditorFrame& frame)
{
    return frame.sheets.current ? frame.sheets.current->MacroName().Text() : L"";
}

/// A module name argument resolved in mode 0 with the current sheet's name as default.
bool NameArgument(EditorFrame& frame, LPARAM lParam, WString& name, const wchar_t* fallback)
{
    WString text;
    if (!ReadHostText(lParam, text)) return false;
    NameArg arg = ResolveMacroNameArg(View(text), fallback ? fallback : L"", NameArgMode::WholeOrQuoted,
                                      frame.HasStyle(FrameStyle::Project), CurrentName(frame));
    name = FromStd(arg.text);
    return true;
}

_CodeUnit* LocalUnit(EditorFrame& frame) { return frame.HasLocalCodeUnit() ? frame.CodeUnit() : nullptr; }

WString FromBstr(BSTR owned)
{
    Bstr text = Bstr::Adopt(owned);
    return WString(text.Text(), static_cast<int>(text.Length()));
}

/// Runs a code unit call with the unit's language set to the current sheet's, and back.
template <class Call>
auto InSheetLanguage(EditorFrame& frame, Call call)
{
    int language = frame.sheets.current ? frame.sheets.current->GetLanguage() : 0;
    long previous = frame.CodeUnitSpecial(kSpecialLanguage, language);
    auto result = call();
    frame.CodeUnitSpecial(kSpecialLanguage, previous);
    return result;
}

// ---- Design mode, visibility and event mode ----

LRESULT PutDesignModeVisible(EditorFrame& frame, bool visible, bool eventModeFlag)
{
    _CodeUnit* unit = frame.CodeUnit();
    if (!unit) {
        if (eventModeFlag) {
            frame.settings.eventMode = visible;
            if (visible) frame.settings.designModeVisible = false;
        } else {
            frame.settings.designModeVisible = visible;
            if (visible) frame.settings.eventMode = false;
        }
        return 1;
    }
    if (frame.debugger.remote) return 0;
    if (!files::CloseAllSheets(frame, true, true)) return 0;
    if (eventModeFlag)
        CU_EventModePut(unit, visible ? VARIANT_TRUE : VARIANT_FALSE);
    else
        CU_DesignModeVisiblePut(unit, visible ? VARIANT_TRUE : VARIANT_FALSE);
    return 1;
}

// ---- The host text property ----

WString EvaluateProperty(EditorFrame& frame)
{
    const WString& name = frame.texts.propertyName;
    if (name.Equals(L"*menus*")) return DescribeMenus(frame);
    if (name.Equals(L"*mrudesc*")) return frame.LoadString(static_cast<int>(CommandId::Recent1));
    if (name.Equals(L"*sheetdesc*")) return frame.LoadString(static_cast<int>(CommandId::Sheet1));
    if (_CodeUnit* unit = frame.CodeUnit()) return FromBstr(CU_EvaluateW(unit, name.Text(), 0));
    return WString();
}

LRESULT ReadProperty(EditorFrame& frame, WPARAM wParam, LPARAM lParam)
{
    if (lParam == -1) {
        _CodeUnit* unit = LocalUnit(frame);
        return unit ? reinterpret_cast<LRESULT>(CU_EvaluateObjectW(unit, frame.texts.propertyName.Text(), 0)) : 0;
    }
    // A remote engine's properties are not read here: the property reads as empty and the stored value stays.
    if (frame.debugger.remote) return TextResult(WString(), wParam, lParam);
    // The length query evaluates; the fetch that follows copies that same value.
    if (!lParam || wParam == 0) frame.texts.propertyValue = EvaluateProperty(frame);
    return TextResult(frame.texts.propertyValue, wParam, lParam);
}

LRESULT WriteProperty(EditorFrame& frame, const WString& text)
{
    if (frame.debugger.remote) return kDone;
    const WString& name = frame.texts.propertyName;
    if (lstrcmpiW(name.Text(), L"*status*") == 0) {
        frame.ShowMessage(text.Text(), false);
    } else if (lstrcmpiW(name.Text(), L"*project*") == 0) {
        frame.SetStyleBits(JM_STYLE_PROJECT, wcstol(text.Text(), nullptr, 10) != 0 ? JM_STYLE_PROJECT : 0);
    } else if (_CodeUnit* unit = frame.CodeUnit()) {
        CU_EvaluatePutW(unit, name.Text(), 0, text.Text());
        if (CU_IsIdle(unit) && !CU_EventModeLoaded(unit)) frame.RequestUpdate(PendingUpdate::WatchPane);
    }
    return kDone;
}

// ---- Texts of sheets ----

LRESULT SetTargetText(EditorFrame& frame, WPARAM mode, LPARAM lParam)
{
    if (!frame.HasLocalCodeUnit()) return 1; // the mended answer: refused, not "success"
    WString text;
    if (!ReadHostText(lParam, text)) return kFailed;
    Sheet* sheet = frame.GetTargetSheet(true);
    if (!sheet) return kFailed;
    const bool loaded = files::IsMacroSheet(frame, sheet);
    if (mode == 0 && (loaded || !files::QuerySaveSheet(frame, true, false, sheet))) return kFailed;
    files::LoadSheetText(frame, false, nullptr, text.Text(), sheet);
    if (mode == 1 && !loaded) sheet->MarkDisposable();
    return kDone;
}

LRESULT NameTargetSheet(EditorFrame& frame, LPARAM lParam)
{
    const bool plain = !frame.HasStyle(FrameStyle::FileCommands | FrameStyle::Project);
    Sheet* sheet = frame.GetTargetSheet(plain && !frame.debugger.remote);
    WString name;
    if (!NameArgument(frame, lParam, name, sheet ? sheet->MacroName().Text() : L"")) return kFailed;
    if (name.IsEmpty()) return kFailed;
    Sheet* other = files::FindSheet(frame, name.Text());
    if (other && sheet && other != sheet) return kFailed;
    const bool special = IsHostModuleName(View(name));
    if (plain && (!frame.debugger.remote || !special || IsHiddenModuleName(View(name)))) {
        Sheet* target = sheet ? sheet : Current(frame);
        if (target) target->Rename(true, name.Text(), false);
        return kDone;
    }
    if (other) return kDone;
    return Answer(files::OpenFile(frame, name.Text(), false, sheet) != nullptr);
}

LRESULT MacroFile(EditorFrame& frame, WPARAM open, LPARAM lParam)
{
    if (!open) {
        Sheet* sheet = frame.GetTargetSheet(true);
        if (!sheet) return kFailed;
        WString name;
        if (!NameArgument(frame, lParam, name, sheet->MacroName().Text())) return kFailed;
        return Answer(files::SaveMacro(frame, name.Text(), false, sheet));
    }
    Sheet* sheet = frame.GetTargetSheet(false);
    WString name;
    if (!NameArgument(frame, lParam, name, nullptr)) return kFailed;
    // No box for the host's request; why it was refused goes to the status line, and to the host's status callback.
    WString refusal;
    if (files::OpenFile(frame, name.Text(), false, sheet, &refusal)) return kDone;
    if (!refusal.IsEmpty()) frame.ShowMessage(refusal.Text(), false);
    return kFailed;
}

// ---- Callbacks ----

template <class Slot>
LRESULT SetCallback(Slot& slot, LPARAM lParam)
{
    slot = reinterpret_cast<Slot>(lParam);
    return kDone;
}

LRESULT SetIndexedCallback(EditorFrame& frame, WPARAM index, LPARAM lParam)
{
    HostCallbacks& slots = frame.host.callbacks;
    switch (index) {
    case JM_CALLBACK_HOSTWINDOW: return SetCallback(slots.hostWindow, lParam);
    case JM_CALLBACK_MODALOWNER: return SetCallback(slots.modalOwner, lParam);
    case JM_CALLBACK_DESIGNMODECHANGING: return SetCallback(slots.designModeChanging, lParam);
    case JM_CALLBACK_MAPMACRONAME: return SetCallback(slots.mapMacroName, lParam);
    case JM_CALLBACK_MAPTYPENAME: return SetCallback(slots.mapTypeName, lParam);
    case JM_CALLBACK_TYPELIBHELP: return SetCallback(slots.typeLibHelp, lParam);
    case JM_CALLBACK_DEBUGGERTEXT: return SetCallback(slots.debuggerText, lParam);
    default: return kDone;
    }
}

// ---- Host commands ----

LRESULT HostCommand(EditorFrame& frame, WPARAM wParam, LPARAM run)
{
    const int code = static_cast<int>(wParam);
    switch (static_cast<HostAction>(code)) {
    case HostAction::InsertUses:
    case HostAction::DataTip:
    case HostAction::ActivateHost:
    case HostAction::ContextMenuAtCaret:
    case HostAction::ShowError:
    case HostAction::NewModuleMenu:
    case HostAction::ContextMenuAtPoint: {
        if (!run) return 1;
        switch (static_cast<HostAction>(code)) {
        case HostAction::InsertUses: return frame.RunCommand(static_cast<int>(CommandId::InsertUses), false);
        case HostAction::DataTip: return frame.RunCommand(static_cast<int>(CommandId::DataTip), false);
        case HostAction::ContextMenuAtCaret: return frame.ShowContextMenu(nullptr, false);
        case HostAction::NewModuleMenu: return ShowNewModuleMenu(frame, false);
        case HostAction::ContextMenuAtPoint: {
            POINT at{};
            GetCursorPos(&at);
            ScreenToClient(frame.Window(), &at);
            return frame.ShowContextMenu(&at, false);
        }
        case HostAction::ActivateHost: panes::ActivateHost(frame, false, false); return 1;
        case HostAction::ShowError: return errors::ShowError(frame, false) ? 1 : 0;
        default: return 0;
        }
    }
    default: break;
    }
    if (code >= 0 && code < 90) {
        frame.UpdateCommandStates();
        const int id = CommandOfHostCode(code);
        if (run) return frame.RunCommand(id, false) ? 1 : 0;
        return id == -1 || frame.IsCommandEnabled(id) ? 1 : 0;
    }
    return code == -1 ? 1 : 0; // the other extra codes, and 90-92, whose commands never run
}

LRESULT SheetPreset(EditorFrame& frame, LPARAM position)
{
    if (position != 0 && frame.HasStyle(FrameStyle::SheetTabs | FrameStyle::Project) &&
        frame.SheetAt(static_cast<int>(position))) {
        frame.sheets.presetSheet = static_cast<int>(position);
        return 1;
    }
    frame.sheets.presetSheet = 0;
    return position == 0 || position == 1 ? 1 : 0;
}

LRESULT CommandTextResult(EditorFrame& frame, int id, bool tip, LPARAM lParam)
{
    WString text = tip ? frame.GetCommandTip(id) : frame.GetCommandText(id);
    return TextResult(text, kFixedCommandBuffer, lParam);
}

int IdOfCode(WPARAM code)
{
    int id = CommandOfHostCode(static_cast<int>(code));
    return id < 0 ? 0 : id;
}

// ---- Extensions, handlers and projects ----

/// A module's extensions changed: its sheet forgets its declarations, and the current sheet's keywords are loaded
/// again.
void ForgetSheetDeclarations(EditorFrame& frame, Sheet& sheet)
{
    sheet.DropDeclarations();
    if (&sheet == frame.sheets.current) frame.DropKeywordTables();
}

bool AddExtension(EditorFrame& frame, const WString& prefix, IDispatch* object, bool connect)
{
    if (frame.debugger.remote || !frame.CodeUnit()) return false;
    NameArg arg = ResolveMacroNameArg(View(prefix), L"", NameArgMode::ModuleAndRest,
                                      frame.HasStyle(FrameStyle::Project), CurrentName(frame));
    if (!arg.second.empty()) {
        if (Sheet* sheet = files::FindSheet(frame, arg.second.c_str())) ForgetSheetDeclarations(frame, *sheet);
    } else {
        frame.ResetBrowseState(false);
    }
    std::wstring name = connect ? L"{WithEvents}" + arg.text : arg.text;
    return InSheetLanguage(frame, [&] { return CU_AddExtensionW(frame.CodeUnit(), name.c_str(), object) != 0; });
}

/// New modules follow a change of the application's language when the current sheet is still an untouched template.
template <class Change>
auto FollowingLanguage(EditorFrame& frame, Change change)
{
    long before = frame.CodeUnitSpecial(kSpecialAppLanguage, 0);
    auto result = change();
    long after = frame.CodeUnitSpecial(kSpecialAppLanguage, 0);
    Sheet* sheet = Current(frame);
    if (before != after && sheet && !sheet->IsModified() && !files::IsMacroSheet(frame, sheet))
        files::NewModule(frame, 0, nullptr);
    return result;
}

LRESULT AddExtensionMessage(EditorFrame& frame, WPARAM connect, LPARAM lParam)
{
    if (!frame.CodeUnit() || connect > 1) return kFailed;
    auto* object = reinterpret_cast<IDispatch*>(lParam);
    WString prefix = frame.texts.extensionName;
    return Answer(FollowingLanguage(frame, [&] { return AddExtension(frame, prefix, object, connect != 0); }));
}

LRESULT RemoveExtensions(EditorFrame& frame)
{
    _CodeUnit* unit = frame.CodeUnit();
    if (!unit) return kDone;
    WString prefix = frame.texts.extensionName;
    if (!prefix.IsEmpty() && !prefix.Equals(L"{}")) {
        if (prefix.FindChar(L'|') < 0) prefix.Append(L"|");
        NameArg arg = ResolveMacroNameArg(View(prefix), L"", NameArgMode::ModuleAndRest,
                                          frame.HasStyle(FrameStyle::Project), CurrentName(frame));
        if (Sheet* sheet = files::FindSheet(frame, arg.second.c_str())) ForgetSheetDeclarations(frame, *sheet);
        prefix = FromStd(arg.text);
    } else {
        if (prefix.IsEmpty() && !CU_UnloadHiddenCode(unit)) return kFailed;
        frame.ResetBrowseState(prefix.IsEmpty());
    }
    return Answer(CU_RemoveExtensionsW(unit, prefix.Text()) != 0);
}

IDispatch* CreateHandler(EditorFrame& frame, const WString& text)
{
    if (frame.debugger.remote || !frame.CodeUnit()) return nullptr;
    return InSheetLanguage(
        frame, [&] { return reinterpret_cast<IDispatch*>(CU_CreateHandlerW(frame.CodeUnit(), text.Text())); });
}

IDispatch* CreateHandlers(EditorFrame& frame, const WString& text, IDispatch* events)
{
    if (frame.debugger.remote || !frame.CodeUnit()) return nullptr;
    return InSheetLanguage(
        frame, [&] { return reinterpret_cast<IDispatch*>(CU_CreateHandlersW(frame.CodeUnit(), text.Text(), events)); });
}

WString InModuleAndRestForm(EditorFrame& frame, const WString& text)
{
    return FromStd(ResolveMacroNameArg(View(text), L"", NameArgMode::ModuleAndRest, frame.HasStyle(FrameStyle::Project),
                                       CurrentName(frame))
                       .text);
}

LRESULT CreateHandlersMessage(EditorFrame& frame, WPARAM wParam, LPARAM lParam)
{
    if (frame.debugger.remote || !frame.CodeUnit()) return 0;
    WString text;
    IDispatch* events = nullptr;
    if (wParam == 0) {
        struct Pair {
            const wchar_t* text;
            IDispatch* events;
        } pair{};
        if (!lParam || !RunSwallowingFaults([&] { pair = *reinterpret_cast<const Pair*>(lParam); })) return 0;
        if (!ReadHostText(reinterpret_cast<LPARAM>(pair.text), text)) return 0;
        events = pair.events;
    } else {
        if (!ReadHostText(lParam, text)) return 0;
        events = reinterpret_cast<IDispatch*>(wParam);
    }
    return reinterpret_cast<LRESULT>(CreateHandlers(frame, InModuleAndRestForm(frame, text), events));
}

LRESULT Project(EditorFrame& frame, WPARAM operation, const WString& text)
{
    _CodeUnit* unit = LocalUnit(frame);
    if (!unit) return kFailed;
    switch (operation) {
    case 0: frame.ResetBrowseState(false); return Answer(CU_ProjectDestroyW(unit, text.Text()) != 0);
    case 1: return Answer(CU_ProjectCreateW(unit, text.Text()) != 0);
    case 2: frame.texts.renameFrom = text; return kDone;
    case 3: {
        bool renamed = CU_RenameW(unit, frame.texts.renameFrom.Text(), text.Text()) != 0;
        if (renamed)
            if (Sheet* sheet = files::FindSheet(frame, frame.texts.renameFrom.Text())) {
                bool modified = sheet->IsModified();
                sheet->Rename(true, text.Text(), false);
                sheet->SetModified(modified);
            }
        frame.texts.renameFrom.Free();
        return Answer(renamed);
    }
    default: return kFailed;
    }
}

// ---- Closing ----

LRESULT Close(EditorFrame& frame, WPARAM how)
{
    if (how == 0) {
        if (!frame.ShutdownCodeUnit()) return -1;
        return Answer(frame.CloseAllForExit());
    }
    if (how == 2) {
        if (_CodeUnit* unit = frame.CodeUnit()) CU_RemoveExtensionsW(unit, kDisconnectExtensions);
        frame.DetachHost();
        frame.DetachCodeUnit();
        return kDone;
    }
    return SendMessageW(frame.Window(), WM_CLOSE, how, 0);
}

LRESULT Quit(EditorFrame& frame, LPARAM noCancel)
{
    if (frame.IsChildFrame()) return kFailed;
    if (!frame.ShutdownCodeUnit()) return kFailed;
    if (!files::CloseAllSheets(frame, noCancel == 0, false)) return kFailed;
    return SendMessageW(frame.Window(), WM_CLOSE, 0, 0);
}

// ---- Keywords and words ----

LRESULT PutKeywordText(EditorFrame& frame, const WString& text)
{
    frame.symbols.hostKeywordText = text;
    if (_CodeUnit* unit = LocalUnit(frame)) {
        frame.ResetBrowseState(true);
        int bar = text.FindChar(L'|');
        WString blocked = bar >= 0 ? text.Left(bar) : text;
        CU_BlockedKeywordsPutW(unit, blocked.Text());
    }
    return kDone;
}

LRESULT PutObjectModule(EditorFrame& frame, const WString& text)
{
    ObjectModuleWords words{frame.texts.objectModuleName.Text(), frame.texts.objectModuleExt.Text(),
                            frame.texts.objectKindName.Text()};
    WString value = text;
    if (value.IsEmpty()) value = frame.LoadString(IDE_STR_OBJECT).Concat(L".obm|Object");
    ApplyObjectModuleText(View(value), words);
    frame.texts.objectModuleName = FromStd(words.name);
    frame.texts.objectModuleExt = FromStd(words.extension);
    frame.texts.objectKindName = FromStd(words.kind);
    frame.SetTitle(frame.texts.title.Text());
    return kDone;
}

LRESULT MacroCaption(EditorFrame& frame, WPARAM size, LPARAM lParam)
{
    WString name;
    if (!lParam || static_cast<int>(size) <= 0 || !ReadHostText(lParam, name)) return kDone;
    WString caption = files::GetMacroCaption(frame, name.Text());
    CopyTextResult(caption.Text(), caption.Length(), size, lParam);
    return kDone;
}

// ---- Breakpoints ----

/// The one-dimensional array of VT_I2, VT_I4 or VT_VARIANT that a VARIANT holds or refers to.
bool BreakpointArray(LPARAM lParam, SAFEARRAY*& array, VARTYPE& elementType)
{
    VARIANT value{};
    if (!lParam || !RunSwallowingFaults([&] {
            const auto* given = reinterpret_cast<const VARIANT*>(lParam);
            for (int depth = 0; depth < 16 && given->vt == (VT_BYREF | VT_VARIANT) && given->pvarVal; ++depth)
                given = given->pvarVal;
            value = *given;
            if ((value.vt & VT_BYREF) && value.pparray) value.parray = *value.pparray;
        }))
        return false;
    const VARTYPE type = value.vt & ~(VT_ARRAY | VT_BYREF);
    if (!(value.vt & VT_ARRAY) || (type != VT_I2 && type != VT_I4 && type != VT_VARIANT)) return false;
    array = value.parray;
    elementType = type;
    return array && SafeArrayGetDim(array) == 1;
}

void SetBreakpoint(EditorFrame& frame, const WString& name, long line)
{
    if (frame.debugger.remote) {
        frame.SendDebugCommand(L"break", name.Text(), -1, line, 1);
        return;
    }
    _CodeUnit* unit = frame.CodeUnit();
    if (!unit || !CU_IsMacroW(unit, name.Text()) || CU_ToggleBreakW(unit, name.Text(), line))
        if (Sheet* sheet = files::FindSheet(frame, name.Text())) sheet->SetBreakpointMark(line, 1);
}

LRESULT Breakpoints(EditorFrame& frame, bool write, WPARAM clear, LPARAM lParam)
{
    if (!lParam) return kFailed;
    if (clear == 1) {
        if (!RunSwallowingFaults([&] { OA_VariantClear(reinterpret_cast<VARIANT*>(lParam)); })) return kFailed;
        return kDone;
    }
    SAFEARRAY* array = nullptr;
    VARTYPE type = VT_EMPTY;
    if (!BreakpointArray(lParam, array, type)) return kFailed;
    Sheet* sheet = frame.GetTargetSheet(true);
    if (!write) return sheet && sheet->CopyBreakpointLines(array, type) ? kDone : kFailed;
    WString name = sheet ? sheet->MacroName() : WString();
    if (name.IsEmpty() && frame.host.notifyCode == 9 && frame.CodeUnit())
        name = FromBstr(CU_MacroNameW(frame.CodeUnit()));
    SetBreakpoint(frame, name, 0);
    LONG low = 0, high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    for (LONG i = low; i <= high; ++i) {
        long line = 0;
        if (type == VT_I2) {
            short value = 0;
            SafeArrayGetElement(array, &i, &value);
            line = value;
        } else if (type == VT_I4) {
            SafeArrayGetElement(array, &i, &line);
        } else {
            VARIANT element;
            VariantInit(&element);
            if (SUCCEEDED(SafeArrayGetElement(array, &i, &element)) &&
                SUCCEEDED(VariantChangeType(&element, &element, 0, VT_I4)))
                line = element.lVal;
            VariantClear(&element);
        }
        if (line > 0) SetBreakpoint(frame, name, line);
    }
    return kDone;
}

// ---- Code unit, host object and events ----

LRESULT PutApplication(EditorFrame& frame, IDispatch* object)
{
    if (frame.IsChildFrame()) return kFailed;
    if (!object || !frame.CodeUnit() || frame.host.object) return kDone;
    frame.host.object = object; // the host keeps it alive; the frame takes no reference
    CU_AddExtensionW(frame.CodeUnit(), nullptr, object);
    frame.ResetBrowseState(false);
    frame.host.events.Reset();
    // The object's methods take these events by name; the others stay with nobody.
    frame.host.callbacks = HostCallbacks();
    frame.host.callbacks.about = CallBack_AboutBox;
    frame.host.callbacks.doEvents = CallBack_DoEvents;
    frame.host.callbacks.help = CallBack_Help;
    frame.host.callbacks.notify = CallBack_Notify;
    frame.host.callbacks.hostWindow = CallBack_WindowHandle;
    return kDone;
}

LRESULT PutCodeUnit(EditorFrame& frame, _CodeUnit* unit)
{
    // The frame's callback leaves the old code unit before that is released and joins the new one.
    frame.ReplaceCodeUnit(unit);
    if (unit) CU_Special(unit, kSpecialKeepBreaks, 0);
    files::CloseAllSheets(frame, false, true);
    // The new code unit may be in another event mode: the toolbar, the menu bar and the state follow it.
    debugger::RunEventHandler(frame, debugger::Event::EventModeChanged, nullptr);
    frame.RequestUpdate(PendingUpdates::FromBits(0xFFFF));
    return kDone;
}

LRESULT SwapCallbacks(EditorFrame& frame, _CodeUnit* other)
{
    if (other && frame.CodeUnit()) {
        IDispatch* mine = CU_CallBack(frame.CodeUnit());
        IDispatch* theirs = CU_CallBack(other);
        CU_SetCallBack(frame.CodeUnit(), theirs);
        CU_SetCallBack(other, mine);
        if (mine) mine->Release();
        if (theirs) theirs->Release();
        // The frame's callback object now serves the other code unit and must not reach this frame from there.
        if (CallBack* moved = CallBack::Of(other); moved && moved->Frame() == &frame) moved->Rebind(nullptr);
    }
    files::CloseAllSheets(frame, false, true);
    frame.RequestUpdate(PendingUpdates::FromBits(0xFFFF));
    return kDone;
}

// ---- Icons ----

enum class IconRole { Tray, Big, Small };

LRESULT PutIcon(EditorFrame& frame, IconRole role, HICON given)
{
    HICON source = given;
    HICON* slot = nullptr;
    bool* hostSet = nullptr;
    switch (role) {
    case IconRole::Tray:
        slot = &frame.look.trayIcon, hostSet = &frame.look.hostSetTrayIcon;
        if (!source) source = GetAppTrayIcon();
        break;
    case IconRole::Big:
        slot = &frame.look.bigIcon, hostSet = &frame.look.hostSetBigIcon;
        if (!source) source = GetAppLargeIcon();
        break;
    case IconRole::Small:
        slot = &frame.look.smallIcon, hostSet = &frame.look.hostSetSmallIcon;
        if (!source) source = GetAppSmallIcon();
        break;
    }
    *hostSet = given != nullptr;
    HICON copy = role == IconRole::Big ? DuplicateIcon(nullptr, source)
                                       : static_cast<HICON>(CopyImage(source, IMAGE_ICON, 16, 16, 0));
    if (*slot) DestroyIcon(*slot);
    *slot = copy;
    switch (role) {
    case IconRole::Tray: frame.CodeUnitSpecial(kSpecialTrayIcon, reinterpret_cast<long>(copy)); break;
    case IconRole::Big:
        SendMessageW(frame.Window(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(copy));
        frame.CodeUnitSpecial(kSpecialLargeIcon, reinterpret_cast<long>(copy));
        break;
    case IconRole::Small:
        SendMessageW(frame.Window(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(copy));
        frame.CodeUnitSpecial(kSpecialSmallIcon, reinterpret_cast<long>(copy));
        break;
    }
    return kDone;
}

LRESULT IconOf(HICON icon, bool hostSet) { return hostSet ? reinterpret_cast<LRESULT>(icon) : 0; }

// ---- Colours ----

LRESULT PutColor(EditorFrame& frame, WPARAM slot, COLORREF color)
{
    if (slot >= kColorSlotCount) return kFailed;
    COLORREF& stored = frame.look.colors[slot];
    if (stored == color) return kDone;
    const COLORREF old = stored;
    stored = color;
    if ((slot <= 2 && color == kNoHighlight) || (slot <= 6 && old == kNoHighlight))
        frame.ResetBrowseState(slot == 1); // a keyword group in the highlight colour is not loaded: reload them
    else
        frame.RequestUpdate(PendingUpdate::RepaintPanes);
    return kDone;
}

LRESULT SelectionText(EditorFrame& frame, WPARAM wParam, LPARAM lParam)
{
    return TextResult(debugger::PaneSelectedText(frame.CodePane()), wParam, lParam);
}

LRESULT WholeText(EditorFrame& frame, WPARAM wParam, LPARAM lParam)
{
    int length = GetWindowTextLengthW(frame.windows.codePane);
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(frame.windows.codePane, text.data(), length + 1);
    return CopyTextResult(text.data(), lstrlenW(text.data()), wParam, lParam);
}

LRESULT FileText(EditorFrame& frame, WPARAM wParam, LPARAM lParam)
{
    Sheet* sheet = frame.GetTargetSheet(true, IsLengthQuery(wParam, lParam));
    if (!sheet) return TextResult(WString(), wParam, lParam);
    files::RefreshHeaderFromHost(frame, *sheet);
    return TextResult(sheet->ComposeFileText(), wParam, lParam);
}

bool IsRunning(EditorFrame& frame) { return debugger::IsRunning(frame); }

LRESULT ErrorProperty(EditorFrame& frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    using errors::Property;
    switch (message) {
    case JMM_ERRORMACRONAME: return TextResult(errors::GetErrorText(frame, Property::MacroName), wParam, lParam);
    case JMM_ERRORDESC: return TextResult(errors::GetErrorText(frame, Property::Desc), wParam, lParam);
    case JMM_ERRORHELPFILE: return TextResult(errors::GetErrorText(frame, Property::HelpFile), wParam, lParam);
    case JMM_ERRORSOURCE: return TextResult(errors::GetErrorText(frame, Property::Source), wParam, lParam);
    case JMM_ERRORLINENUM: return errors::GetErrorNumber(frame, Property::LineNum);
    case JMM_ERROROFFSET: // 1-based for the host: 0 when no offset is known
        return static_cast<short>(errors::GetErrorNumber(frame, Property::Offset)) + 1;
    case JMM_ERRORHELPCONTEXT: return errors::GetErrorNumber(frame, Property::HelpContext);
    case JMM_ERRORNUMBER: return errors::GetErrorNumber(frame, Property::Number);
    default: return 0;
    }
}

LRESULT Query(EditorFrame& frame, SAFEARRAY* arguments)
{
    // "Feature" may change the language new modules get.
    return reinterpret_cast<LRESULT>(
        FollowingLanguage(frame, [&] { return query::RunQuery(frame, frame.texts.queryText.Text(), arguments); }));
}

LRESULT PropertiesDialog(EditorFrame& frame)
{
    // Counted first: bringing the frame forward for the count would deactivate, and so close, a dialog already shown.
    frame.BeginModal();
    if (HWND dialog = CreatePropertiesDialog(frame)) {
        RunModelessDialogLoop(dialog);
        DestroyWindow(dialog);
    }
    frame.EndModal();
    return kDone;
}

} // namespace

bool RunModelessDialogLoop(HWND dialog)
{
    MSG message;
    while (IsWindow(dialog) && GetWindowLongPtrW(dialog, DWLP_USER) != 0) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // Whoever asked the thread to end still expects its own loop to see the request.
            PostQuitMessage(static_cast<int>(message.wParam));
            return true;
        }
        if (got == -1) break;
        if (!IsDialogMessageW(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return false;
}

// ---- The frame's operations that the host messages share ----

Sheet* EditorFrame::GetTargetSheet(bool fallback, bool keepPreset)
{
    if (!HasStyle(FrameStyle::SheetTabs | FrameStyle::Project)) {
        sheets.presetSheet = 0;
        return sheets.current;
    }
    Sheet* target = nullptr;
    if (sheets.presetSheet != 0) {
        target = SheetAt(sheets.presetSheet);
        if (!keepPreset) sheets.presetSheet = 0;
    }
    if (!target && fallback) target = sheets.current;
    return target;
}

bool EditorFrame::SetDesignMode(bool designMode)
{
    _CodeUnit* unit = debugger.remote ? nullptr : CodeUnit();
    if (!unit) return false;
    if ((CU_DesignMode(unit) != 0) == designMode) return true;
    CU_DesignModePut(unit, designMode ? VARIANT_TRUE : VARIANT_FALSE);
    if ((CU_DesignMode(unit) != 0) != designMode) return false;
    RequestUpdate(PendingUpdate::CommandStates);
    return true;
}

void EditorFrame::SetReadOnly(bool readOnly)
{
    if (debugger.remote) return;
    settings.readOnly = readOnly;
    UpdateReadOnlyState(readOnly);
}

void EditorFrame::UpdateReadOnlyState(bool readOnly)
{
    bool locked = debugger.remote || settings.readOnly ||
                  (CodeUnit() && sheets.current && CU_IsMacroW(CodeUnit(), sheets.current->MacroName().Text()));
    bool on = locked || readOnly;
    LONG style = GetWindowLongW(Window(), GWL_STYLE);
    SetWindowLongW(Window(), GWL_STYLE, on ? style | JM_STYLE_READONLY : style & ~JM_STYLE_READONLY);
    CodePane().SetReadOnly(on);
}

bool EditorFrame::OnHostMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    bool handled = true;
    result = HandleHostMessage(*this, message, wParam, lParam, handled);
    return handled;
}

LRESULT HandleHostMessage(EditorFrame& frame, UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    _CodeUnit* unit = frame.CodeUnit();
    _CodeUnit* local = LocalUnit(frame);
    const bool remote = frame.debugger.remote;
    WString text;
    // A text argument that cannot be read refuses the message.
    auto withText = [&](auto use) -> LRESULT {
        if (!ReadHostText(lParam, text)) return kFailed;
        return use();
    };
    auto stored = [&](WString& field, const wchar_t* fallback = nullptr) -> LRESULT {
        if (!ReadHostText(lParam, text)) return kFailed;
        field = text.IsEmpty() && fallback ? WString(fallback) : text;
        return kDone;
    };

    switch (message) {
    // ---- Design mode, recent files, module text and errors ----
    case JMM_DESIGNMODE: return remote ? frame.debugger.designMode : unit && CU_DesignMode(unit) ? 1 : 0;
    case JMM_DESIGNMODEPUT: return Answer(frame.SetDesignMode(Flag(lParam)));
    case JMM_DESIGNMODEVISIBLE:
        if (!unit) return frame.settings.designModeVisible;
        return remote ? frame.debugger.designModeVisible : CU_DesignModeVisible(unit) ? 1 : 0;
    case JMM_DESIGNMODEVISIBLEPUT: return PutDesignModeVisible(frame, Flag(lParam), false);
    case JMM_RECENTCOUNT: return frame.settings.recentCount;
    case JMM_RECENTCOUNTPUT:
        frame.settings.recentCount = lParam < 0 ? 0 : lParam > 9 ? 9 : static_cast<int>(lParam);
        return kDone;
    case JMM_RECENTFILE1:
    case JMM_RECENTFILE2:
    case JMM_RECENTFILE3:
    case JMM_RECENTFILE4:
    case JMM_RECENTFILE5:
    case JMM_RECENTFILE6:
    case JMM_RECENTFILE7:
    case JMM_RECENTFILE8:
    case JMM_RECENTFILE9: return TextResult(frame.settings.recentFiles[message - JMM_RECENTFILE1], wParam, lParam);
    case JMM_ADDRECENTFILE:
        return withText([&] {
            files::AddRecentFile(frame, text.Text());
            return kDone;
        });
    case JMM_ADDEXTENSION: return AddExtensionMessage(frame, wParam, lParam);
    case JMM_FILETEXT: return FileText(frame, wParam, lParam);
    case JMM_ERRORMACRONAME:
    case JMM_ERRORLINENUM:
    case JMM_ERROROFFSET:
    case JMM_ERRORDESC:
    case JMM_ERRORHELPCONTEXT:
    case JMM_ERRORHELPFILE:
    case JMM_ERRORNUMBER:
    case JMM_ERRORSOURCE: return ErrorProperty(frame, message, wParam, lParam);

    // ---- Texts and states of the frame and its code unit ----
    case JMM_PROPERTYNAME: return TextResult(frame.texts.propertyName, wParam, lParam);
    case JMM_EXTENSIONNAME: return TextResult(frame.texts.extensionName, wParam, lParam);
    case JMM_FILTERNAMES: return TextResult(frame.texts.filterNames, wParam, lParam);
    case JMM_FILTERPATTERNS: return TextResult(frame.texts.filterPatterns, wParam, lParam);
    case JMM_MACRONAME: {
        Sheet* sheet = frame.GetTargetSheet(true, IsLengthQuery(wParam, lParam));
        return TextResult(sheet ? sheet->MacroName() : WString(), wParam, lParam);
    }
    case JMM_HIDDENCODE:
        if (!unit) return TextResult(frame.texts.hiddenCode, wParam, lParam);
        return local ? TextResult(FromBstr(CU_HiddenCodeW(local)), wParam, lParam) : 0;
    case JMM_PAUSED: return remote ? frame.debugger.paused : unit && CU_Paused(unit) ? 1 : 0;
    case JMM_PROPERTY: return ReadProperty(frame, wParam, lParam);
    case JMM_RUNNING: return remote ? frame.debugger.running : unit && CU_Running(unit) ? 1 : 0;
    case JMM_RUNFILE: {
        if (!local) return kFailed;
        if (!ReadHostText(lParam, text)) return kFailed;
        NameArg arg = ResolveMacroNameArg(View(text), CurrentName(frame), NameArgMode::FirstToken,
                                          frame.HasStyle(FrameStyle::Project), CurrentName(frame));
        std::wstring command = L"\"" + arg.text + L"\"";
        if (!arg.second.empty()) command += L" " + arg.second;
        return Answer(CU_RunFileW(local, command.c_str()) != 0);
    }
    case JMM_RUNTHIS:
        if (!local) return kFailed;
        return withText([&] { return Answer(CU_RunThisW(local, text.Text()) != 0); });
    case JMM_MACROTEXTPUT: return SetTargetText(frame, wParam, lParam);
    case JMM_PROPERTYNAMEPUT: return stored(frame.texts.propertyName);
    case JMM_EXTENSIONNAMEPUT: return stored(frame.texts.extensionName);
    case JMM_FILTERNAMESPUT: return stored(frame.texts.filterNames, L"Korvane Basic");
    case JMM_FILTERPATTERNSPUT: return stored(frame.texts.filterPatterns, L"kvb");
    case JMM_MACRONAMEPUT: return NameTargetSheet(frame, lParam);
    case JMM_HIDDENCODEPUT:
        if (!ReadHostText(lParam, text)) return kFailed;
        if (!unit && !(wParam & 2)) {
            frame.texts.hiddenCode = text;
            return kDone;
        }
        if (!local) return kFailed;
        if (!(wParam & 2)) CU_HiddenCodePutW(local, text.Text());
        if (wParam & 1) return kDone;
        return Answer(CU_LoadHiddenCode(local) != 0);
    case JMM_PAUSEDPUT:
        if (local) CU_PausedPut(local, Flag(lParam) ? VARIANT_TRUE : VARIANT_FALSE);
        return kDone;
    case JMM_PROPERTYPUT: return withText([&] { return WriteProperty(frame, text); });
    case JMM_RUNNINGPUT:
        if (local) CU_RunningPut(local, Flag(lParam) ? VARIANT_TRUE : VARIANT_FALSE);
        return kDone;
    case JMM_STYLEBITSPUT:
        frame.SetStyleBits(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
        return kDone;
    case JMM_MACROFILE: return MacroFile(frame, wParam, lParam);
    case JMM_SYNTAXCHECK:
        if (!local) return 0;
        frame.ShowCommandMessage(-1, false);
        frame.ClearExecutionLines();
        return CU_SyntaxCheckW(local, CurrentName(frame)) ? 1 : 0;
    case JMM_TITLE: return TextResult(frame.texts.title, wParam, lParam);
    case JMM_TITLEPUT:
        return withText([&] {
            frame.SetTitle(text.Text());
            return kDone;
        });
    case JMM_COLOR: return wParam < kColorSlotCount ? frame.look.colors[wParam] : 0;
    case JMM_COLORPUT: return PutColor(frame, wParam, static_cast<COLORREF>(lParam));
    case JMM_EVENTMODE:
        if (!unit) return frame.settings.eventMode;
        return remote ? frame.debugger.eventMode : CU_EventMode(unit) ? 1 : 0;
    case JMM_EVENTMODEPUT: return PutDesignModeVisible(frame, Flag(lParam), true);
    case JMM_FIRE:
        return local ? reinterpret_cast<LRESULT>(CU_Fire(local, Flag(lParam) ? VARIANT_TRUE : VARIANT_FALSE)) : 0;
    case JMM_CREATEHANDLER:
        if (!ReadHostText(lParam, text)) return 0;
        return reinterpret_cast<LRESULT>(CreateHandler(frame, InModuleAndRestForm(frame, text)));
    case JMM_READONLY: return frame.IsReadOnly() ? 1 : 0;
    case JMM_READONLYPUT: frame.SetReadOnly(Flag(lParam)); return kDone;
    case JMM_SELLENGTH: return frame.CodePane().GetSelLength();
    case JMM_SELLENGTHPUT: frame.CodePane().SelectChars(static_cast<int>(lParam)); return kDone;
    case JMM_SELSTART: return frame.CodePane().GetSelStart();
    case JMM_SELSTARTPUT: frame.CodePane().SetSel(static_cast<int>(lParam), static_cast<int>(lParam), 1); return kDone;
    case JMM_SELTEXT: return SelectionText(frame, wParam, lParam);
    case JMM_SELTEXTPUT:
        if (frame.CodePane().IsReadOnly()) return kFailed;
        return withText([&] {
            frame.CodePane().ReplaceSel(text.Text(), false);
            return kDone;
        });

    // ---- The host's callbacks ----
    case JMM_ABOUTCALLBACK: return SetCallback(frame.host.callbacks.about, lParam);
    case JMM_DEBUGPRINTCALLBACK: return SetCallback(frame.host.callbacks.debugPrint, lParam);
    case JMM_DOEVENTSCALLBACK: return SetCallback(frame.host.callbacks.doEvents, lParam);
    case JMM_HELPCALLBACK: return SetCallback(frame.host.callbacks.help, lParam);
    case JMM_NOTIFYCALLBACK: return SetCallback(frame.host.callbacks.notify, lParam);
    case JMM_CALLBACK: return SetIndexedCallback(frame, wParam, lParam);
    case JMM_STATUSCALLBACK: return SetCallback(frame.host.callbacks.status, lParam);
    case JMM_SHEETCALLBACK: return SetCallback(frame.host.callbacks.sheet, lParam);
    case JMM_FILECALLBACK: return SetCallback(frame.host.callbacks.file, lParam);
    case JMM_READMACROCALLBACK: return SetCallback(frame.host.callbacks.readMacro, lParam);
    case JMM_WRITEMACROCALLBACK: return SetCallback(frame.host.callbacks.writeMacro, lParam);
    case JMM_CAPTIONCALLBACK: return SetCallback(frame.host.callbacks.caption, lParam);
    case JMM_COMMANDCALLBACK: return SetCallback(frame.host.callbacks.command, lParam);
    case JMM_PROPERTIESCALLBACK: return SetCallback(frame.host.callbacks.properties, lParam);
    case JMM_NEWINSTANCECALLBACK: return SetCallback(frame.host.callbacks.newInstance, lParam);
    case JMM_HEADERCALLBACK: return SetCallback(frame.host.callbacks.header, lParam);
    case JMM_TRACECALLBACK: return SetCallback(frame.host.callbacks.trace, lParam);

    // ---- Commands, macros, sheets and the code unit ----
    case JMM_HOSTCOMMAND: return HostCommand(frame, wParam, lParam);
    case JMM_LOADMACRO:
    case JMM_UNLOADMACRO: {
        WString name;
        if (!NameArgument(frame, lParam, name, CurrentName(frame))) return kFailed;
        if (!local) return kFailed;
        bool done = message == JMM_LOADMACRO ? CU_LoadW(local, name.Text()) : CU_UnloadW(local, name.Text());
        return Answer(done);
    }
    case JMM_SHEETCOUNT: return files::CountSheets(frame);
    case JMM_SHEETPRESET: return SheetPreset(frame, lParam);
    case JMM_CURRENTSHEET: return frame.CurrentSheetIndex();
    case JMM_CURRENTSHEETPUT: return Answer(files::ActivateSheetAt(frame, static_cast<int>(lParam)));
    case JMM_SHEETINDEX: {
        WString name;
        if (!NameArgument(frame, lParam, name, nullptr) || name.IsEmpty()) return 0;
        return files::IndexOfSheet(frame, files::FindSheet(frame, name.Text()));
    }
    case JMM_REMOVEEXTENSIONS: return RemoveExtensions(frame);
    case JMM_ISMACRO:
    case JMM_ISMACROACTIVE: {
        if (!local) return kFailed;
        WString name;
        if (!NameArgument(frame, lParam, name, CurrentName(frame))) return kFailed;
        bool yes = message == JMM_ISMACRO ? CU_IsMacroW(local, name.Text()) : CU_IsMacroActiveW(local, name.Text());
        return Answer(yes);
    }
    case JMM_CREATEHANDLERS: return CreateHandlersMessage(frame, wParam, lParam);
    case JMM_CLOSESHEET: return Answer(files::CloseSheetAt(frame, static_cast<int>(lParam)));
    case JMM_EDITEVENTCODE: {
        if (!ReadHostText(lParam, text)) return kDone;
        errors::EditEventCode(frame, text.Text(), wParam != 0);
        return kDone;
    }
    case JMM_MACRO: {
        if (!local) return 0;
        WString name;
        if (!NameArgument(frame, lParam, name, CurrentName(frame))) return 0;
        return reinterpret_cast<LRESULT>(CU_MacroW(local, name.Text(), wParam ? VARIANT_TRUE : VARIANT_FALSE));
    }
    case JMM_PROJECT:
        if (!ReadHostText(lParam, text)) return kFailed;
        return Project(frame, wParam, text);
    case JMM_CLOSE: return Close(frame, wParam);
    case JMM_NOCODEUNIT: return unit ? 0 : 1;
    case JMM_SHOWERROR:
        if (!local) return 0;
        if (wParam == 0)
            return errors::ShowHostErrorRecord(frame, reinterpret_cast<const JM_ERRORRECORD*>(lParam)) ? 1 : 0;
        if (wParam == 1) return errors::ShowErrorObject(frame, reinterpret_cast<IDispatch*>(lParam)) ? 1 : 0;
        return 0;
    case JMM_COMMANDTEXT: return CommandTextResult(frame, IdOfCode(wParam), false, lParam);
    case JMM_COMMANDTIP: return CommandTextResult(frame, IdOfCode(wParam), true, lParam);
    case JMM_COMMANDCHECKED: return frame.IsCommandChecked(IdOfCode(wParam)) ? 1 : 0;
    case JMM_SPECIALPUT: frame.CodeUnitSpecial(kSpecialTrace, static_cast<long>(lParam)); return kDone;
    case JMM_VERSION: {
        WString version = unit ? FromBstr(CU_VersionW(unit)) : WString();
        return TextResult(FromStd(FormatVersionText(View(version), OA_NlsGetLangID())), wParam, lParam);
    }
    case JMM_NOOP1:
    case JMM_NOOP2:
    case JMM_NOOP3: return kDone;

    // ---- Keywords, words, lists, breakpoints and layout ----
    case JMM_KEYWORDTEXT: return TextResult(frame.symbols.hostKeywordText, wParam, lParam);
    case JMM_KEYWORDTEXTPUT: return withText([&] { return PutKeywordText(frame, text); });
    case JMM_MACROWORD: return TextResult(frame.texts.macroKindName, wParam, lParam);
    case JMM_MACROWORDPUT:
        if (!ReadHostText(lParam, text)) return kFailed;
        frame.texts.macroKindName = text.IsEmpty() ? frame.LoadString(IDE_STR_MACRO) : text;
        frame.SetTitle(frame.texts.title.Text());
        return kDone;
    case JMM_OBJECTMODULE: {
        WString words = frame.texts.objectModuleName.Concat(L".").Concat(frame.texts.objectModuleExt);
        return TextResult(words.Concat(L"|").Concat(frame.texts.objectKindName), wParam, lParam);
    }
    case JMM_OBJECTMODULEPUT: return withText([&] { return PutObjectModule(frame, text); });
    case JMM_LISTMODE: return frame.settings.dialogMode;
    case JMM_LISTMODEPUT:
        if (lParam >= 0 && lParam <= 2) SetDialogMode(frame, static_cast<int>(lParam));
        return kDone;
    case JMM_MACROCAPTION: return MacroCaption(frame, wParam, lParam);
    case JMM_BREAKPOINTS: return Breakpoints(frame, false, wParam, lParam);
    case JMM_BREAKPOINTSPUT: return Breakpoints(frame, true, wParam, lParam);
    case JMM_CODEUNITMACRONAME: return local ? TextResult(FromBstr(CU_MacroNameW(local)), wParam, lParam) : 0;
    case JMM_BROWSETYPE: return TextResult(frame.texts.browseTypeName, wParam, lParam);
    case JMM_BROWSETYPEPUT: return stored(frame.texts.browseTypeName);
    case JMM_SPLITTER: return frame.layout.splitter;
    case JMM_SPLITTERPUT:
        frame.layout.splitter = lParam < 0 ? 0 : static_cast<int>(lParam);
        frame.RequestUpdate(PendingUpdate::Layout);
        return kDone;
    case JMM_PROJECTPANEWIDTH: return frame.layout.projectPaneWidth;
    case JMM_PROJECTPANEWIDTHPUT:
        if (frame.HasStyle(FrameStyle::Project)) {
            frame.layout.projectPaneWidth = lParam < 0 ? 0 : static_cast<int>(lParam);
            frame.RequestUpdate(PendingUpdate::Layout);
        }
        return kDone;
    case JMM_TOOLBARHEIGHT: {
        HWND toolbar = frame.Child(IDE_CHILD_TOOLBAR);
        return toolbar ? SendMessageW(toolbar, TBM_GETNEEDEDHEIGHT, 0, 0) : 0;
    }
    case JMM_STATUSBARHEIGHT: return frame.GetStatusBarHeight();
    case JMM_HIDDENLINES: {
        Sheet* sheet = frame.GetTargetSheet(true);
        return sheet ? sheet->ReferenceLineCount() + sheet->HeaderLineCount() : 0;
    }
    case JMM_MODULEKIND: {
        Sheet* sheet = frame.GetTargetSheet(true);
        return sheet ? static_cast<int>(sheet->GetModuleKind()) : 0;
    }
    case JMM_MODULENAME: {
        Sheet* sheet = frame.GetTargetSheet(true, IsLengthQuery(wParam, lParam));
        return TextResult(sheet ? sheet->ModuleName() : WString(), wParam, lParam);
    }
    case JMM_MODULENAMEPUT: {
        if (frame.CodePane().IsReadOnly()) return kFailed;
        if (!ReadHostText(lParam, text)) return kFailed;
        Sheet* sheet = frame.GetTargetSheet(true);
        if (sheet && lstrcmpW(sheet->ModuleName().Text(), text.Text()) != 0) sheet->ModuleName(text.Text());
        return kDone;
    }

    // ---- Lines, tabs and text of the code pane ----
    case JMM_LINEINDEX: return frame.CodePane().LineIndex(static_cast<int>(lParam));
    case JMM_LINEOFCHAR: return frame.CodePane().LineOfOffset(static_cast<int>(lParam));
    case JMM_TABASSPACES: return frame.settings.tabAsSpaces;
    case JMM_TABASSPACESPUT: SetTabWidth(frame, Flag(lParam), frame.settings.tabWidth); return kDone;
    case JMM_TABWIDTH: return frame.settings.tabWidth;
    case JMM_TABWIDTHPUT:
        if (lParam < 1 || lParam > 8) return kFailed;
        SetTabWidth(frame, frame.settings.tabAsSpaces, static_cast<int>(lParam));
        return kDone;
    case JMM_TEXT: return WholeText(frame, wParam, lParam);
    case JMM_TEXTPUT:
        if (frame.CodePane().IsReadOnly()) return kFailed;
        return withText([&] {
            SetWindowTextW(frame.windows.codePane, text.Text());
            return kDone;
        });

    // ---- Application, quitting, keys and menus ----
    case JMM_APPLICATIONPUT: return PutApplication(frame, reinterpret_cast<IDispatch*>(lParam));
    case JMM_QUIT: return Quit(frame, lParam);
    case JMM_STATUSTEXTPUT:
        if (wParam != 0) {
            frame.ShowCommandMessage(static_cast<int>(wParam), false);
            return kDone;
        }
        return withText([&] {
            frame.ShowMessage(text.Text(), false);
            return kDone;
        });
    case JMM_TRANSLATEKEY:
        frame.focus.acceleratorLevel = 0;
        return frame.ProcessKey(0, static_cast<uint32_t>(wParam)) ? 1 : 0;
    case JMM_KEYLEVELPUT: frame.focus.acceleratorLevel = static_cast<int>(lParam); return kDone;
    case JMM_OAVERSION: return TextResult(WString(OA_VersionW()), wParam, lParam);
    case JMM_COMMANDTEXTBYID: return CommandTextResult(frame, static_cast<int>(wParam), false, lParam);
    case JMM_LOADMENU: {
        HMENU menu = LoadMenuW(OA_NlsGetInstance(), MAKEINTRESOURCEW(IDE_MENU_HOST));
        if (menu) PrepareMenu(frame, menu, false, 4, 6);
        return reinterpret_cast<LRESULT>(menu);
    }
    case JMM_LOADACCELERATORS:
        return reinterpret_cast<LRESULT>(LoadAcceleratorsW(OA_NlsGetInstance(), MAKEINTRESOURCEW(IDE_ACCELERATORS)));
    case JMM_PREPARESUBMENU:
        if (IsMenu(reinterpret_cast<HMENU>(wParam)))
            PrepareSubMenu(frame, reinterpret_cast<HMENU>(wParam), Flag(lParam), false);
        return kDone;
    case JMM_UPDATEMENU:
        if (IsMenu(reinterpret_cast<HMENU>(wParam))) frame.UpdateMenuStates(reinterpret_cast<HMENU>(wParam));
        return kDone;
    case JMM_RUNCOMMAND: return frame.RunCommand(static_cast<int>(lParam), true) ? 1 : 0;
    case JMM_MENUSDESC: return TextResult(DescribeMenus(frame), wParam, lParam);
    case JMM_TOOLBARBITMAP: return reinterpret_cast<LRESULT>(frame.look.toolbarBitmap);
    case JMM_CLICK: {
        POINT at{static_cast<int>(wParam), static_cast<int>(lParam)};
        HWND child = ChildWindowFromPoint(frame.Window(), at);
        int id = child ? GetDlgCtrlID(child) : 0;
        if (child && child != frame.Window() && (id == IDE_CHILD_CODE || id == IDE_CHILD_IMMEDIATE)) {
            MapWindowPoints(frame.Window(), child, &at, 1);
            SendMessageW(child, view_message::kClickAt, at.x, at.y);
        } else {
            frame.BeginSplitterDrag(at.x, at.y);
        }
        return kDone;
    }

    // ---- Code unit, font and event object ----
    case JMM_CODEUNIT:
        if (unit) unit->AddRef();
        return reinterpret_cast<LRESULT>(unit);
    case JMM_FONTPUT:
        // The frame deletes the font later: it must be one.
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(wParam)) != OBJ_FONT) return kFailed;
        frame.SetFont(reinterpret_cast<HFONT>(wParam), true, true);
        return kDone;
    case JMM_CODEUNITPUT: return PutCodeUnit(frame, reinterpret_cast<_CodeUnit*>(lParam));
    case JMM_SWAPCALLBACKS: return SwapCallbacks(frame, reinterpret_cast<_CodeUnit*>(lParam));
    case JMM_EVENTSPUT: {
        auto* events = reinterpret_cast<IDispatch*>(lParam);
        if (events) events->AddRef();
        frame.host.events.Reset();
        frame.host.events = ComPtr<IDispatch>::Adopt(events);
        return kDone;
    }

    // ---- Work the frame posts to itself (the window procedure serves JMM_UPDATE, JMM_CLOSERETRY, JMM_CHANGED and
    // JMM_SPLITTERDRAG) ----
    case JMM_MESSAGEBOX: frame.ShowMessageBoxResource(static_cast<int>(lParam), 0, nullptr); return kDone;
    case JMM_PROPERTIESDIALOG: return PropertiesDialog(frame);

    // ---- Icons, tray, selection look and other settings ----
    case JMM_TRAYICON: return IconOf(frame.look.trayIcon, frame.look.hostSetTrayIcon);
    case JMM_TRAYICONPUT: return PutIcon(frame, IconRole::Tray, reinterpret_cast<HICON>(lParam));
    case JMM_TRAYMODE:
        if (unit) frame.settings.trayMode = frame.CodeUnitSpecial(kSpecialTrayMode, 0) & 0xF;
        return frame.settings.trayMode;
    case JMM_TRAYMODEPUT:
        frame.settings.trayMode = static_cast<int>(lParam & 0xF);
        frame.CodeUnitSpecial(kSpecialSetTrayMode, frame.settings.trayMode);
        return kDone;
    case JMM_BIGICON: return IconOf(frame.look.bigIcon, frame.look.hostSetBigIcon);
    case JMM_BIGICONPUT: return PutIcon(frame, IconRole::Big, reinterpret_cast<HICON>(lParam));
    case JMM_SMALLICON: return IconOf(frame.look.smallIcon, frame.look.hostSetSmallIcon);
    case JMM_SMALLICONPUT: return PutIcon(frame, IconRole::Small, reinterpret_cast<HICON>(lParam));
    case JMM_INSTANCING: {
        Sheet* sheet = frame.GetTargetSheet(true);
        return sheet ? sheet->GetInstancing() : 0;
    }
    case JMM_INSTANCINGPUT:
        if (Sheet* sheet = frame.GetTargetSheet(true)) sheet->SetInstancing(static_cast<int>(lParam));
        return kDone;
    case JMM_OPENFOLDER:
        return TextResult(remote ? frame.debugger.remoteOpenFolder : frame.texts.openText, wParam, lParam);
    case JMM_OPENFOLDERPUT: return stored(remote ? frame.debugger.remoteOpenFolder : frame.texts.openText);
    case JMM_HIDESELECTION: return frame.settings.hideSelection;
    case JMM_HIDESELECTIONPUT:
        if (Flag(lParam) != frame.settings.hideSelection) {
            frame.settings.hideSelection = Flag(lParam);
            SendMessageW(frame.windows.codePane, view_message::kSetHideSelection, frame.settings.hideSelection, 0);
        }
        return kDone;
    case JMM_ERRORLIMIT: return frame.settings.errorLimit;
    case JMM_ERRORLIMITPUT: {
        short limit = static_cast<short>(lParam);
        frame.settings.errorLimit = limit < 1 ? 1 : limit;
        if (local) CU_ErrorLimitPut(local, frame.settings.errorLimit);
        return kDone;
    }
    case JMM_PRETTYLISTING: return frame.settings.prettyListing;
    case JMM_PRETTYLISTINGPUT: frame.settings.prettyListing = Flag(lParam); return kDone;
    case JMM_SPECIALCOUNTER: return local ? CU_Special(local, kSpecialFreeze, Flag(lParam)) : 0;
    case JMM_HELPFILE: return unit ? TextResult(FromBstr(CU_HelpFileW(unit)), wParam, lParam) : 0;
    case JMM_HELPFILEPUT:
        if (!ReadHostText(lParam, text)) return kFailed;
        if (unit) CU_HelpFilePutW(unit, text.Text());
        return kDone;
    case JMM_SYNCHRONIZED: return remote || frame.CodeUnitSpecial(kSpecialSynchronized, 0) != 0 ? 1 : 0;
    case JMM_REMOTEPUT: return debugger::SwitchRemote(frame, lParam != 0);
    case JMM_ACTION:
        if (!ReadHostText(lParam, text)) return kFailed;
        return debugger::ReceiveHostText(frame, static_cast<int>(wParam), text.Text());
    case JMM_BUSY: return unit && (IsRunning(frame) || CU_Evaluating(unit)) ? 1 : 0;
    case JMM_QUERYTEXTPUT: return stored(frame.texts.queryText);
    case JMM_QUERY: return Query(frame, reinterpret_cast<SAFEARRAY*>(lParam));
    default: handled = false; return 0;
    }
}

} // namespace kvb::ide

namespace kvb::ide {

void EditorFrame::ReplaceCodeUnit(_CodeUnit* unit)
{
    ForgetBrowseState();
    // A host that keeps the old code unit, or the callback object itself, must not reach this frame through it. A
    // callback that a swap put on the old code unit belongs to another and stays.
    if (CallBack* own = CallBack::Of(codeUnit_.Get()); own && own->Frame() == this) {
        own->Rebind(nullptr);
        CU_SetCallBack(codeUnit_.Get(), nullptr);
    }
    if (unit) unit->AddRef();
    codeUnit_ = ComPtr<_CodeUnit>::Adopt(unit);
    if (codeUnit_) AttachCallBack();
}

} // namespace kvb::ide
