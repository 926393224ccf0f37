// The dialog editor's window: the modal editor dialog, the dialog surface with a grab window per item and the real
// control inside it, and the overlay that draws the selection. The windows follow the editor's items: after every
// change `Sync` brings their captions, places and order in line with the item order.
#pragma once

#include "ide/dialogs/dialog_editor/editor.h"
#include "ide/frame/controls/toolbar_protocol.h"

#include <unordered_map>
#include <vector>

namespace kvb::ide {
class EditorFrame;
}

namespace kvb::ide::dialogs {

/// What the frame hands the editor dialog: the frame (may be null), its dialog owner and the code pane whose text the
/// editor reads and changes.
struct DialogEditorBlock {
    EditorFrame* frame = nullptr;
    HWND owner = nullptr;
    HWND codePane = nullptr;
};

/// Child ids of the editor dialog.
inline constexpr int kDialogGrabId = 150;
inline constexpr int kOverlayId = 151;
inline constexpr int kCommandBarId = 170;
inline constexpr int kPaletteId = 171;
inline constexpr int kStatusBarId = 107;
/// The template's hidden controls, which lend their classes' window procedures to the items' controls.
inline constexpr int kStaticTemplateId = 152;
inline constexpr int kEditTemplateId = 153;
inline constexpr int kComboTemplateId = 154;
inline constexpr int kListTemplateId = 155;
inline constexpr int kDropDownTemplateId = 156;

inline constexpr wchar_t kGrabClass[] = L"KV_JM_Grab.9";
inline constexpr wchar_t kSurfaceClass[] = L"KV_JM_DialogView.9";
inline constexpr wchar_t kSelectClass[] = L"KV_JM_Select.9";

/// Posted to the editor dialog once it is set up: the IDE's keyboard hook serves it while it is active.
inline constexpr UINT kSetKeyboardHook = WM_USER + 256;

/// Posted to the editor dialog: read the block's item lines (sent once after the first paint).
inline constexpr UINT kLoadItems = WM_USER + 258;
/// Shows a command's status text (wParam the id), or with -1 the selected item's line.
inline constexpr UINT kShowStatus = WM_USER + 257;
/// Posted to the editor dialog: destroy the windows of deleted items.
inline constexpr UINT kDestroyDetached = WM_USER + 260;

/// The window side of one open editor.
class DialogEditorWindow {
public:
    DialogEditorWindow(HWND window, const DialogEditorBlock& block);
    DialogEditorWindow(const DialogEditorWindow&) = delete;
    DialogEditorWindow& operator=(const DialogEditorWindow&) = delete;
    ~DialogEditorWindow();

    static DialogEditorWindow* FromWindow(HWND editorWindow);

    /// Creates the child windows and reads the Begin Dialog line; false when the editor cannot run.
    bool Setup();
    DialogEditor& Editor() { return editor_; }
    HWND Window() const { return window_; }
    HWND Surface() const { return surface_; }
    /// The grab window of an item (the dialog's is the surface's parent); null when it has none.
    HWND GrabWindowOf(const Grab& item) const;
    /// The real control inside an item's grab window.
    HWND ControlOf(const Grab& item) const;

    /// Captions, places and order of the windows as the items have them; windows of removed items go.
    void Sync();
    void RunCommand(int id);
    /// The editor's keys, as the dialog's grab window receives them.
    void OnKey(UINT key);
    void OnCharacter(wchar_t typed);
    /// A mouse message reaching a grab window, at a screen point.
    void OnGrabMouse(UINT message, WPARAM keys, POINT screen);
    void LoadItems();
    /// The item's rectangle on the screen; for the dialog, its whole surface window.
    RECT ScreenRect(const Grab& item) const;
    /// The topmost item under a screen point; the selection's frame and handles count as the selection.
    Grab& ItemAtPoint(POINT screen);
    void SelectItem(int index);
    void PaintOverlay(HDC dc);
    void PaintSurface(HDC dc, const RECT& clip);
    void DestroyDetached();
    void Layout();
    int CurrentTool() const { return tool_; }
    /// The status bar: a command's or tool's text up to its line feed; for -1 the selected item's description.
    void ShowStatus(int id);
    HWND StatusBar() const { return status_; }
    HWND Palette() const { return palette_; }
    HWND CommandBar() const { return commandBar_; }

    /// The Begin Dialog line was too damaged to open.
    bool Refused() const { return refused_; }

    /// The window procedures count the messages being handled. Items removed inside them are freed when the
    /// outermost one is done and the windows have caught up; a window destroyed inside one of them (by a box's loop,
    /// say) leaves its record to the outermost too.
    void EnterMessage() { ++depth_; }
    /// True when the record is to be freed now.
    bool LeaveMessage();
    /// The window is gone; true when no message is being handled and the record can be freed at once.
    bool MarkDestroyed()
    {
        destroyed_ = true;
        return depth_ == 0;
    }

private:
    struct ItemWindows {
        HWND grab = nullptr;
        HWND control = nullptr;
        int code = 0;
        DWORD style = 0;
        /// Where the grab window was last placed, in the surface's pixels, after which sibling, and on the screen.
        bool placed = false;
        RECT pixels{};
        HWND after = nullptr;
        RECT screen{};
    };
    ItemWindows CreateItemWindows(Grab& item);
    /// Hides an item's windows, to be destroyed once the message being handled is done.
    void Detach(const ItemWindows& windows);
    void CreateBars();
    int StatusHeight() const;
    /// The tool that a click on the dialog uses; the palette shows it pressed.
    void SetTool(int id);
    void SyncControlText(const Grab& item, HWND control);
    void PlaceSurface();
    void FitToDialog();
    /// Repaints a screen rectangle of the editor, with the selection frame's margin when asked, and the overlay.
    void RepaintArea(const RECT& screen, bool withFrame);
    /// An item's area, with the frame's margin when it is the selection.
    void RepaintItem(const Grab& item);
    /// Where the selection frame stands on the screen: during a drag, where the drag began.
    RECT SelectionFrame() const;
    HCURSOR CursorFor(int mode) const;
    void ShowCursor(HCURSOR cursor);
    void DrawDragFrame();
    void BeginDrag(Grab& item, int mode, POINT screen);
    void DragTo(Grab& item, POINT screen);
    void EndDrag(Grab& item);
    void CreateItemAt(POINT screen);
    /// Ends a drag without placing its item: the item was removed meanwhile.
    void AbandonDrag();
    void Close(int id);
    void Save();
    void Copy();
    void Paste();
    void ShowProperties();
    WString Text(int id, const wchar_t* fallback) const;
    int Ask(const WString& text, UINT style) const;

    HWND window_;
    DialogEditorBlock block_;
    /// Counted among the process's editors, whose classes and pictures then exist.
    bool entered_ = false;
    bool refused_ = false;
    DialogEditor editor_;
    DialogBaseUnits units_;
    HWND dialogGrab_ = nullptr;
    HWND surface_ = nullptr;
    HWND overlay_ = nullptr;
    HWND palette_ = nullptr;
    HWND commandBar_ = nullptr;
    HWND tooltip_ = nullptr;
    ToolbarSpec commandSpec_;
    HWND status_ = nullptr;
    ToolbarSpec paletteSpec_;
    std::unordered_map<const Grab*, ItemWindows> windows_;
    std::vector<HWND> detached_;
    /// The selection as last shown, and its frame on the screen then.
    const Grab* shownSelection_ = nullptr;
    RECT shownSelectionFrame_{};
    int tool_ = kSelectTool;
    bool creating_ = false;
    int dragMode_ = 0;
    Grab* dragItem_ = nullptr;
    POINT dragStart_{};
    UnitRect dragRect_;
    RECT startFrame_{};
    RECT lastFrame_{};
    bool frameDrawn_ = false;
    bool found_ = false;
    bool closing_ = false;
    bool destroyed_ = false;
    int depth_ = 0;
};

/// Opens the editor over the frame's current sheet, modally, at the block around the caret.
void OpenDialogEditor(EditorFrame& frame);

} // namespace kvb::ide::dialogs

extern "C" {
LRESULT CALLBACK GrabWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SelectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SubclassWndProc0(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SubclassWndProc1(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SubclassWndProc2(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SubclassWndProc3(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SubclassWndProc4(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SubclassWndProc5(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SubclassWndProc6(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SubclassWndProc7(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SubclassWndProc8(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SubclassWndProc9(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DlgEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
