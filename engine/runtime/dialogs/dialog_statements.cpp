// Running the lines of a Begin Dialog block, and writing them back.
#include "engine/runtime/dialogs/dialog_statements.h"

#include "engine/compiler/statements/stepping.h"
#include "engine/core/errors.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/variables/var.h"
#include "engine/runtime/dialogs/dlg.h"
#include "resources/string_ids.h"

namespace kvb {
namespace {

DialogRect PopDialogRect(CodeUnit& code, bool withPosition)
{
    DialogRect place{KV_Dlg::kCentred, KV_Dlg::kCentred};
    place.height = code.PopAsInt16();
    place.width = code.PopAsInt16();
    if (withPosition) {
        place.y = code.PopAsInt16();
        place.x = code.PopAsInt16();
    }
    return place;
}

} // namespace

bool KV_BeginDlgStmt::Step(CodeUnit& code, RunEntry& entry)
{
    if (!ChildListRun(operands_, code, entry)) return false;
    OwnedWString font = heading_.hasFont ? code.PopAsOwnedWString(TextMode::Locale) : OwnedWString();
    OwnedWString title = heading_.hasTitle ? code.PopAsOwnedWString(TextMode::Locale) : OwnedWString(code.Caption());
    const DialogRect place = PopDialogRect(code, heading_.hasPosition);
    FrameOf(code).SetDialogDefinition(std::make_shared<KV_Dlg>(recordType_, place, std::move(title), std::move(font)));
    return Finish(code, entry);
}

void KV_BeginDlgStmt::WriteSource(TextBuffer& out) const
{
    operands_.WriteChildren(out.Append(GetName()).Append(L" Dialog ").Append(heading_.typeName).AppendChar(L' '),
                            L", ");
    if (heading_.function) out.Append(L", .").Append(heading_.function->GetName());
}

bool KV_DlgStmt::Step(CodeUnit& code, RunEntry& entry)
{
    enum { kPlaceOperands = 4, kPlaceAndCaptionOperands };

    if (!ChildListRun(operands_, code, entry)) return false;
    KV_DlgItem item{{}, field_.controlId, ItemStyle(kind_.keyword, option_), kind_.windowClass, {}, kind_.hasBorder};
    if (operands_.Count() > kPlaceAndCaptionOperands) item.style |= static_cast<uint16_t>(code.PopAsInt16());
    item.caption = operands_.Count() > kPlaceOperands ? code.PopAsOwnedWString(TextMode::Locale) : GetDefaultCaption();
    if (item.windowClass) item.place = PopDialogRect(code, true);

    // A GoTo may have led past the Begin Dialog line.
    KV_Dlg* description = FrameOf(code).GetDialogDefinition().get();
    if (!description)
        RaiseError(Error::DialogNotDefined);
    else if (item.windowClass)
        description->AddItem(std::move(item));
    else
        description->StartGroup();
    return Finish(code, entry);
}

OwnedWString KV_DlgStmt::GetDefaultCaption() const
{
    if (kind_.keyword == Token::OKButton) return LoadStringResource(ToNumber(StringId::Ok));
    if (kind_.keyword == Token::CancelButton) return LoadStringResource(ToNumber(StringId::Cancel));
    return {};
}

void KV_DlgStmt::WriteSource(TextBuffer& out) const
{
    operands_.WriteChildren(out.Append(GetName()).AppendChar(L' '), L", ");
    if (list_) {
        list_->WriteSource(out.Append(L", "));
        out.Append(L"()");
    }
    if (!field_.name.empty()) out.Append(operands_.IsEmpty() ? L"." : L", .").Append(field_.name);
    if (option_ != 0) out.Append(L", ").AppendDecimal(option_);
}

} // namespace kvb
