/* An automation server in plain C. Started by hand it registers itself; started by COM it serves until told to quit. */
#include <korvane/automation.h>

static long __stdcall Add(void* self, long a, long b)
{
    (void)self;
    return a + b;
}

static long __stdcall ProcessId(void* self)
{
    (void)self;
    return GetCurrentProcessId();
}

/* It has a result because a call from another process always asks for one. */
static VARIANT_BOOL __stdcall Quit(void* self)
{
    (void)self;
    return SetTimer(NULL, 0, 100, NULL) != 0; /* after the reply has gone out */
}

static void* const functions[] = {Add, ProcessId, Quit};
static void* const* calc = functions;

static void* __stdcall Create(OaAppInfo* info)
{
    (void)info;
    return &calc;
}

int wmain(int count, wchar_t** words)
{
    OaAppInfo info = {sizeof info, L"=Calc|Add&(a&,b&)|ProcessId&=|Quit~", L"KorvaneTest.Calc", Create};
    if (!OA_InitializeApplication(&info, count > 1 ? words[1] : L"")) return 1;
    if (info.factory) {
        MSG message;
        SetTimer(NULL, 0, 30000, NULL); /* in case the test is gone */
        while (GetMessageW(&message, NULL, 0, 0) && (message.message != WM_TIMER || message.hwnd))
            DispatchMessageW(&message);
    }
    OA_UninitializeApplication(&info);
    return 0;
}
