// The machine's call stack and a minidump, through dbghelp, which is loaded only when a report needs it.
#pragma once

#include "base/function_ref.h"
#include "base/handles.h"
#include "engine/core/text.h"

namespace kvb {

/// Without dbghelp it does nothing and says so.
class KV_StackWalker : Pinned {
public:
    /// Gets each line without its end.
    using Output = FunctionRef<void(std::wstring_view line)>;

    KV_StackWalker();

    bool WriteMiniDump(const OwnedWString& path, EXCEPTION_POINTERS& fault) const;
    /// A line for each frame of the calling thread, from `context` outward.
    void WalkStack(CONTEXT context, Output output) const;

private:
    template <class Function>
    Function* Find(const char* name) const;
    OwnedWString DescribeFrame(HANDLE process, DWORD address) const;

    LibraryHandle library_;
};

} // namespace kvb
