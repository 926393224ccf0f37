// The handler that a fault guard links into the thread's chain.
#include "base/fault_guard.h"

namespace kvb {

EXCEPTION_DISPOSITION __cdecl FaultGuard::Handle(EXCEPTION_RECORD* record, FaultGuard* guard, CONTEXT* context, void*)
{
    if (!(record->ExceptionFlags & EXCEPTION_UNWIND)) {
        EXCEPTION_POINTERS fault{record, context};
        guard->observer_(guard->context_, fault);
    }
    return ExceptionContinueSearch;
}

void FaultGuard::UnwindInnerFrames()
{
    // RtlUnwind comes back with the callee-saved registers undefined.
    FaultGuard* target = this;
    auto* unwind = &RtlUnwind;
    asm volatile("pushl %%ebp\n pushl $0\n pushl $0\n pushl $1f\n pushl %0\n call *%1\n 1: popl %%ebp"
                 : "+a"(target), "+c"(unwind)
                 :
                 : "ebx", "edx", "esi", "edi", "memory", "cc");
}

namespace {

struct Landing {
    void* jump[5];
    FaultGuard* guard;
};

void JumpToLanding(void* context, EXCEPTION_POINTERS&)
{
    auto& landing = *static_cast<Landing*>(context);
    landing.guard->UnwindInnerFrames();
    __builtin_longjmp(landing.jump, 1);
}

} // namespace

[[gnu::noinline]] bool RunSwallowingFaults(FunctionRef<void()> body)
{
    Landing landing;
    FaultGuard guard(JumpToLanding, &landing);
    landing.guard = &guard;
    if (__builtin_setjmp(landing.jump)) return false;
    body();
    return true;
}

} // namespace kvb
