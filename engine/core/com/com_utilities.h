// Small services for talking to COM objects. Null objects are accepted everywhere, and failures give neutral answers.
#pragma once

#include "automation/types.h"
#include "base/com_ptr.h"
#include "engine/core/error_numbers.h"
#include "engine/core/text.h"

#include <optional>
#include <span>

struct _Box;

namespace kvb {

// Identifiers.

GUID NewGuid();
std::optional<GUID> IidFromText(WideText text);
/// That of IDispatch when the type cannot tell.
GUID GetTypeInfoGuid(ITypeInfo* type);
GUID GetTypeLibGuid(ITypeLib* library);
GUID RecordGuid(IRecordInfo* record);

// Records and arrays.

ComPtr<IRecordInfo> SafeArrayGetRecordInfoOpt(SAFEARRAY* array);
/// The interface of an array's objects; all zero for an array that names none.
GUID SafeArrayGetIIDOpt(SAFEARRAY* array);

// Names and member ids. An unknown name has the id DISPID_UNKNOWN.

/// For MEMBERID_NIL, the type's own name.
OwnedWString GetTypeMemberName(ITypeInfo* type, MEMBERID member);
OwnedWString GetTypeLibName(ITypeLib* library);
/// `ids` has room for as many as there are names.
bool GetIdsOfNamesEnglish(IDispatch* object, std::span<const wchar_t* const> names, DISPID* ids);
bool GetIdsOfNamesInType(ITypeInfo* type, std::span<const wchar_t* const> names, MEMBERID* ids);
DISPID FindDispatchId(IDispatch* object, WideText name);
DISPID FindTypeMemberId(ITypeInfo* type, WideText name);

// Type information.

ComPtr<ITypeComp> GetTypeCompOf(ITypeInfo* type);
ComPtr<ITypeInfo> GetDispatchTypeInfo(IDispatch* object);
ComPtr<ITypeLib> GetTypeLibOf(ITypeInfo* type);
/// The dispatch interface of a type: of a coclass, its default one.
ComPtr<ITypeInfo> GetDispatchTypeOf(ITypeInfo* type);

// Errors and creation.

/// Turns the failure of a call on `object` into a macro error, using any error information that it left.
/// `exception` is the .NET exception that the call gave; it supplies the failure when `result` is a success.
void HResultToError(IUnknown* object, HRESULT result, _Box* exception = nullptr);

/// Creates, runs and initialises an object from its ProgID or the text of its class id. Answers the error, not raised.
std::optional<Error> CreateObjectCore(WideText className, ComPtr<IUnknown>& object);
std::optional<Error> CreateObjectDispatch(WideText className, ComPtr<IDispatch>& object);
HRESULT InitNewIfPersistent(IUnknown* object);

/// Whether the object may be used from any thread, by the selected code unit's setting.
bool IsAgileObject(IUnknown* object);

} // namespace kvb
