// The steps that calls of procedures have in common, whether they were bound while compiling or are bound by name.
#pragma once

#include "engine/compiler/nodes/running.h"
#include "engine/declarations/module/block.h"

namespace kvb {

/// Runs the arguments that are left, and `fit(position)` after each. Takes two stages for each argument, from
/// `firstStage` on. False when it has to be resumed.
template <class Fit>
bool RunArguments(std::span<KV_* const> arguments, CodeUnit& code, RunEntry& entry, Fit fit, int32_t firstStage = 0)
{
    for (uint32_t step; (step = entry.stage - firstStage) < 2 * arguments.size();) {
        if (step % 2 == 0) {
            ++entry.stage;
            if (!arguments[step / 2]->Execute(code)) return false;
        }
        ++entry.stage;
        fit(step / 2);
        if (code.HasPending()) return false;
    }
    return true;
}

/// The Let or Set procedure that serves a store; null when there is none.
inline KV_Block* FindSetter(KV_Block& property, AssignKind use)
{
    KV_Block* let = use == AssignKind::Set ? nullptr : property.FindVariant(ProcKind::Let);
    return let ? let : property.FindVariant(ProcKind::Set);
}

// A compound assignment to a property. The source lies below `count` operands, and becomes the value to be assigned.

/// While the source is on top: makes it a temporary that can hold the property's value.
inline void PrepareCompoundSource(CodeUnit& code, TypeMask type, AssignKind use)
{
    if (use == AssignKind::Concat && type.IsString())
        code.NewTempString(code.PopAsBstr(TextMode::NullAsEmpty));
    else
        code.ConvertTop(type, true);
}

/// Pushes what a call of the Get procedure takes.
inline void PushGetterOperands(CodeUnit& code, const KV_Block& getter, int count)
{
    code.NewTempDefault(getter.GetTypeMask());
    for (int i = 0; i < count; ++i) code.Values().FromTop(count).MakeTempRef(code);
}

/// Pops the Get procedure's result, after combining it with the source.
inline void CombineIntoSource(CodeUnit& code, int count, AssignKind use)
{
    KV_Value& current = code.TopValue();
    KV_Value& source = code.Values().FromTop(count + 1);
    current.CompoundAssign(code, source, use);
    if (!code.StopRequested()) current.CopyTo(source);
    code.PopValue();
}

} // namespace kvb
