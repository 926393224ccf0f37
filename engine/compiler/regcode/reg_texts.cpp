// Puts String locals, text constants and what is made of them into register code (see reg_texts.h).
#include "engine/core/regrun/reg_texts.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/compiler/lexer/tokens.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/core/values/value.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/variables/var.h"
#include "engine/runtime/format/format_value.h"
#include "engine/runtime/format/sections.h"

namespace kvb {
namespace {

using regtexts::kMostPieces;

/// Whether the piece may read the text at `text`: itself, or for a parameter by reference any other that may point
/// to the same String.
bool ReadsText(const RegPiece& piece, RegPlace text)
{
    if (piece.form & regtexts::kOfJoin) return true;
    switch (piece.kind) {
    case RegPieceKind::Chosen:
        return ReadsText({RegPieceKind::Text, piece.text}, text) || ReadsText({RegPieceKind::Text, piece.length}, text);
    case RegPieceKind::Replaced:
        return ReadsText({RegPieceKind::Text, piece.start}, text) ||
               ReadsText({RegPieceKind::Text, piece.length}, text) || ReadsText({RegPieceKind::Text, piece.text}, text);
    case RegPieceKind::Text:
    case RegPieceKind::Mid:
    case RegPieceKind::Left:
    case RegPieceKind::Right:
    case RegPieceKind::Repeat:
        return piece.text == text || (!(piece.text & kConstantPlace) && (piece.text & text & kTextReference));
    default: return false;
    }
}

/// Whether the piece may raise: a number that its built-in refuses, or a change of case that the system refuses.
bool IsFallible(const RegPiece& piece)
{
    if (piece.form & regtexts::kOfJoin) return true;
    switch (piece.kind) {
    // A Double's text and a replacement are made by the nodes' own routines, which can run out of memory only, as a
    // join can.
    // A start below 1 or a count below -1 is refused.
    case RegPieceKind::Replaced:
        if (piece.from != kNoLength || piece.limit != kNoLength) return true;
        [[fallthrough]];
    case RegPieceKind::Text:
    case RegPieceKind::Chosen:
    case RegPieceKind::Number:
    case RegPieceKind::Hex:
    case RegPieceKind::Real:
    case RegPieceKind::Character: return piece.form & (regtexts::kUpperCase | regtexts::kLowerCase);
    // What a Variant holds may be the node's to write.
    case RegPieceKind::Untyped: return true;
    case RegPieceKind::Printed:
        return piece.from == VT_VARIANT || (piece.form & (regtexts::kUpperCase | regtexts::kLowerCase));
    case RegPieceKind::Formatted:
        return piece.limit != regtexts::kSureFormat || (piece.form & (regtexts::kUpperCase | regtexts::kLowerCase));
    default: return true;
    }
}

bool IsTextLike(RegValue value) { return IsTextKind(value.type) || value.type == RegType::Char; }

/// Whether Format takes `format` for any number of `type`: a format of numbers alone (digits, separators, literal
/// texts), which the built-in formats a number by whatever its value, and which it has taken for a zero here.
bool FormatsAnyNumber(CodeUnit& unit, std::string_view bytes, VARTYPE type)
{
    const std::wstring_view format = BytesAsText(bytes);
    const std::optional<FormatSections> sections = ScanFormat(format);
    if (!sections || sections->kind != FormatKind::Number) return false;
    Variant zero;
    zero.vt = type;
    zero.llVal = 0;
    const OwnedWString text(format);
    return TryIgnoringErrors(unit, [&] { FormatByText(unit, std::move(zero), text, {}); });
}

/// The piece of a whole number that a text function makes of it.
bool IsWholeOperand(RegValue value) { return value.type == RegType::Long || value.type == RegType::Integer; }

/// Whether a Like pattern can never be malformed, which only a list of characters can be.
bool IsPlainPattern(std::string_view bytes) { return BytesAsText(bytes).find(L'[') == std::wstring_view::npos; }

} // namespace

bool IsTextFunction(MonadicOp op)
{
    switch (op) {
    case KV_OPNUM_UCASE:
    case KV_OPNUM_LCASE:
    case KV_OPNUM_TRIM:
    case KV_OPNUM_LTRIM:
    case KV_OPNUM_RTRIM:
    case KV_OPNUM_ASC:
    case KV_OPNUM_ASCW:
    case KV_OPNUM_CHR:
    case KV_OPNUM_CHRW:
    case KV_OPNUM_SPACE:
    case KV_OPNUM_HEX:
    case KV_OPNUM_VAL:
    case KV_OPNUM_STR: return true;
    default: return false;
    }
}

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
    if (variable.StorageOffset() >= kTextElement) return {};
    return Place(RegType::Text, variable.StorageOffset());
}

RegValue RegBuilder::TextVariable(const KV_Var& variable)
{
    if (const RegValue local = TextLocal(variable)) return local;
    if (!AllowsTexts() || !IsTextReference(variable)) return {};
    NoteReference(variable, RegType::Text);
    return {RegType::Text, static_cast<RegPlace>(kTextReference | variable.StorageOffset())};
}

RegValue RegBuilder::ReadText(const KV_Var& variable)
{
    const RegValue text = TextVariable(variable);
    // What a parameter points to may be any variable, which a call that follows changes as a module's would be.
    if (text.place & kTextReference)
        ++aliasReads_;
    else if (text)
        textReadStatement_ = statement_;
    return text;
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
    const int32_t character = ConstantLong(value.place);
    const wchar_t unit = static_cast<wchar_t>(character);
    return TextConstantOf({reinterpret_cast<const char*>(&unit), character < 0 ? 0u : sizeof unit});
}

bool RegBuilder::PiecesOf(RegValue value, std::vector<RegPiece>& pieces)
{
    switch (value.type) {
    case RegType::Text: pieces.push_back({RegPieceKind::Text, value.place}); break;
    case RegType::Char: pieces.push_back({RegPieceKind::Character, 0, value.place}); break;
    // A number is joined as CStr writes it: whole numbers as their digits, Doubles by the nodes' own operator.
    case RegType::Long:
    case RegType::Integer: pieces.push_back({RegPieceKind::Number, 0, value.place}); break;
    case RegType::Double: pieces.push_back({RegPieceKind::Real, 0, value.place}); break;
    // Whatever an untyped value holds then, which may be the node's to join.
    case RegType::Variant:
        if (!AllowsVariants()) return false;
        pieces.push_back({RegPieceKind::Untyped, 0, value.place});
        break;
    case RegType::Pieces: {
        const std::vector<RegPiece>& joined = joins_[value.place];
        pieces.insert(pieces.end(), joined.begin(), joined.end());
        break;
    }
    case RegType::HandedText: {
        RegValue text;
        if (!HeldText(value, text)) return false;
        pieces.push_back({RegPieceKind::Text, text.place});
        break;
    }
    default: return false;
    }
    return pieces.size() <= kMostPieces;
}

RegValue RegBuilder::BooleanText(RegValue truth)
{
    // One of the two texts that the nodes' own operator writes for a Boolean.
    const auto written = [this](VARIANT_BOOL truth) {
        Variant operand;
        operand.vt = VT_BOOL;
        operand.boolVal = truth;
        VariantMonadicOp(operand, unit_, KV_OPNUM_CSTR, OperandKind::Typed);
        return operand.vt == VT_BSTR && operand.bstrVal ? std::string(BstrBytes(operand.bstrVal)) : std::string();
    };
    const std::string yes = written(VARIANT_TRUE), no = written(VARIANT_FALSE);
    if (yes.empty() || no.empty()) return {};
    return ChooseText(truth, TextConstantOf(yes), TextConstantOf(no));
}

RegValue RegBuilder::TextDyadic(DyadicOp op, RegValue left, RegValue right)
{
    if (!AllowsTexts()) return {};
    const auto isText = [](RegValue value) { return IsTextKind(value.type) || value.type == RegType::Char; };
    // A Boolean joins as CStr writes it, and the Variant that Len, InStr or StrComp has just given as its Long's
    // digits.
    if (op == KV_OPNUM_CAT && left.type == RegType::Variant)
        if (const RegValue whole = LongOfTextResult(left)) left = whole;
    if (op == KV_OPNUM_CAT && right.type == RegType::Variant)
        if (const RegValue whole = LongOfTextResult(right)) right = whole;
    if (op == KV_OPNUM_CAT && left.type == RegType::Bool) left = BooleanText(left);
    if (op == KV_OPNUM_CAT && right.type == RegType::Bool) right = BooleanText(right);
    // `+` joins only texts; beside a number it adds.
    if (op == KV_OPNUM_CAT || (op == KV_OPNUM_ADD && isText(left) && isText(right))) {
        left = NumberAsNow(JoinedLentRead(left));
        right = NumberAsNow(JoinedLentRead(right));
        std::vector<RegPiece> pieces;
        if (!PiecesOf(left, pieces) || !PiecesOf(right, pieces) || joins_.size() >= kConstantPlace) return {};
        joins_.push_back(std::move(pieces));
        return {RegType::Pieces, static_cast<RegPlace>(joins_.size() - 1)};
    }
    if (!IsComparison(op) && op != KV_OPNUM_LIKE) return {};
    if (!IsTextLike(left) || !IsTextLike(right)) return {};
    const RegValue leftText = AsText(left), rightText = AsText(right);
    // A pattern that may have a malformed list of characters is matched only where the nodes may raise for it.
    const bool plainPattern = op == KV_OPNUM_LIKE && rightText && (rightText.place & kConstantPlace) &&
                              IsPlainPattern(code_->texts[rightText.place & ~kConstantPlace]);
    if (leftText && rightText && (op != KV_OPNUM_LIKE || plainPattern || MayHandOver())) {
        const RegValue truth = Temp(RegType::Bool);
        if (!truth) return {};
        Emit(RegOp::CompareText, truth.place, leftText.place, rightText.place, static_cast<uint16_t>(op));
        if (op == KV_OPNUM_LIKE && !plainPattern) MarkRetry();
        return truth;
    }
    // Texts made of pieces are made as they are compared.
    uint16_t leftJoin, rightJoin;
    const size_t piecesBefore = code_->pieces.size();
    if (!JoinOf(left, leftJoin) || !JoinOf(right, rightJoin)) return {};
    const bool fallible = std::any_of(code_->pieces.begin() + piecesBefore, code_->pieces.end(), IsFallible) ||
                          (op == KV_OPNUM_LIKE && !plainPattern);
    if (fallible && !MayHandOver()) return {};
    const RegValue truth = Temp(RegType::Bool);
    if (!truth) return {};
    Emit(RegOp::CompareJoined, truth.place, leftJoin, rightJoin, static_cast<uint16_t>(op));
    if (fallible) MarkRetry();
    return truth;
}

RegValue RegBuilder::NumberAsNow(RegValue value)
{
    if (value.type != RegType::Long && value.type != RegType::Integer && value.type != RegType::Byte &&
        value.type != RegType::Double)
        return value;
    // A temporary is the statement's own, unless a call would load it again.
    if (value.place & kConstantPlace) return value;
    const RegCode& code = *code_;
    if (value.place >= code.tempBase && std::ranges::none_of(referenceReads_, [&](const ReferenceRead& read) {
            return read.statement == statement_ && code.instructions[read.instruction].a == value.place;
        }))
        return value;
    RegValue copy = Temp(value.type);
    if (!copy) return {};
    copy.constantType = value.constantType;
    Emit(value.type == RegType::Double ? RegOp::MoveDouble : RegOp::MoveLong, copy.place, value.place);
    return copy;
}

bool RegBuilder::JoinOf(RegValue value, uint16_t& join)
{
    std::vector<RegPiece> pieces;
    if (!PiecesOf(value, pieces) || pieces.empty()) return false;
    std::vector<RegPiece>& all = code_->pieces;
    std::vector<RegCode::Join>& joins = code_->joins;
    if (all.size() + pieces.size() > UINT16_MAX || joins.size() >= UINT16_MAX) return false;
    joins.push_back({static_cast<uint16_t>(all.size()), static_cast<uint16_t>(pieces.size())});
    all.insert(all.end(), pieces.begin(), pieces.end());
    join = static_cast<uint16_t>(joins.size() - 1);
    return true;
}

bool RegBuilder::MayFail(const RegPiece& piece) const
{
    // A cut whose numbers are constants that the built-in takes, of a text whose own pieces cannot fail, cannot
    // fail either.
    const auto takes = [&](RegPlace place, int32_t least) {
        return place == kNoLength || (IsConstant(place) && ConstantLong(place) >= least);
    };
    const bool cut =
        piece.kind == RegPieceKind::Mid || piece.kind == RegPieceKind::Left || piece.kind == RegPieceKind::Right;
    if (!cut) return IsFallible(piece);
    if (piece.form & (regtexts::kUpperCase | regtexts::kLowerCase)) return true;
    if (piece.kind == RegPieceKind::Mid ? !takes(piece.start, 1) || !takes(piece.length, 0)
                                        : piece.length == kNoLength || !takes(piece.length, 0))
        return true;
    if (!(piece.form & regtexts::kOfJoin)) return false;
    const RegCode::Join& join = code_->joins[piece.text];
    const auto first = code_->pieces.begin() + join.first;
    return std::any_of(first, first + join.count, [this](const RegPiece& inner) { return MayFail(inner); });
}

RegValue RegBuilder::ChooseText(RegValue condition, RegValue whenTrue, RegValue whenFalse)
{
    if (!AllowsTexts() || failed_ || !condition.IsWhole()) return {};
    // Texts alone, which the nodes read both of before they choose: a piece that could fail would fail there
    // whichever is chosen.
    const RegValue first = AsText(whenTrue), second = AsText(whenFalse);
    if (first.type != RegType::Text || second.type != RegType::Text || joins_.size() >= kConstantPlace) return {};
    // The condition as it is now, whatever the rest of the statement does before the text is made.
    const RegValue truth = Temp(RegType::Long);
    if (!truth) return {};
    Emit(RegOp::MoveLong, truth.place, condition.place);
    joins_.push_back({{RegPieceKind::Chosen, first.place, truth.place, second.place}});
    return {RegType::Pieces, static_cast<RegPlace>(joins_.size() - 1)};
}

bool RegBuilder::RaisesNothingFrom(size_t first) const
{
    // Moves, bits, comparisons and widenings, which never fail.
    return std::all_of(code_->instructions.begin() + first, code_->instructions.end(), [](const RegInstr& in) {
        switch (in.op) {
        case RegOp::MoveLong:
        case RegOp::MoveDouble:
        case RegOp::LongToDouble:
        case RegOp::AndLong:
        case RegOp::OrLong:
        case RegOp::XorLong:
        case RegOp::NotLong:
        case RegOp::CompareLong:
        case RegOp::CompareDouble:
        case RegOp::LoadShort: return true;
        default: return false;
        }
    });
}

bool RegBuilder::FailsOnlyAsCut(const RegPiece& piece) const
{
    if (!MayFail(piece)) return true;
    const bool cut =
        piece.kind == RegPieceKind::Mid || piece.kind == RegPieceKind::Left || piece.kind == RegPieceKind::Right;
    if (!cut || (piece.form & (regtexts::kUpperCase | regtexts::kLowerCase))) return false;
    if (!(piece.form & regtexts::kOfJoin)) return true;
    const RegCode::Join& join = code_->joins[piece.text];
    const auto first = code_->pieces.begin() + join.first;
    return std::all_of(first, first + join.count, [this](const RegPiece& inner) { return FailsOnlyAsCut(inner); });
}

RegValue RegBuilder::TextArgument(KV_Expr& argument, bool* refusable, bool last, bool* settled)
{
    if (!AllowsTexts() || failed_) return {};
    // The text is read when the call pushes it, with nothing called in between (Call checks that): what it reads
    // where it lies is no longer read once the call has begun.
    const int moduleReads = moduleReads_, aliasReads = aliasReads_;
    const size_t before = code_->instructions.size();
    const RegValue value = Value(argument);
    std::vector<RegPiece> pieces;
    uint16_t join;
    // A Format whose format the built-in refuses raises when the call begins, which is where the nodes raise it
    // too, for nothing is called in between.
    const bool cutsMayFail = last && refusable;
    const auto mayFail = [this, cutsMayFail](const RegPiece& piece) {
        if (piece.kind == RegPieceKind::Formatted)
            return (piece.form & (regtexts::kUpperCase | regtexts::kLowerCase)) != 0;
        return cutsMayFail ? !FailsOnlyAsCut(piece) : MayFail(piece);
    };
    if (!value || !PiecesOf(value, pieces) || pieces.empty() || std::ranges::any_of(pieces, mayFail) ||
        !JoinOf(value, join))
        return {};
    // A cut that fails is found when the call begins, after the rest of the argument has been worked out; where that
    // could raise for itself or call, the nodes, who cut first, would raise the cut's error instead. Only a statement
    // that nothing has yet had an effect in, the argument included, may hand the cut over to its node.
    if (cutsMayFail && !MayHandOver() &&
        std::ranges::any_of(pieces, [this](const RegPiece& piece) { return MayFail(piece); }) &&
        !RaisesNothingFrom(before))
        return {};
    if (refusable)
        *refusable = std::ranges::any_of(pieces, [this](const RegPiece& piece) {
            return piece.kind == RegPieceKind::Formatted ? piece.limit != regtexts::kSureFormat : MayFail(piece);
        });
    if (settled)
        *settled = std::ranges::all_of(pieces, [this](const RegPiece& piece) {
            // A single character was cut where the argument stands, and its register holds it as it was then.
            if (piece.kind == RegPieceKind::Character) return true;
            const bool held = (piece.text & kTextElement) && !IsConstant(piece.text) &&
                              std::ranges::count(heldTexts_, static_cast<RegPlace>(piece.text & ~kTextElement));
            return piece.kind == RegPieceKind::Text && piece.form == 0 && (IsConstant(piece.text) || held);
        });
    moduleReads_ = moduleReads;
    aliasReads_ = aliasReads;
    return {RegType::Pieces, join};
}

RegValue RegBuilder::HandedOn(RegValue text) const
{
    // A text argument is a join of the code's pieces (TextArgument).
    if (text.type != RegType::Pieces || text.place >= code_->joins.size()) return text;
    const RegCode::Join& join = code_->joins[text.place];
    const RegPiece& piece = code_->pieces[join.first];
    if (join.count != 1 || piece.kind != RegPieceKind::Text || piece.form != 0 || IsConstant(piece.text) ||
        !(piece.text & kTextElement))
        return text;
    const auto held = static_cast<RegPlace>(piece.text & ~kTextElement);
    return std::ranges::count(heldTexts_, held) ? RegValue{RegType::HandedText, held} : text;
}

bool RegBuilder::HeldText(RegValue value, RegValue& text)
{
    if (value.type != RegType::HandedText || !std::ranges::count(heldTexts_, value.place)) return false;
    text = {RegType::Text, static_cast<RegPlace>(kTextElement | value.place)};
    return true;
}

bool RegBuilder::TakeHandedText(RegValue place, RegValue value)
{
    // Right after the call that made it, whose hold it takes back: nothing that could fail comes between, to leave
    // the BSTR owned by no one.
    RegCode& code = *code_;
    if (!place || value.type != RegType::HandedText || heldTexts_.empty() || heldTexts_.back() != value.place ||
        code.instructions.size() <= joinAt_ + 1 || code.statementOf.back() != statement_ ||
        code.instructions.back().op != RegOp::HoldText || code.instructions.back().a != value.place)
        return false;
    const RegOp call = code.instructions[code.instructions.size() - 2].op;
    if (call != RegOp::Call && call != RegOp::CallByReference && call != RegOp::CallUntyped) return false;
    code.instructions.pop_back();
    code.statementOf.pop_back();
    heldTexts_.pop_back();
    ++effectsInStatement_;
    Emit(RegOp::TakeText, place.place, value.place);
    return true;
}

bool RegBuilder::StoreTextAt(RegValue address, RegValue value)
{
    std::vector<RegPiece> pieces;
    uint16_t join;
    if (value.type == RegType::HandedText && address &&
        TakeHandedText({RegType::Text, static_cast<RegPlace>(kTextElement | address.place)}, value))
        return true;
    if (!address || !value || !PiecesOf(value, pieces) || pieces.empty()) return false;
    // A piece that the nodes would refuse is theirs to report while the statement has shown nothing; after that,
    // a call among the pieces would come before the refusal here.
    const bool mayHandOver = MayHandOver();
    if (!mayHandOver && std::ranges::any_of(pieces, IsFallible)) return false;
    if (!JoinOf(value, join)) return false;
    ++effectsInStatement_;
    Emit(RegOp::StoreElementText, address.place, join);
    if (mayHandOver) MarkRetry();
    return true;
}

void RegBuilder::MarkRetry() { code_->instructions.back().x |= kRetryByNode | (clauseTest_ ? kRegAsClause : 0); }

RegValue RegBuilder::TextFunction(MonadicOp op, RegValue operand)
{
    if (!AllowsTexts() || failed_ || !operand) return {};
    const auto piecesValue = [&](std::vector<RegPiece> pieces) -> RegValue {
        if (pieces.size() > kMostPieces || joins_.size() >= kConstantPlace) return {};
        joins_.push_back(std::move(pieces));
        return {RegType::Pieces, static_cast<RegPlace>(joins_.size() - 1)};
    };
    switch (op) {
    case KV_OPNUM_CHR:
    case KV_OPNUM_CHRW:
    case KV_OPNUM_SPACE:
    case KV_OPNUM_STR: {
        // Of whole numbers, and Str$ of Doubles: the nodes convert anything else by rules of their own. The code
        // of a character may be an untyped number, which becomes a Long as the nodes round it, or goes to them.
        if ((op == KV_OPNUM_CHR || op == KV_OPNUM_CHRW) && operand.type == RegType::Variant && AllowsVariants())
            operand = FromVariant(operand, RegType::Long);
        if (!(operand = NumberAsNow(operand))) return {};
        const bool real = op == KV_OPNUM_STR && operand.type == RegType::Double;
        if (!IsWholeOperand(operand) && !real) return {};
        if ((op == KV_OPNUM_CHR || op == KV_OPNUM_CHRW) && !MayHandOver()) return CharOfCode(op, operand);
        RegPiece piece{RegPieceKind::Number, 0, 0, operand.place};
        if (op == KV_OPNUM_SPACE) {
            piece.kind = RegPieceKind::Blanks;
        } else {
            piece.length = kNoLength;
            piece.start = operand.place;
            piece.kind = op == KV_OPNUM_CHR    ? RegPieceKind::AnsiCode
                         : op == KV_OPNUM_CHRW ? RegPieceKind::UnitCode
                         : real                ? RegPieceKind::Real
                                               : RegPieceKind::Number;
            if (op == KV_OPNUM_STR) piece.form = regtexts::kSignPlace;
        }
        return piecesValue({piece});
    }
    case KV_OPNUM_HEX: {
        // Of a whole number, whose type says how many bits it has; the nodes round anything else first.
        const bool integer =
            operand.type == RegType::Integer || (operand.type == RegType::Long && operand.constantType == VT_I2);
        if (operand.type == RegType::Byte) operand = {RegType::Long, operand.place};
        if (!(operand = NumberAsNow(operand))) return {};
        if (!IsWholeOperand(operand) || (operand.type == RegType::Long && operand.constantType == VT_UI1)) return {};
        RegPiece piece{RegPieceKind::Hex, 0, operand.place};
        if (integer) piece.form = regtexts::kIntegerHex;
        return piecesValue({piece});
    }
    case KV_OPNUM_VAL: {
        // Of a text that may be made of pieces; a number or an untyped value is converted first by the node.
        if (!IsTextLike(operand) || !MayHandOver()) return {};
        const RegValue number = Temp(RegType::Double);
        uint16_t join;
        if (!number || !JoinOf(operand, join)) return {};
        Emit(RegOp::NumberOfJoined, number.place, join);
        MarkRetry();
        return number;
    }
    case KV_OPNUM_ASC:
    case KV_OPNUM_ASCW: {
        // Of an untyped text; a number, Null and the rest are converted or refused by the node.
        const bool untyped = operand.type == RegType::Variant && AllowsVariants() && MayHandOver();
        if (!IsTextLike(operand) && !untyped) return {};
        const RegValue code = Temp(RegType::Long);
        if (!code) return {};
        if (untyped) {
            Emit(RegOp::VariantCode, code.place, operand.place, 0, static_cast<uint16_t>(op));
            MarkClause();
            return code;
        }
        if (operand.type == RegType::Char) {
            Emit(RegOp::CodeOfChar, code.place, operand.place, 0, static_cast<uint16_t>(op));
            return code;
        }
        uint16_t join;
        const size_t piecesBefore = code_->pieces.size();
        if (!JoinOf(operand, join)) return {};
        const bool fallible = std::any_of(code_->pieces.begin() + piecesBefore, code_->pieces.end(), IsFallible);
        if (fallible && !MayHandOver()) return {};
        Emit(RegOp::CodeOfJoined, code.place, join, 0, static_cast<uint16_t>(op));
        if (fallible) MarkRetry();
        return code;
    }
    default: break;
    }
    // A change of case or a trim, of what the operand's pieces give.
    if (!IsTextLike(operand)) return {};
    std::vector<RegPiece> pieces;
    if (!PiecesOf(operand, pieces)) return {};
    constexpr uint8_t kCase = regtexts::kUpperCase | regtexts::kLowerCase;
    // A text whose case changes twice, or that is trimmed as a whole, is made first.
    const bool isCase = op == KV_OPNUM_UCASE || op == KV_OPNUM_LCASE;
    const bool whole = isCase ? std::ranges::any_of(pieces, [&](const RegPiece& piece) { return piece.form & kCase; })
                              : pieces.size() != 1;
    if (whole) {
        uint16_t join;
        if (!JoinOf(operand, join)) return {};
        pieces = {{RegPieceKind::Text, join, 0, kNoLength, regtexts::kOfJoin}};
    }
    if (isCase) {
        for (RegPiece& piece : pieces) piece.form |= op == KV_OPNUM_UCASE ? regtexts::kUpperCase : regtexts::kLowerCase;
        return piecesValue(std::move(pieces));
    }
    pieces[0].form |= op == KV_OPNUM_LTRIM   ? regtexts::kTrimStart
                      : op == KV_OPNUM_RTRIM ? regtexts::kTrimEnd
                                             : regtexts::kTrimStart | regtexts::kTrimEnd;
    return piecesValue(std::move(pieces));
}

RegValue RegBuilder::RepeatText(RegValue count, RegValue character)
{
    if (!AllowsTexts() || failed_ || !IsWholeOperand(count)) return {};
    character = AsText(character);
    if (!character || !(character.place & kConstantPlace) || joins_.size() >= kConstantPlace) return {};
    joins_.push_back({{RegPieceKind::Repeat, character.place, 0, count.place}});
    return {RegType::Pieces, static_cast<RegPlace>(joins_.size() - 1)};
}

RegValue RegBuilder::ReplaceText(RegValue text, RegValue sought, RegValue replacement, RegValue start, RegValue limit)
{
    if (!AllowsTexts() || failed_) return {};
    // A text of pieces is made before its parts are replaced.
    uint16_t join = 0;
    const bool ofJoin = IsTextLike(text) && !AsText(text);
    if (ofJoin && !JoinOf(text, join)) return {};
    text = ofJoin ? RegValue{RegType::Text, join} : AsText(text);
    sought = AsText(sought);
    replacement = AsText(replacement);
    if (start) start = Convert(start, RegType::Long);
    if (limit) limit = Convert(limit, RegType::Long);
    if ((start && start.type != RegType::Long) || (limit && limit.type != RegType::Long)) return {};
    if (!text || !sought || !replacement || joins_.size() >= kConstantPlace) return {};
    joins_.push_back(
        {{RegPieceKind::Replaced, text.place, sought.place, replacement.place, ofJoin ? regtexts::kOfJoin : uint8_t{0},
          start ? start.place : kNoLength, limit ? limit.place : kNoLength}});
    return {RegType::Pieces, static_cast<RegPlace>(joins_.size() - 1)};
}

RegValue RegBuilder::CompareStrings(RegValue left, RegValue right, KV_Value* compare, bool hasCompare)
{
    if (!AllowsTexts() || failed_ || !IsTextLike(left) || !IsTextLike(right)) return {};
    uint8_t mode = regtexts::kCompareByModule;
    if (hasCompare) {
        // The comparison is read as an Integer, which only a whole constant in its range gives plainly.
        const VARTYPE type = compare ? compare->NumberType() : VARTYPE{VT_EMPTY};
        if (type != VT_I2 && type != VT_I4) return {};
        const int32_t number = compare->GetInt32();
        if (number < INT16_MIN || number > INT16_MAX) return {};
        mode = number >= 1 ? regtexts::kCompareText : 0;
    }
    uint16_t leftJoin, rightJoin;
    const size_t piecesBefore = code_->pieces.size();
    if (!JoinOf(left, leftJoin) || !JoinOf(right, rightJoin)) return {};
    const bool fallible = std::any_of(code_->pieces.begin() + piecesBefore, code_->pieces.end(), IsFallible);
    if (fallible && !MayHandOver()) return {};
    const RegValue order = Temp(RegType::Variant);
    if (!order) return {};
    Emit(RegOp::CompareStrings, order.place, leftJoin, rightJoin);
    code_->instructions.back().x = mode;
    if (fallible) MarkRetry();
    return order;
}

bool RegBuilder::OverwriteText(const KV_Var& target, RegValue start, RegValue length, RegValue replacement)
{
    const RegValue text = TextVariable(target);
    // A start below 1 is refused after the replacement is made, which the nodes do when nothing shows yet.
    if (!text || failed_ || !MayHandOver()) return false;
    start = Convert(start, RegType::Long);
    if (length) length = Convert(length, RegType::Long);
    uint16_t join;
    const size_t piecesBefore = code_->pieces.size();
    if (start.type != RegType::Long || (length && length.type != RegType::Long) || !JoinOf(replacement, join))
        return false;
    // Another parameter may point to the String that the target's does, which is overwritten in place.
    if ((text.place & kTextReference) &&
        std::any_of(code_->pieces.begin() + piecesBefore, code_->pieces.end(),
                    [&](const RegPiece& piece) { return ReadsText(piece, text.place); }))
        return false;
    ++effectsInStatement_;
    Emit(RegOp::OverwriteText, text.place, join, length ? length.place : kNoLength, start.place);
    MarkRetry();
    return true;
}

RegValue RegBuilder::TextMonadic(MonadicOp op, RegValue operand)
{
    if (!AllowsTexts()) return {};
    if (IsTextFunction(op)) return TextFunction(op, operand);
    if (op == KV_OPNUM_LEN && operand.type == RegType::Text) {
        // Len gives a Variant, as the nodes' Len does, which a store or a sum takes as it is.
        const RegValue length = Temp(RegType::Variant);
        if (length) Emit(RegOp::TextLength, length.place, operand.place);
        return length;
    }
    if (op == KV_OPNUM_LEN && operand.type == RegType::Variant && AllowsVariants() && MayHandOver()) {
        // Only the length of a text is plain; a number's digits, Null and the rest are the node's.
        const RegValue length = Temp(RegType::Variant);
        if (!length) return {};
        Emit(RegOp::VariantLen, length.place, operand.place);
        MarkClause();
        return length;
    }
    if (op == KV_OPNUM_LEN && operand.type == RegType::Pieces) {
        uint16_t join;
        const size_t piecesBefore = code_->pieces.size();
        if (!JoinOf(operand, join)) return {};
        const bool fallible = std::any_of(code_->pieces.begin() + piecesBefore, code_->pieces.end(), IsFallible);
        const RegValue length = !fallible || MayHandOver() ? Temp(RegType::Variant) : RegValue{};
        if (!length) return {};
        Emit(RegOp::JoinedLength, length.place, join);
        if (fallible) MarkRetry();
        return length;
    }
    if (op != KV_OPNUM_CSTR) return {};
    if (IsTextKind(operand.type)) return operand;
    if (!(operand = NumberAsNow(operand))) return {};
    if (operand.type == RegType::Bool) return BooleanText(operand);
    if (operand.type != RegType::Long && operand.type != RegType::Integer && operand.type != RegType::Double) return {};
    std::vector<RegPiece> pieces;
    PiecesOf(operand, pieces);
    joins_.push_back(std::move(pieces));
    return {RegType::Pieces, static_cast<RegPlace>(joins_.size() - 1)};
}

RegValue RegBuilder::FindText(RegValue start, RegValue text, RegValue sought)
{
    if (!AllowsTexts() || failed_) return {};
    start = start ? Convert(start, RegType::Long) : LongConstant(1);
    if (start.type != RegType::Long) return {};
    if (IsTextLike(text) && IsTextLike(sought) && (!AsText(text) || !AsText(sought)))
        return FindJoined(start, text, sought);
    text = AsText(text);
    sought = AsText(sought);
    if (!text || !sought) return {};
    const RegValue found = Temp(RegType::Variant);
    if (!found) return {};
    const bool mayHandOver = MayHandOver();
    Emit(RegOp::FindText, found.place, text.place, sought.place, start.place);
    // A start below 1 is the nodes' to raise when nothing shows yet.
    if (mayHandOver) code_->instructions.back().x = kRetryByNode | (clauseTest_ ? kRegAsClause : 0);
    return found;
}

RegValue RegBuilder::FindJoined(RegValue start, RegValue text, RegValue sought)
{
    uint16_t textJoin, soughtJoin;
    const size_t piecesBefore = code_->pieces.size();
    if (!JoinOf(text, textJoin) || !JoinOf(sought, soughtJoin)) return {};
    // A start below 1 is the nodes' to raise too when nothing shows yet.
    const bool fallible = std::any_of(code_->pieces.begin() + piecesBefore, code_->pieces.end(), IsFallible);
    if (fallible && !MayHandOver()) return {};
    const RegValue found = Temp(RegType::Variant);
    if (!found) return {};
    const bool mayHandOver = MayHandOver();
    Emit(RegOp::FindJoined, found.place, textJoin, soughtJoin, start.place);
    if (mayHandOver) MarkRetry();
    return found;
}

RegValue RegBuilder::CutText(Token function, RegValue text, RegValue start, RegValue length)
{
    if (!AllowsTexts() || failed_) return {};
    // A text of pieces is made before it is cut.
    uint16_t join = 0;
    const bool ofJoin = IsTextLike(text) && !AsText(text);
    if (ofJoin && !JoinOf(text, join)) return {};
    text = ofJoin ? RegValue{RegType::Text, join} : AsText(text);
    if (start) start = NumberAsNow(Convert(start, RegType::Long));
    if (length) length = NumberAsNow(Convert(length, RegType::Long));
    if (!text || (start && start.type != RegType::Long) || (length && length.type != RegType::Long)) return {};
    RegPiece piece{RegPieceKind::Mid, text.place, start.place, length ? length.place : kNoLength,
                   ofJoin ? regtexts::kOfJoin : uint8_t{0}};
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

RegValue RegBuilder::LongOfTextResult(RegValue value)
{
    // Len, InStr and StrComp give their Longs straight away when nothing but a number is wanted.
    RegCode& code = *code_;
    RegInstr* last = code.instructions.size() > joinAt_ ? &code.instructions.back() : nullptr;
    if (value.type != RegType::Variant || !last || last->a != value.place || code.statementOf.back() != statement_ ||
        !(last->op == RegOp::TextLength || last->op == RegOp::FindText || last->op == RegOp::CompareStrings ||
          last->op == RegOp::JoinedLength || last->op == RegOp::FindJoined || last->op == RegOp::VariantLen))
        return {};
    last->op = last->op == RegOp::TextLength     ? RegOp::TextLengthLong
               : last->op == RegOp::VariantLen   ? RegOp::VariantLenLong
               : last->op == RegOp::FindText     ? RegOp::FindTextLong
               : last->op == RegOp::JoinedLength ? RegOp::JoinedLengthLong
               : last->op == RegOp::FindJoined   ? RegOp::FindJoinedLong
                                                 : RegOp::CompareStringsLong;
    return {RegType::Long, value.place};
}

RegValue RegBuilder::FromVariant(RegValue value, RegType type)
{
    if (type != RegType::Long && type != RegType::Double) return {};
    if (const RegValue whole = LongOfTextResult(value)) return Convert(whole, type);
    RegCode& code = *code_;
    // Anything but a plain number is converted by the nodes' rules, and so is one that does not fit.
    if (!MayHandOver()) return {};
    const RegValue result = Temp(type);
    if (!result) return {};
    Emit(type == RegType::Long ? RegOp::VariantToLong : RegOp::VariantToDouble, result.place, value.place);
    code.instructions.back().x = kRetryByNode | (clauseTest_ ? kRegAsClause : 0);
    return result;
}

RegValue RegBuilder::FormatText(RegValue number, std::string_view format)
{
    if (!AllowsTexts() || failed_ || !number || !FormatsByText(BytesAsText(format)) || !(number = NumberAsNow(number)))
        return {};
    // Of the type that the nodes give the built-in: a constant keeps its own.
    VARTYPE type = VT_I4;
    switch (number.type) {
    case RegType::Long:
        if (number.constantType == VT_I2 || number.constantType == VT_UI1) type = number.constantType;
        break;
    case RegType::Integer: type = VT_I2; break;
    case RegType::Byte: type = VT_UI1; break;
    case RegType::Double: type = VT_R8; break;
    case RegType::Currency: type = VT_CY; break;
    default: return {};
    }
    const RegValue text = TextConstantOf(format);
    if (!text || joins_.size() >= kConstantPlace) return {};
    RegPiece piece{RegPieceKind::Formatted, text.place, number.place};
    piece.from = type;
    if (FormatsAnyNumber(unit_, format, type)) piece.limit = regtexts::kSureFormat;
    // The format is read once, here, for every Format that the piece makes.
    if (FormatTokens tokens = ReadFormatTokens(BytesAsText(format));
        !tokens.empty() && code_->formatTokens.size() < kNoLength) {
        piece.length = static_cast<RegPlace>(code_->formatTokens.size());
        code_->formatTokens.push_back(std::move(tokens));
        code_->plainFormats.push_back(ReadPlainNumberFormat(BytesAsText(format)));
    }
    joins_.push_back({piece});
    return {RegType::Pieces, static_cast<RegPlace>(joins_.size() - 1)};
}

bool RegBuilder::StoreText(RegValue place, RegValue value)
{
    if (value.type == RegType::HandedText && TakeHandedText(place, value)) return true;
    std::vector<RegPiece> pieces;
    if (!value || !PiecesOf(value, pieces) || pieces.empty()) return false;
    // Mid$, Left$ and Right$ refuse some numbers, which only the nodes may report when something shows before.
    const bool fallible = std::ranges::any_of(pieces, [this](const RegPiece& piece) { return MayFail(piece); });
    if (fallible && !MayHandOver()) return false;
    // `s = s & a & b` appends in place, as the nodes do, when nothing after the first piece reads the target.
    const bool appends = pieces.size() >= 2 && pieces[0].kind == RegPieceKind::Text && !pieces[0].form &&
                         pieces[0].text == place.place &&
                         std::none_of(pieces.begin() + 1, pieces.end(),
                                      [&](const RegPiece& piece) { return ReadsText(piece, place.place); });
    std::vector<RegPiece>& all = code_->pieces;
    if (all.size() + pieces.size() > kMaxInstrNumber) return false;
    const auto first = static_cast<RegPlace>(all.size());
    all.insert(all.end(), pieces.begin(), pieces.end());
    const bool mayHandOver = MayHandOver();
    const bool ownRoom = std::none_of(pieces.begin(), pieces.end(),
                                      [&](const RegPiece& piece) { return ReadsText(piece, place.place); });
    ++effectsInStatement_;
    Emit(RegOp::BuildText, place.place, first, static_cast<RegPlace>(pieces.size()));
    code_->instructions.back().x =
        (mayHandOver ? kRetryByNode : 0) | (appends ? regtexts::kAppendText : 0) | (ownRoom ? regtexts::kOwnRoom : 0);
    return true;
}

} // namespace kvb
