// The sample type library that the build makes in two versions, and its registration for a test's duration.
#pragma once

#include <windows.h>

#include <doctest.h>

#include <string>

namespace test_refs {

inline constexpr wchar_t kSampleGuid[] = L"{5E0B7A12-3C44-4D1A-9E21-7F6A0B1C2D3E}";

/// The file of version "1_0" or "2_0", as Wine names it.
inline std::wstring SamplePath(const char* version)
{
    std::string path = std::string("Z:") + KVB_REFERENCE_SAMPLES + "/reference_sample_" + version + ".tlb";
    std::wstring wide(path.begin(), path.end());
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    return wide;
}

/// The module line the dialog writes for a registered version ("1_0" or "2_0"), then `rest` (the alias part).
inline std::wstring SampleLine(const char* version, const wchar_t* rest)
{
    std::wstring number(version, version + 3);
    number[1] = L'.';
    return std::wstring(L"'#Reference ") + kSampleGuid + L"#" + number + L"#0#" + SamplePath(version) +
           L"#Korvane reference sample" + rest;
}

/// Both versions, registered while the test runs.
struct RegisteredSamples {
    RegisteredSamples()
    {
        for (const char* version : {"1_0", "2_0"}) {
            ITypeLib* library = nullptr;
            const std::wstring path = SamplePath(version);
            REQUIRE(SUCCEEDED(LoadTypeLib(path.c_str(), &library)));
            CHECK(SUCCEEDED(RegisterTypeLib(library, const_cast<wchar_t*>(path.c_str()), nullptr)));
            library->Release();
        }
    }
    ~RegisteredSamples()
    {
        GUID guid{};
        IIDFromString(kSampleGuid, &guid);
        UnRegisterTypeLib(guid, 1, 0, 0, SYS_WIN32);
        UnRegisterTypeLib(guid, 2, 0, 0, SYS_WIN32);
    }
};

} // namespace test_refs
