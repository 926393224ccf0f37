// Module instances and delegates as COM objects.
#pragma once

#include "base/com_object.h"
#include "engine/core/text.h"

struct _Box;

namespace kvb {

class DumpWriter;
class CodeUnit;
class KV_Macrodisp;
class KV_Macroobject;
class KV_UserBlock;

// Each of these initialises the instance, and answers null when that fails or the module's kind rules it out.

/// The one object of a default instance.
ComPtr<IDispatch> GetDefaultInstanceObject(KV_Macroobject& instance);
/// The object of any instance, as `Me` gives it.
ComPtr<IDispatch> GetInstanceObject(KV_Macroobject& instance);
/// The first object of an instance that was just made. A failure destroys the instance.
ComPtr<IDispatch> GetNewInstanceObject(KV_Macroobject& instance);
/// The object of another instance of the same module. `argument` goes to the host's NewMacroInstance.
ComPtr<IDispatch> CreateModuleObject(KV_Macroobject& defaultInstance, WideText argument = {});
ComPtr<IDispatch> GetDelegateObject(KV_Macroobject& instance, KV_UserBlock& procedure);

/// `_CodeUnit.Macro`.
ComPtr<IDispatch> GetMacroObject(CodeUnit& code, WideText macroName, bool newInstance);

// Recognising the code unit's own objects. Anything else gives null.

KV_Macroobject* MacroObjectFromDispatch(CodeUnit& code, IUnknown* object);
KV_Macrodisp* DelegateFromDispatch(CodeUnit& code, IUnknown* object);
KV_UserBlock* DelegateTargetFromDispatch(CodeUnit& code, IUnknown* object, KV_Macroobject*& instance);

} // namespace kvb
