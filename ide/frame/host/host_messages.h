// The host control messages WM_USER+240..+539 of an editor window.
#pragma once

#include <windows.h>

namespace kvb::ide {

class EditorFrame;

/// One host message; `handled` becomes false for a number that no handler serves, which the frame's default
/// handling then takes.
LRESULT HandleHostMessage(EditorFrame& frame, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

/// Runs a modeless dialog's own message loop until the dialog's DWLP_USER value becomes 0 or the dialog is gone.
/// True when WM_QUIT ended it; the request is posted again for the loop outside.
bool RunModelessDialogLoop(HWND dialog);

} // namespace kvb::ide
