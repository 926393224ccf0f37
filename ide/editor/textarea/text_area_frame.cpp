// What a text area asks of the frame around it and of its sheet's host: colours, keyword tables, refreshes and
// commands. A text area that a host made without a frame still answers everything; it only asks for nothing.
#include "ide/editor/textarea/text_area.h"

#include "base/bstr.h"
#include "ide/editor/text/ident_table.h"
#include "ide/editor/textarea/paint_colors.h"
#include "ide/editor/textarea/text_area_messages.h"
#include "ide/editor/textarea/text_area_view.h"
#include "ide/editor/winutil/ui_colors.h"
#include "ide/frame/debugger/channel.h"
#include "ide/frame/panes/debug_panes.h"
#include "ide/frame/window/editor_frame.h"

#include <korvane/editor.h>

#include <algorithm>
#include <array>
#include <string>

namespace kvb::ide {

namespace {

constexpr int kLongestWord = 255;

/// What makes an evaluation quiet, and the stack depth of the paused procedure.
constexpr wchar_t kQuietEvaluation[] = L"{Simple}";
constexpr short kInnermostFrame = 0;

} // namespace

std::array<std::uint32_t, kColorSlots> ColorValues(const SheetHost* host)
{
    // Without a sheet there is nothing but the window's background to paint.
    std::array<std::uint32_t, kColorSlots> values{};
    values.fill(SystemColor(COLOR_WINDOWTEXT));
    values[Slot(ColorSlot::Background)] = SystemColor(COLOR_WINDOW);
    if (!host) return values;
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

EditorFrame* TextArea::FrameOfParent(HWND window)
{
    // Only an editor window keeps its frame in its extra bytes; a host's own window may keep anything there.
    const HWND parent = GetParent(window);
    wchar_t name[32];
    if (!parent || !GetClassNameW(parent, name, 32) || lstrcmpiW(name, KVB_EDITOR_CLASS) != 0) return nullptr;
    return EditorFrame::FromWindow(parent);
}

SheetHost* TextArea::Host() const { return sheet_ ? &sheet_->Host() : nullptr; }

bool TextArea::SmartEditingOn() const
{
    const SheetHost* host = Host();
    return host && host->IsPrettyListing();
}

void TextArea::RequestUpdate(PendingUpdates bits)
{
    if (SheetHost* host = Host()) host->RequestUpdate(bits.Bits());
}

void TextArea::PostCommand(int command)
{
    if (HWND parent = GetParent(hwnd_)) PostMessageW(parent, TextAreaCommandMessage(), command, -1);
}

void TextArea::RunCommand(int command)
{
    // The frame runs the command at once, as it runs its toolbar's; any other parent is told as a frame would be.
    if (frame_)
        SendMessageW(GetParent(hwnd_), TextAreaCommandMessage(), command, -1);
    else
        PostCommand(command);
}

void TextArea::UpdateMenuStates(HMENU menu)
{
    if (frame_) SendMessageW(GetParent(hwnd_), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
}

void TextArea::BringFrameToTop()
{
    if (frame_) BringWindowToTop(GetAncestor(hwnd_, GA_ROOT));
}

void TextArea::RequestDataTipValue(const WString& text)
{
    // While paused, the debugger evaluates in the frame selected in the Stack pane; its answer shows the tip.
    if (frame_ && frame_->debugger.hoverEvaluation && debugger::IsStopped(*frame_)) {
        debugger::SendSheetCommand(*frame_, L"?geth", -panes::GetSelectedDepth(*frame_), text.Text());
        return;
    }
    // Otherwise a quiet evaluation in the innermost frame: the engine evaluates names, members already there and
    // constant expressions, and declines anything that would run code of the macro.
    SheetHost* host = Host();
    _CodeUnit* unit = host ? host->CodeUnit() : nullptr;
    if (!unit || host->IsRemote()) return;
    std::wstring request = kQuietEvaluation;
    request += text.Text();
    const Bstr value = Bstr::Adopt(CU_EvaluateW(unit, request.c_str(), kInnermostFrame));
    if (value.Get() && *value.Get()) SetTooltipTool(true, value.Get());
}

} // namespace kvb::ide
