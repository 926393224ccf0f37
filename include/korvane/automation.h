/* Automation support for hosts: strings and VARIANTs, calls through IDispatch, and IDispatch objects made from a table
 * of C functions.
 *
 * Ownership: arguments are lent unless a function says otherwise. The caller frees a BSTR that it is given, with
 * OA_SysFreeString, and releases an interface that it is given, with OA_Release.
 * Text: W forms use UTF-16 and A forms the thread's ANSI code page. An "ANSI BSTR" holds bytes in BSTR memory. A null
 * text counts as empty.
 * Failure: the answer is 0 or null, and DISPID_UNKNOWN for a DISPID.
 */
#ifndef KORVANE_AUTOMATION_H
#define KORVANE_AUTOMATION_H

#include "api.h"

/* ---- The calling thread ---- */

/* Starts OLE for the thread and makes its texts follow the user's language. */
KVB_API(BOOL) OA_Initialize(void);
/* Undoes OA_Initialize. */
KVB_API(void) OA_Uninitialize(void);
/* Whether the library shows no message box or dialog on this thread. While it shows none, what a macro would have
   asked the user answers as if the user had dismissed it: MsgBox Cancel, InputBox and GetFilePath an empty text, a
   user dialog Cancel, ShowPopupMenu -1; SendKeys types nothing, and the about box and Debug.Print's box are left out.
 */
KVB_API(BOOL) OA_IgnoreDialogsGet(void);
KVB_API(void) OA_IgnoreDialogsSet(BOOL ignore);
/* Does nothing; a call of it makes a program depend on the DLL. */
KVB_API(void) KVB9_LINK(void);
/* The library's name and version, as a static text. */
KVB_API(LPCSTR) OA_VersionA(void);
KVB_API(LPCWSTR) OA_VersionW(void);

/* ---- Language and locale ---- */

/* The language of the thread's texts. */
KVB_API(LANGID) OA_NlsGetLangID(void);
KVB_API(LCID) OA_NlsGetOleLCID(void);
/* Chooses the language; 0x400 and 0xFFFF follow the thread's own. Refused while the language is locked. */
KVB_API(BOOL) OA_NlsSetLangID(LANGID language);
/* Takes or gives back one lock on the language. Translations are used only under a lock; each code unit holds one. */
KVB_API(void) OA_NlsLock(BOOL lock);
/* The satellite library of the language, or else this library. Not to be freed. */
KVB_API(HINSTANCE) OA_NlsGetInstance(void);
/* Copies an entry of the string table, translated when possible. */
KVB_API(BOOL) OA_NlsLoadStringA(UINT id, LPSTR buffer, int size);
KVB_API(BOOL) OA_NlsLoadStringW(UINT id, LPWSTR buffer, int size);
/* The GDI character set of the language. */
KVB_API(BYTE) OA_NlsGetCharSet(void);
/* The code page of the A forms. */
KVB_API(UINT) OA_NlsGetThreadACP(void);
/* The thread's locale; the user's and the system's default are answered as LOCALE_USER_DEFAULT and
 * LOCALE_SYSTEM_DEFAULT. */
KVB_API(LCID) OA_NlsGetThreadLocale(void);
KVB_API(BOOL) OA_NlsSetThreadLocale(LCID locale);
/* Replaces a path, in a buffer of MAX_PATH, by that of its translation ("help_DEU.chm", or "kvb9@DEU.dll" for a
 * satellite) when such a file exists. */
KVB_API(BOOL) OA_NlsAdjustPathNameA(LPSTR path, BOOL satellite);
KVB_API(BOOL) OA_NlsAdjustPathNameW(LPWSTR path, BOOL satellite);

/* ---- Strings ---- */

/* An empty BSTR that is not null. */
KVB_API(BSTR) OA_SysAllocNullString(void);
/* A copy of the text; null gives an empty BSTR. */
KVB_API(BSTR) OA_SysAllocString(LPCWSTR text);
KVB_API(BSTR) OA_SysAllocStringA(LPCSTR text);
/* A copy of `length` units or bytes, or room for them when the text is null. */
KVB_API(BSTR) OA_SysAllocStringLen(LPCWSTR text, UINT length);
KVB_API(BSTR) OA_SysAllocStringLenA(LPCSTR text, UINT length);
/* Replaces a BSTR by a copy of the text; on failure the old one stays. */
KVB_API(BOOL) OA_SysReAllocString(BSTR* string, LPCWSTR text);
KVB_API(BOOL) OA_SysReAllocStringA(BSTR* string, LPCSTR text);
KVB_API(BOOL) OA_SysReAllocStringLen(BSTR* string, LPCWSTR text, UINT length);
KVB_API(BOOL) OA_SysReAllocStringLenA(BSTR* string, LPCSTR text, UINT length);
/* Frees a BSTR and sets the variable to null. */
KVB_API(void) OA_SysFreeString(BSTR* string);
KVB_API(void) OA_SysFreeStringA(BSTR* string);
/* The length in units, or in bytes. */
KVB_API(UINT) OA_SysStringLen(BSTR string);
KVB_API(UINT) OA_SysStringLenA(BSTR string);
/* A byte-exact copy; null stays null. */
KVB_API(BSTR) OA_SysDupString(BSTR string);
KVB_API(BSTR) OA_SysDupStringA(BSTR string);
/* Compares unit by unit, then by length. */
KVB_API(int) OA_SysCmp(BSTR left, BSTR right);

/* ANSI text as a UTF-16 BSTR. Only the form that takes a BSTR answers null for null. */
KVB_API(BSTR) OA_OLESTRFromStringA(LPCSTR text);
KVB_API(BSTR) OA_OLESTRFromStringLenA(LPCSTR text, UINT length);
KVB_API(BSTR) OA_OLESTRFromBSTRA(BSTR string);
/* UTF-16 text as an ANSI BSTR. Only the form that takes a BSTR answers null for null. */
KVB_API(BSTR) OA_AsciiFromStringW(LPCWSTR text);
KVB_API(BSTR) OA_AsciiFromStringLenW(LPCWSTR text, UINT length);
KVB_API(BSTR) OA_AsciiFromBSTRW(BSTR string);
/* Converts to ANSI, or to UTF-16, and frees the argument. */
KVB_API(BSTR) OA_2BSTRA(BSTR string);
KVB_API(BSTR) OA_2BSTRW(BSTR string);
/* Converts into the caller's buffer, which must be large enough. */
KVB_API(BOOL) OA_AsciiFromWide(LPSTR buffer, LPCWSTR text);
KVB_API(BOOL) OA_WideFromAscii(LPWSTR buffer, LPCSTR text);
/* The units from `start` on as UTF-8 bytes. `pending`, when given, carries half a surrogate pair to the next call. */
KVB_API(BSTR) OA_UTF8Encode(BSTR text, BOOL withByteOrderMark, UINT start, WCHAR* pending);

/* The C library's functions for UTF-16 texts that may be null. OA_StrCmpi follows the user's locale. */
KVB_API(LPWSTR) OA_StrCat(LPWSTR target, LPCWSTR source);
KVB_API(LPWSTR) OA_StrCpy(LPWSTR target, LPCWSTR source);
KVB_API(int) OA_StrLen(LPCWSTR text);
KVB_API(int) OA_StrCmp(LPCWSTR left, LPCWSTR right);
KVB_API(int) OA_StrCmpi(LPCWSTR left, LPCWSTR right);

/* ---- VARIANTs ---- */

/* Frees what an initialised VARIANT holds. */
KVB_API(void) OA_VariantClear(VARIANT* variant);
/* Clears an initialised VARIANT and stores a copy of the value. */
KVB_API(void) OA_VariantFromBOOL(VARIANT* variant, VARIANT_BOOL value);
KVB_API(void) OA_VariantFromI2(VARIANT* variant, short value);
KVB_API(void) OA_VariantFromI4(VARIANT* variant, long value);
KVB_API(void) OA_VariantFromR4(VARIANT* variant, float value);
KVB_API(void) OA_VariantFromR8(VARIANT* variant, double value);
KVB_API(void) OA_VariantFromStringA(VARIANT* variant, LPCSTR value);
KVB_API(void) OA_VariantFromStringW(VARIANT* variant, LPCWSTR value);
KVB_API(void) OA_VariantFromBSTR(VARIANT* variant, BSTR value);
KVB_API(void) OA_VariantFromDisp(VARIANT* variant, IDispatch* value);
/* Gives the object that a VARIANT holds or refers to, or null. */
KVB_API(void) OA_DispFromVariant(IDispatch** object, const VARIANT* variant);

/* ---- Calling an object: OA_ArgStart, one OA_ArgAdd for each argument from first to last, then one OA_Invoke ---- */

typedef struct OA_ArgBlock {
    BOOL error; /* too many arguments were added, or the call failed */
    UINT count;
    UINT remaining;
    VARIANT* items;
} OA_ArgBlock;

/* Prepares a block for `count` arguments. */
KVB_API(void) OA_ArgStart(UINT count, OA_ArgBlock* block);
/* Empties a block that will not be used for a call after all. */
KVB_API(void) OA_ArgRelease(OA_ArgBlock* block);
/* Adds a copy of the value. */
KVB_API(void) OA_ArgAddBOOL(OA_ArgBlock* block, VARIANT_BOOL value);
KVB_API(void) OA_ArgAddI2(OA_ArgBlock* block, short value);
KVB_API(void) OA_ArgAddI4(OA_ArgBlock* block, long value);
KVB_API(void) OA_ArgAddIP(OA_ArgBlock* block, INT_PTR value);
KVB_API(void) OA_ArgAddR4(OA_ArgBlock* block, float value);
KVB_API(void) OA_ArgAddR8(OA_ArgBlock* block, double value);
KVB_API(void) OA_ArgAddStringA(OA_ArgBlock* block, LPCSTR value);
KVB_API(void) OA_ArgAddStringW(OA_ArgBlock* block, LPCWSTR value);
KVB_API(void) OA_ArgAddBSTRA(OA_ArgBlock* block, BSTR value);
KVB_API(void) OA_ArgAddBSTRW(OA_ArgBlock* block, BSTR value);
KVB_API(void) OA_ArgAddDisp(OA_ArgBlock* block, IDispatch* value);
KVB_API(void) OA_ArgAddUnk(OA_ArgBlock* block, IUnknown* value);
KVB_API(void) OA_ArgAddVariant(OA_ArgBlock* block, const VARIANT* value);
/* Adds a reference to the caller's variable, which the callee may change. */
KVB_API(void) OA_ArgAddI2Ref(OA_ArgBlock* block, short* variable);
KVB_API(void) OA_ArgAddI4Ref(OA_ArgBlock* block, long* variable);
KVB_API(void) OA_ArgAddIPRef(OA_ArgBlock* block, INT_PTR* variable);
KVB_API(void) OA_ArgAddR4Ref(OA_ArgBlock* block, float* variable);
KVB_API(void) OA_ArgAddR8Ref(OA_ArgBlock* block, double* variable);
KVB_API(void) OA_ArgAddBSTRRef(OA_ArgBlock* block, BSTR* variable);
KVB_API(void) OA_ArgAddDispRef(OA_ArgBlock* block, IDispatch** variable);
KVB_API(void) OA_ArgAddUnkRef(OA_ArgBlock* block, IUnknown** variable);
KVB_API(void) OA_ArgAddVariantRef(OA_ArgBlock* block, VARIANT* variable);

/* Each call empties its block, which may be null. `error`, when given, receives what the callee raised; the caller
 * frees its three texts. */

/* Calls a method. */
KVB_API(BOOL) OA_Invoke(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error);
/* Assigns the last argument to a property. */
KVB_API(BOOL) OA_InvokePut(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error);
/* Calls a method or reads a property, and converts the result. */
KVB_API(BOOL) OA_InvokeBOOL(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error);
KVB_API(short) OA_InvokeI2(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error);
KVB_API(long) OA_InvokeI4(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error);
KVB_API(INT_PTR) OA_InvokeIP(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error);
KVB_API(float) OA_InvokeR4(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error);
KVB_API(double) OA_InvokeR8(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error);
KVB_API(BSTR) OA_InvokeBSTRA(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error);
KVB_API(BSTR) OA_InvokeBSTRW(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error);
KVB_API(IDispatch*) OA_InvokeDisp(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error);
KVB_API(IUnknown*) OA_InvokeUnk(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error);
/* The same without conversion. `result` need not be initialised; the caller clears it. */
KVB_API(BOOL) OA_InvokeVariant(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error, VARIANT* result);
/* Retired: they say so in a message box and answer 0. */
KVB_API(BOOL) OA_InvokeError(void);
KVB_API(BOOL) OA_InvokeErrorSilent(void);

/* The DISPID of a member. */
KVB_API(DISPID) OA_GetDispatchIDA(IDispatch* object, LPCSTR member);
KVB_API(DISPID) OA_GetDispatchIDW(IDispatch* object, LPCWSTR member);
KVB_API(DISPID) OA_GetTypeDispatchIDA(ITypeInfo* type, LPCSTR member);
KVB_API(DISPID) OA_GetTypeDispatchIDW(ITypeInfo* type, LPCWSTR member);
/* The DISPID of a member's named parameter. */
KVB_API(DISPID) OA_GetDispatchID2A(IDispatch* object, LPCSTR member, LPCSTR parameter);
KVB_API(DISPID) OA_GetDispatchID2W(IDispatch* object, LPCWSTR member, LPCWSTR parameter);
KVB_API(DISPID) OA_GetTypeDispatchID2A(ITypeInfo* type, LPCSTR member, LPCSTR parameter);
KVB_API(DISPID) OA_GetTypeDispatchID2W(ITypeInfo* type, LPCWSTR member, LPCWSTR parameter);

/* ---- Types ---- */

/* Compiles a method-definition text: "=Name" first, if the type is to have one, then a member on each line.
 *
 *     Beep Times%                 a method without a result
 *     Add&(a&, ByRef b As Long)   a function
 *     5:Name$=NewName$            a property with DISPID 5; without a name after the "=" it is read-only
 *
 * The suffixes are ~ Boolean, / Byte, % Integer, & Long, ! Single, # Double, ^ Date, @ Currency, $ String, * Object,
 * + Unknown and ? Variant. A "|" also ends a line, and a ";" begins a comment. Members are served by the slots of a
 * function table in the order of the text; a writable property takes two, the get first. The functions of a type made
 * by the A form take and answer ANSI strings. */
KVB_API(ITypeInfo*) OA_CreateTypeA(LPCSTR definition);
KVB_API(ITypeInfo*) OA_CreateTypeW(LPCWSTR definition);
/* The type library in, or beside, a module; null means this library. */
KVB_API(ITypeLib*) OA_LoadLib(HINSTANCE module);
/* A type of a library. */
KVB_API(ITypeInfo*) OA_LoadType(ITypeLib* library, const GUID* id);
/* The type of an object. */
KVB_API(ITypeInfo*) OA_GetType(IDispatch* object);
/* The library of a type, and its index there when that is asked for. */
KVB_API(ITypeLib*) OA_GetTypeLib(ITypeInfo* type, UINT* index);
/* The type to dispatch through: of a coclass, its default interface. */
KVB_API(ITypeInfo*) OA_GetDispatchType(ITypeInfo* type);
/* The coclass whose default interface the type is, or else the type itself. */
KVB_API(ITypeInfo*) OA_GetCoclassType(ITypeInfo* type);
/* The managed name of a type that was exported from .NET. */
KVB_API(BSTR) OA_GetNetTypeName(ITypeInfo* type);
/* A binder for the members of any type. */
KVB_API(ITypeComp*) OA_GetComp(ITypeInfo* type);
/* A member of a type made by OA_CreateType; it lives as long as the type. */
KVB_API(METHODDATA*) OA_GetMethodData(ITypeInfo* type, DISPID member, WORD invokeFlags);

/* ---- Members as BASIC text. The dialect is 0 for KVBv9.0, 1 for KVB-COM and 2 for KVB.NET. ---- */

/* May replace the name of a type of `library`, freeing the old one. */
typedef void(__stdcall* OA_TypeNameProc)(ITypeLib* library, BSTR* name, void* user);

/* The prototype of the member at an index, functions before variables: "0x00000005:Add(ByVal a As Long) As Long". */
KVB_API(BSTR)
OA_GetTypeDescA(ITypeInfo* type, UINT index, int dialect, BOOL netNames, OA_TypeNameProc adjust, void* user);
KVB_API(BSTR)
OA_GetTypeDescW(ITypeInfo* type, UINT index, int dialect, BOOL netNames, OA_TypeNameProc adjust, void* user);
/* The prototype of a member by name; a writable property gives two lines. */
KVB_API(BSTR)
OA_GetCompDescA(ITypeComp* binder, LPCSTR name, int dialect, BOOL netNames, OA_TypeNameProc adjust, void* user);
KVB_API(BSTR)
OA_GetCompDescW(ITypeComp* binder, LPCWSTR name, int dialect, BOOL netNames, OA_TypeNameProc adjust, void* user);
/* The name of a member, or of the type for MEMBERID_NIL. */
KVB_API(BSTR) OA_GetDispatchNameA(ITypeInfo* type, MEMBERID member);
KVB_API(BSTR) OA_GetDispatchNameW(ITypeInfo* type, MEMBERID member);
/* The names of all visible members, each after the prefix and before a blank. */
KVB_API(BSTR) OA_GetDispatchNamesA(ITypeInfo* type, LPCSTR prefix);
KVB_API(BSTR) OA_GetDispatchNamesW(ITypeInfo* type, LPCWSTR prefix);
/* The help file of a member, with its topic and its description where those are asked for. */
KVB_API(BSTR) OA_GetTypeHelpFileA(ITypeInfo* type, MEMBERID member, DWORD* helpContext, BSTR* documentation);
KVB_API(BSTR) OA_GetTypeHelpFileW(ITypeInfo* type, MEMBERID member, DWORD* helpContext, BSTR* documentation);

/* ---- Objects ---- */

/* Tells a host that the object over its instance is gone. */
typedef void(__stdcall* OA_ReleaseProc)(void* instance, void* user);
/* May answer another object in place of `object`, with a reference of its own. */
typedef HRESULT(__stdcall* OA_WrapProc)(const IID* iid, IUnknown* object, IUnknown** wrapper);
/* Fills `item`, unless it is null, with the element at an index from 0; answers FALSE past the end. */
typedef BOOL(__stdcall* OA_FetchProc)(IUnknown* collection, long index, VARIANT* item);

/* AddRef and Release for an object that may be null. */
KVB_API(ULONG) OA_AddRef(IUnknown* object);
KVB_API(ULONG) OA_Release(IUnknown* object);
/* An object over `instance`, whose first word points to a table of __stdcall functions. Each gets the instance and
 * then the member's arguments. The instance stays the host's; `release` may be null. */
KVB_API(IDispatch*) OA_CreateDispatch(ITypeInfo* type, OA_ReleaseProc release, void* instance, void* user);
/* An entry of such a table: C takes a function for a void* as it stands, and C++ only through a cast. */
#define OA_METHOD(function) ((void*)(function))
/* The instance of an object made by OA_CreateDispatch; null for any other. */
KVB_API(void*) OA_GetDispatchData(IDispatch* object);
/* An object that passes calls on to `object` and claims to be of `type`. When either is null, `object` itself is
 * answered, with no new reference. */
KVB_API(IDispatch*) OA_BindDispatch(IDispatch* object, ITypeInfo* type);
/* The same for an interface of this library's type library. Takes over the caller's reference to `object`. */
KVB_API(IDispatch*) OA_BindMFC(IDispatch* object, LPCSTR iid, OA_WrapProc wrapInterface, OA_WrapProc wrapLibrary);
/* What the hook makes of a library, or else the library. Takes over the caller's reference. */
KVB_API(ITypeLib*) OA_WrapMFCLib(ITypeLib* library, OA_WrapProc wrapLibrary);
/* An enumerator, for a _NewEnum member, that asks `fetch` for the elements. It holds the collection. */
KVB_API(IEnumVARIANT*) OA_CreateEnum(IUnknown* collection, OA_FetchProc fetch);
/* An enumerator over an array that it copies, or that the caller keeps alive. It holds `owner`, which for an array of
 * records is their IRecordInfo. */
KVB_API(IEnumVARIANT*) OA_CreateEnum2(VARTYPE elementType, IUnknown* owner, SAFEARRAY* array, BOOL copy);
/* A new object, or the running one, of the class with a ProgID or a CLSID. */
KVB_API(IDispatch*) OA_CreateObjectA(LPCSTR name);
KVB_API(IDispatch*) OA_CreateObjectW(LPCWSTR name);
KVB_API(IDispatch*) OA_ActiveObjectA(LPCSTR name);
KVB_API(IDispatch*) OA_ActiveObjectW(LPCWSTR name);

/* ---- Raising an error inside a host function ---- */

/* Makes the call in progress on this thread fail when the function returns. Only the first error counts. */
KVB_API(void) OA_RaiseErrorA(WORD code, LPCSTR source, LPCSTR description, LPCSTR helpFile, DWORD helpContext);
KVB_API(void) OA_RaiseErrorW(WORD code, LPCWSTR source, LPCWSTR description, LPCWSTR helpFile, DWORD helpContext);
/* The same with a 32-bit code. */
KVB_API(void) OA_RaiseError2A(DWORD code, LPCSTR source, LPCSTR description, LPCSTR helpFile, DWORD helpContext);
KVB_API(void) OA_RaiseError2W(DWORD code, LPCWSTR source, LPCWSTR description, LPCWSTR helpFile, DWORD helpContext);
/* Bracket the work of a host's own IDispatch::Invoke so that it can raise too; the second gives the result to return.
 */
KVB_API(void) OA_PreInvokeError(EXCEPINFO* error);
KVB_API(HRESULT) OA_PostInvokeError(HRESULT result);

/* ---- Automation servers ---- */

/* Makes an object, with one reference. */
typedef IUnknown*(__stdcall* OA_CreateProc)(ITypeInfo* type, void* user);
/* Is told +1 or -1 when a client locks or unlocks the server. */
typedef void(__stdcall* OA_LockProc)(int change, void* user);

/* A class factory over two host functions. */
KVB_API(IClassFactory*) OA_CreateClass(ITypeInfo* type, OA_CreateProc create, OA_LockProc lock, void* user);
/* A new object from a class factory. */
KVB_API(IDispatch*) OA_CreateInstance(IClassFactory* factory);
/* Offers a class factory to other processes under a ProgID or CLSID, until the cookie is revoked. */
KVB_API(BOOL) OA_RegisterClassObjectA(IClassFactory* factory, LPCSTR name, BOOL multipleUse, DWORD* cookie);
KVB_API(BOOL) OA_RegisterClassObjectW(IClassFactory* factory, LPCWSTR name, BOOL multipleUse, DWORD* cookie);
KVB_API(void) OA_RevokeClassObject(DWORD cookie);
/* Offers an object as the running one of its class, until the cookie is revoked. */
KVB_API(BOOL) OA_RegisterActiveObjectA(IUnknown* object, LPCSTR name, DWORD* cookie);
KVB_API(BOOL) OA_RegisterActiveObjectW(IUnknown* object, LPCWSTR name, DWORD* cookie);
KVB_API(void) OA_RevokeActiveObject(DWORD cookie);
/* Cuts other processes off from an object. */
KVB_API(void) OA_DisconnectObject(IUnknown* object);

/* A host that is an automation server. It fills the first five fields and keeps the record alive. */
typedef struct OaAppInfo {
    DWORD size;   /* sizeof(OaAppInfo) */
    LPCWSTR type; /* a definition text or "{GUID}"; after a "*", one process serves many clients */
    LPCWSTR progId;
    void*(__stdcall* create)(struct OaAppInfo* info); /* answers the instance of the application object */
    void(__stdcall* destroy)(void* instance, struct OaAppInfo* info);
    IClassFactory* factory;
    DWORD classCookie;
    IDispatch* application;
    DWORD activeCookie;
} OaAppInfo;

/* Starts OLE. With "/Automation" as the command line it offers the class to the client that started the program;
 * otherwise it registers the program as the class's server and makes the application object. */
KVB_API(BOOL) OA_InitializeApplication(OaAppInfo* info, LPCWSTR commandLine);
/* Undoes OA_InitializeApplication. */
KVB_API(void) OA_UninitializeApplication(OaAppInfo* info);
/* The application object, made on first use. */
KVB_API(IDispatch*) OA_AppCreateDispatch(ITypeInfo* type, OaAppInfo* info);
/* What the application object calls when it ends. */
KVB_API(void) OA_AppDataDestroy(void* instance, OaAppInfo* info);

/* ---- Callback objects, through which a code unit reaches its host ---- */

/* Any function may be null. ReadMacro and MapMacroName answer an ANSI BSTR, which the library frees. */
typedef struct CB_Functions {
    void(__stdcall* DebugPrint)(IDispatch* codeUnit, LPCSTR text, void* user);
    void(__stdcall* DoEvents)(IDispatch* codeUnit, void* user);
    void(__stdcall* Notify)(IDispatch* codeUnit, short type, void* user);
    BSTR(__stdcall* ReadMacro)(IDispatch* codeUnit, LPCSTR macroName, void* user);
    HWND(__stdcall* Window)(void* user);
} CB_Functions;

typedef struct CB_Functions2 {
    void(__stdcall* DebugPrint)(IDispatch* codeUnit, LPCSTR text, void* user);
    void(__stdcall* DoEvents)(IDispatch* codeUnit, void* user);
    BSTR(__stdcall* MapMacroName)(IDispatch* codeUnit, LPCSTR macroName, LPCSTR baseName, void* user);
    void(__stdcall* Notify)(IDispatch* codeUnit, short type, void* user);
    BSTR(__stdcall* ReadMacro)(IDispatch* codeUnit, LPCSTR macroName, void* user);
    HWND(__stdcall* Window)(void* user);
} CB_Functions2;

/* A callback object over a copy of the functions. Those that are null go to `forward`, which it holds. */
KVB_API(IDispatch*) CB_CreateCallBack(IDispatch* forward, const CB_Functions* functions, void* user);
KVB_API(IDispatch*) CB_CreateCallBack2(IDispatch* forward, const CB_Functions2* functions, void* user);
/* What a callback object calls when it ends. Anything but the instance of a live callback object is left alone. */
KVB_API(void) OA_DestroyCallBack(void* instance, void* user);
KVB_API(void) OA_DestroyCallBack2(void* instance, void* user);
/* Call the member of that name of any callback object; one that it lacks is passed over. */
KVB_API(void) CB_DebugPrintA(IDispatch* callback, IDispatch* codeUnit, LPCSTR text);
KVB_API(void) CB_DebugPrintW(IDispatch* callback, IDispatch* codeUnit, LPCWSTR text);
KVB_API(void) CB_DoEvents(IDispatch* callback, IDispatch* codeUnit);
KVB_API(void) CB_Notify(IDispatch* callback, IDispatch* codeUnit, short type);
KVB_API(BSTR) CB_ReadMacroA(IDispatch* callback, IDispatch* codeUnit, LPCSTR macroName);
KVB_API(BSTR) CB_ReadMacroW(IDispatch* callback, IDispatch* codeUnit, LPCWSTR macroName);
KVB_API(HWND) CB_Window(IDispatch* callback);
/* The same, except that without the member the answer is a copy of the name. */
KVB_API(BSTR) CB_MapMacroNameA(IDispatch* callback, IDispatch* codeUnit, LPCSTR macroName, LPCSTR baseName);
KVB_API(BSTR) CB_MapMacroNameW(IDispatch* callback, IDispatch* codeUnit, LPCWSTR macroName, LPCWSTR baseName);

/* ---- Base64 and encryption, from ANSI BSTR to ANSI BSTR ---- */

/* Base64, with CR LF after every 76 characters. Decoding skips what is not of the alphabet. */
KVB_API(BSTR) OA_Encode64(BSTR bytes);
KVB_API(BSTR) OA_Decode64(BSTR text);
/* RC4 under the MD5 of the password, in Base64. This hides a text from a glance, not from an attacker, and a wrong
 * password gives other bytes rather than a failure. */
KVB_API(BOOL) OA_Encrypt64(LPCSTR password, BSTR bytes, BSTR* text);
KVB_API(BOOL) OA_Decrypt64(LPCSTR password, BSTR text, BSTR* bytes);

enum { OA_DECODE64, OA_DECRYPT64, OA_ENCODE64, OA_ENCRYPT64 };
/* One of the four, from UTF-16 text to a UTF-16 BSTR by way of the ANSI code page. */
KVB_API(BOOL) OA_Coder64(int mode, LPCWSTR password, LPCWSTR input, BSTR* output);

/* ---- Windows ---- */

/* Fills `area` with the work area of the monitor nearest to a window, and answers it. */
KVB_API(RECT*) OA_GetDesktopRect(RECT* area, HWND window);
/* Shows the about box, for `lifetime` milliseconds unless that is 0; answers FALSE when it was cancelled. */
KVB_API(BOOL) OA_KorvaneAboutBoxA(HWND owner, LPCSTR product, int lifetime);
KVB_API(BOOL) OA_KorvaneAboutBoxW(HWND owner, LPCWSTR product, int lifetime);

#endif
