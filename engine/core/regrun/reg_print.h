// The run loop's Debug.Print, whose text the builder makes of pieces as the statement's node writes its items (see
// reg_print.cpp). Included by reg_run.cpp alone.
#pragma once

#include "engine/core/regrun/reg_texts.h"

#include "engine/core/debug_print.h"

namespace kvb::regtexts {

/// Runs PrintText: the text goes out whole once every piece of it is made, so that nothing is written when one of
/// them fails, and the texts that the statement holds are popped.
template <class Unit, class Registers>
[[gnu::noinline]] Built PrintText(Unit& unit, const RegCode& code, std::byte* storage, const Registers& r,
                                  const RegInstr& in)
{
    JoinReading reading;
    std::wstring_view text;
    if (const Error error = ReadJoin(code, storage, r, in.b, reading, text); error != Error::None) [[unlikely]] {
        if (in.x & kRetryByNode) return Built::HandOver;
        RaiseError(error);
        return Built::Failed;
    }
    // The host is handed a terminated text.
    if (text.data() != reading.joined.data()) reading.joined.assign(text);
    if (in.c) reading.joined += L"\r\n";
    DebugPrint(unit, WideText(reading.joined.c_str(), reading.joined.size()));
    if (in.n) unit.PopValues(in.n);
    return unit.StopRequested() ? Built::Failed : Built::Done;
}

/// Runs HoldJoin: the text is made now, where the nodes make it, and held on the value stack as HoldText holds a
/// call's. False after raising.
template <class Unit, class Registers>
[[gnu::noinline]] bool HoldJoin(Unit& unit, const RegCode& code, std::byte* storage, const Registers& r,
                                const RegInstr& in)
{
    JoinReading reading;
    std::wstring_view text;
    Error error = ReadJoin(code, storage, r, in.b, reading, text);
    Bstr made;
    if (error == Error::None && !(made = Bstr::Adopt(SysAllocStringLen(text.data(), text.size()))))
        error = Error::OutOfMemory;
    if (error != Error::None) [[unlikely]] {
        RaiseError(error);
        return false;
    }
    BSTR* held = unit.NewTempString(std::move(made)).GetTextSlot();
    std::memcpy(r.At(in.a), &held, sizeof held);
    return !unit.StopRequested();
}

} // namespace kvb::regtexts
