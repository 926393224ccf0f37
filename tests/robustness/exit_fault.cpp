// A library that faults when the process that loaded it ends.
#include <windows.h>

extern "C" __declspec(dllexport) int ExitFaultLoaded() { return 1; }

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* ending)
{
    if (reason == DLL_PROCESS_DETACH && ending) *static_cast<volatile int*>(nullptr) = 0;
    return TRUE;
}
