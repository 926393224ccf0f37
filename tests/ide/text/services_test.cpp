// What the editor uses of the engine beyond the public headers: text copies and comparisons, and type libraries.
#include "library/ide_services.h"

#include <korvane/automation.h>
#include <korvane/interfaces.h>

#include <doctest.h>

#include <cstring>
#include <cwchar>
#include <initializer_list>

using namespace kvb::ide;

TEST_CASE("copies never overrun their buffer, and null texts copy as empty")
{
    wchar_t buffer[4];
    std::wmemset(buffer, L'#', 4);
    CHECK(CopyStringBoundedW(buffer, L"abcdef", 4) == buffer);
    CHECK(std::wcscmp(buffer, L"abc") == 0);
    CopyStringBoundedW(buffer, nullptr, 4);
    CHECK(buffer[0] == 0);

    std::wmemset(buffer, L'#', 4);
    CopyStringBoundedW(buffer, L"abc", 1);
    CHECK(buffer[0] == 0);
    CHECK(buffer[1] == L'#');
    CopyStringBoundedW(buffer + 1, L"abc", 0); // no room at all: nothing is written
    CHECK(buffer[1] == L'#');

    char bytes[3] = {'#', '#', '#'};
    CopyStringBoundedA(bytes, "xyz", 3);
    CHECK(std::strcmp(bytes, "xy") == 0);
    CopyStringBoundedA(bytes, nullptr, 3);
    CHECK(bytes[0] == 0);

    wchar_t whole[8];
    CHECK(std::wcscmp(CopyStringW(whole, L"1234567"), L"1234567") == 0);
    CHECK(std::wcscmp(CopyStringW(whole, nullptr), L"") == 0);
}

TEST_CASE("comparisons count a null text as empty")
{
    CHECK(CompareStringsW(nullptr, L"") == 0);
    CHECK(CompareStringsW(L"abc", L"abc") == 0);
    CHECK(CompareStringsW(L"abc", L"ABC") != 0);
    CHECK(CompareStringsW(L"a", L"b") < 0);
    CHECK(CompareStringsNoCaseW(L"abc", L"ABC") == 0);
    CHECK(CompareStringsNoCaseW(nullptr, L"x") < 0);
    CHECK(CompareStringsNoCaseW(L"\x00E4", L"\x00C4") == 0);
}

TEST_CASE("registered type libraries are found, with other versions standing in")
{
    ITypeLib* library = reinterpret_cast<ITypeLib*>(1);
    CHECK(LoadTypeLibFromRegistry(LIBID_KorvaneBasicCodeUnitLib, 9, 0, 0, &library) == S_OK);
    REQUIRE(library);
    TLIBATTR* attributes = nullptr;
    REQUIRE(SUCCEEDED(library->GetLibAttr(&attributes)));
    CHECK(IsEqualGUID(attributes->guid, LIBID_KorvaneBasicCodeUnitLib));
    library->ReleaseTLibAttr(attributes);
    library->Release();

    // The standard OLE library is registered as 2.0; asking for a version that does not exist finds it anyway.
    const GUID stdole = {0x00020430, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    for (WORD major : {2, 7}) {
        CAPTURE(major);
        library = nullptr;
        CHECK(LoadTypeLibFromRegistry(stdole, major, 0, 0, &library) == S_OK);
        REQUIRE(library);
        library->Release();
    }

    const GUID unknown = {0x12345678, 0x1234, 0x1234, {0x12, 0x34, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}};
    library = reinterpret_cast<ITypeLib*>(1);
    CHECK(LoadTypeLibFromRegistry(unknown, 1, 0, 0, &library) == E_FAIL);
    CHECK(library == nullptr);
    CHECK(LoadTypeLibFromRegistry(unknown, 1, 0, 0, nullptr) == E_POINTER);
}
