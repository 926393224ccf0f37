// What the bodies of built-ins share, and the list of their families.
#include "engine/runtime/calls/builtin.h"

#include "engine/core/values/value.h"

#include <cmath>

namespace kvb {

// Reads arguments for the bodies of built-ins, records their waits, and gathers the families into
// one list per dialect. The readers go through Optional, so an argument left out and a position
// past the span both give the fallback; one that is present is converted.
OwnedWString BuiltinCall::Text(size_t position, std::wstring_view fallback) const
{
    KV_Value* argument = Optional(position);
    return argument ? argument->ToOwnedWString(TextMode::Locale) : OwnedWString(fallback);
}

int16_t BuiltinCall::Int16(size_t position, int16_t fallback) const
{
    KV_Value* argument = Optional(position);
    return argument ? argument->GetInt16() : fallback;
}

int32_t BuiltinCall::Int32(size_t position, int32_t fallback) const
{
    KV_Value* argument = Optional(position);
    return argument ? argument->GetInt32() : fallback;
}

bool BuiltinCall::Flag(size_t position, bool fallback) const
{
    KV_Value* argument = Optional(position);
    // VARIANT_TRUE is -1, so the test is against false, not against 1.
    return argument ? argument->GetBool() != VARIANT_FALSE : fallback;
}

void BuiltinCall::WaitFor(std::unique_ptr<PendingCall> pending, size_t secondsPosition)
{
    constexpr double kDefaultSeconds = 5;
    constexpr double kLongestWait = 1e9;

    KV_Value* seconds = Optional(secondsPosition);
    const double milliseconds = 1000 * (seconds ? seconds->GetDouble() : kDefaultSeconds);
    // Keeps the wait between 1 and 1e9 milliseconds, which fits an int32_t: 0 seconds becomes 1,
    // half a second 500. fmax also turns a NaN into 1.
    status.timeOutMilliseconds = static_cast<int32_t>(std::fmin(std::fmax(milliseconds, 1), kLongestWait));
    status.pending = std::move(pending);
}

std::vector<const BuiltinDescriptor*> BuiltinsOf(Dialect dialect)
{
    const BuiltinFamily families[] = {
        StringBuiltins(), ArrayBuiltins(),  NumberBuiltins(),   EncodingBuiltins(), DateBuiltins(),
        EngineBuiltins(), MacroBuiltins(),  SettingsBuiltins(), ChannelBuiltins(),  FileSystemBuiltins(),
        FormatBuiltins(), PromptBuiltins(), DialogBuiltins(),   DesktopBuiltins(),  DdeBuiltins(),
        KeyBuiltins(),    ObjectBuiltins(),
    };

    std::vector<const BuiltinDescriptor*> builtins;
    // Copying a family copies only the span, so the collected pointers lead to the family's own
    // table, which must outlive the list.
    for (const BuiltinFamily family : families)
        for (const BuiltinDescriptor& builtin : family)
            if (builtin.IsIn(dialect)) builtins.push_back(&builtin);
    return builtins;
}

} // namespace kvb
