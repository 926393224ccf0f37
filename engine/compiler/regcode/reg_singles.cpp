// Single locals in register code. A Single register is the local's own float: it is read widened to a Double, which
// is exact, so that its comparisons are those of Doubles; arithmetic on it, which the nodes do in Singles, is left to
// them. A store rounds to the nearest float, and a number beyond a Single's range hands the statement over.
#include "engine/compiler/regcode/register_code.h"

#include "engine/core/values/numeric_values.h"
#include "engine/declarations/variables/var.h"

namespace kvb {

RegValue RegBuilder::SinglePlace(const KV_Var& variable)
{
    if (variable.GetSlotAccess() != SlotAccess::FrameValue || !LivesInFrame(variable.Scope())) return {};
    if (variable.GetStorageKind() != StorageKind::Value || variable.SlotNumberType() != VT_R4) return {};
    static const uint32_t offset = [] {
        alignas(8) std::byte room[sizeof(VarNumValue<VT_R4>)];
        auto* value = new (room) VarNumValue<VT_R4>();
        const auto at = static_cast<uint32_t>(static_cast<std::byte*>(value->NumberAddress()) - room);
        value->~VarNumValue<VT_R4>();
        return at;
    }();
    return Place(RegType::Single, variable.StorageOffset() + offset);
}

RegValue RegBuilder::SingleDyadic(DyadicOp op, RegValue left, RegValue right)
{
    // A Single beside a whole number or a Double compares as a Double either way.
    const auto fits = [](RegValue value) {
        return value.type == RegType::Single || value.type == RegType::Double || value.type == RegType::Long ||
               value.type == RegType::Integer;
    };
    if (!IsComparison(op) || !fits(left) || !fits(right)) return {};
    return Dyadic(op, Convert(left, RegType::Double), Convert(right, RegType::Double));
}

bool RegBuilder::StoreSingle(RegValue place, RegValue value)
{
    // Only the nodes report a number too large for a Single, from the statement's start.
    if (!value || !MayHandOver()) return false;
    if (value.type != RegType::Single && value.type != RegType::Double && value.type != RegType::Long &&
        value.type != RegType::Integer)
        return false;
    value = Convert(value, RegType::Double);
    if (!value) return false;
    ++effectsInStatement_;
    Emit(RegOp::StoreSingle, place.place, value.place);
    code_->instructions.back().x = kRetryByNode;
    return true;
}

} // namespace kvb
