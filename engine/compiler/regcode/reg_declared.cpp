// Register code for the calls of functions that Declare statements name. Each argument goes onto the value stack by
// its own node, as the nodes push it: a variable or an element as its reference, which locks the array, a field as a
// reference into its record, a String as the nodes convert it. The Declare's own code then binds them to the
// prototype, calls and writes back, so that both forms pass, convert, call and raise alike; the register code keeps
// the result, and the statement around the call.
#include "engine/compiler/nodes/expr.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/declarations/module/block.h"

namespace kvb {

RegValue RegBuilder::CallDeclared(KV_Block& declared, std::span<KV_* const> arguments, RegType result)
{
    // The function may write wherever its arguments point, so the call comes first in its statement: nothing that the
    // statement had read into a register could miss what it writes. Its arguments call nothing and push at once, in
    // their order, before anything of the statement shows.
    const int count = declared.GetArgCount();
    if (aim_.module || StatementLength() != 0 || !MayHandOver() || static_cast<int>(arguments.size()) != count)
        return {};
    std::vector<RegArgument> pushed;
    for (int position = 0; position < count; ++position) {
        auto* argument = static_cast<KV_Expr*>(arguments[position]);
        if (!argument || declared.GetArgKind(position) != ArgKind::Required || !argument->PushesAtOnce()) return {};
        if (code_->operands.size() >= kMaxInstrNumber) return {};
        const TypeMask type = NormalizeTypeMask(declared.GetArgType(position));
        const bool number = type.IsNumber() && type != KV_ANYNUM;
        code_->operands.push_back(
            {argument, number ? TypeMaskToVarType(type) : VARTYPE{VT_ILLEGAL}, !declared.IsArgByRef(position)});
        const auto operand = static_cast<RegPlace>(code_->operands.size() - 1);
        pushed.push_back({{RegType::None, operand}, 0, RegPassing::Operand});
    }
    if (code_->arguments.size() + pushed.size() > kMaxInstrNumber) return {};
    RegSite site{nullptr, result, static_cast<uint16_t>(code_->arguments.size()), static_cast<uint16_t>(count)};
    site.declared = &declared;
    code_->arguments.insert(code_->arguments.end(), pushed.begin(), pushed.end());
    const RegValue target = result == RegType::None ? RegValue{} : Temp(result);
    if (result != RegType::None && !target) return {};
    ++effectsInStatement_;
    // The function may be given the address of any local.
    passesLocals_ = true;
    NoteLocalChange(nullptr);
    Emit(RegOp::CallDeclared, target.place);
    code_->instructions.back().n = AddSite(site);
    return result == RegType::None ? RegValue{RegType::Long, 0} : target;
}

} // namespace kvb
