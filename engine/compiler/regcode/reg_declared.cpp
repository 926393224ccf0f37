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
    // As a call of a procedure: the nodes read a variable of the module after the call that comes first. Each argument
    // calls nothing and pushes at once, in its order.
    const int count = declared.GetArgCount();
    if (aim_.module || moduleReads_ > 0 || aliasReads_ > 0 || !LentTextsSettled() ||
        static_cast<int>(arguments.size()) != count)
        return {};
    // The function may write wherever an argument by reference points, and into a String by value, whose copy is
    // written back; the nodes read what it writes after it. So not into an Integer, a Boolean or a String that the
    // statement has read into a register before.
    const bool readBefore = shortReadStatement_ == statement_ || textReadStatement_ == statement_;
    for (int position = 0; position < count; ++position) {
        auto* argument = static_cast<KV_Expr*>(arguments[position]);
        const TypeMask type = NormalizeTypeMask(declared.GetArgType(position));
        const bool writes = declared.IsArgByRef(position) || type == KV_STR;
        if (!argument || declared.GetArgKind(position) != ArgKind::Required || !argument->PushesAtOnce() ||
            (readBefore && writes))
            return {};
        // Made a number or a text, an object would be asked for its default member, which may run code.
        if (MayRunCodeWhenRead(argument->GetTypeMask()) && !type.IsNone() && type != KV_VARIANT) return {};
    }
    if (code_->operands.size() + count > kMaxInstrNumber || code_->arguments.size() + count > kMaxInstrNumber)
        return {};
    HoldPendingResult();
    RegSite site{nullptr, result, static_cast<uint16_t>(code_->arguments.size()), static_cast<uint16_t>(count)};
    site.declared = &declared;
    for (int position = 0; position < count; ++position) {
        const TypeMask type = NormalizeTypeMask(declared.GetArgType(position));
        const bool number = type.IsNumber() && type != KV_ANYNUM;
        code_->operands.push_back({arguments[position], number ? TypeMaskToVarType(type) : VARTYPE{VT_ILLEGAL},
                                   !declared.IsArgByRef(position)});
        const auto operand = static_cast<RegPlace>(code_->operands.size() - 1);
        code_->arguments.push_back({{RegType::None, operand}, 0, RegPassing::Operand});
    }
    const RegValue target = result == RegType::None ? RegValue{} : Temp(result);
    if (result != RegType::None && !target) return {};
    ++effectsInStatement_;
    // The function may be given the address of any local.
    passesLocals_ = true;
    NoteLocalChange(nullptr);
    Emit(RegOp::CallDeclared, target.place);
    code_->instructions.back().n = AddSite(site);
    // What the statement has read through parameters by reference and not used yet is read again, as the nodes read
    // it after the call.
    aliasReads_ = 0;
    ReloadReferences();
    return result == RegType::None ? RegValue{RegType::Long, 0} : target;
}

} // namespace kvb
