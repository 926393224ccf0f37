// The text that Print and Write make of their items.
#pragma once

#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/text_forms.h"
#include "engine/runtime/files/stream.h"

namespace kvb {

enum class PrintForm { Print, Write };

constexpr std::wstring_view kFileLineEnd = L"\r\n";

/// `item` is null for one that is left out.
inline void AppendPrintItem(TextBuffer& out, PrintForm form, bool first, KV_Value* item)
{
    if (form == PrintForm::Write && !first) out.AppendChar(L',');
    if (item) item->GetWriteText(out, form == PrintForm::Write ? kWriteForm : kPrintForm);
}

/// Writes nothing after an error. A channel that has failed once goes on reporting it.
inline void PrintToStream(CodeUnit& code, KV_Stream& stream, std::wstring_view text)
{
    if (code.StopRequested()) return;
    const bool failedBefore = !stream.IsOk();
    stream.WriteText(text);
    if (failedBefore) RaiseError(Error::FileOperationFailed);
}

} // namespace kvb
