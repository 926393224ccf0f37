// Does the entry point's work for a test program that contains the library's code.
#include "automation/attach.h"
#include "engine/core/thread_info.h"

void PrepareLibrary()
{
    kvb::OaAttachDetach(kvb::ThisModule(), DLL_PROCESS_ATTACH, nullptr);
    kvb::EngineAttachDetach(kvb::ThisModule(), DLL_PROCESS_ATTACH, nullptr);
}
