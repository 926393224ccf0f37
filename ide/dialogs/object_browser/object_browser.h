// The object browser's dialog procedure; the frame's browse command opens the dialog.
#pragma once

#include "base/platform.h"
#include <korvane/api.h>

KVB_API(INT_PTR) BrowseDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
