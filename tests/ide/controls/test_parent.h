// A plain parent window for the controls: it speaks their parent protocol, answers as a frame would, and records
// what they tell it.
#pragma once

#include "ide/frame/controls/control_classes.h"
#include "ide/frame/controls/control_host.h"

#include "base/handles.h"

#include <string>
#include <vector>

namespace kvb::test {

/// One notification a toolbar gave its parent through the registered message.
struct ToolbarNote {
    long id; ///< wParam, sign-extended
    long lParam;
    bool posted;
    bool operator==(const ToolbarNote&) const = default;
};

/// What the parent does with input a child offers it.
enum class OfferedInput { kSendBack, kTake };

class TestParent final : public ide::ControlHost {
public:
    TestParent(int width = 640, int height = 400);
    ~TestParent();

    HWND Window() const { return window_.Get(); }
    /// A child control of the parent, shown.
    HWND MakeChild(const wchar_t* className, DWORD style, const RECT& rect, int id = 100);

    // What the controls read.
    int panes = 4;
    std::vector<int> paneOrder{102, 103, 104, 105}; ///< front first
    std::vector<std::wstring> sheetCaptions{L"Module1", L"Module2", L"Module3"};
    int currentSheet = 1;
    COLORREF background = RGB(255, 255, 224);
    COLORREF text = RGB(0, 0, 160);

    // What they did.
    std::vector<int> commands;
    std::vector<ToolbarNote> notes;
    std::vector<UINT> offered; ///< input messages that a child offered first
    std::vector<LPARAM> offeredParams;
    std::vector<WPARAM> childCommands; ///< wParam of WM_COMMAND from children
    OfferedInput offeredInput = OfferedInput::kSendBack;
    int statusClears = 0;

    int CountPanes() override { return panes; }
    int PaneIdAt(int position) override;
    int CountSheets() override { return static_cast<int>(sheetCaptions.size()); }
    int CurrentSheetIndex() override { return currentSheet; }
    ide::WString SheetCaptionAt(int position) override;
    LRESULT RunCommand(int commandId, bool askHost) override;
    void ShowCommandMessage(int commandId, bool beep) override;
    COLORREF BackgroundColor() override { return background; }
    COLORREF TextColor() override { return text; }
    HBRUSH CreateBackgroundBrush() override { return CreateSolidBrush(background); }
    HFONT UiFont() override { return font_.Get(); }
    HFONT UiBoldFont() override { return boldFont_.Get(); }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

private:
    WindowHandle window_;
    GdiObject<HFONT> font_;
    GdiObject<HFONT> boldFont_;
};

/// Delivers the posted messages of this thread.
void Pump();

/// A control painted into a memory bitmap through WM_PAINT with a device context, for reading pixels.
class Canvas {
public:
    explicit Canvas(HWND control);
    ~Canvas();
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
    /// How many pixels of a rectangle have the colour.
    int Count(const RECT& rect, COLORREF color) const;

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

/// Sends a mouse message with a point in client coordinates.
LRESULT Mouse(HWND control, UINT message, int x, int y, WPARAM keys = 0);

} // namespace kvb::test
