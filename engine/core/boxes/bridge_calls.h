// The engine's calls on the bridge of the selected code unit, which start it on first use.
// Without a bridge they raise nothing and answer null, 0 or false.
#pragma once

#include "engine/core/boxes/box_calls.h"
#include "engine/core/values/value.h"

namespace kvb {

// Boxes and types.

ComPtr<_Box> CreateNetBox();
ComPtr<_Box> NetBoxCast(_Box* box, CastKind kind, TypeMask type);
bool NetBoxIsAVT(_Box* box, TypeMask type);
bool NetTypeIsAVT(_NetType* netType, TypeMask type);
Bstr NetBoxFormat(_Box* box, std::wstring_view style);
/// `lengths` runs from the last dimension to the first.
void NetRedimArray(_Box*& variable, TypeMask elementType, std::span<const int32_t> lengths);

/// The System.Type object; null for the engine's own classes, records and enumerations.
ComPtr<_Box> NetTypeFromTypeMask(TypeMask type);
Bstr GetNetTypeName(TypeMask type);
int32_t NetCookieFromTypeMask(TypeMask type);

struct ResolvedNetType {
    static constexpr int32_t kUnknown = -1;
    /// Also the answer when the bridge is absent or fails.
    static constexpr int32_t kAmbiguous = -2;

    /// A type mask, or one of the two above.
    int32_t code = kAmbiguous;
    ComPtr<_NetType> type;
};
ResolvedNetType ResolveNetTypeName(_NetContext* context, std::wstring_view name);

// Members.

/// The bridge's InvokeKind for a use of a member.
short NetInvokeKind(AssignKind use, bool throughType);
/// The type of a member use; none when it is not valid. An assignment counts one more argument than `argumentTypes`.
TypeMask NetValidate(TypeMask type, std::wstring_view member, AssignKind use, bool throughType,
                     std::span<const TypeMask> argumentTypes, std::span<KV_* const> argumentNames);
/// Null for no names.
SafeArray MakeNameArray(std::span<KV_* const> names);
/// After a member call: hands each box of `arguments` to its by-reference argument and pops the `count` values.
/// With `hasAssignedValue`, the first of them is the assigned value, which gets nothing back.
void WriteBackBoxArgs(CodeUnit& unit, SafeArray arguments, size_t count, bool hasAssignedValue);

// Exceptions.

ComPtr<_Box> NetCreateCOMException(int32_t number, std::wstring_view source, std::wstring_view message,
                                   std::wstring_view helpFile, int32_t helpContext);
/// Makes the exception a run-time error of the macro.
void NetRaiseError(_Box* exception);

// Delegates. `cache` is the box variable in which the bridge keeps what it made for `macroDelegate`.

ComPtr<_Box> NetManageDelegates(_Box*& cache, TypeMask type, IDispatch* macroDelegate);
ComPtr<_Box> NetManageDelegates2(_Box*& cache, _Box* eventSource, std::wstring_view eventName,
                                 IDispatch* macroDelegate);
void NetReleaseDelegates(_Box* cache);

// Assemblies and name contexts.

ComPtr<IDispatch> NetLoadAssembly(std::wstring_view name);
ComPtr<IDispatch> NetLoadAssemblyFile(std::wstring_view path);
ComPtr<_NetContext> CreateNetContext(_NetContext* parent);

enum class AssemblyAddition { NotAdded = -1, Failed = 0, Added = 1 };
AssemblyAddition NetContextAddAssembly(_NetContext* context, bool system, bool user, IDispatch* assembly);
/// True also for a null context.
bool NetContextAddImport(_NetContext* context, std::wstring_view prefix);
void NetContextDetach(_NetContext* context);

/// False only when the bridge says that it still holds objects.
bool CleanupNetBridge(_NetUtil* bridge);

} // namespace kvb
