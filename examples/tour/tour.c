/* The code of docs/embedding.md: a host with an object, an event, a debugger and a second thread. */
#include <korvane/automation.h>
#include <korvane/codeunit.h>

#include <stdio.h>
#include <string.h>

/* Runs a scripting code unit inside a console program and exercises it step by step. Connect hands
   the unit a callback object built over the Host structure, through which the unit fetches macro
   text, prints and reports back. AddShop adds an object that scripts can call, and main then runs
   a macro, fires an event, drives the debugger, sends an action from a second thread and blocks
   keywords. The Host lives in main and must outlast the unit, because the callbacks receive its
   address. Teardown halts the macros, releases the unit and then uninitializes the library. */
static const char rules[] = "Sub Main\r\n"
                            "    Dim price As Currency\r\n"
                            "    price = Shop.Price(\"tea\")\r\n"
                            "    Debug.Print \"Tea costs\"; price\r\n"
                            "End Sub\r\n";

static const char events[] = "Function OnOrder(ByVal Item As String, Count As Long) As Boolean\r\n"
                             "    If Count > 10 Then Count = 10\r\n"
                             "    OnOrder = Shop.Price(Item) > 0\r\n"
                             "End Function\r\n";

/* An object is a pointer to its function table, followed by whatever the host likes. */
typedef struct {
    /* Must stay the first field: the object's address is read as a pointer to its function table. */
    void* const* functions;
    _CodeUnit* unit;
    int replies;
} Host;

static BSTR __stdcall ReadMacro(Host* host, IDispatch* unit, const char* name)
{
    (void)host, (void)unit;
    return strcmp(name, "rules") == 0    ? OA_SysAllocStringA(rules)
           : strcmp(name, "events") == 0 ? OA_SysAllocStringA(events)
                                         : NULL;
}

static void __stdcall DebugPrint(Host* host, IDispatch* unit, const char* text)
{
    (void)host, (void)unit;
    printf("%s", text);
}

static void __stdcall Notify(Host* host, IDispatch* unit, short code)
{
    (void)unit;
    /* Other notification codes are ignored; the error text and line are read from the unit while
       it reports the error. */
    if (code != KV_NOTIFY_ERROR_LOG) return;
    BSTR description = CU_ErrorDescA(host->unit);
    printf("line %ld: %s\n", CU_ErrorLineNum(host->unit), (const char*)description);
    OA_SysFreeString(&description);
}

static void __stdcall NotifyAction(Host* host, IDispatch* unit, const char* reply, long id)
{
    (void)unit;
    if (id == -1) return; /* news that nobody asked for */
    printf("%s", reply);
    /* ServeAnotherThread watches this count to learn that its answer has come. */
    ++host->replies;
}

static IDispatch* MakeObject(const char* members, void* instance)
{
    ITypeInfo* type = OA_CreateTypeA(members);
    IDispatch* object = OA_CreateDispatch(type, NULL, instance, NULL);
    /* Only the local reference to the type is dropped here. The caller owns the returned object
       and releases it after handing it over. */
    OA_Release((IUnknown*)type);
    return object;
}

static void Connect(Host* host)
{
    /* The order must match the member string below, and the signatures its suffixes, such as short
       for Code% and long for Id&. */
    static void* const functions[] = {ReadMacro, DebugPrint, Notify, NotifyAction};
    host->functions = functions;
    host->unit = CU_CreateCodeUnitA("");
    IDispatch* callback = MakeObject(
        "ReadMacro$(Unit*,Name$)|DebugPrint Unit*,Text$|Notify Unit*,Code%|NotifyAction Unit*,Reply$,Id&", host);
    CU_SetCallBack(host->unit, callback);
    OA_Release((IUnknown*)callback);
}

static double __stdcall Price(void* shop, const char* item)
{
    (void)shop;
    if (strcmp(item, "tea") == 0) return 2.5;
    OA_RaiseErrorA(1001, "Shop", "We do not sell that.", NULL, 0);
    return 0;
}

static void AddShop(_CodeUnit* unit)
{
    static void* const functions[] = {Price};
    /* Static, because the shop object keeps using this address after the function has returned. */
    static void* const* instance = functions;
    IDispatch* shop = MakeObject("=Shop|Price#(Item$)", &instance);
    CU_AddExtensionA(unit, "Shop.", shop);
    OA_Release((IUnknown*)shop);
}

static void Order(_Handler* onOrder, const char* item, long count)
{
    if (!CU_HandlerExists(onOrder)) return;
    OA_ArgBlock arguments;
    OA_ArgStart(2, &arguments);
    OA_ArgAddStringA(&arguments, item);
    /* Passed by reference, so the script can change it: an order of 500 tea comes back as 10 and
       prints as accepted 10 of tea. */
    OA_ArgAddI4Ref(&arguments, &count);
    EXCEPINFO error;
    VARIANT accepted;
    if (CU_HandlerEvaluate(onOrder, &arguments, &error, &accepted)) {
        printf("%s %ld of %s\n", accepted.boolVal ? "accepted" : "refused", count, item);
        OA_VariantClear(&accepted);
    } else {
        printf("no %s: %ls\n", item, error.bstrDescription ? error.bstrDescription : L"");
        /* On failure the three strings in error belong to this function. */
        OA_SysFreeString(&error.bstrSource);
        OA_SysFreeString(&error.bstrDescription);
        OA_SysFreeString(&error.bstrHelpFile);
    }
}

static void FireEvents(_CodeUnit* unit)
{
    _Handler* onOrder = CU_CreateHandlerA(unit, "Function OnOrder(ByVal Item As String, Count As Long) As Boolean");
    CU_LoadA(unit, "events");
    Order(onOrder, "tea", 500);
    Order(onOrder, "gold", 1);
    OA_Release((IUnknown*)onOrder);
}

static void Debug(_CodeUnit* unit)
{
    CU_ActionA(unit, "break \"rules\" 4 1", 1);
    CU_ActionA(unit, "run \"rules\"", 2); /* comes back at the breakpoint */
    CU_ActionA(unit, "?stack 10", 3);
    CU_ActionA(unit, "?let price = price * 2", 4);
    CU_ActionA(unit, "run \"rules\"", 5);
}

static DWORD WINAPI AskFromAfar(void* unit)
{
    CU_ActionA(unit, "?get 6 * 7", 6);
    return 0;
}

static void ServeAnotherThread(Host* host)
{
    enum { SET_SYNCHRONIZED = 17 };
    CU_Special(host->unit, SET_SYNCHRONIZED, 1);
    /* Read before the thread starts, so that a quick reply cannot be missed. */
    const int earlier = host->replies;
    HANDLE thread = CreateThread(NULL, 0, AskFromAfar, host->unit, 0, NULL);
    /* The loop keeps dispatching messages until a reply has been counted; WM_QUIT or an error from
       GetMessageW also ends it. */
    for (MSG message; host->replies == earlier && GetMessageW(&message, NULL, 0, 0) > 0;) DispatchMessageW(&message);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

static void BlockKeywords(_CodeUnit* unit)
{
    CU_BlockedKeywordsPutA(unit, "Shell Kill Declare CreateObject GetObject");
    CU_RunThisA(unit, "Shell \"notepad\"");
}

int main(void)
{
    OA_Initialize();
    Host host = {0};
    Connect(&host);
    AddShop(host.unit);
    CU_RunFileA(host.unit, "rules");
    FireEvents(host.unit);
    Debug(host.unit);
    ServeAnotherThread(&host);
    BlockKeywords(host.unit);
    CU_HaltAll(host.unit);
    OA_Release((IUnknown*)host.unit);
    OA_Uninitialize();
    return CU_FreeLibraryOkay() ? 0 : 1;
}
