// The code text area: the window that shows one sheet's text, colours it, and turns keys, the mouse, drops and the
// input method into edits of the sheet's view. The view (ide/editor/model) knows no window; this class is its window.
#pragma once

#include "base/com_ptr.h"
#include "base/platform.h"
#include <korvane/api.h>

#include "ide/dialogs/drag_drop/drag_drop.h"
#include "ide/editor/model/view_window.h"
#include "ide/editor/text/wstring.h"
#include "ide/frame/window/pending_update.h"

#include <cstdint>
#include <string>

namespace kvb::ide {

class EditorFrame;
class Sheet;
class SheetHost;
class EditView;
struct SelRange;

/// Whether `key` (a virtual-key code) is held down as the message being handled was sent.
inline bool KeyDown(int key) { return GetKeyState(key) < 0; }

/// What a text area is asked to paint: the whole client area on screen, or one page of a printout.
/// Printing fills in the first line and continuation index, and reads them back to continue on the next page.
/// Hosts hand it over with the paint message as nine 32-bit fields, so the two flags are 32 bits wide, not bools.
struct PaintRequest {
    HFONT font = nullptr;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int firstLine = 1;    // in and out, printing only
    int continuation = 0; // in and out, printing only: the character index where a cut line goes on
    int32_t print = 0;    // nonzero: a page for a printer, with line numbers
    int32_t color = 1;    // zero: black text on white
};
static_assert(sizeof(PaintRequest) == 9 * sizeof(int32_t), "the layout hosts send");

/// One data-tip range: a position (first == last) or a span of text, in lines and display columns. Line 0 is none.
struct TipRange {
    int firstLine = 0;
    int firstColumn = 0;
    int lastLine = 0;
    int lastColumn = 0;
    bool operator==(const TipRange&) const = default;
};

/// The painting of one row; the painter's own.
struct LinePaint;

/// The record behind a window of the class "KorvaneTextArea.9". It is made at WM_NCCREATE and freed at
/// WM_NCDESTROY; everything runs on the window's thread. Without a frame around it (a host may make a text area of
/// its own) it still shows and edits its sheet, and tells its parent of commands as it would tell a frame.
class TextArea final : public ViewWindow, public DragDropSite, Pinned {
public:
    /// The window class and the command message; both are registered and unregistered with the library.
    static bool Register(HINSTANCE instance);
    static void Unregister(HINSTANCE instance);

    /// The record of a text area window, or null for any other window.
    static TextArea* FromWindow(HWND window);
    /// Makes the record of a window that is being created; null when memory runs out.
    static TextArea* Create(HWND window) noexcept;
    /// Frees the record at WM_NCDESTROY, or once the outermost message handler returns when the window dies inside
    /// one (a drag and drop runs a message loop of its own).
    void Release();

    Sheet* ShownSheet() const { return sheet_; }
    EditView* View() const { return view_; }
    bool IsReadOnly() const;
    bool IsInsertMode() const { return insertMode_; }

    // ---- What the view tells its window (all harmless while no sheet is shown) ----
    HWND Window() const override { return hwnd_; }
    void InvalidateLines(int first, int last) override;
    void InvalidateAll() override;
    void ScrollRowsFrom(int first, int delta) override;
    void PostCaretUpdate(int scrollMode) override;
    void OnSelectionChange(const SelRange& old) override;
    void CancelComposition() override;
    void UpdateScrollRanges(bool withPosition) override;
    void EnsureCaretVisible(int mode) override;
    void AfterReplace() override;
    int VisibleRows() const override;

    // ---- Geometry, in client pixels ----
    int LineHeight() const { return lineHeight_; }
    int CharWidth() const { return charWidth_; }
    int VisibleColumns() const;
    /// The breakpoint column, and the whole margin with the strip right of it; both 0 in a pane.
    int GlyphWidth() const;
    int MarginWidth() const;
    int TextStart() const { return MarginWidth() + 3; }
    /// The x of a display column on a line, and the y of the row of a line.
    int ColumnX(int line, int column) const;
    int LineY(int line) const;
    /// The line and display column under a point; `round` moves to the nearer character boundary.
    void HitTest(int x, int y, bool round, int& line, int& column) const;

    // ---- Scrolling ----
    void ScrollTo(int top, int left);
    void ScrollBy(int lines, int columns) override;

    // ---- Painting (WM_PAINT, message 0x503 and printing) ----
    /// Answers 1, or 0 when printing has printed the last line of the text.
    int Paint(HDC dc, PaintRequest& request);

    // ---- Data tips ----
    void UpdateDataTip(bool show);
    /// Shows (add) or removes the data tip; the frame calls it with the value once an evaluation is ready.
    void SetTooltipTool(bool add, const wchar_t* text);
    bool IsTipShown() const { return tipShown_; }

    // ---- The open popups, as the frame describes them to a remote front end (0 or empty when closed) ----
    bool IsCompletionShown() const { return completionWindow_ && autoFill_; }
    bool IsParamInfoShown() const { return paramWindow_ && autoParm_; }
    long CompletionCount();
    long CompletionIndex();
    WString CompletionItem(long index);
    long ParamInfoIndex();
    WString ParamInfoData();

    // ---- Drag and drop; points are in screen coordinates ----
    HRESULT RenderSelection(STGMEDIUM& medium, bool ansi) override;
    HRESULT OnDragEnter(IDataObject* data, DWORD keyState, int x, int y, DWORD* effect) override;
    HRESULT OnDragOver(DWORD keyState, int x, int y, DWORD* effect) override;
    HRESULT OnDragLeave() override;
    HRESULT OnDrop(IDataObject* data, DWORD keyState, int x, int y, DWORD* effect) override;

    /// The window procedure's body for a window that has a record.
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    /// The list last opened completed a '#Uses line that already held more than the directive.
    bool UsesHasName() const { return usesHasName_; }

private:
    explicit TextArea(HWND window);
    ~TextArea();

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleAreaMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    SheetHost* Host() const;
    static EditorFrame* FrameOfParent(HWND window);

    // Life of the window
    void OnCreate();
    void OnDestroy();
    void ShowSheet(Sheet* sheet);
    void SetFont(HFONT font);
    void OnSetFocus();
    void OnKillFocus(HWND next);

    // Painting
    void PaintWindow(HDC given);
    void PaintScreen(LinePaint& paint, const PaintRequest& request, int rowHeight);
    int PaintPrintedPage(LinePaint& paint, PaintRequest& request, int charWidth, int rowHeight, int digits);
    void PaintRow(LinePaint& paint, int line, const std::wstring& expanded) const;
    void DrawColoredText(LinePaint& paint, std::wstring& line) const;
    int CompositionWidth(HDC dc) const;
    void InvalidateSelectionRows();
    RECT SelectionRowsScreenRect() const;

    // Caret
    void CreateCaret(bool fromUpdate);
    void UpdateCaret(int scrollMode);
    void DestroyCaret();
    POINT CaretPoint() const;
    int CaretCharacterWidth() const;
    bool InsideTextColumns(int x) const;
    /// A line's text with its tabs expanded.
    WString ExpandedLine(int line) const;

    // Scrolling
    void OnScroll(bool vertical, int code);
    void OnMouseWheel(int delta);
    /// SetScrollInfo of what the mask names, where that differs from what the bar already shows.
    void SetScrollBar(int bar, UINT mask, int max, int page, int position);
    static int WheelScrollLines();
    static void RefreshWheelScrollLines();

    // Keyboard, editing and the clipboard
    bool OnKeyDown(UINT key);
    void OnChar(wchar_t character);
    void TypeChar(wchar_t character);
    /// For a window that is not Unicode: the character of one or two ANSI bytes; false when it is incomplete.
    bool JoinDoubleByte(wchar_t& character) const;
    void DeleteChar(bool backspace, bool byWord);
    void NewLine(bool ctrl);
    int IndentForNewLine(WString& indent, bool& continues) const;
    bool AlignTypedBlockLine();
    bool LeaveTypedLine();
    bool IsAutomaticCloser(int line, std::uint16_t kind, const WString& indent) const;
    void AddBlockEnd();
    /// Before a character is typed: the word that smart Enter put in goes when the user has typed it again.
    void GiveWayToTypedWord(wchar_t character);
    bool IsBlockOpen(int line, int width, int kind) const;
    void RunPaneLine();
    bool SmartEditingOn() const;
    /// Beeps and answers true in a read-only area.
    bool RefuseChange();
    void Copy(bool cut);
    void Paste();
    void Clear();

    // Mouse
    void OnLButtonDown(int x, int y, bool shift, bool dbl, bool ctrl, bool synthetic);
    void OnMouseMove(int x, int y);
    void OnLButtonUp(int x, int y);
    void EndSelecting();
    void OnTimer();
    void StartCapture();
    void StartDrag();
    void RelayToTooltip(UINT message, WPARAM wParam, LPARAM lParam);

    // Drops
    void DropText(bool cancel, bool sameArea, bool copy, const wchar_t* text, int length);
    bool InsideDropRect(POINT client) const;

    // Input method
    /// False when the area refuses the composition.
    bool OnImeStartComposition();
    POINT CaretPointForIme();

    // Popups (completion and parameter info)
    void HidePopups();
    void MovePopups();
    void HideCompletion();
    void HideParamInfo();
    void FollowCaretWithPopups();
    void OnAutoFillEvent(bool chosen);
    void RequestPopup(int kind);
    bool HandleCompletionKey(UINT key);
    void FollowTyping();
    bool AcceptCompletionFor(wchar_t character);
    void OfferCompletionAfter(wchar_t character);
    /// Asks the frame for the completion list, as typing does: after the character that asked is served.
    void OfferCompletionWhileTyping();
    bool ShowCompletion(bool show, bool withGlobals);
    /// 1 when the character that accepted may still be typed, 0 when it is dropped.
    int AcceptCompletion();
    void MoveCompletion();
    WString CompletionSelected();
    /// The caret's logical line and the caret's index in it.
    WString CaretLogicalLine(int& caret);
    bool CheckParamInfo(bool show);
    bool BuildParamInfo(const WString& line, int end, bool show);
    void UpdateParamInfo(bool offerList);
    bool ShowParamInfo();
    void MoveParamInfo();
    void SetParamInfoIndex(long index);

    // Frame
    void RequestUpdate(PendingUpdates bits);
    void PostCommand(int command);
    void RunCommand(int command);
    void UpdateMenuStates(HMENU menu);
    void RequestDataTipValue(const WString& text);
    void BringFrameToTop();

    HWND hwnd_ = nullptr;
    int dispatchDepth_ = 0;
    bool released_ = false;
    EditorFrame* frame_ = nullptr;
    Sheet* sheet_ = nullptr;
    EditView* view_ = nullptr;

    /// What the two scroll bars were last set to; -1 before they were.
    struct ScrollBarState {
        int max = -1;
        int page = -1;
        int position = -1;
    };
    ScrollBarState scrollBars_[2];

    HFONT font_ = nullptr;
    int charWidth_ = 0;
    int lineHeight_ = 0;

    int imeColumn_ = -1;
    bool imeBusy_ = false;
    bool noMargin_ = false;
    bool hideSelection_ = true;
    bool focusLook_ = false;
    bool caretCreated_ = false;
    bool caretShown_ = false;
    bool insertMode_ = true;
    // What smart Enter put in on its own at the start of a line, for the user to type on after: its line (0 for
    // none) and its start.
    struct PreTyped {
        int line = 0;
        int index = 0;
        WString word;
    };
    PreTyped preTyped_;

    bool selecting_ = false;
    bool keepScroll_ = true;
    int lineSelectFrom_ = 0;
    int timerTicks_ = 0;
    // The character a press landed in: until the pointer leaves it, the press stays a plain click.
    int pressLine_ = 0, pressColumn_ = 0;
    bool pressHeld_ = false;

    HCURSOR textCursor_ = nullptr;
    HCURSOR arrowCursor_ = nullptr;
    HCURSOR marginCursor_ = nullptr;
    HCURSOR cursor_ = nullptr;

    bool dragging_ = false;
    bool droppedHere_ = false;
    bool oleInitialized_ = false;
    IDropTarget* dropTarget_ = nullptr; // registered for this window, one reference
    DWORD scrollTick_ = 0;

    // Completion and parameter info: the popup objects may be missing, and then their feature is off.
    HWND completionWindow_ = nullptr;
    bool directiveMode_ = false;
    bool usesHasName_ = false;
    // The list asked for on behalf of a typed character: it opens even for one name, which the user may be typing.
    bool offeredWhileTyping_ = false;
    int completionColumn_ = 0;
    WString completionPrefix_;
    ComPtr<IDispatch> autoFill_;
    UINT autoFillEvent_ = 0;
    HWND paramWindow_ = nullptr;
    int paramArgStart_ = 0; // a text offset, as the caret's
    WString paramPrototype_;
    WString paramTypes_; // one line per parameter
    WString paramResultType_;
    WString paramName_;
    bool paramAssignment_ = false;
    int paramCount_ = 0;
    int paramNameOffset_ = 0;
    int paramLine_ = 0;
    int paramColumn_ = 0;
    ComPtr<IDispatch> autoParm_;
    UINT autoParmEvent_ = 0;

    // Data tips
    TipRange hover_;
    HWND tooltip_ = nullptr;
    bool hoverEvaluation_ = false;
    bool tipShown_ = false;
    TipRange lastTip_;
    RECT tipRect_{};
};

} // namespace kvb::ide

/// The window procedure of the class "KorvaneTextArea.9".
KVB_API(LRESULT) TextAreaWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
