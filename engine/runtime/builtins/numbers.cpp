// Rounding and random numbers.
#include "engine/core/errors.h"
#include "engine/core/thread_info.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/waiting.h"
#include "engine/runtime/calls/builtin.h"

#include <cmath>

namespace kvb {
namespace {

// Rounds numbers and drives the random sequence. Randomize and Rnd share the seed in the thread's
// ThreadInfo, so each thread has its own sequence. Round hands Null through, gives Boolean and
// Empty as Int16, and stores a rounded number only if no stop was requested meanwhile.
void Round(BuiltinCall& call)
{
    const int digits = call.Int16(1);
    if (digits < 0) return RaiseError(Error::InvalidArgument);

    Variant number = call[0].GetVariant();
    if (number.vt == VT_NULL) return call.result->SetNull();
    if (number.vt == VT_BOOL || number.vt == VT_EMPTY) return call.result->SetInt16(VariantToInt16(number));
    VariantRound(number, call.code, digits);
    if (!call.code.StopRequested()) call.result->AssignFromVariant(number);
}

/// The low 32 bits of the whole part.
uint32_t SeedOf(double number) { return std::isfinite(number) ? static_cast<int64_t>(std::fmod(number, 0x1p32)) : 0; }

void Randomize(BuiltinCall& call)
{
    uint32_t& seed = GetThreadInfo().randomSeed;
    // Without an argument the clock is added to the old seed, wrapping at 32 bits. An argument
    // that gives no Double leaves the seed alone.
    if (!call.Optional(0))
        seed += TickClock();
    else if (const auto number = call[0].TryGet<VT_R8>())
        seed = SeedOf(*number);
}

void Rnd(BuiltinCall& call)
{
    ThreadInfo& thread = GetThreadInfo();
    const float choice = call.Optional(0) ? call[0].GetSingle() : 1;
    // A negative argument reseeds before the draw: -3.7 sets the seed to 3. An omitted one counts
    // as 1 and leaves the seed to NextRandom.
    if (choice < 0) thread.randomSeed = SeedOf(-choice);
    call.result->SetSingle(thread.NextRandom(choice == 0));
}

} // namespace

BuiltinFamily NumberBuiltins()
{
    static constexpr BuiltinDescriptor kFamily[] = {
        Builtin(Token::Randomize, "[?", kNoResult, Randomize),
        Builtin(Token::Rnd, "[!", KV_SNG, Rnd),
        Builtin(Token::Round, "/[%", KV_ANYNUM, Round).Foldable(),
    };
    return kFamily;
}

} // namespace kvb
