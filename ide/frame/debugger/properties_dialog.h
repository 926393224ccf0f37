// The module Properties dialog of the current sheet.
#pragma once

#include "base/platform.h"

namespace kvb::ide {

class EditorFrame;

/// The dialog, created modelessly for the frame; null when there is no sheet or the dialog could not be made. It
/// lets go of the frame (its user data becomes 0) once it has been deactivated and has taken its values.
HWND CreatePropertiesDialog(EditorFrame& frame);

} // namespace kvb::ide

extern "C" INT_PTR __stdcall PropertiesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
