// Puts String locals, text constants and what is made of them into register code (see reg_texts.h).
#include "engine/compiler/regcode/reg_texts.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/core/values/value.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/variables/var.h"

namespace kvb {
namespace {

/// More pieces than a line of ordinary code joins are left to the nodes.
constexpr size_t kMostPieces = 16;

bool ReadsText(const RegPiece& piece, RegPlace text)
{
    return piece.kind != RegPieceKind::Number && piece.kind != RegPieceKind::Character && piece.text == text;
}

bool IsFallible(const RegPiece& piece)
{
    return piece.kind == RegPieceKind::Mid || piece.kind == RegPieceKind::Left || piece.kind == RegPieceKind::Right;
}

} // namespace

bool RegBuilder::AllowsTexts() const
{
    // The .NET dialect's strings follow rules of their own.
    return procedure_.Macro().Language() != Dialect::Net;
}

RegValue RegBuilder::TextLocal(const KV_Var& variable)
{
    const TypeMask type = variable.GetTypeMask();
    if (!AllowsTexts() || type.IsNet() || NormalizeTypeMask(type) != KV_STR) return {};
    if (variable.GetStorageKind() != StorageKind::Value) return {};
    if (variable.GetSlotAccess() != SlotAccess::FrameValue || !LivesInFrame(variable.Scope())) return {};
    return Place(RegType::Text, variable.StorageOffset());
}

RegValue RegBuilder::TextConstantOf(std::string_view bytes)
{
    std::vector<std::string>& texts = code_->texts;
    size_t at = 0;
    while (at < texts.size() && texts[at] != bytes) ++at;
    if (at == texts.size()) texts.emplace_back(bytes);
    if (at >= kConstantPlace - 8) return {};
    return {RegType::Text, static_cast<RegPlace>(kConstantPlace | at)};
}

RegValue RegBuilder::AsText(RegValue value)
{
    if (value.type == RegType::Text) return value;
    if (value.type != RegType::Char || !(value.place & kConstantPlace)) return {};
    int32_t character;
    std::memcpy(&character, &code_->constants[(value.place - kConstantPlace) / 8], sizeof character);
    const wchar_t unit = static_cast<wchar_t>(character);
    return TextConstantOf({reinterpret_cast<const char*>(&unit), character < 0 ? 0u : sizeof unit});
}

bool RegBuilder::PiecesOf(RegValue value, std::vector<RegPiece>& pieces)
{
    switch (value.type) {
    case RegType::Text: pieces.push_back({RegPieceKind::Text, value.place}); break;
    case RegType::Char: pieces.push_back({RegPieceKind::Character, 0, value.place}); break;
    // A number is joined as CStr writes it; only whole numbers are written the same way everywhere.
    case RegType::Long:
    case RegType::Integer: pieces.push_back({RegPieceKind::Number, 0, value.place}); break;
    case RegType::Pieces: {
        const std::vector<RegPiece>& joined = joins_[value.place];
        pieces.insert(pieces.end(), joined.begin(), joined.end());
        break;
    }
    default: return false;
    }
    return pieces.size() <= kMostPieces;
}

RegValue RegBuilder::TextDyadic(DyadicOp op, RegValue left, RegValue right)
{
    if (!AllowsTexts()) return {};
    const auto isText = [](RegValue value) { return IsTextKind(value.type) || value.type == RegType::Char; };
    // `+` joins only texts; beside a number it adds.
    if (op == KV_OPNUM_CAT || (op == KV_OPNUM_ADD && isText(left) && isText(right))) {
        std::vector<RegPiece> pieces;
        if (!PiecesOf(left, pieces) || !PiecesOf(right, pieces) || joins_.size() >= kConstantPlace) return {};
        joins_.push_back(std::move(pieces));
        return {RegType::Pieces, static_cast<RegPlace>(joins_.size() - 1)};
    }
    if (!IsComparison(op)) return {};
    left = AsText(left);
    right = AsText(right);
    const RegValue truth = left && right ? Temp(RegType::Bool) : RegValue{};
    if (truth) Emit(RegOp::CompareText, truth.place, left.place, right.place, static_cast<uint16_t>(op));
    return truth;
}

RegValue RegBuilder::TextMonadic(MonadicOp op, RegValue operand)
{
    if (!AllowsTexts()) return {};
    if (op == KV_OPNUM_LEN && operand.type == RegType::Text) {
        // Len gives a Variant, as the nodes' Len does, which a store or a sum takes as it is.
        const RegValue length = Temp(RegType::Variant);
        if (length) Emit(RegOp::TextLength, length.place, operand.place);
        return length;
    }
    if (op != KV_OPNUM_CSTR) return {};
    if (IsTextKind(operand.type)) return operand;
    if (operand.type != RegType::Long && operand.type != RegType::Integer) return {};
    std::vector<RegPiece> pieces;
    PiecesOf(operand, pieces);
    joins_.push_back(std::move(pieces));
    return {RegType::Pieces, static_cast<RegPlace>(joins_.size() - 1)};
}

RegValue RegBuilder::FindText(RegValue start, RegValue text, RegValue sought)
{
    if (!AllowsTexts() || failed_) return {};
    start = start ? Convert(start, RegType::Long) : LongConstant(1);
    text = AsText(text);
    sought = AsText(sought);
    if (start.type != RegType::Long || !text || !sought) return {};
    const RegValue found = Temp(RegType::Variant);
    if (!found) return {};
    const bool mayHandOver = MayHandOver();
    Emit(RegOp::FindText, found.place, text.place, sought.place, start.place);
    // A start below 1 is the nodes' to raise when nothing shows yet.
    if (mayHandOver) code_->instructions.back().x = kRetryByNode | (clauseTest_ ? kRegAsClause : 0);
    return found;
}

RegValue RegBuilder::CutText(Token function, RegValue text, RegValue start, RegValue length)
{
    if (!AllowsTexts() || failed_) return {};
    text = AsText(text);
    if (start) start = Convert(start, RegType::Long);
    if (length) length = Convert(length, RegType::Long);
    if (!text || (start && start.type != RegType::Long) || (length && length.type != RegType::Long)) return {};
    RegPiece piece{RegPieceKind::Mid, text.place, start.place, length ? length.place : kNoLength};
    if (function == Token::Mid) {
        if (!start) return {};
    } else {
        if (!length || start) return {};
        piece.kind = function == Token::Left ? RegPieceKind::Left : RegPieceKind::Right;
    }
    if (joins_.size() >= kConstantPlace) return {};
    joins_.push_back({piece});
    return {RegType::Pieces, static_cast<RegPlace>(joins_.size() - 1)};
}

RegValue RegBuilder::FromVariant(RegValue value, RegType type)
{
    if (type != RegType::Long && type != RegType::Double) return {};
    // Len and InStr give their Longs straight away when nothing but a number is wanted.
    RegCode& code = *code_;
    RegInstr* last = code.instructions.size() > joinAt_ ? &code.instructions.back() : nullptr;
    if (last && last->a == value.place && code.statementOf.back() == statement_ &&
        (last->op == RegOp::TextLength || last->op == RegOp::FindText)) {
        last->op = last->op == RegOp::TextLength ? RegOp::TextLengthLong : RegOp::FindTextLong;
        return Convert({RegType::Long, value.place}, type);
    }
    // Anything but a plain number is converted by the nodes' rules, and so is one that does not fit.
    if (!MayHandOver()) return {};
    const RegValue result = Temp(type);
    if (!result) return {};
    Emit(type == RegType::Long ? RegOp::VariantToLong : RegOp::VariantToDouble, result.place, value.place);
    code.instructions.back().x = kRetryByNode | (clauseTest_ ? kRegAsClause : 0);
    return result;
}

bool RegBuilder::StoreText(RegValue place, RegValue value)
{
    std::vector<RegPiece> pieces;
    if (!value || !PiecesOf(value, pieces) || pieces.empty()) return false;
    // Mid$, Left$ and Right$ refuse some numbers, which only the nodes may report when something shows before.
    const bool fallible = std::ranges::any_of(pieces, IsFallible);
    if (fallible && !MayHandOver()) return false;
    // `s = s & a & b` appends in place, as the nodes do, when nothing after the first piece reads the target.
    const bool appends = pieces.size() >= 2 && pieces[0].kind == RegPieceKind::Text && pieces[0].text == place.place &&
                         std::none_of(pieces.begin() + 1, pieces.end(),
                                      [&](const RegPiece& piece) { return ReadsText(piece, place.place); });
    std::vector<RegPiece>& all = code_->pieces;
    if (all.size() + pieces.size() > 0xFFFF) return false;
    const auto first = static_cast<RegPlace>(all.size());
    all.insert(all.end(), pieces.begin(), pieces.end());
    const bool mayHandOver = MayHandOver();
    ++effectsInStatement_;
    Emit(RegOp::BuildText, place.place, first, static_cast<RegPlace>(pieces.size()));
    code_->instructions.back().x = (mayHandOver ? kRetryByNode : 0) | (appends ? regtexts::kAppendText : 0);
    return true;
}

} // namespace kvb
