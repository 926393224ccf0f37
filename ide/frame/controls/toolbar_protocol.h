// How a parent speaks to a toolbar ("KorvaneToolbar.9"), and what the toolbar tells it.
#pragma once

#include "base/platform.h"

#include <cstdint>

namespace kvb::ide {

/// What the toolbar shows. The parent owns it and keeps it alive while the toolbar points to it.
struct ToolbarSpec {
    /// Button ids read until 0. kToolbarSeparator separates groups; ids 0x8000-0xFFFE are toggles that only the
    /// parent raises and lowers.
    const std::uint16_t* ids = nullptr;
    /// One 16 x 15 cell for each button entry, at x = 16 n; RGB(192, 192, 192) is transparent.
    HBITMAP bitmap = nullptr;
};

constexpr std::uint16_t kToolbarSeparator = 0xFFFF;
constexpr std::uint16_t kToolbarListEnd = 0;

/// Messages a toolbar answers; the id is the low word of wParam.
enum ToolbarMessage : UINT {
    TBM_GETSPEC = WM_USER,       ///< answers the ToolbarSpec pointer
    TBM_ISENABLED = WM_USER + 1, ///< answers 0 or 1
    TBM_ISRAISED = WM_USER + 2,
    TBM_ISVISIBLE = WM_USER + 3,
    TBM_SETSPEC = WM_USER + 4,    ///< lParam: the ToolbarSpec
    TBM_SETENABLED = WM_USER + 5, ///< lParam: on
    TBM_SETRAISED = WM_USER + 6,
    TBM_SETVISIBLE = WM_USER + 7,
    TBM_GETNEEDEDWIDTH = WM_USER + 8,
    TBM_GETNEEDEDHEIGHT = WM_USER + 9,
    TBM_SETWRAPWIDTH = WM_USER + 10,  ///< lParam: width, kept within 50-28672
    TBM_SETTOOLTIP = WM_USER + 11,    ///< wParam: the tooltip window
    TBM_GETBUTTONRECT = WM_USER + 12, ///< lParam: RECT*; answers 0 when found, 1 otherwise
};

/// Style bits of a toolbar window (low word of its style).
enum ToolbarStyle : DWORD {
    kToolbarTopLine = 0x0001,
    kToolbarPalette = 0x0002,
    kToolbarFlat = 0x0004,
    kToolbarOffersInput = 0x4000,
    kToolbarTipsFromStrings = 0x8000,
};

/// The lParam of the toolbar's notifications (the registered message), wParam being the button id sign-extended.
constexpr LPARAM kToolbarRunCommand = -1;
constexpr LPARAM kToolbarPressed = 0;
/// wParam of the notification that the left button was released.
constexpr WPARAM kToolbarReleased = static_cast<WPARAM>(-1);

/// The message registered under "KorvaneToolbar.9", with which the toolbar notifies its parent, and which the
/// frame also posts itself to run commands. Registered with the control classes.
UINT ToolbarNotifyMessage();

} // namespace kvb::ide
