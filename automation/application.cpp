// The start and the end of a host that is itself an automation server.
#include "automation/digits.h"
#include "automation/strings.h"
#include "automation/types.h"
#include "base/boundary.h"
#include "base/type_descriptions.h"

namespace kvb {
namespace {

static_assert(sizeof(OaAppInfo) == 36);

/// The application object's type and, when that comes from the type library, what the registry says of it.
struct ApplicationType {
    ComPtr<ITypeInfo> type;
    std::wstring classId, libraryId, libraryKey, libraryPath;
};

ApplicationType LoadApplicationType(const wchar_t* text)
{
    ApplicationType result;
    if (*text != L'{') {
        result.type = Adopt(OA_CreateTypeW(text));
        return result;
    }
    const auto library = LoadModuleTypeLib(nullptr, result.libraryPath);
    const LibAttr attributes(library.Get());
    GUID id;
    if (!attributes || !GuidFromText(text, id)) return result;
    result.type = Adopt(OA_GetDispatchType(Adopt(OA_LoadType(library.Get(), &id)).Get()));
    result.classId = text;
    result.libraryId = GuidToText(attributes->guid);
    result.libraryKey = L"TypeLib\\" + result.libraryId + L'\\' + std::to_wstring(attributes->wMajorVerNum) + L'.' +
                        std::to_wstring(attributes->wMinorVerNum) + L'\\' + HexDigits(attributes->lcid, 1) + L"\\win32";
    return result;
}

/// The class id that an earlier start registered, or else a new one; empty on failure.
std::wstring ClassIdOf(const std::wstring& progId)
{
    wchar_t registered[64];
    LONG size = sizeof registered;
    if (RegQueryValueW(HKEY_CLASSES_ROOT, (progId + L"\\Clsid").c_str(), registered, &size) == ERROR_SUCCESS &&
        *registered)
        return registered;
    GUID id;
    return SUCCEEDED(CoCreateGuid(&id)) ? GuidToText(id) : L"";
}

void RegisterAutomationServer(const std::wstring& progId, const ApplicationType& application)
{
    wchar_t program[2 * MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, std::size(program));
    if (length == 0 || length >= std::size(program)) return;
    const std::wstring classId = application.classId.empty() ? ClassIdOf(progId) : application.classId;
    if (classId.empty()) return;

    const auto write = [](const std::wstring& key, const std::wstring& value) {
        RegSetValueW(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), 0);
    };
    const std::wstring classKey = L"CLSID\\" + classId;
    write(progId, L"IDispatch");
    write(progId + L"\\Clsid", classId);
    write(classKey, progId);
    write(classKey + L"\\ProgID", progId);
    // Without the quotes, a path with a blank could start another program.
    write(classKey + L"\\LocalServer32", L'"' + std::wstring(program) + L"\" /Automation");
    if (application.libraryId.empty()) return;
    write(classKey + L"\\TypeLib", application.libraryId);
    write(application.libraryKey, application.libraryPath);
}

bool IsServerLaunch(const wchar_t* commandLine)
{
    constexpr std::wstring_view kSwitch = L"Automation";
    return commandLine && (*commandLine == L'-' || *commandLine == L'/') &&
           _wcsnicmp(commandLine + 1, kSwitch.data(), kSwitch.size()) == 0;
}

IUnknown* __stdcall CreateApplication(ITypeInfo* type, void* info)
{
    return OA_AppCreateDispatch(type, static_cast<OaAppInfo*>(info));
}

void __stdcall DestroyApplication(void* instance, void* info)
{
    OA_AppDataDestroy(instance, static_cast<OaAppInfo*>(info));
}

bool StartApplication(OaAppInfo& info, const wchar_t* commandLine)
{
    if (!info.type && !info.progId && !info.create && !info.destroy) return true;
    if (!info.type) return false;
    const bool multipleUse = *info.type == L'*';
    const ApplicationType application = LoadApplicationType(info.type + multipleUse);
    if (!application.type) return false;

    if (IsServerLaunch(commandLine)) {
        info.factory = OA_CreateClass(application.type.Get(), CreateApplication, nullptr, &info);
        return OA_RegisterClassObjectW(info.factory, info.progId, multipleUse, &info.classCookie);
    }
    if (info.progId && *info.progId) RegisterAutomationServer(info.progId, application);
    return OA_AppCreateDispatch(application.type.Get(), &info) != nullptr; // the record keeps this reference
}

} // namespace

KVB_API(BOOL) OA_InitializeApplication(OaAppInfo* info, LPCWSTR commandLine)
{
    if (!info || info->size != sizeof *info) return FALSE;
    *info = {info->size, info->type, info->progId, info->create, info->destroy};
    if (!OA_Initialize()) return FALSE;
    if (Boundary(false, [&] { return StartApplication(*info, commandLine); })) return TRUE;
    OA_UninitializeApplication(info);
    return FALSE;
}

KVB_API(void) OA_UninitializeApplication(OaAppInfo* info)
{
    if (!info) return;
    {
        // When a client started the program, all references to the application object are the clients'.
        const auto application = info->factory ? ComPtr(info->application) : Adopt(info->application);
        OA_RevokeActiveObject(std::exchange(info->activeCookie, 0));
        OA_RevokeClassObject(std::exchange(info->classCookie, 0));
        OA_Release(std::exchange(info->factory, nullptr));
        OA_DisconnectObject(application.Get());
    }
    info->application = nullptr;
    OA_Uninitialize();
}

KVB_API(IDispatch*) OA_AppCreateDispatch(ITypeInfo* type, OaAppInfo* info)
{
    if (!info) return nullptr;
    if (info->application) return ComPtr(info->application).Detach();
    if (!type || !info->create) return nullptr;
    void* instance = info->create(info);
    info->application = OA_CreateDispatch(type, DestroyApplication, instance, info);
    if (!info->application) OA_AppDataDestroy(instance, info);
    if (info->classCookie != 0) OA_RegisterActiveObjectW(info->application, info->progId, &info->activeCookie);
    return info->application;
}

KVB_API(void) OA_AppDataDestroy(void* instance, OaAppInfo* info)
{
    if (!info) return;
    info->application = nullptr;
    if (info->destroy) info->destroy(instance, info);
}

} // namespace kvb
