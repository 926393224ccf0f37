// The library's entry point: brings the three layers up in order, and takes them down in reverse.
#include "automation/attach.h"
#include "base/boundary.h"
#include "base/exception_records.h"
#include "engine/core/thread_info.h"
#include "ide/attach.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* reserved)
{
    using namespace kvb;
    return Boundary(false, [&] {
        // Windows follows a failed attach with a detach, so the hooks meet half-built state.
        if (reason == DLL_PROCESS_ATTACH)
            return OaAttachDetach(module, reason, reserved) && EngineAttachDetach(module, reason, reserved) &&
                   IdeAttachDetach(module, reason, reserved);
        const bool detached = IdeAttachDetach(module, reason, reserved) &&
                              EngineAttachDetach(module, reason, reserved) && OaAttachDetach(module, reason, reserved);
        if (reason == DLL_THREAD_DETACH || reason == DLL_PROCESS_DETACH) FreeThreadExceptionRecord();
        return detached;
    });
}
