// The type information that describes modules and their types to COM.
#pragma once

#include "base/com_ptr.h"

namespace kvb {

class CodeUnit;
class KV_Macro;
class KV_Type;
class KV_TypeInfo;
class KV_TypeLib;

enum class TypeInfoKind {
    /// A record, an enumeration or an object type that a module declares.
    Declared = -1,
    /// The members of a module, or the one of a delegate.
    Interface,
    Coclass,
    Events,
};

/// Part of every type: what has been generated for it so far. The objects are not kept alive; those that clients
/// still hold when the type dies answer E_FAIL from then on.
class GeneratedTypes : Pinned {
public:
    GeneratedTypes() = default;
    ~GeneratedTypes() { Detach(); }
    void Detach();

private:
    friend class KV_TypeInfo;
    friend class KV_TypeLib;

    KV_TypeInfo* described_[4] = {};
    KV_TypeLib* library_ = nullptr;
};

/// `type` is one that a module declares, or the module's own.
ComPtr<ITypeInfo> TypeInfoFor(KV_Type& type, TypeInfoKind kind);

/// The events of a module's type or of an imported class; null when there are none.
ComPtr<ITypeInfo> TypeInfoOfType(KV_Type& type);

/// The module whose events `type` describes, when that is generated information of this code unit.
KV_Macro* MacroOfEventTypeInfo(CodeUnit& code, ITypeInfo* type);

/// The description of a declared record or enumeration, or the interface of an object type.
ComPtr<ITypeInfo> RecordTypeInfo(KV_Type& type);

} // namespace kvb
