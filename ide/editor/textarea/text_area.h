// The code text area: the window that shows one sheet's text, colours it, and turns keys, the mouse, drops and the
// input method into edits of the sheet's view. The view (ide/editor/model) knows no window; this class is its window.
#pragma once

#include "base/platform.h"
#include "base/com_ptr.h"
#include <korvane/api.h>

#include <cstdint>

namespace kvb::ide {

class EditorFrame;
class Sheet;
class EditView;
struct SelRange;

/// What a text area is asked to paint: the whole client area on screen, or one page of a printout.
/// Printing fills in the first line and continuation index, and reads them back to continue on the next page.
struct PaintRequest {
    HFONT font = nullptr;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int firstLine = 1;    // in and out, printing only
    int continuation = 0; // in and out, printing only: the character index where a cut line goes on
    bool print = false;
    bool color = true;
};

/// One data-tip range: a position (first == last) or a span of text, in lines and display columns. Line 0 is none.
struct TipRange {
    int firstLine = 0;
    int firstColumn = 0;
    int lastLine = 0;
    int lastColumn = 0;
    bool operator==(const TipRange&) const = default;
};

/// The record behind a window of the class "KorvaneTextArea.9". It is made at WM_NCCREATE and freed at
/// WM_NCDESTROY; everything runs on the window's thread.
class TextArea : Pinned {
public:
    /// The window class and the command message; both are registered and unregistered with the library.
    static bool RegisterClass(HINSTANCE instance);
    static void UnregisterClass(HINSTANCE instance);

    /// The record of a text area window, or null for any other window.
    static TextArea* FromWindow(HWND window);
    /// Makes the record of a window that is being created; null when memory runs out.
    static TextArea* Create(HWND window) noexcept;

    HWND Window() const { return hwnd_; }
    Sheet* ShownSheet() const { return sheet_; }
    EditView* View() const { return view_; }
    bool IsPane() const { return noMargin_; }
    bool IsReadOnly() const;

    // ---- What the view tells its window (all harmless while no sheet is shown) ----

    /// Repaints the rows of lines first..last (1-based), clipped to the visible rows.
    void InvalidateLines(int first, int last);
    void InvalidateAll();
    /// Shifts the rows from line `first` down by `delta` rows (up when negative); margin and text scroll apart.
    void ScrollRowsFrom(int first, int delta);
    /// Posts a caret update; a nonzero mode brings the caret into view and ends the suppression of caret scrolling.
    void PostCaretUpdate(int scrollMode);
    /// Frame update bits and the repainting of the rows whose selection state changed.
    void OnSelectionChange(const SelRange& old);
    /// Cancels an open input-method composition, unless the area is removing the selection for one itself.
    void CancelComposition();
    bool IsCompositionBusy() const { return imeBusy_; }
    void UpdateScrollRanges(bool withPosition);
    /// Called by the view after each replacement: hides a parameter-info popup that the caret has left behind.
    void AfterReplace();

    // ---- Geometry ----
    int LineHeight() const { return lineHeight_; }
    int CharWidth() const { return charWidth_; }
    int VisibleRows() const;
    int VisibleColumns() const;
    int MarginWidth() const;    // glyph column and margin; 0 in a pane
    int GlyphWidth() const;     // the breakpoint column; 0 in a pane
    int TextStart() const { return MarginWidth() + 3; }
    /// Client x of a display column on a line, and client y of the row of a line.
    int ColumnX(int line, int column) const;
    int LineY(int line) const;

    // ---- Scrolling ----
    void ScrollTo(int top, int left);
    void ScrollBy(int lines, int columns);
    void EnsureCaretVisible(int mode);

    // ---- Painting (WM_PAINT, message 0x503 and printing) ----
    /// Answers 1, or 0 when printing has printed the last line of the text.
    int Paint(HDC dc, PaintRequest& request);

    // ---- Data tips ----
    void UpdateDataTip(bool show);
    /// Shows (add) or removes the data tip; the frame calls it with the value once an evaluation is ready.
    void SetTooltipTool(bool add, const wchar_t* text);
    bool IsTipShown() const { return tipShown_; }

    // ---- Drag and drop (called by the drop target and the data object) ----
    HRESULT RenderSelection(STGMEDIUM& medium, bool ansi) const;
    HRESULT OnDragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect);
    HRESULT OnDragOver(DWORD keyState, POINTL point, DWORD* effect);
    HRESULT OnDragLeave();
    HRESULT OnDrop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect);

    /// The window procedure's body; also used by tests that drive a text area directly.
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    ~TextArea();

private:
    explicit TextArea(HWND window);

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleAreaMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

    // Life of the window
    bool OnCreate();
    void OnDestroy();
    void ShowSheet(Sheet* sheet);
    void SetFont(HFONT font, bool redraw);
    void OnSetFocus();
    void OnKillFocus(HWND next);

    // Painting
    void PaintWindow(HDC given);
    struct Colors;
    void ResolveColors(Colors& colors, bool color) const;

    // Caret
    void CreateCaret(bool fromUpdate);
    void UpdateCaret(int scrollMode);
    POINT CaretPoint() const;
    void DestroyCaret();

    // Scrolling
    void OnScroll(bool vertical, int code);
    void OnMouseWheel(int delta);

    // Keyboard and clipboard
    bool OnKeyDown(UINT key);
    void OnChar(wchar_t character);
    bool RefuseChange();
    void Copy(bool cut);
    void Paste();
    void Clear();
    void Undo(bool redo);

    // Mouse
    void HitTest(int x, int y, bool round, int& line, int& column) const;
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
    void OnImeStartComposition();
    POINT CaretPointForIme();

    // Popups (completion and parameter info)
    void HidePopups();
    void MovePopups();
    void HideCompletion();
    void HideParamInfo();

    // Frame
    void RequestUpdate(uint32_t bits);
    void PostCommand(int command);
    void RunCommand(int command);

    HWND hwnd_ = nullptr;
    EditorFrame* frame_ = nullptr;
    Sheet* sheet_ = nullptr;
    EditView* view_ = nullptr;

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

    bool selecting_ = false;
    bool keepScroll_ = true;
    int lineSelectFrom_ = 0;
    int timerTicks_ = 0;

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
    int completionColumn_ = 0;
    ComPtr<IDispatch> autoFill_;
    UINT autoFillEvent_ = 0;
    HWND paramWindow_ = nullptr;
    int paramArgStart_ = 0;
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
