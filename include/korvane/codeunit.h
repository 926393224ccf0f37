/* The flat interface to code units. A code unit is one interpreter with its own modules and its own callback.
 *
 * Most functions stand for the member of _CodeUnit with the same name, and "Put" sets a property. They work only on
 * the thread that created the code unit. A null code unit, or a member that fails, answers zero.
 *
 * Truth values are -1 and 0. Arguments are lent for the call. The caller frees a text result with OA_SysFreeString,
 * and releases an object result. The "A" functions take ANSI text and answer a BSTR whose bytes are ANSI text. */
#ifndef KORVANE_CODEUNIT_H
#define KORVANE_CODEUNIT_H

#include <korvane/automation.h>
#include <korvane/interfaces.h>

/* The codes that the callback's Notify receives. Others may come, and mean nothing to most hosts. */
enum {
    KV_NOTIFY_ERRORS = 0, /* a command has failed, or an error has paused the macro */
    KV_NOTIFY_BEGIN = 1,
    KV_NOTIFY_END = 2,
    KV_NOTIFY_PAUSE = 3,
    KV_NOTIFY_RESUME = 4,
    KV_NOTIFY_ERROR_LOG = 5, /* the Error properties describe one error */
    KV_NOTIFY_MACRO_BEGIN = 9,
    KV_NOTIFY_MACRO_END = 10,
    KV_NOTIFY_PROTOTYPE_CHANGE = 14,
    KV_NOTIFY_DEBUG_CLEAR = 21,
    KV_NOTIFY_EVENT_MODE_CHANGED = 23,
    KV_NOTIFY_DESIGN_MODE_CHANGED = 26
};

/* ---- Creation, and the life of the library ---- */

/* A new code unit for the calling thread, which the caller releases; null on failure. The text is not used. */
KVB_API(_CodeUnit*) CU_CreateCodeUnitW(LPCWSTR text);
KVB_API(_CodeUnit*) CU_CreateCodeUnitA(LPCSTR text);
/* The same with the host's own .NET bridge, an object that answers _NetUtil, or null. */
KVB_API(_CodeUnit*) CU_CreateCodeUnitExW(LPCWSTR text, IUnknown* netUtil);
KVB_API(_CodeUnit*) CU_CreateCodeUnitExA(LPCSTR text, IUnknown* netUtil);
KVB_API(_CodeUnit*) KV_CreateCodeUnitW(LPCWSTR text, IUnknown* netUtil);
KVB_API(_CodeUnit*) KV_CreateCodeUnitA(LPCSTR text, IUnknown* netUtil);
/* 1 when no object of the engine is alive, so that the library may be unloaded. */
KVB_API(int) CU_FreeLibraryOkay(void);
KVB_API(int) KV_FreeLibraryOkay(void);
/* A positive lock counts as one more object of the engine, a negative one as one less. 1 while any are left. */
KVB_API(int) KV_CodeClassLock(short lock, long reserved);
typedef void(__stdcall* KV_OwnerFunction)(void);
/* Has the function called once, when the last object of the engine goes. */
KVB_API(void) KV_RegisterOwner(KV_OwnerFunction owner);
/* Always 1. */
KVB_API(int) KV_IsUnicodeDLL(void);
/* These three do nothing. */
KVB_API(void) CU_Yield(void);
KVB_API(void) KV_Yield(void);

/* The OA_FetchProc of a _Handlers and of a _Result of this library. The caller clears `item`. 0 past the end, and
   for null or any other object. */
KVB_API(BOOL) KV_HandlersGetItem(IUnknown* handlers, long index, VARIANT* item);
KVB_API(BOOL) KV_ResultGetItem(IUnknown* result, long index, VARIANT* item);
/* The OA_TypeNameProc that qualifies a type with its library's name, as the calling code unit knows it. */
KVB_API(void) KV_AdjustTypeName(ITypeLib* library, BSTR* name, void* site);
/* The size of the bridge's assembly in the resource of that number, or 0. It is copied when there is a buffer. */
KVB_API(DWORD) KV_ReadNetDll(WORD number, BYTE* buffer);
KVB_API(void) CU_UsesMultipleThreads(int value);

/* ---- The members of a code unit ---- */

/* The callback in force. */
KVB_API(IDispatch*) CU_CallBack(_CodeUnit* unit);
/* Where the procedure Depth calls out from the current one stands: "[module|procedure#line] statement". */
KVB_API(BSTR) CU_CallersLineW(_CodeUnit* unit, short depth);
KVB_API(BSTR) CU_CallersLineA(_CodeUnit* unit, short depth);
/* The title of the code unit's dialogs. */
KVB_API(BSTR) CU_CaptionW(_CodeUnit* unit);
KVB_API(BSTR) CU_CaptionA(_CodeUnit* unit);
KVB_API(void) CU_CaptionPutW(_CodeUnit* unit, LPCWSTR value);
KVB_API(void) CU_CaptionPutA(_CodeUnit* unit, LPCSTR value);
/* CallersLine(0). */
KVB_API(BSTR) CU_CurrentLineW(_CodeUnit* unit);
KVB_API(BSTR) CU_CurrentLineA(_CodeUnit* unit);
/* The engine's own callback, which reads modules from files and shows message boxes. */
KVB_API(IDispatch*) CU_DefaultCallBack(_CodeUnit* unit);
/* Whether a running macro lets the host pump messages about every 100 ms. */
KVB_API(int) CU_DoEvents(_CodeUnit* unit);
KVB_API(void) CU_DoEventsPut(_CodeUnit* unit, VARIANT_BOOL value);
/* The description of the last reported error: of a syntax error, of one that has paused the macro, or of one that a
   call of the host's has taken back (docs/embedding.md says which call reports how). Setting it reports an error of
   the host's own. */
KVB_API(BSTR) CU_ErrorDescW(_CodeUnit* unit);
KVB_API(BSTR) CU_ErrorDescA(_CodeUnit* unit);
KVB_API(void) CU_ErrorDescPutW(_CodeUnit* unit, LPCWSTR value);
KVB_API(void) CU_ErrorDescPutA(_CodeUnit* unit, LPCSTR value);
/* How many syntax errors one load reports, at least 1. */
KVB_API(short) CU_ErrorLimit(_CodeUnit* unit);
KVB_API(void) CU_ErrorLimitPut(_CodeUnit* unit, short value);
/* The source line of the last reported error. */
KVB_API(BSTR) CU_ErrorLineW(_CodeUnit* unit);
KVB_API(BSTR) CU_ErrorLineA(_CodeUnit* unit);
/* Its line number. */
KVB_API(long) CU_ErrorLineNum(_CodeUnit* unit);
/* Its module. */
KVB_API(BSTR) CU_ErrorMacroNameW(_CodeUnit* unit);
KVB_API(BSTR) CU_ErrorMacroNameA(_CodeUnit* unit);
/* Its column, counted from 0; -1 for a run-time error. */
KVB_API(short) CU_ErrorOffset(_CodeUnit* unit);
/* The display text of an expression in the frame Depth calls out. Setting it assigns the expression Value to Expr. */
KVB_API(BSTR) CU_EvaluateW(_CodeUnit* unit, LPCWSTR expr, short depth);
KVB_API(BSTR) CU_EvaluateA(_CodeUnit* unit, LPCSTR expr, short depth);
KVB_API(void) CU_EvaluatePutW(_CodeUnit* unit, LPCWSTR expr, short depth, LPCWSTR value);
KVB_API(void) CU_EvaluatePutA(_CodeUnit* unit, LPCSTR expr, short depth, LPCSTR value);
/* The object that an expression stands for. */
KVB_API(IDispatch*) CU_EvaluateObjectW(_CodeUnit* unit, LPCWSTR expr, short depth);
KVB_API(IDispatch*) CU_EvaluateObjectA(_CodeUnit* unit, LPCSTR expr, short depth);
/* Whether an evaluation is in progress. */
KVB_API(int) CU_Evaluating(_CodeUnit* unit);
/* ExtensionTypeEx for the default project. */
KVB_API(IUnknown*) CU_ExtensionType(_CodeUnit* unit, short index);
/* ExtensionTypeNameEx for the default project. */
KVB_API(BSTR) CU_ExtensionTypeNameW(_CodeUnit* unit, short index);
KVB_API(BSTR) CU_ExtensionTypeNameA(_CodeUnit* unit, short index);
/* A new object that calls macro procedures by name. */
KVB_API(IDispatch*) CU_Fire(_CodeUnit* unit, VARIANT_BOOL debugging);
/* The language's help file. */
KVB_API(BSTR) CU_HelpFileW(_CodeUnit* unit);
KVB_API(BSTR) CU_HelpFileA(_CodeUnit* unit);
/* Whether a macro is running and not paused. */
KVB_API(int) CU_IsActive(_CodeUnit* unit);
/* Whether no macro is running or paused. */
KVB_API(int) CU_IsIdle(_CodeUnit* unit);
/* Whether the host is being called from within a running statement. */
KVB_API(int) CU_IsPaused(_CodeUnit* unit);
/* Whether a macro is paused. */
KVB_API(int) CU_IsStopped(_CodeUnit* unit);
/* Three lines of words for colouring: reserved words, the names of extensions, and built-ins. */
KVB_API(BSTR) CU_KeywordsW(_CodeUnit* unit);
KVB_API(BSTR) CU_KeywordsA(_CodeUnit* unit);
/* The line of the current statement. Setting it chooses the next statement of a paused macro. */
KVB_API(long) CU_LineNum(_CodeUnit* unit);
KVB_API(void) CU_LineNumPut(_CodeUnit* unit, long value);
/* The module of the current statement or notification. */
KVB_API(BSTR) CU_MacroNameW(_CodeUnit* unit);
KVB_API(BSTR) CU_MacroNameA(_CodeUnit* unit);
/* The number of active procedures. Setting it abandons the innermost ones. */
KVB_API(short) CU_StackDepth(_CodeUnit* unit);
KVB_API(void) CU_StackDepthPut(_CodeUnit* unit, short value);
/* The engine's version. */
KVB_API(BSTR) CU_VersionW(_CodeUnit* unit);
KVB_API(BSTR) CU_VersionA(_CodeUnit* unit);
/* Makes a paused macro ready to Run or Step again. */
KVB_API(int) CU_Continue(_CodeUnit* unit);
/* Ends the macro that was started last. True when another stays paused. */
KVB_API(int) CU_Halt(_CodeUnit* unit);
/* Ends every macro. False when that has to wait for the running statement. */
KVB_API(int) CU_HaltAll(_CodeUnit* unit);
/* Compiles a module and keeps it, with its variables, until Unload. */
KVB_API(int) CU_LoadW(_CodeUnit* unit, LPCWSTR macroName);
KVB_API(int) CU_LoadA(_CodeUnit* unit, LPCSTR macroName);
/* Runs a started macro until a statement below call depth Depth; 0 runs to the end. */
KVB_API(int) CU_Run(_CodeUnit* unit, short depth);
/* Installs the host's callback and keeps a reference to it; null installs the default one. */
KVB_API(void) CU_SetCallBack(_CodeUnit* unit, IDispatch* callback);
/* Compiles a macro and makes its Main ready to Run or Step. Arguments may follow the name after a blank. */
KVB_API(int) CU_StartW(_CodeUnit* unit, LPCWSTR macroName);
KVB_API(int) CU_StartA(_CodeUnit* unit, LPCSTR macroName);
/* Runs one statement. True when the macro has not ended and has not paused at an error. */
KVB_API(int) CU_Step(_CodeUnit* unit);
/* Pauses. False when that has to wait for the running statement. */
KVB_API(int) CU_Stop(_CodeUnit* unit);
/* False when the line has no statement to stop at. An empty name clears all breakpoints. */
KVB_API(int) CU_ToggleBreakW(_CodeUnit* unit, LPCWSTR macroName, long lineNum);
KVB_API(int) CU_ToggleBreakA(_CodeUnit* unit, LPCSTR macroName, long lineNum);
/* Removes a module that is not running. */
KVB_API(int) CU_UnloadW(_CodeUnit* unit, LPCWSTR macroName);
KVB_API(int) CU_UnloadA(_CodeUnit* unit, LPCSTR macroName);
/* The keywords that macros may not use, between blanks. A word after "~" is an ordinary name instead. */
KVB_API(BSTR) CU_BlockedKeywordsW(_CodeUnit* unit);
KVB_API(BSTR) CU_BlockedKeywordsA(_CodeUnit* unit);
KVB_API(void) CU_BlockedKeywordsPutW(_CodeUnit* unit, LPCWSTR value);
KVB_API(void) CU_BlockedKeywordsPutA(_CodeUnit* unit, LPCSTR value);
/* The name of a loaded module, counted from 0; empty after the last. */
KVB_API(BSTR) CU_LoadedMacroNameW(_CodeUnit* unit, short index);
KVB_API(BSTR) CU_LoadedMacroNameA(_CodeUnit* unit, short index);
/* An object through which the host calls the procedure with this header. */
KVB_API(_Handler*) CU_CreateHandlerW(_CodeUnit* unit, LPCWSTR prototype);
KVB_API(_Handler*) CU_CreateHandlerA(_CodeUnit* unit, LPCSTR prototype);
/* Whether the module is loaded. */
KVB_API(int) CU_IsMacroW(_CodeUnit* unit, LPCWSTR macroName);
KVB_API(int) CU_IsMacroA(_CodeUnit* unit, LPCSTR macroName);
/* HaltAll, which also ends the host's own calls into macros. */
KVB_API(int) CU_Shutdown(_CodeUnit* unit);
/* Removes the extensions of a project or a module. */
KVB_API(int) CU_RemoveExtensionsW(_CodeUnit* unit, LPCWSTR prefix);
KVB_API(int) CU_RemoveExtensionsA(_CodeUnit* unit, LPCSTR prefix);
/* The headers of the handlers whose names begin with Prefix, one a line. */
KVB_API(BSTR) CU_PrototypesW(_CodeUnit* unit, LPCWSTR prefix);
KVB_API(BSTR) CU_PrototypesA(_CodeUnit* unit, LPCSTR prefix);
/* Renames a module and its breakpoints, or a project. */
KVB_API(int) CU_RenameW(_CodeUnit* unit, LPCWSTR oldMacroName, LPCWSTR newMacroName);
KVB_API(int) CU_RenameA(_CodeUnit* unit, LPCSTR oldMacroName, LPCSTR newMacroName);
/* The names that a module's extensions define, for colouring. */
KVB_API(BSTR) CU_MacroKeywordsW(_CodeUnit* unit, LPCWSTR macroName);
KVB_API(BSTR) CU_MacroKeywordsA(_CodeUnit* unit, LPCSTR macroName);
/* Connects the events of an object to the procedures named Prefix_Event. */
KVB_API(_Handlers*) CU_CreateHandlersW(_CodeUnit* unit, LPCWSTR prefix, IDispatch* eventObj);
KVB_API(_Handlers*) CU_CreateHandlersA(_CodeUnit* unit, LPCSTR prefix, IDispatch* eventObj);
/* Whether a procedure of the module is active. */
KVB_API(int) CU_IsMacroActiveW(_CodeUnit* unit, LPCWSTR macroName);
KVB_API(int) CU_IsMacroActiveA(_CodeUnit* unit, LPCSTR macroName);
/* The object of a module, or a new instance of it. */
KVB_API(IDispatch*) CU_MacroW(_CodeUnit* unit, LPCWSTR macroName, VARIANT_BOOL newInstance);
KVB_API(IDispatch*) CU_MacroA(_CodeUnit* unit, LPCSTR macroName, VARIANT_BOOL newInstance);
/* The line of a breakpoint, counted from 0; 0 after the last. */
KVB_API(long) CU_BreakLineNumW(_CodeUnit* unit, LPCWSTR macroName, short index);
KVB_API(long) CU_BreakLineNumA(_CodeUnit* unit, LPCSTR macroName, short index);
/* Makes an object, and what its type library declares, known to macros. Keeps a reference to it. */
KVB_API(int) CU_AddExtensionW(_CodeUnit* unit, LPCWSTR prefix, IDispatch* extObj);
KVB_API(int) CU_AddExtensionA(_CodeUnit* unit, LPCSTR prefix, IDispatch* extObj);
/* The ITypeInfo of a data type that the module can name; for a negative Index, of the module itself. */
KVB_API(IUnknown*) CU_ExtensionTypeExW(_CodeUnit* unit, LPCWSTR macro, short index);
KVB_API(IUnknown*) CU_ExtensionTypeExA(_CodeUnit* unit, LPCSTR macro, short index);
/* The name of that type. */
KVB_API(BSTR) CU_ExtensionTypeNameExW(_CodeUnit* unit, LPCWSTR macro, short index);
KVB_API(BSTR) CU_ExtensionTypeNameExA(_CodeUnit* unit, LPCSTR macro, short index);
/* All those names, each ended by a zero. Types receives each type's ITypeInfo and object. */
KVB_API(BSTR) CU_ExtensionTypesW(_CodeUnit* unit, LPCWSTR macro, VARIANT* types);
KVB_API(BSTR) CU_ExtensionTypesA(_CodeUnit* unit, LPCSTR macro, VARIANT* types);
/* The number of the last reported error. */
KVB_API(long) CU_ErrorNumber(_CodeUnit* unit);
/* Its source. */
KVB_API(BSTR) CU_ErrorSourceW(_CodeUnit* unit);
KVB_API(BSTR) CU_ErrorSourceA(_CodeUnit* unit);
/* Its help file. */
KVB_API(BSTR) CU_ErrorHelpFileW(_CodeUnit* unit);
KVB_API(BSTR) CU_ErrorHelpFileA(_CodeUnit* unit);
/* Its help context. */
KVB_API(long) CU_ErrorHelpContext(_CodeUnit* unit);
/* Reads or changes a setting that has no property of its own. */
KVB_API(long) CU_Special(_CodeUnit* unit, long kind, long arg);
/* Creates a named project. */
KVB_API(int) CU_ProjectCreateW(_CodeUnit* unit, LPCWSTR projectName);
KVB_API(int) CU_ProjectCreateA(_CodeUnit* unit, LPCSTR projectName);
/* Destroys it. */
KVB_API(int) CU_ProjectDestroyW(_CodeUnit* unit, LPCWSTR projectName);
KVB_API(int) CU_ProjectDestroyA(_CodeUnit* unit, LPCSTR projectName);
/* Whether it exists. */
KVB_API(int) CU_IsProjectW(_CodeUnit* unit, LPCWSTR projectName);
KVB_API(int) CU_IsProjectA(_CodeUnit* unit, LPCSTR projectName);
/* A name that ends in neither ".hlp" nor ".chm" selects the engine's own help file. */
KVB_API(void) CU_HelpFilePutW(_CodeUnit* unit, LPCWSTR value);
KVB_API(void) CU_HelpFilePutA(_CodeUnit* unit, LPCSTR value);
/* Whether the host is being designed rather than used. The callback's DesignModeChanging must agree to a change. */
KVB_API(int) CU_DesignMode(_CodeUnit* unit);
KVB_API(void) CU_DesignModePut(_CodeUnit* unit, VARIANT_BOOL value);
/* Whether an editor offers the design mode. It excludes EventMode. */
KVB_API(int) CU_DesignModeVisible(_CodeUnit* unit);
KVB_API(void) CU_DesignModeVisiblePut(_CodeUnit* unit, VARIANT_BOOL value);
/* Whether running a module means loading it to serve events. */
KVB_API(int) CU_EventMode(_CodeUnit* unit);
KVB_API(void) CU_EventModePut(_CodeUnit* unit, VARIANT_BOOL value);
/* Whether a module is loaded that way. */
KVB_API(int) CU_EventModeLoaded(_CodeUnit* unit);
/* The source of a module that is loaded before any other and never shown. */
KVB_API(BSTR) CU_HiddenCodeW(_CodeUnit* unit);
KVB_API(BSTR) CU_HiddenCodeA(_CodeUnit* unit);
KVB_API(void) CU_HiddenCodePutW(_CodeUnit* unit, LPCWSTR value);
KVB_API(void) CU_HiddenCodePutA(_CodeUnit* unit, LPCSTR value);
/* Whether the macro is paused. Setting it pauses, or runs on. */
KVB_API(int) CU_Paused(_CodeUnit* unit);
KVB_API(void) CU_PausedPut(_CodeUnit* unit, VARIANT_BOOL value);
/* Whether a macro is active or serves events. Setting it starts the callback's GetTarget, or ends everything. */
KVB_API(int) CU_Running(_CodeUnit* unit);
KVB_API(void) CU_RunningPut(_CodeUnit* unit, VARIANT_BOOL value);
/* A debugger command. Replies go to the callback's NotifyAction, with Id. */
KVB_API(void) CU_ActionW(_CodeUnit* unit, LPCWSTR param, long id);
KVB_API(void) CU_ActionA(_CodeUnit* unit, LPCSTR param, long id);
/* Loads the hidden code now, if it has changed. */
KVB_API(int) CU_LoadHiddenCode(_CodeUnit* unit);
/* Starts a macro and runs it. True when it could be started, whatever happened then. */
KVB_API(int) CU_RunFileW(_CodeUnit* unit, LPCWSTR macroName);
KVB_API(int) CU_RunFileA(_CodeUnit* unit, LPCSTR macroName);
/* RunFile for a line of statements, or for a whole module whose lines end in CR LF or in LF alone. */
KVB_API(int) CU_RunThisW(_CodeUnit* unit, LPCWSTR code);
KVB_API(int) CU_RunThisA(_CodeUnit* unit, LPCSTR code);
/* Compiles a module, reports its errors, and keeps nothing. */
KVB_API(int) CU_SyntaxCheckW(_CodeUnit* unit, LPCWSTR macroName);
KVB_API(int) CU_SyntaxCheckA(_CodeUnit* unit, LPCSTR macroName);
/* Removes the hidden code's module. */
KVB_API(int) CU_UnloadHiddenCode(_CodeUnit* unit);
/* The name by which users know a module. */
KVB_API(BSTR) CU_MacroCaptionW(_CodeUnit* unit, LPCWSTR macroName);
KVB_API(BSTR) CU_MacroCaptionA(_CodeUnit* unit, LPCSTR macroName);
/* The .NET names that can follow Prefix, for completion. */
KVB_API(BSTR) CU_MacroNetNamesW(_CodeUnit* unit, LPCWSTR macroName, long flags, LPCWSTR prefix, LPCWSTR imports);
KVB_API(BSTR) CU_MacroNetNamesA(_CodeUnit* unit, LPCSTR macroName, long flags, LPCSTR prefix, LPCSTR imports);
/* Asks by name; the command "?" lists the others. Null when there is no answer. */
KVB_API(_Result*) CU_QueryW(_CodeUnit* unit, LPCWSTR command, SAFEARRAY** arguments);
KVB_API(_Result*) CU_QueryA(_CodeUnit* unit, LPCSTR command, SAFEARRAY** arguments);
/* Calls a public Sub. The block holds its name and then up to five arguments, and is consumed. 0 when the Sub does
   not exist or meets an error that it does not trap, which is then announced to no one: the Error properties say
   what and where it was. */
KVB_API(int) CU_Call(_CodeUnit* unit, OA_ArgBlock* arguments);

/* ---- The object that CU_Fire answers ---- */

/* Whether its call is still running. */
KVB_API(int) CU_FireBusy(IDispatch* fire);
/* Start a Sub, or a Function. The block holds its name and then its arguments, and is consumed. */
KVB_API(int) CU_FireCall(IDispatch* fire, OA_ArgBlock* arguments);
KVB_API(int) CU_FireEval(IDispatch* fire, OA_ArgBlock* arguments);
/* Copies the Function's result, which the caller clears. 1 on success. */
KVB_API(int) CU_FireResult(IDispatch* fire, VARIANT* result);
/* Whether the last call ran to its end. */
KVB_API(int) CU_FireSucceeded(IDispatch* fire);

/* ---- Handlers ---- */

/* Run the procedure to its end; 1 on success. The block is consumed; the caller frees the texts of an exception.
   Into a macro that is paused, the call steps: it stops at the procedure's first line for a debugger, and returns
   once the run has gone on through the procedure. Meanwhile the callback's DoEvents is called about every 100 ms,
   where CU_PausedPut(unit, FALSE) lets it go on (CU_Continue only makes it ready: CU_Run must follow), and CU_HaltAll
   ends it (the call then fails with 10202). */
KVB_API(int) CU_HandlerCall(_Handler* handler, OA_ArgBlock* arguments, EXCEPINFO* exception);
KVB_API(int) CU_HandlerEvaluate(_Handler* handler, OA_ArgBlock* arguments, EXCEPINFO* exception, VARIANT* result);
/* Starts a Sub as a run of its own. */
KVB_API(int) CU_HandlerStart(_Handler* handler, OA_ArgBlock* arguments, EXCEPINFO* exception);
/* Whether a loaded module defines the procedure. */
KVB_API(int) CU_HandlerExists(_Handler* handler);
/* Whether calls pause at the procedure's first line. */
KVB_API(int) CU_HandlerStepInto(_Handler* handler);
KVB_API(void) CU_HandlerStepIntoPut(_Handler* handler, VARIANT_BOOL value);
/* The procedure's header. */
KVB_API(BSTR) CU_HandlerPrototypeW(_Handler* handler);
KVB_API(BSTR) CU_HandlerPrototypeA(_Handler* handler);
/* "procedure", or "module|procedure" for the handler of one module. */
KVB_API(BSTR) CU_HandlerProcNameW(_Handler* handler);
KVB_API(BSTR) CU_HandlerProcNameA(_Handler* handler);
/* Whether the handler's module is loaded. */
KVB_API(int) CU_HandlerIsModuleLoaded(_Handler* handler);
/* A member of a collection, by the name of its event or by position; null when there is none. */
KVB_API(_Handler*) CU_HandlersItem(_Handlers* handlers, LPCWSTR name);
KVB_API(_Handler*) CU_HandlersIndex(_Handlers* handlers, short index);

#endif
