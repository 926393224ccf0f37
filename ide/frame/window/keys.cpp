// The keys that the frame's children offer it: the key tables, the read-only guard of the code pane, sheet
// switching and the Tab key.
#include "ide/editor/model/sheet.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/commands/key_tables.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/window/editor_frame.h"

namespace kvb::ide {
namespace {

constexpr uint32_t kKeyShiftF10 = kKeyShift | VK_F10;
constexpr uint32_t kKeyCtrlTab = kKeyCtrl | VK_TAB;
constexpr uint32_t kKeyCtrlShiftTab = kKeyCtrl | kKeyShift | VK_TAB;
constexpr uint32_t kKeyCtrlI = kKeyCtrl | 'I';

// Keys that only modify others never reach the tables.
bool IsModifierKey(uint32_t key)
{
    switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK: return true;
    default: return false;
    }
}

} // namespace

uint32_t EditorFrame::RecordModifiers(UINT virtualKey)
{
    uint32_t key = virtualKey & 0xFF;
    if (GetKeyState(VK_SHIFT) & 0x8000) key |= kKeyShift;
    if (GetKeyState(VK_CONTROL) & 0x8000) key |= kKeyCtrl;
    if (GetKeyState(VK_MENU) & 0x8000) key |= kKeyAlt;
    focus.lastKey = key;
    return key;
}

bool EditorFrame::FindKeyCommand(UINT message, uint32_t key, KeyTable table, bool beep)
{
    const KeyBinding* binding = KeyBindings(table);
    while (binding && binding->key && binding->key != key) ++binding;
    if (!binding || !binding->key) return false;
    // A check without a message, and the character of a key, only learn that the key is taken.
    if (message == 0 || message == WM_CHAR) return true;
    // Paste's state may be older than the key: text copied in another program a moment ago enables it.
    if (!IsCommandEnabled(binding->command) && binding->command == CommandIdValue(CommandId::Paste))
        UpdateCommandStates();
    if (!IsCommandEnabled(binding->command)) {
        if (beep) MessageBeep(MB_ICONASTERISK);
        return true;
    }
    PostMessageW(windows.window, ToolbarNotifyMessage(), binding->command, kToolbarRunCommand);
    // These keys also make a character, which must not reach the text.
    if ((key & 0xFF) == VK_SPACE || key == kKeyCtrlI) focus.swallowChar = true;
    return true;
}

bool EditorFrame::ProcessKey(UINT message, uint32_t key)
{
    if (message == WM_CHAR && focus.swallowChar) {
        focus.swallowChar = false;
        return true;
    }
    if (IsModifierKey(key)) return false;
    if (FindKeyCommand(message, key, KeyTable::Edit, true)) return true;
    if (key == kKeyShiftF10) {
        ShowContextMenu(nullptr, true);
        return true;
    }
    if (focus.acceleratorLevel != 0 || key == VK_ESCAPE) {
        if (HasStyle(FrameStyle::FileCommands) && focus.acceleratorLevel == 2 &&
            FindKeyCommand(message, key, KeyTable::File, true))
            return true;
        if (FindKeyCommand(message, key, KeyTable::Frame, true)) return true;
        if (CurrentSheetHoldsMacro() && FindKeyCommand(message, key, KeyTable::Run, false)) return true;
    }
    const HWND focused = GetFocusedChild();
    if (message != 0 && focused && EditPane(focused).IsReadOnly()) {
        if (focused != windows.codePane) return false;
        if (message != WM_CHAR && !(message == WM_KEYDOWN && key == VK_DELETE)) return false;
        OfferToEndExecution();
        return true;
    }
    if (HasStyle(FrameStyle::SheetTabs) && !IsChildFrame() && (key == kKeyCtrlTab || key == kKeyCtrlShiftTab)) {
        const int count = SheetCount();
        if (count > 0) {
            const int current = CurrentSheetIndex();
            ActivateSheetAt(key == kKeyCtrlTab ? current % count + 1 : (current + count - 2) % count + 1);
        }
        return true;
    }
    if ((key & ~(kKeyShift | kKeyCtrl)) == VK_TAB) {
        if (focused == windows.codePane && CodePane().HasSelection()) {
            if (message != 0 && message != WM_KEYDOWN) IndentLines(key == VK_TAB || key == kKeyCtrlTab);
            return true;
        }
        return key == VK_TAB && message != WM_CHAR;
    }
    return false;
}

// Typing into the code of a running macro: the user may end it, or is told that the module is read-only.
void EditorFrame::OfferToEndExecution()
{
    if (IsReadOnly()) {
        ShowMessage(LoadString(IDE_STR_READ_ONLY).Text(), true);
        return;
    }
    if (ShowMessageBoxResource(IDE_STR_END_TO_EDIT, MB_YESNO | MB_ICONQUESTION, nullptr) != IDYES) return;
    const int end = CommandIdValue(CommandId::End);
    const int designMode = CommandIdValue(CommandId::DesignMode);
    if (IsCommandEnabled(end)) RunCommand(end, true);
    if (CurrentSheetHoldsMacro() && !IsDesignMode() && IsCommandEnabled(designMode)) RunCommand(designMode, true);
}

bool EditorFrame::CurrentSheetHoldsMacro() const
{
    if (debugger.remote) return debugger.macroLoaded;
    if (!codeUnit_ || !sheets.current) return false;
    return CU_IsMacroW(codeUnit_.Get(), sheets.current->MacroName().Text()) != 0;
}

} // namespace kvb::ide
