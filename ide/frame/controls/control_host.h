// What the pane tab bar and the sheet tabs ask of the window they sit in.
#pragma once

#include "base/platform.h"

namespace kvb::ide {

class WString;

/// Implemented by the window that holds a pane tab bar or sheet tabs, which announces itself with `Attach` before it
/// creates them. The controls ask it for everything they show each time they need it.
class ControlHost {
public:
    /// The host of a control's parent window, or null when the parent announced none.
    static ControlHost* Of(HWND control);
    static void Attach(HWND parent, ControlHost* host);
    static void Detach(HWND parent);

    /// 1, 3 or 4: the debug panes taking part.
    virtual int CountPanes() = 0;
    /// The id (102-105) of the pane at a position in z-order after the code pane, front first; 102 when none.
    virtual int PaneIdAt(int position) = 0;
    virtual int CountSheets() = 0;
    /// 1-based position of the current sheet.
    virtual int CurrentSheetIndex() = 0;
    /// The caption of the sheet at a 1-based position; empty when there is none.
    virtual WString SheetCaptionAt(int position) = 0;
    virtual LRESULT RunCommand(int commandId, bool askHost) = 0;
    /// The status-bar text of a command; -1 clears the text.
    virtual void ShowCommandMessage(int commandId, bool beep) = 0;
    /// The background and text colours of the panes (the frame's colour table), resolved.
    virtual COLORREF BackgroundColor() = 0;
    virtual COLORREF TextColor() = 0;
    /// A new solid brush of the background colour; the caller deletes it.
    virtual HBRUSH CreateBackgroundBrush() = 0;
    virtual HFONT UiFont() = 0;
    virtual HFONT UiBoldFont() = 0;

protected:
    ~ControlHost() = default;
};

} // namespace kvb::ide
