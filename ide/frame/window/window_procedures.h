// The exported procedures of the editor window class and of the EDIT panes that hosts place in an editor.
#pragma once

#include "base/platform.h"

extern "C" {
/// The procedure of "KorvaneBasicEditor.9": makes the frame at WM_NCCREATE, frees it at WM_NCDESTROY and hands
/// every message in between to `EditorFrame::WindowProc`.
LRESULT __stdcall ExtraWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// A subclass procedure for EDIT controls in an editor frame: their keys and mouse go to the frame first.
LRESULT __stdcall EditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// The subclass procedure of the Stack and Loaded panes.
LRESULT __stdcall DebugWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}
