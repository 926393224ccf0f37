// Waiting and pumping messages, so that the host stays responsive while a macro runs.
#pragma once

#include "base/platform.h"

namespace kvb {

class CodeUnit;

/// A clock of milliseconds that wraps at 31 bits.
int32_t TickClock();
/// Since `start`, a reading of that clock; negative when it lies ahead. A negative `start` answers the clock itself.
int32_t ElapsedTicks(int32_t start);

void WaitPumping(CodeUnit& code, int32_t milliseconds);

/// Lets the topmost dialog, the host or else the engine itself pump once. True when a dialog did.
bool DoEventsOnce(CodeUnit& code);

/// Yields once, and answers whether the code unit is still running.
bool PollHostEvents(CodeUnit& code);

enum class PumpMode {
    /// Waits for one message.
    Wait,
    /// Takes one if there is one.
    One,
    /// Takes those that are there, within reason.
    Several,
};

/// One step of a dialog's message loop; `filter` limits what `Wait` waits for. False when the loop should look at its
/// state again: the dialog has gone, the application quits, or the host has called in.
bool PumpDialogMessages(CodeUnit& code, PumpMode mode, HWND filter = nullptr);

} // namespace kvb
