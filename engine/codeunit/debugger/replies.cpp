// The texts that debugger replies and notifications are made of.
#include "engine/codeunit/debugger/replies.h"

#include "engine/codeunit/code_imp.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"

#include <algorithm>

namespace kvb {

// Builds the debugger's texts by appending to a buffer that the caller owns. A field takes exactly
// one line, so line breaks inside a value are written out as visible characters; WriteErrorFields
// relies on this for descriptions and source lines. The stack text has its own numbered form.
void WriteReplyField(TextBuffer& out, std::wstring_view name, std::wstring_view value)
{
    OwnedWString oneLine(value);
    ReplaceAll(oneLine, kLineEnd, L"\\r\\n");
    out.Append(name).Append(L"=").Append(oneLine).Append(kLineEnd);
}

void WriteReplyField(TextBuffer& out, std::wstring_view name, int32_t value)
{
    out.Append(name).Append(L"=").AppendDecimal(value).Append(kLineEnd);
}

OwnedWString EscapeReplyValue(OwnedWString value)
{
    constexpr size_t kLongestValue = 197;
    // A value of 198 characters keeps 197 and gains three dots, which makes 200. One of 197 stays
    // whole.
    if (value.size() > kLongestValue) value.replace(kLongestValue, value.npos, L"...");
    // Line breaks and tabs count as control characters here, so each becomes a single U+0001.
    std::ranges::replace_if(
        value, [](wchar_t unit) { return unit < L' '; }, L'\x01');
    return value;
}

void WriteErrorFields(KV_CodeImp& code, TextBuffer& out)
{
    // A copy, because the host may do anything when it is asked for the caption.
    const Errorreport report = code.ErrorReport();
    WriteReplyField(out, L"Number", report.errornumber);
    WriteReplyField(out, L"Desc", report.errordesc);
    WriteReplyField(out, L"Source", report.errorsource);
    WriteReplyField(out, L"HelpContext", report.errorhelpcontext);
    WriteReplyField(out, L"HelpFile", report.errorhelpfile);
    WriteReplyField(out, L"MacroName", report.errorfile);
    WriteReplyField(out, L"MacroCaption", code.GetMacroCaption(report.errorfile));
    WriteReplyField(out, L"LineNum", report.errorlinenum);
    WriteReplyField(out, L"Offset", report.erroroffset);
    WriteReplyField(out, L"Line", report.errorline);
}

void WriteStackText(KV_CodeImp& code, TextBuffer& out, int count)
{
    // Stops at the count or at the last frame, whichever comes first. Depth 0 is written as 1.
    for (int depth = 0; depth < count && code.FrameAt(depth); ++depth) {
        out.AppendDecimal(depth + 1).Append(L": ");
        code.WriteFrameLocation(out, *code.FrameAt(depth), true);
        out.Append(kLineEnd);
    }
}

} // namespace kvb
