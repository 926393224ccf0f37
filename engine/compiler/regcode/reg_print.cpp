// Puts Debug.Print into register code. Its node writes each item in turn (a number with a blank where its sign would
// be, a Boolean by its name, a text as it is) into one text that goes out whole; the register code joins the same
// pieces, and hands the text to the host as the node does (see reg_print.h).
#include "engine/compiler/nodes/expr.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/core/regrun/reg_texts.h"
#include "engine/core/variant/text_forms.h"

namespace kvb {
namespace {

/// The Text of a Boolean as Debug.Print writes it, made by the nodes' own routine.
std::string PrintedTruth(VARIANT_BOOL truth)
{
    Variant value;
    value.vt = VT_BOOL;
    value.boolVal = truth;
    TextBuffer text;
    VariantPrintText(value, text, kPrintForm);
    return std::string(regtexts::UnitsAsBytes(text.View()));
}

} // namespace

bool RegBuilder::PrintItems(std::span<KV_* const> items, bool endsLine)
{
    if (!AllowsTexts() || failed_) return false;
    std::vector<RegPiece> pieces;
    for (size_t i = 0; i < items.size(); ++i) {
        auto& item = *static_cast<KV_Expr*>(items[i]);
        const int effects = effectsInStatement_;
        // A constant is written once, here, Null and Empty among them.
        if (KV_Value* constant = item.GetConstValue()) {
            TextBuffer text;
            if (!TryIgnoringErrors(unit_, [&] { constant->GetWriteText(text, kPrintForm); })) return false;
            const RegValue written = TextConstantOf(regtexts::UnitsAsBytes(text.View()));
            if (!written) return false;
            pieces.push_back({RegPieceKind::Text, written.place});
            continue;
        }
        RegValue value = Value(item);
        // The node writes each item before it computes the next, while the register code reads them all at the end:
        // what comes after the first may not call or store.
        if (i > 0 && effectsInStatement_ != effects) return false;
        if (value.type != RegType::Char && value.type != RegType::HandedText)
            value = OfStaticType(value, item.GetTypeMask());
        switch (value.type) {
        case RegType::Long:
        case RegType::Integer:
        case RegType::Byte:
            pieces.push_back({RegPieceKind::Number, 0, value.place, kNoLength, regtexts::kSignPlace});
            break;
        case RegType::Double:
        case RegType::Currency:
        case RegType::Variant: {
            RegPiece piece{RegPieceKind::Printed, 0, value.place};
            piece.from = value.type == RegType::Double ? VT_R8 : value.type == RegType::Currency ? VT_CY : VT_VARIANT;
            pieces.push_back(piece);
            break;
        }
        case RegType::Bool:
            value = ChooseText(value, TextConstantOf(PrintedTruth(VARIANT_TRUE)),
                               TextConstantOf(PrintedTruth(VARIANT_FALSE)));
            [[fallthrough]];
        default:
            if (!value || !PiecesOf(value, pieces)) return false;
        }
        if (pieces.size() > regtexts::kMostPieces) return false;
    }
    // A line of nothing is an empty text.
    if (pieces.empty()) pieces.push_back({RegPieceKind::Text, TextConstantOf({}).place});

    // A piece that the nodes would refuse is theirs to report while the statement has shown nothing.
    const bool mayHandOver = MayHandOver();
    const bool fallible = std::ranges::any_of(pieces, [this](const RegPiece& piece) { return MayFail(piece); });
    if (fallible && !mayHandOver) return false;
    std::vector<RegPiece>& all = code_->pieces;
    std::vector<RegCode::Join>& joins = code_->joins;
    if (all.size() + pieces.size() > UINT16_MAX || joins.size() >= UINT16_MAX) return false;
    joins.push_back({static_cast<uint16_t>(all.size()), static_cast<uint16_t>(pieces.size())});
    all.insert(all.end(), pieces.begin(), pieces.end());
    ++effectsInStatement_;
    Emit(RegOp::PrintText, 0, static_cast<RegPlace>(joins.size() - 1), endsLine);
    if (mayHandOver) MarkRetry();
    return true;
}

} // namespace kvb
