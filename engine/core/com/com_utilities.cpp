// Small services for talking to COM objects.
#include "engine/core/com/com_utilities.h"

#include "base/type_descriptions.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"

#include <korvane/automation.h>
#include <korvane/interfaces.h>

namespace kvb {

namespace {

constexpr LCID kEnglishNames = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);

LPOLESTR* AsOleNames(std::span<const wchar_t* const> names) { return const_cast<LPOLESTR*>(names.data()); }

/// The failures for which the engine has words of its own.
std::optional<Error> OwnErrorFor(HRESULT result)
{
    switch (result) {
    case DISP_E_TYPEMISMATCH: return Error::TypeMismatch;
    case DISP_E_OVERFLOW: return Error::Overflow;
    case DISP_E_BADINDEX: return Error::AutomationBadIndex;
    default: return std::nullopt;
    }
}

int32_t ErrorNumberFor(HRESULT result)
{
    const bool isBasicError = HIWORD(result) == HIWORD(MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 0));
    const int32_t number = isBasicError ? LOWORD(result) : result;
    return number != 0 ? number : ToNumber(Error::Automation);
}

std::optional<CLSID> InProcessUnmarshalClass(IMarshal& marshal)
{
    CLSID unmarshaler;
    if (FAILED(marshal.GetUnmarshalClass(IID_NULL, nullptr, MSHCTX_INPROC, nullptr, 0, &unmarshaler)))
        return std::nullopt;
    return unmarshaler;
}

std::optional<CLSID> AskFreeThreadedMarshaler()
{
    ComPtr<IUnknown> marshaler;
    CoCreateFreeThreadedMarshaler(nullptr, marshaler.Put());
    const ComPtr<IMarshal> marshal = Query<IMarshal>(marshaler);
    return marshal ? InProcessUnmarshalClass(*marshal) : std::nullopt;
}

} // namespace

GUID NewGuid()
{
    GUID guid;
    return SUCCEEDED(CoCreateGuid(&guid)) ? guid : GUID{};
}

std::optional<GUID> IidFromText(WideText text)
{
    GUID guid;
    if (FAILED(IIDFromString(text.c_str(), &guid))) return std::nullopt;
    return guid;
}

GUID GetTypeInfoGuid(ITypeInfo* type)
{
    const TypeAttr attributes(type);
    return attributes ? attributes->guid : IID_IDispatch;
}

GUID GetTypeLibGuid(ITypeLib* library)
{
    const LibAttr attributes(library);
    return attributes ? attributes->guid : GUID{};
}

GUID RecordGuid(IRecordInfo* record)
{
    GUID guid;
    return record && SUCCEEDED(record->GetGuid(&guid)) ? guid : GUID{};
}

ComPtr<IRecordInfo> SafeArrayGetRecordInfoOpt(SAFEARRAY* array)
{
    IRecordInfo* record = nullptr;
    return array && SUCCEEDED(SafeArrayGetRecordInfo(array, &record)) ? Adopt(record) : nullptr;
}

GUID SafeArrayGetIIDOpt(SAFEARRAY* array)
{
    if (!array || !(array->fFeatures & (FADF_HAVEIID | FADF_DISPATCH))) return {};
    GUID iid;
    return SUCCEEDED(SafeArrayGetIID(array, &iid)) ? iid : IID_IDispatch;
}

OwnedWString GetTypeMemberName(ITypeInfo* type, MEMBERID member) { return NameOf(type, member).Text(); }

OwnedWString GetTypeLibName(ITypeLib* library)
{
    Bstr name;
    if (library) library->GetDocumentation(MEMBERID_NIL, name.Put(), nullptr, nullptr, nullptr);
    return name.Text();
}

bool GetIdsOfNamesEnglish(IDispatch* object, std::span<const wchar_t* const> names, DISPID* ids)
{
    return object && object->GetIDsOfNames(IID_NULL, AsOleNames(names), names.size(), kEnglishNames, ids) == S_OK;
}

bool GetIdsOfNamesInType(ITypeInfo* type, std::span<const wchar_t* const> names, MEMBERID* ids)
{
    return type && type->GetIDsOfNames(AsOleNames(names), names.size(), ids) == S_OK;
}

DISPID FindDispatchId(IDispatch* object, WideText name) { return OA_GetDispatchIDW(object, name.c_str()); }
DISPID FindTypeMemberId(ITypeInfo* type, WideText name) { return OA_GetTypeDispatchIDW(type, name.c_str()); }

ComPtr<ITypeComp> GetTypeCompOf(ITypeInfo* type) { return type ? Adopt(OA_GetComp(type)) : nullptr; }
ComPtr<ITypeInfo> GetDispatchTypeInfo(IDispatch* object) { return object ? Adopt(OA_GetType(object)) : nullptr; }
ComPtr<ITypeLib> GetTypeLibOf(ITypeInfo* type) { return type ? Adopt(OA_GetTypeLib(type, nullptr)) : nullptr; }
ComPtr<ITypeInfo> GetDispatchTypeOf(ITypeInfo* type) { return type ? Adopt(OA_GetDispatchType(type)) : nullptr; }

void HResultToError(IUnknown* object, HRESULT result, _Box* exception)
{
    if (SUCCEEDED(result) && exception) {
        result = exception->ThrowException();
        object = exception;
    }
    if (const std::optional<Error> own = OwnErrorFor(result)) return RaiseErrorEx(*own, nullptr, exception);

    ComPtr<IErrorInfo> info;
    CodeUnit* unit = PeekSelectedUnit();
    if (!unit || !Query<ISupportErrorInfo>(object) || GetErrorInfo(0, info.Put()) != S_OK)
        return RaiseHResultError(Error::Automation, result, exception);

    Bstr source, description, helpFile;
    DWORD helpContext = 0;
    info->GetSource(source.Put());
    info->GetDescription(description.Put());
    info->GetHelpFile(helpFile.Put());
    info->GetHelpContext(&helpContext);
    unit->RaiseRunError(ErrorNumberFor(result), source.View(), description.View(), helpFile.View(), helpContext,
                        exception);
}

std::optional<Error> CreateObjectCore(WideText className, ComPtr<IUnknown>& object)
{
    CLSID id;
    if (className.empty() ||
        (FAILED(CLSIDFromString(className.c_str(), &id)) && FAILED(CLSIDFromProgID(className.c_str(), &id))))
        return Error::AutomationServerNotFound;
    ComPtr<IUnknown> created;
    if (FAILED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                created.PutVoid())) ||
        FAILED(OleRun(created.Get())))
        return Error::AutomationCannotCreate;
    InitNewIfPersistent(created.Get());
    object = std::move(created);
    return std::nullopt;
}

std::optional<Error> CreateObjectDispatch(WideText className, ComPtr<IDispatch>& object)
{
    ComPtr<IUnknown> created;
    if (const std::optional<Error> error = CreateObjectCore(className, created)) return error;
    object = Query<IDispatch>(created);
    return object ? std::nullopt : std::optional(Error::Automation);
}

HRESULT InitNewIfPersistent(IUnknown* object)
{
    const ComPtr<IPersistStreamInit> persistent = Query<IPersistStreamInit>(object);
    return persistent ? persistent->InitNew() : S_OK;
}

bool IsAgileObject(IUnknown* object)
{
    // What .NET objects give.
    constexpr CLSID kManagedMarshaler = {0x3F281000, 0xE95A, 0x11D2, {0x88, 0x6B, 0x00, 0xC0, 0x4F, 0x86, 0x9F, 0x04}};

    const ObjectThreading setting = SelectedUnit().GetObjectThreading();
    if (setting != ObjectThreading::AskMarshaler) return setting == ObjectThreading::All;
    const ComPtr<IMarshal> marshal = Query<IMarshal>(object);
    if (!marshal) return true;
    static const std::optional<CLSID> freeThreaded = AskFreeThreadedMarshaler();
    const std::optional<CLSID> unmarshaler = InProcessUnmarshalClass(*marshal);
    return unmarshaler && (*unmarshaler == kManagedMarshaler || (freeThreaded && *unmarshaler == *freeThreaded));
}

} // namespace kvb
