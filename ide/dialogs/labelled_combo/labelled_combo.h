// The labelled drop-down list of the class "KorvaneFancyCombobox.9": the object and procedure lists above the code.
#pragma once

#include "base/platform.h"
#include <korvane/api.h>

namespace kvb::ide {

bool RegisterFancyCombobox(HINSTANCE instance);
void UnregisterFancyCombobox();
/// Places the inner combo box: a width moves its left edge past the label when the label takes less than half of
/// it; a height is the drop-down's bottom. -1 leaves either as it is.
void FancyComboboxLayout(HWND window, int width, int height);
int FancyComboboxLabelWidth(HWND window);
int FancyComboboxItemHeight(HWND window);
void FancyComboboxPaintLabel(HWND window, HDC dc);

} // namespace kvb::ide

KVB_API(LRESULT) FancyComboboxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
