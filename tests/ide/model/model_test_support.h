// What the editor model's tests share: a frame that is only what a sheet asks of it, and readable texts.
#pragma once

#include "ide/editor/model/sheet.h"
#include "ide/editor/model/sheet_host.h"
#include "ide/editor/text/char_class.h"
#include "ide/editor/text/ident_table.h"

#include <doctest.h>

#include <memory>
#include <string>
#include <vector>

namespace kvb::ide::testing {

/// UTF-8, so that doctest prints it.
inline std::string U8(const wchar_t* text, int count = -1)
{
    if (!text || !count) return {};
    if (count < 0) count = lstrlenW(text);
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, count, nullptr, 0, nullptr, nullptr);
    std::string result(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, count, result.data(), size, nullptr, nullptr);
    return result;
}

inline std::string U8(const WString& text) { return U8(text.Get()); }
inline std::string U8(const std::wstring& text) { return U8(text.data(), static_cast<int>(text.size())); }

/// Lines joined with CR LF, each ended by one.
inline std::wstring Lines(std::initializer_list<const wchar_t*> lines)
{
    std::wstring text;
    for (const wchar_t* line : lines) text.append(line).append(L"\r\n");
    return text;
}

struct ShownError {
    UINT id;
    int fileLine;
};

/// A frame with no window: its sheets in a list, the bits it was asked to serve, and the messages it would show.
class FakeHost : public SheetHost {
public:
    FakeHost() { IdentCharClass::Fill(); }
    ~FakeHost()
    {
        while (last) delete last;
    }

    /// A new code sheet at the end of the list; the first one becomes current.
    Sheet& AddSheet(const wchar_t* name = nullptr)
    {
        Sheet* sheet = new Sheet(*this, SheetKind::kCode, &first, &last);
        if (!current) current = sheet;
        if (name) sheet->Rename(false, name, false);
        return *sheet;
    }

    /// Opens a module's file text in a new sheet, as the frame does.
    Sheet& Open(const wchar_t* name, const std::wstring& fileText)
    {
        Sheet& sheet = AddSheet();
        sheet.LoadFileText(name, fileText.data(), static_cast<int>(fileText.size()));
        return sheet;
    }

    _CodeUnit* CodeUnit() const override { return unit; }
    bool IsRemote() const override { return false; }
    bool IsReadingRemoteText() const override { return false; }
    bool IsReadOnly() const override { return false; }
    bool IsPrettyListing() const override { return prettyListing; }
    int TabWidth() const override { return tabWidth; }
    bool TabAsSpaces() const override { return false; }
    void RequestUpdate(std::uint32_t bits) override { requested |= bits; }
    void SendDebugCommand(const wchar_t* word, const wchar_t*, int, int, int) override { commands.push_back(word); }
    bool IsMacroSheet(Sheet&) override { return false; }
    bool ToggleEngineBreakpoint(Sheet&, int line) override { return line != refusedBreakpoint; }
    Sheet* CurrentSheet() const override { return current; }
    Sheet* FirstSheet() const override { return first; }
    Sheet* FindSheet(const wchar_t* name) const override
    {
        for (Sheet* sheet = first; sheet; sheet = sheet->Next())
            if (name && lstrcmpiW(sheet->MacroName().Text(), name) == 0) return sheet;
        return nullptr;
    }
    /// A name without a folder lies beside the module it is read from.
    WString MapMacroName(const wchar_t* name, const wchar_t* relativeTo) override
    {
        const std::wstring plain = name ? name : L"";
        const std::wstring base = relativeTo ? relativeTo : L"";
        const size_t slash = base.rfind(L'\\');
        if (plain.find(L'\\') != std::wstring::npos || slash == std::wstring::npos) return WString(plain.c_str());
        return WString((base.substr(0, slash + 1) + plain).c_str());
    }
    void OnSheetUnlinked(Sheet& sheet) override
    {
        if (current == &sheet) current = nullptr;
    }
    void ActivateSheet(Sheet& sheet) override { current = &sheet; }
    void FocusSheet(Sheet&) override {}
    bool OpenUsedModule(const wchar_t* name) override { return FindSheet(name) != nullptr; }
    void DropEngineTables(Sheet&) override {}
    void RebuildDeclaredNames() override {}
    void OnSheetLanguage(Sheet&, int) override {}
    const IdentTable* KeywordTable(int index) const override { return index == 0 ? keywords.get() : nullptr; }
    WString GetModuleKindText(int, bool) override { return WString(L"Module"); }
    const wchar_t* ObjectKindName() const override { return L"Object"; }
    WString GetSheetCaption(Sheet& sheet) override { return sheet.MacroName(); }
    void ShowMessage(UINT id) override { messages.push_back(id); }
    void ShowErrorAtLine(Sheet&, UINT id, int fileLine) override { errors.push_back({id, fileLine}); }
    void ShowHelpTopic(const wchar_t*, long) override {}
    COLORREF Color(int) const override { return 0; }

    Sheet* first = nullptr;
    Sheet* last = nullptr;
    Sheet* current = nullptr;
    _CodeUnit* unit = nullptr;
    bool prettyListing = true;
    int tabWidth = 4;
    int refusedBreakpoint = -1;
    std::uint32_t requested = 0;
    std::unique_ptr<IdentTable> keywords{new IdentTable(L"Dim As Integer Long String Sub End Function If Then ")};
    std::vector<std::wstring> commands;
    std::vector<UINT> messages;
    std::vector<ShownError> errors;
};

/// The view's whole text.
inline std::wstring TextOf(EditView& view)
{
    int count = 0;
    WString text = view.GetText(&count);
    return std::wstring(text.Text(), count);
}

/// What saving would write.
inline std::wstring FileOf(const Sheet& sheet)
{
    int count = 0;
    WString text = sheet.ComposeFileText(&count);
    return std::wstring(text.Text(), count);
}

inline std::wstring LineText(EditView& view, int line)
{
    LineEntry* entry = view.LineAt(line);
    if (!entry) return {};
    int count = 0;
    const wchar_t* chars = entry->GetText(&count);
    return std::wstring(chars, count);
}

/// Types a text at the caret as the keyboard does: one undo step while it stays on one line.
inline void Type(EditView& view, const wchar_t* text)
{
    for (const wchar_t* p = text; *p; ++p) {
        wchar_t unit[2] = {*p, 0};
        view.ReplaceSelection(unit, false, false, 0);
    }
}

inline LRESULT Send(EditView& view, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    bool handled = false;
    LRESULT result = view.HandleMessage(message, wParam, lParam, handled);
    REQUIRE(handled);
    return result;
}

} // namespace kvb::ide::testing
