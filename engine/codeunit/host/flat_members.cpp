// The flat functions that each stand for one member of `_CodeUnit`.
#include "engine/codeunit/host/flat_call.h"

#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"

#include <korvane/codeunit.h>

void kvb::flat::ReportShortage(_CodeUnit& unit)
{
    KV_Code& code = static_cast<KV_Code&>(unit);
    const CodeUnitScope scope(code.Imp());
    if (!scope.IsWrongThread()) code.Imp().ReportShortage();
}

using kvb::flat::Ansi;
using kvb::flat::Call;
using kvb::flat::Get;

KVB_API(IDispatch*) CU_CallBack(_CodeUnit* unit) { return Get<IDispatch*>(unit, &_CodeUnit::get_Callback); }

KVB_API(BSTR) CU_CallersLineW(_CodeUnit* unit, short depth)
{
    return Get<BSTR>(unit, &_CodeUnit::get_CallersLine, depth);
}

KVB_API(BSTR) CU_CallersLineA(_CodeUnit* unit, short depth)
{
    return Ansi(Get<BSTR>(unit, &_CodeUnit::get_CallersLine, depth));
}

KVB_API(BSTR) CU_CaptionW(_CodeUnit* unit) { return Get<BSTR>(unit, &_CodeUnit::get_Caption); }

KVB_API(BSTR) CU_CaptionA(_CodeUnit* unit) { return Ansi(Get<BSTR>(unit, &_CodeUnit::get_Caption)); }

KVB_API(void) CU_CaptionPutW(_CodeUnit* unit, LPCWSTR value) { Call(unit, &_CodeUnit::put_Caption, value); }

KVB_API(void) CU_CaptionPutA(_CodeUnit* unit, LPCSTR value) { Call(unit, &_CodeUnit::put_Caption, value); }

KVB_API(BSTR) CU_CurrentLineW(_CodeUnit* unit) { return Get<BSTR>(unit, &_CodeUnit::get_CurrentLine); }

KVB_API(BSTR) CU_CurrentLineA(_CodeUnit* unit) { return Ansi(Get<BSTR>(unit, &_CodeUnit::get_CurrentLine)); }

KVB_API(IDispatch*) CU_DefaultCallBack(_CodeUnit* unit)
{
    return Get<IDispatch*>(unit, &_CodeUnit::get_DefaultCallBack);
}

KVB_API(int) CU_DoEvents(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_DoEvents); }

KVB_API(void) CU_DoEventsPut(_CodeUnit* unit, VARIANT_BOOL value) { Call(unit, &_CodeUnit::put_DoEvents, value); }

KVB_API(BSTR) CU_ErrorDescW(_CodeUnit* unit) { return Get<BSTR>(unit, &_CodeUnit::get_ErrorDesc); }

KVB_API(BSTR) CU_ErrorDescA(_CodeUnit* unit) { return Ansi(Get<BSTR>(unit, &_CodeUnit::get_ErrorDesc)); }

KVB_API(void) CU_ErrorDescPutW(_CodeUnit* unit, LPCWSTR value) { Call(unit, &_CodeUnit::put_ErrorDesc, value); }

KVB_API(void) CU_ErrorDescPutA(_CodeUnit* unit, LPCSTR value) { Call(unit, &_CodeUnit::put_ErrorDesc, value); }

KVB_API(short) CU_ErrorLimit(_CodeUnit* unit) { return Get<short>(unit, &_CodeUnit::get_ErrorLimit); }

KVB_API(void) CU_ErrorLimitPut(_CodeUnit* unit, short value) { Call(unit, &_CodeUnit::put_ErrorLimit, value); }

KVB_API(BSTR) CU_ErrorLineW(_CodeUnit* unit) { return Get<BSTR>(unit, &_CodeUnit::get_ErrorLine); }

KVB_API(BSTR) CU_ErrorLineA(_CodeUnit* unit) { return Ansi(Get<BSTR>(unit, &_CodeUnit::get_ErrorLine)); }

KVB_API(long) CU_ErrorLineNum(_CodeUnit* unit) { return Get<LONG>(unit, &_CodeUnit::get_ErrorLineNum); }

KVB_API(BSTR) CU_ErrorMacroNameW(_CodeUnit* unit) { return Get<BSTR>(unit, &_CodeUnit::get_ErrorMacroName); }

KVB_API(BSTR) CU_ErrorMacroNameA(_CodeUnit* unit) { return Ansi(Get<BSTR>(unit, &_CodeUnit::get_ErrorMacroName)); }

KVB_API(short) CU_ErrorOffset(_CodeUnit* unit) { return Get<short>(unit, &_CodeUnit::get_ErrorOffset); }

KVB_API(BSTR) CU_EvaluateW(_CodeUnit* unit, LPCWSTR expr, short depth)
{
    return Get<BSTR>(unit, &_CodeUnit::get_Evaluate, expr, depth);
}

KVB_API(BSTR) CU_EvaluateA(_CodeUnit* unit, LPCSTR expr, short depth)
{
    return Ansi(Get<BSTR>(unit, &_CodeUnit::get_Evaluate, expr, depth));
}

KVB_API(void) CU_EvaluatePutW(_CodeUnit* unit, LPCWSTR expr, short depth, LPCWSTR value)
{
    Call(unit, &_CodeUnit::put_Evaluate, expr, depth, value);
}

KVB_API(void) CU_EvaluatePutA(_CodeUnit* unit, LPCSTR expr, short depth, LPCSTR value)
{
    Call(unit, &_CodeUnit::put_Evaluate, expr, depth, value);
}

KVB_API(IDispatch*) CU_EvaluateObjectW(_CodeUnit* unit, LPCWSTR expr, short depth)
{
    return Get<IDispatch*>(unit, &_CodeUnit::get_EvaluateObject, expr, depth);
}

KVB_API(IDispatch*) CU_EvaluateObjectA(_CodeUnit* unit, LPCSTR expr, short depth)
{
    return Get<IDispatch*>(unit, &_CodeUnit::get_EvaluateObject, expr, depth);
}

KVB_API(int) CU_Evaluating(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_Evaluating); }

KVB_API(IUnknown*) CU_ExtensionType(_CodeUnit* unit, short index)
{
    return Get<IUnknown*>(unit, &_CodeUnit::get_ExtensionType, index);
}

KVB_API(BSTR) CU_ExtensionTypeNameW(_CodeUnit* unit, short index)
{
    return Get<BSTR>(unit, &_CodeUnit::get_ExtensionTypeName, index);
}

KVB_API(BSTR) CU_ExtensionTypeNameA(_CodeUnit* unit, short index)
{
    return Ansi(Get<BSTR>(unit, &_CodeUnit::get_ExtensionTypeName, index));
}

KVB_API(IDispatch*) CU_Fire(_CodeUnit* unit, VARIANT_BOOL debugging)
{
    return Get<IDispatch*>(unit, &_CodeUnit::get_Fire, debugging);
}

KVB_API(BSTR) CU_HelpFileW(_CodeUnit* unit) { return Get<BSTR>(unit, &_CodeUnit::get_HelpFile); }

KVB_API(BSTR) CU_HelpFileA(_CodeUnit* unit) { return Ansi(Get<BSTR>(unit, &_CodeUnit::get_HelpFile)); }

KVB_API(int) CU_IsActive(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_IsActive); }

KVB_API(int) CU_IsIdle(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_IsIdle); }

KVB_API(int) CU_IsPaused(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_IsPaused); }

KVB_API(int) CU_IsStopped(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_IsStopped); }

KVB_API(BSTR) CU_KeywordsW(_CodeUnit* unit) { return Get<BSTR>(unit, &_CodeUnit::get_Keywords); }

KVB_API(BSTR) CU_KeywordsA(_CodeUnit* unit) { return Ansi(Get<BSTR>(unit, &_CodeUnit::get_Keywords)); }

KVB_API(long) CU_LineNum(_CodeUnit* unit) { return Get<LONG>(unit, &_CodeUnit::get_LineNum); }

KVB_API(void) CU_LineNumPut(_CodeUnit* unit, long value) { Call(unit, &_CodeUnit::put_LineNum, value); }

KVB_API(BSTR) CU_MacroNameW(_CodeUnit* unit) { return Get<BSTR>(unit, &_CodeUnit::get_MacroName); }

KVB_API(BSTR) CU_MacroNameA(_CodeUnit* unit) { return Ansi(Get<BSTR>(unit, &_CodeUnit::get_MacroName)); }

KVB_API(short) CU_StackDepth(_CodeUnit* unit) { return Get<short>(unit, &_CodeUnit::get_StackDepth); }

KVB_API(void) CU_StackDepthPut(_CodeUnit* unit, short value) { Call(unit, &_CodeUnit::put_StackDepth, value); }

KVB_API(BSTR) CU_VersionW(_CodeUnit* unit) { return Get<BSTR>(unit, &_CodeUnit::get_Version); }

KVB_API(BSTR) CU_VersionA(_CodeUnit* unit) { return Ansi(Get<BSTR>(unit, &_CodeUnit::get_Version)); }

KVB_API(int) CU_Continue(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::Continue); }

KVB_API(int) CU_Halt(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::Halt); }

KVB_API(int) CU_HaltAll(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::HaltAll); }

KVB_API(int) CU_LoadW(_CodeUnit* unit, LPCWSTR macroName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::Load, macroName);
}

KVB_API(int) CU_LoadA(_CodeUnit* unit, LPCSTR macroName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::Load, macroName);
}

KVB_API(int) CU_Run(_CodeUnit* unit, short depth) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::Run, depth); }

KVB_API(void) CU_SetCallBack(_CodeUnit* unit, IDispatch* callback) { Call(unit, &_CodeUnit::SetCallBack, callback); }

KVB_API(int) CU_StartW(_CodeUnit* unit, LPCWSTR macroName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::Start, macroName);
}

KVB_API(int) CU_StartA(_CodeUnit* unit, LPCSTR macroName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::Start, macroName);
}

KVB_API(int) CU_Step(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::Step); }

KVB_API(int) CU_Stop(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::Stop); }

KVB_API(int) CU_ToggleBreakW(_CodeUnit* unit, LPCWSTR macroName, long lineNum)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::ToggleBreak, macroName, lineNum);
}

KVB_API(int) CU_ToggleBreakA(_CodeUnit* unit, LPCSTR macroName, long lineNum)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::ToggleBreak, macroName, lineNum);
}

KVB_API(int) CU_UnloadW(_CodeUnit* unit, LPCWSTR macroName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::Unload, macroName);
}

KVB_API(int) CU_UnloadA(_CodeUnit* unit, LPCSTR macroName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::Unload, macroName);
}

KVB_API(BSTR) CU_BlockedKeywordsW(_CodeUnit* unit) { return Get<BSTR>(unit, &_CodeUnit::get_BlockedKeywords); }

KVB_API(BSTR) CU_BlockedKeywordsA(_CodeUnit* unit) { return Ansi(Get<BSTR>(unit, &_CodeUnit::get_BlockedKeywords)); }

KVB_API(void) CU_BlockedKeywordsPutW(_CodeUnit* unit, LPCWSTR value)
{
    Call(unit, &_CodeUnit::put_BlockedKeywords, value);
}

KVB_API(void) CU_BlockedKeywordsPutA(_CodeUnit* unit, LPCSTR value)
{
    Call(unit, &_CodeUnit::put_BlockedKeywords, value);
}

KVB_API(BSTR) CU_LoadedMacroNameW(_CodeUnit* unit, short index)
{
    return Get<BSTR>(unit, &_CodeUnit::get_LoadedMacroName, index);
}

KVB_API(BSTR) CU_LoadedMacroNameA(_CodeUnit* unit, short index)
{
    return Ansi(Get<BSTR>(unit, &_CodeUnit::get_LoadedMacroName, index));
}

KVB_API(_Handler*) CU_CreateHandlerW(_CodeUnit* unit, LPCWSTR prototype)
{
    return Get<_Handler*>(unit, &_CodeUnit::CreateHandler, prototype);
}

KVB_API(_Handler*) CU_CreateHandlerA(_CodeUnit* unit, LPCSTR prototype)
{
    return Get<_Handler*>(unit, &_CodeUnit::CreateHandler, prototype);
}

KVB_API(int) CU_IsMacroW(_CodeUnit* unit, LPCWSTR macroName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_IsMacro, macroName);
}

KVB_API(int) CU_IsMacroA(_CodeUnit* unit, LPCSTR macroName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_IsMacro, macroName);
}

KVB_API(int) CU_Shutdown(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::Shutdown); }

KVB_API(int) CU_RemoveExtensionsW(_CodeUnit* unit, LPCWSTR prefix)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::RemoveExtensions, prefix);
}

KVB_API(int) CU_RemoveExtensionsA(_CodeUnit* unit, LPCSTR prefix)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::RemoveExtensions, prefix);
}

KVB_API(BSTR) CU_PrototypesW(_CodeUnit* unit, LPCWSTR prefix)
{
    return Get<BSTR>(unit, &_CodeUnit::get_Prototypes, prefix);
}

KVB_API(BSTR) CU_PrototypesA(_CodeUnit* unit, LPCSTR prefix)
{
    return Ansi(Get<BSTR>(unit, &_CodeUnit::get_Prototypes, prefix));
}

KVB_API(int) CU_RenameW(_CodeUnit* unit, LPCWSTR oldMacroName, LPCWSTR newMacroName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::Rename, oldMacroName, newMacroName);
}

KVB_API(int) CU_RenameA(_CodeUnit* unit, LPCSTR oldMacroName, LPCSTR newMacroName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::Rename, oldMacroName, newMacroName);
}

KVB_API(BSTR) CU_MacroKeywordsW(_CodeUnit* unit, LPCWSTR macroName)
{
    return Get<BSTR>(unit, &_CodeUnit::get_MacroKeywords, macroName);
}

KVB_API(BSTR) CU_MacroKeywordsA(_CodeUnit* unit, LPCSTR macroName)
{
    return Ansi(Get<BSTR>(unit, &_CodeUnit::get_MacroKeywords, macroName));
}

KVB_API(_Handlers*) CU_CreateHandlersW(_CodeUnit* unit, LPCWSTR prefix, IDispatch* eventObj)
{
    return Get<_Handlers*>(unit, &_CodeUnit::CreateHandlers, prefix, eventObj);
}

KVB_API(_Handlers*) CU_CreateHandlersA(_CodeUnit* unit, LPCSTR prefix, IDispatch* eventObj)
{
    return Get<_Handlers*>(unit, &_CodeUnit::CreateHandlers, prefix, eventObj);
}

KVB_API(int) CU_IsMacroActiveW(_CodeUnit* unit, LPCWSTR macroName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_IsMacroActive, macroName);
}

KVB_API(int) CU_IsMacroActiveA(_CodeUnit* unit, LPCSTR macroName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_IsMacroActive, macroName);
}

KVB_API(IDispatch*) CU_MacroW(_CodeUnit* unit, LPCWSTR macroName, VARIANT_BOOL newInstance)
{
    return Get<IDispatch*>(unit, &_CodeUnit::Macro, macroName, newInstance);
}

KVB_API(IDispatch*) CU_MacroA(_CodeUnit* unit, LPCSTR macroName, VARIANT_BOOL newInstance)
{
    return Get<IDispatch*>(unit, &_CodeUnit::Macro, macroName, newInstance);
}

KVB_API(long) CU_BreakLineNumW(_CodeUnit* unit, LPCWSTR macroName, short index)
{
    return Get<LONG>(unit, &_CodeUnit::get_BreakLineNum, macroName, index);
}

KVB_API(long) CU_BreakLineNumA(_CodeUnit* unit, LPCSTR macroName, short index)
{
    return Get<LONG>(unit, &_CodeUnit::get_BreakLineNum, macroName, index);
}

KVB_API(int) CU_AddExtensionW(_CodeUnit* unit, LPCWSTR prefix, IDispatch* extObj)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::AddExtensionEx, prefix, extObj);
}

KVB_API(int) CU_AddExtensionA(_CodeUnit* unit, LPCSTR prefix, IDispatch* extObj)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::AddExtensionEx, prefix, extObj);
}

KVB_API(IUnknown*) CU_ExtensionTypeExW(_CodeUnit* unit, LPCWSTR macro, short index)
{
    return Get<IUnknown*>(unit, &_CodeUnit::get_ExtensionTypeEx, macro, index);
}

KVB_API(IUnknown*) CU_ExtensionTypeExA(_CodeUnit* unit, LPCSTR macro, short index)
{
    return Get<IUnknown*>(unit, &_CodeUnit::get_ExtensionTypeEx, macro, index);
}

KVB_API(BSTR) CU_ExtensionTypeNameExW(_CodeUnit* unit, LPCWSTR macro, short index)
{
    return Get<BSTR>(unit, &_CodeUnit::get_ExtensionTypeNameEx, macro, index);
}

KVB_API(BSTR) CU_ExtensionTypeNameExA(_CodeUnit* unit, LPCSTR macro, short index)
{
    return Ansi(Get<BSTR>(unit, &_CodeUnit::get_ExtensionTypeNameEx, macro, index));
}

KVB_API(BSTR) CU_ExtensionTypesW(_CodeUnit* unit, LPCWSTR macro, VARIANT* types)
{
    return Get<BSTR>(unit, &_CodeUnit::get_ExtensionTypes, macro, types);
}

KVB_API(BSTR) CU_ExtensionTypesA(_CodeUnit* unit, LPCSTR macro, VARIANT* types)
{
    return Ansi(Get<BSTR>(unit, &_CodeUnit::get_ExtensionTypes, macro, types));
}

KVB_API(long) CU_ErrorNumber(_CodeUnit* unit) { return Get<LONG>(unit, &_CodeUnit::get_ErrorNumber); }

KVB_API(BSTR) CU_ErrorSourceW(_CodeUnit* unit) { return Get<BSTR>(unit, &_CodeUnit::get_ErrorSource); }

KVB_API(BSTR) CU_ErrorSourceA(_CodeUnit* unit) { return Ansi(Get<BSTR>(unit, &_CodeUnit::get_ErrorSource)); }

KVB_API(BSTR) CU_ErrorHelpFileW(_CodeUnit* unit) { return Get<BSTR>(unit, &_CodeUnit::get_ErrorHelpFile); }

KVB_API(BSTR) CU_ErrorHelpFileA(_CodeUnit* unit) { return Ansi(Get<BSTR>(unit, &_CodeUnit::get_ErrorHelpFile)); }

KVB_API(long) CU_ErrorHelpContext(_CodeUnit* unit) { return Get<LONG>(unit, &_CodeUnit::get_ErrorHelpContext); }

KVB_API(long) CU_Special(_CodeUnit* unit, long kind, long arg)
{
    return Get<LONG>(unit, &_CodeUnit::Special, kind, arg);
}

KVB_API(int) CU_ProjectCreateW(_CodeUnit* unit, LPCWSTR projectName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::ProjectCreate, projectName);
}

KVB_API(int) CU_ProjectCreateA(_CodeUnit* unit, LPCSTR projectName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::ProjectCreate, projectName);
}

KVB_API(int) CU_ProjectDestroyW(_CodeUnit* unit, LPCWSTR projectName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::ProjectDestroy, projectName);
}

KVB_API(int) CU_ProjectDestroyA(_CodeUnit* unit, LPCSTR projectName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::ProjectDestroy, projectName);
}

KVB_API(int) CU_IsProjectW(_CodeUnit* unit, LPCWSTR projectName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_IsProject, projectName);
}

KVB_API(int) CU_IsProjectA(_CodeUnit* unit, LPCSTR projectName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_IsProject, projectName);
}

KVB_API(void) CU_HelpFilePutW(_CodeUnit* unit, LPCWSTR value) { Call(unit, &_CodeUnit::put_HelpFile, value); }

KVB_API(void) CU_HelpFilePutA(_CodeUnit* unit, LPCSTR value) { Call(unit, &_CodeUnit::put_HelpFile, value); }

KVB_API(int) CU_DesignMode(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_DesignMode); }

KVB_API(void) CU_DesignModePut(_CodeUnit* unit, VARIANT_BOOL value) { Call(unit, &_CodeUnit::put_DesignMode, value); }

KVB_API(int) CU_DesignModeVisible(_CodeUnit* unit)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_DesignModeVisible);
}

KVB_API(void) CU_DesignModeVisiblePut(_CodeUnit* unit, VARIANT_BOOL value)
{
    Call(unit, &_CodeUnit::put_DesignModeVisible, value);
}

KVB_API(int) CU_EventMode(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_EventMode); }

KVB_API(void) CU_EventModePut(_CodeUnit* unit, VARIANT_BOOL value) { Call(unit, &_CodeUnit::put_EventMode, value); }

KVB_API(int) CU_EventModeLoaded(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_EventModeLoaded); }

KVB_API(BSTR) CU_HiddenCodeW(_CodeUnit* unit) { return Get<BSTR>(unit, &_CodeUnit::get_HiddenCode); }

KVB_API(BSTR) CU_HiddenCodeA(_CodeUnit* unit) { return Ansi(Get<BSTR>(unit, &_CodeUnit::get_HiddenCode)); }

KVB_API(void) CU_HiddenCodePutW(_CodeUnit* unit, LPCWSTR value) { Call(unit, &_CodeUnit::put_HiddenCode, value); }

KVB_API(void) CU_HiddenCodePutA(_CodeUnit* unit, LPCSTR value) { Call(unit, &_CodeUnit::put_HiddenCode, value); }

KVB_API(int) CU_Paused(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_Paused); }

KVB_API(void) CU_PausedPut(_CodeUnit* unit, VARIANT_BOOL value) { Call(unit, &_CodeUnit::put_Paused, value); }

KVB_API(int) CU_Running(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::get_Running); }

KVB_API(void) CU_RunningPut(_CodeUnit* unit, VARIANT_BOOL value) { Call(unit, &_CodeUnit::put_Running, value); }

KVB_API(void) CU_ActionW(_CodeUnit* unit, LPCWSTR param, long id) { Call(unit, &_CodeUnit::Action, param, id); }

KVB_API(void) CU_ActionA(_CodeUnit* unit, LPCSTR param, long id) { Call(unit, &_CodeUnit::Action, param, id); }

KVB_API(int) CU_LoadHiddenCode(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::LoadHiddenCode); }

KVB_API(int) CU_RunFileW(_CodeUnit* unit, LPCWSTR macroName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::RunFile, macroName);
}

KVB_API(int) CU_RunFileA(_CodeUnit* unit, LPCSTR macroName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::RunFile, macroName);
}

KVB_API(int) CU_RunThisW(_CodeUnit* unit, LPCWSTR code) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::RunThis, code); }

KVB_API(int) CU_RunThisA(_CodeUnit* unit, LPCSTR code) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::RunThis, code); }

KVB_API(int) CU_SyntaxCheckW(_CodeUnit* unit, LPCWSTR macroName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::SyntaxCheck, macroName);
}

KVB_API(int) CU_SyntaxCheckA(_CodeUnit* unit, LPCSTR macroName)
{
    return Get<VARIANT_BOOL>(unit, &_CodeUnit::SyntaxCheck, macroName);
}

KVB_API(int) CU_UnloadHiddenCode(_CodeUnit* unit) { return Get<VARIANT_BOOL>(unit, &_CodeUnit::UnloadHiddenCode); }

KVB_API(BSTR) CU_MacroCaptionW(_CodeUnit* unit, LPCWSTR macroName)
{
    return Get<BSTR>(unit, &_CodeUnit::MacroCaption, macroName);
}

KVB_API(BSTR) CU_MacroCaptionA(_CodeUnit* unit, LPCSTR macroName)
{
    return Ansi(Get<BSTR>(unit, &_CodeUnit::MacroCaption, macroName));
}

KVB_API(BSTR) CU_MacroNetNamesW(_CodeUnit* unit, LPCWSTR macroName, long flags, LPCWSTR prefix, LPCWSTR imports)
{
    return Get<BSTR>(unit, &_CodeUnit::MacroNetNames, macroName, flags, prefix, imports);
}

KVB_API(BSTR) CU_MacroNetNamesA(_CodeUnit* unit, LPCSTR macroName, long flags, LPCSTR prefix, LPCSTR imports)
{
    return Ansi(Get<BSTR>(unit, &_CodeUnit::MacroNetNames, macroName, flags, prefix, imports));
}

KVB_API(_Result*) CU_QueryW(_CodeUnit* unit, LPCWSTR command, SAFEARRAY** arguments)
{
    return Get<_Result*>(unit, &_CodeUnit::Query, command, arguments);
}

KVB_API(_Result*) CU_QueryA(_CodeUnit* unit, LPCSTR command, SAFEARRAY** arguments)
{
    return Get<_Result*>(unit, &_CodeUnit::Query, command, arguments);
}
