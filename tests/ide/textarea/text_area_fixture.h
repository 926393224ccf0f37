// What the text area's tests share: a plain parent window, a sheet whose host is a small fake frame, and a text area
// showing that sheet, driven by messages and keys as a user would drive it.
#pragma once

#include "ide/editor/model/sheet.h"
#include "ide/editor/model/sheet_host.h"
#include "ide/editor/model/view_messages.h"
#include "ide/editor/text/ident_table.h"
#include "ide/editor/textarea/text_area.h"
#include "ide/editor/textarea/text_area_class.h"
#include "ide/editor/winutil/ui_colors.h"
#include "tests/ide/textarea/shown_text.h"

#include <doctest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace kvb::ide::testing {

/// The frame as far as a sheet and its text area ask it: keyword tables, colours, switches, and the update bits
/// it was asked for.
class FakeHost final : public SheetHost {
public:
    FakeHost()
    {
        keywords[0] = std::make_unique<IdentTable>(
            L"Sub End Function If Then Else ElseIf Select Case Dim As Integer Long String Rem Do Loop For To Next "
            L"While Wend With Print Debug Property Get Set Let Private Public Exit Call ");
        colors = {0xFF0000, 0x800000, 0x808000, 0x008000, 0x0000FF, 0x00FFFF,
                  0x000080, 0x000000, 0xFFFFFF, 0xFFFFFF, 0x800000, 0x000080};
    }

    _CodeUnit* CodeUnit() const override { return unit; }
    bool IsRemote() const override { return false; }
    bool IsReadingRemoteText() const override { return false; }
    bool IsReadOnly() const override { return false; }
    bool IsPrettyListing() const override { return prettyListing; }
    int TabWidth() const override { return 4; }
    bool TabAsSpaces() const override { return false; }
    void RequestUpdate(std::uint32_t bits) override { requested |= bits; }
    void SendDebugCommand(const wchar_t*, const wchar_t*, int, int, int) override {}
    bool IsMacroSheet(Sheet&) override { return false; }
    bool ToggleEngineBreakpoint(Sheet&, int) override { return true; }
    Sheet* CurrentSheet() const override { return first; }
    Sheet* FirstSheet() const override { return first; }
    Sheet* FindSheet(const wchar_t*) const override { return nullptr; }
    WString MapMacroName(const wchar_t* name, const wchar_t*) override { return WString(name); }
    void OnSheetUnlinked(Sheet&) override {}
    void ActivateSheet(Sheet&) override {}
    void FocusSheet(Sheet&) override {}
    bool OpenUsedModule(const wchar_t*) override { return false; }
    void DropEngineTables(Sheet&) override {}
    void RebuildDeclaredNames() override {}
    void OnSheetLanguage(Sheet&, int) override {}
    const IdentTable* KeywordTable(int index) const override
    {
        return index >= 0 && index < kKeywordTableCount ? keywords[index].get() : nullptr;
    }
    WString GetModuleKindText(int, bool) override { return WString(L"Macro"); }
    const wchar_t* ObjectKindName() const override { return L"Object"; }
    WString GetSheetCaption(Sheet&) override { return WString(L"sheet"); }
    void ShowMessage(UINT) override {}
    void ShowErrorAtLine(Sheet&, UINT, int) override {}
    void ShowHelpTopic(const wchar_t*, long) override {}
    COLORREF Color(int slot) const override { return colors[slot]; }

    std::array<std::unique_ptr<IdentTable>, kKeywordTableCount> keywords;
    std::array<COLORREF, 12> colors{};
    bool prettyListing = true;
    std::uint32_t requested = 0;
    _CodeUnit* unit = nullptr;
    Sheet* first = nullptr;
    Sheet* last = nullptr;
};

/// Dispatches every message waiting for the thread: caret updates and commands are posted.
inline void Pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

/// The keys Shift and Ctrl as GetKeyState reports them to the area.
inline void SetModifiers(bool shift, bool ctrl)
{
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    state[VK_LSHIFT] = state[VK_SHIFT];
    state[VK_LCONTROL] = state[VK_CONTROL];
    SetKeyboardState(state);
}

/// A parent window that is no editor frame; it keeps the commands its text areas post.
class TestParent {
public:
    TestParent(int width = 640, int height = 400, int left = 20, int top = 20);
    ~TestParent();
    HWND Handle() const { return window_; }
    static std::vector<WPARAM>& Commands();

private:
    HWND window_ = nullptr;
};

/// One text area in a test parent, showing a sheet of its own.
class AreaFixture {
public:
    explicit AreaFixture(SheetKind kind = SheetKind::kCode, int width = 600, int height = 300, int id = 106,
                         int left = 20, int top = 20);
    ~AreaFixture();

    HWND Area() const { return area_; }
    TextArea& Record() const { return *TextArea::FromWindow(area_); }
    Sheet& GetSheet() const { return *sheet_; }
    EditView& View() const { return *sheet_->View(); }

    void SetText(const wchar_t* text);
    WString Text() const;
    WString Line(int line) const;
    /// Typed character by character; '\n' is the Enter key.
    void Type(const wchar_t* text);
    void Key(UINT key, bool shift = false, bool ctrl = false);
    void Caret(int line, int column);
    void Select(int anchorLine, int anchorColumn, int caretLine, int caretColumn);

    FakeHost host;

private:
    TestParent parent_;
    std::unique_ptr<Sheet> sheet_;
    HWND area_ = nullptr;
};

/// A text as a test compares it (see ShownText).
inline std::string Shown(const WString& text) { return ShownText(std::wstring_view(text.Text(), text.Length())); }

} // namespace kvb::ide::testing
