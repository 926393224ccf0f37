// Sees access violations and other structured exceptions, for which this compiler has no __try.
#pragma once

#include "base/function_ref.h"
#include "base/platform.h"

namespace kvb {

/// While it lives, shows `observer` every structured exception that the code below it leaves unhandled, and then lets
/// the exception go on to the host. It is a link of the thread's handler chain, so it must be a local variable.
class [[nodiscard]] FaultGuard : Pinned {
public:
    using Observer = void (*)(void* context, EXCEPTION_POINTERS& fault);

    FaultGuard(Observer observer, void* context) : next_(Head()), observer_(observer), context_(context)
    {
        SetHead(this);
    }
    ~FaultGuard() { SetHead(next_); }

    /// For an observer that jumps out instead of returning: tells the handlers below this one that their frames end.
    void UnwindInnerFrames();

private:
    static EXCEPTION_DISPOSITION __cdecl Handle(EXCEPTION_RECORD* record, FaultGuard* guard, CONTEXT* context, void*);

    static void* Head()
    {
        void* head;
        asm volatile("movl %%fs:0, %0" : "=r"(head));
        return head;
    }
    static void SetHead(void* head) { asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

    // The system reads these two.
    void* next_;
    decltype(&Handle) handler_ = Handle;

    Observer observer_;
    void* context_;
};

/// Runs `body` and answers false when a fault ended it. No destructor of the abandoned frames runs, so this is for
/// reading state that may be damaged, and the body must take no lock.
bool RunSwallowingFaults(FunctionRef<void()> body);

} // namespace kvb
