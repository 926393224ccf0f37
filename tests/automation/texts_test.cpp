// Strings, Base64, encryption and translations.
#include "base/scope.h"
#include "tests/support/texts.h"

#include <korvane/automation.h>

#include <doctest.h>
#include <filesystem>

using namespace test;

namespace {

// Turns a failed call into "<failed>", so that it can be told from a success with empty output.
std::string Code(int mode, std::string_view password, std::string_view input)
{
    BSTR output = nullptr;
    return OA_Coder64(mode, Wide(password).c_str(), Wide(input).c_str(), &output) ? Take(output) : "<failed>";
}

std::string OkText()
{
    wchar_t text[32] = L"";
    OA_NlsLock(TRUE);
    OA_NlsLoadStringW(538, text, std::size(text));
    OA_NlsLock(FALSE);
    return Narrow(text);
}

} // namespace

TEST_CASE("strings keep null, empty and odd lengths apart")
{
    CHECK(Bstr::Adopt(OA_SysAllocString(nullptr)).Get());
    CHECK_FALSE(OA_SysDupString(nullptr));
    CHECK_FALSE(OA_2BSTRW(nullptr));
    // That many characters need 0xFFFFFFE2 bytes, just below 4 GB, and the answer has to be null.
    CHECK_FALSE(OA_SysAllocStringLen(nullptr, 0x7FFFFFF1));
    // Three bytes are no whole number of UTF-16 units, so a copy must go by the byte length.
    CHECK(TakeBytes(OA_SysDupString(Bstr::FromBytes("abc").Get())) == "abc");
    CHECK(OA_SysCmp(nullptr, Bstr(L"").Get()) == 0);
    CHECK(OA_SysCmp(Bstr(L"ab").Get(), Bstr(L"abc").Get()) < 0);
    // By code unit 0xFFFF would come after "a", so this order isn't a plain comparison of units.
    CHECK(OA_StrCmp(L"\xFFFF", L"a") < 0);
    CHECK(Take(OA_2BSTRW(OA_AsciiFromStringLenW(L"\u00e9\0b", 3))) == std::string("\u00e9\0b", 4));

    Variant text(L"its own text");
    // The source lies inside the string that the variant is about to give up. It has to be copied
    // before the old string is freed.
    OA_VariantFromStringW(&text, text.bstrVal + 4);
    CHECK(TextOf(text) == "own text");
}

TEST_CASE("UTF-8 joins a surrogate pair across calls")
{
    // Carries the high surrogate 0xD83D from the end of the first text to the second, where 0xDE00
    // completes it to U+1F600. The later 0xD83D is followed by z and becomes U+FFFD.
    WCHAR pending = 0;
    CHECK(TakeBytes(OA_UTF8Encode(Bstr(L"x\u00e9\u20ac\xD83D").Get(), TRUE, 1, &pending)) ==
          "\xEF\xBB\xBF\u00e9\u20ac");
    CHECK(TakeBytes(OA_UTF8Encode(Bstr(L"\xDE00\xD83Dz").Get(), FALSE, 0, &pending)) == "\U0001F600\uFFFDz");
}

TEST_CASE("Base64 and encryption")
{
    // 57 bytes are 19 groups of three and make 76 characters, a full line. The line break follows
    // at once, even when no more input comes.
    const std::string line(57, 'a'), encodedLine = Code(OA_ENCODE64, "", line);
    CHECK(encodedLine.find("\r\n") == 76);
    CHECK(Code(OA_ENCODE64, "", line + "a") == encodedLine + "YQ==");
    CHECK(Code(OA_ENCODE64, "", "abcab") == "YWJjYWI=");
    // Line breaks, blanks and foreign characters are skipped, and the padding ends the input: the
    // YWJj behind it is not decoded.
    CHECK(Code(OA_DECODE64, "", "YW\r\n J\u00e9jYWI=YWJj") == "abcab");
    CHECK(Code(OA_DECODE64, "", "Y") == "");

    CHECK(Code(OA_ENCRYPT64, "secret", "Hello, world") == "3nuPh3PIq/CEI2Qs");
    CHECK(Code(OA_DECRYPT64, "secret", "3nuPh3PIq/CEI2Qs") == "Hello, world");
    CHECK(Code(OA_DECRYPT64, "wrong", "3nuPh3PIq/CEI2Qs") != "<failed>");
    CHECK(Code(OA_DECRYPT64, "", "3nuPh3PIq/CEI2Qs") == "<failed>");
    CHECK(Code(OA_DECRYPT64, "secret", "") == "<failed>");
    CHECK(Code(4, "", "a") == "<failed>");
}

TEST_CASE("a satellite library serves the thread that chose its language, if it is of this build")
{
    namespace fs = std::filesystem;
    wchar_t library[MAX_PATH];
    GetModuleFileNameW(OA_NlsGetInstance(), library, MAX_PATH);
    const auto installed = [&](const wchar_t* name) { return fs::path(library).replace_filename(name); };
    const auto names = {L"kvb9@ISL.dll", L"kvb9@FOS.dll"};
    for (const wchar_t* name : names)
        CopyFileW((std::wstring(SATELLITE_FOLDER) + name).c_str(), installed(name).c_str(), FALSE);
    // The language is set back before the files are deleted, because a library that is still
    // loaded can't be deleted.
    kvb::ScopeExit uninstall([&] {
        OA_NlsSetLangID(LANG_USER_DEFAULT);
        for (const wchar_t* name : names) DeleteFileW(installed(name).c_str());
    });

    OA_NlsLock(FALSE);
    CHECK(OA_NlsSetLangID(MAKELANGID(LANG_FAEROESE, SUBLANG_DEFAULT)));
    CHECK(OkText() == "OK");
    CHECK(OA_NlsSetLangID(MAKELANGID(LANG_ICELANDIC, SUBLANG_DEFAULT)));
    CHECK(OkText() == "Allt i lagi");

    OA_NlsLock(TRUE);
    char text[64];
    // While this thread holds the lock its language can't be changed.
    CHECK_FALSE(OA_NlsSetLangID(LANG_USER_DEFAULT));
    CHECK(OA_NlsLoadStringA(10008, text, sizeof text));
    CHECK(std::string(text) == "Invalid '#Uses \"module\" comment.");
    CHECK_FALSE(OA_NlsLoadStringA(9999, text, sizeof text));
    // The choice of Icelandic belongs to the thread that made it, so a new thread still reads the
    // English text.
    const auto onAnotherThread = [](void*) __stdcall->DWORD { return CHECK(OkText() == "OK"), 0; };
    WaitForSingleObject(kvb::KernelHandle(CreateThread(nullptr, 0, onAnotherThread, nullptr, 0, nullptr)).Get(),
                        INFINITE);
    OA_NlsLock(FALSE);

    // 3 + 250 + 6 makes 259 characters, which with the final null just fill MAX_PATH. There is no
    // room for a longer name, and the function must report that.
    std::wstring deep = L"C:\\" + std::wstring(MAX_PATH - 10, L'x') + L"\\a.txt";
    CHECK_FALSE(OA_NlsAdjustPathNameW(deep.data(), FALSE));
}
