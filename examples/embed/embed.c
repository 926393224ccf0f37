/* The smallest host: it gives macros one object, and calls one of their procedures. */
#include <korvane/automation.h>
#include <korvane/codeunit.h>

#include <stdio.h>

static const char macro[] = "Sub Greet(Who As String)\r\n"
                            "    App.Say \"Hello, \" & Who & \"! Twice 21 is\" & Str(App.Twice(21)) & \".\"\r\n"
                            "End Sub\r\n";

/* The host object: a text that describes it, and a table of functions in the same order. */
static const char appMembers[] = "=App|Say Text$|Twice&(Number&)";

static void __stdcall Say(void* self, const char* text)
{
    (void)self;
    puts(text);
}

static long __stdcall Twice(void* self, long number)
{
    (void)self;
    return 2 * number;
}

static void* const appFunctions[] = {OA_METHOD(Say), OA_METHOD(Twice)};
static void* const* appInstance = appFunctions;

/* The engine asks its host for the text of a module. */
static BSTR __stdcall ReadMacro(IDispatch* unit, const char* name, void* user)
{
    (void)unit, (void)name, (void)user;
    return OA_SysAllocStringA(macro);
}

/* DebugPrint, DoEvents, Notify, ReadMacro and Window: a host leaves out those it does not need. */
static const CB_Functions callbacks = {NULL, NULL, NULL, ReadMacro, NULL};

int main(void)
{
    OA_Initialize();
    _CodeUnit* unit = CU_CreateCodeUnitA("");
    IDispatch* callback = CB_CreateCallBack(NULL, &callbacks, NULL);
    CU_SetCallBack(unit, callback);

    ITypeInfo* appType = OA_CreateTypeA(appMembers);
    IDispatch* app = OA_CreateDispatch(appType, NULL, &appInstance, NULL);
    CU_AddExtensionA(unit, "App.", app);

    OA_ArgBlock call;
    OA_ArgStart(2, &call);
    OA_ArgAddStringA(&call, "Greet");
    OA_ArgAddStringA(&call, "world");
    const BOOL succeeded = CU_LoadA(unit, "greetings") && CU_Call(unit, &call);

    OA_Release((IUnknown*)unit);
    OA_Release((IUnknown*)app);
    OA_Release((IUnknown*)appType);
    OA_Release((IUnknown*)callback);
    OA_Uninitialize();
    return succeeded ? 0 : 1;
}
