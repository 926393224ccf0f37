/* Loads the DLL, runs a line and unloads it; twice. */
#include <korvane/automation.h>
#include <korvane/codeunit.h>

#include <stdio.h>

#define CALL(name, bytes) ((__typeof__(name)*)(void*)GetProcAddress(library, "_" #name "@" #bytes))

static const char* LoadAndUnload(void)
{
    HMODULE library = LoadLibraryA("kvb9_32w.dll");
    if (!library) return "the DLL does not load";
    if (!CALL(OA_Initialize, 0)()) return "OA_Initialize failed";
    _CodeUnit* unit = CALL(CU_CreateCodeUnitW, 4)(L"");
    if (!CALL(CU_RunThisW, 8)(unit, L"x = 6 * 7")) return "the line did not run";
    CALL(OA_Release, 4)((IUnknown*)unit);
    if (!CALL(CU_FreeLibraryOkay, 0)()) return "the DLL is still in use";
    CALL(OA_Uninitialize, 0)();
    FreeLibrary(library);
    return GetModuleHandleA("kvb9_32w.dll") ? "the DLL did not unload" : NULL;
}

int main(void)
{
    const char* failure = LoadAndUnload();
    if (!failure) failure = LoadAndUnload();
    if (failure) puts(failure);
    return failure != NULL;
}
