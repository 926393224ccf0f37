// What a text area asks of the frame around it and of its sheet's host: colours, keyword tables, refreshes and
// commands. A text area that a host made without a frame still answers everything; it only asks for nothing.
#include "ide/editor/textarea/text_area.h"

#include "ide/editor/text/ident_table.h"
#include "ide/editor/textarea/paint_colors.h"
#include "ide/editor/textarea/text_area_messages.h"
#include "ide/editor/textarea/text_area_view.h"
#include "ide/editor/winutil/ui_colors.h"
#include "ide/frame/commands/command_ids.h"

#include <array>

namespace kvb::ide {

namespace {

/// The colours a text area paints with when it has no frame: the frame's own defaults.
constexpr std::array<std::uint32_t, kColorSlots> kDefaultColors = {
    0xFF0000, 0x800000, 0x808000, 0x008000, 0x0000FF, 0x00FFFF, 0x000080,
    SystemColorValue(COLOR_WINDOWTEXT), SystemColorValue(COLOR_WINDOW), SystemColorValue(COLOR_HIGHLIGHTTEXT),
    SystemColorValue(COLOR_HIGHLIGHT), 0x000080,
};

constexpr int kLongestWord = 255;

} // namespace

std::array<std::uint32_t, kColorSlots> ColorValues(const SheetHost* host)
{
    if (!host) return kDefaultColors;
    std::array<std::uint32_t, kColorSlots> values{};
    for (int slot = 0; slot < kColorSlots; ++slot) values[slot] = host->Color(slot);
    return values;
}

bool LookupWord(const SheetHost* host, Sheet* sheet, const wchar_t* word, int length, KeywordHit& hit)
{
    if (length <= 0 || length > kLongestWord) return false;
    wchar_t upper[kLongestWord + 1];
    std::copy_n(word, length, upper);
    upper[length] = 0;
    CharUpperBuffW(upper, static_cast<DWORD>(length));
    int hashed = 0;
    const std::uint32_t hash = HashIdentifier(upper, &hashed);
    if (hashed != length) return false;
    auto found = [&](const IdentTable* table, int index) {
        if (!table) return false;
        const wchar_t* spelling = table->Find(hash, upper, hashed);
        if (!spelling) return false;
        hit.table = index;
        hit.spelling = spelling;
        hit.isRem = lstrcmpW(spelling, L"Rem") == 0;
        return true;
    };
    if (host)
        for (int index = 0; index < kKeywordTableCount; ++index)
            if (found(host->KeywordTable(index), index)) return true;
    if (sheet) {
        int count = 0;
        IdentTable* const* tables = sheet->GetLookupTables(&count);
        for (int index = 0; tables && index < count; ++index)
            if (found(tables[index], kKeywordTableCount + index)) return true;
    }
    return false;
}

SheetHost* TextArea::Host() const { return sheet_ ? &sheet_->Host() : nullptr; }

bool TextArea::SmartEditingOn() const
{
    const SheetHost* host = Host();
    return host && host->IsPrettyListing();
}

void TextArea::RequestUpdate(std::uint32_t bits)
{
    if (SheetHost* host = Host()) host->RequestUpdate(bits);
}

void TextArea::PostCommand(int command)
{
    if (HWND parent = GetParent(hwnd_)) PostMessageW(parent, TextAreaCommandMessage(), command, -1);
}

void TextArea::RunCommand(int command)
{
    // Without a frame the parent hears of the command as a frame would, through the command message.
    PostCommand(command);
}

void TextArea::UpdateMenuStates(HMENU menu) { (void)menu; }

void TextArea::BringFrameToTop() {}

void TextArea::RequestDataTipValue(const WString& text)
{
    // The quiet evaluation runs no code of the macro: only constants and foldable built-ins are evaluated.
    // TODO(#18): while paused, ask the debugger ("?geth") in the frame selected in the Stack pane.
    SheetHost* host = Host();
    if (!host) return;
    const WString value = host->EvaluateSimple(text.Text());
    if (!value.IsEmpty()) SetTooltipTool(true, value.Text());
}

} // namespace kvb::ide
