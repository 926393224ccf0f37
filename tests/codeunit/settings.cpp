// The properties, features and queries of a code unit, and its trace.
#include "driving.h"

using namespace test;

TEST_CASE("the flat functions convert texts, and answer zero without a code unit")
{
    CHECK(CU_CaptionA(nullptr) == nullptr);
    CHECK(CU_IsMacroW(nullptr, L"m") == 0);
    Variant item;
    CHECK_FALSE(KV_HandlersGetItem(nullptr, 0, item.Put()));
    CHECK_FALSE(KV_ResultGetItem(nullptr, 0, item.Put()));
    Host host;
    CHECK(Take(CU_CaptionW(host)) == "Korvane Basic");
    CU_CaptionPutA(host, "\xE9");
    CHECK(Take(CU_CaptionW(host)) == "\u00E9");
    CHECK(TakeBytes(CU_CaptionA(host)) == "\xE9");
    CU_CaptionPutW(host, nullptr);
    CHECK(Take(CU_CaptionW(host)) == "");
    CU_ErrorLimitPut(host, 0);
    CHECK(CU_ErrorLimit(host) == 1);
    CHECK(Take(OA_InvokeBSTRW(host, OA_GetDispatchIDW(host, L"Version"), nullptr, nullptr)) == Take(CU_VersionW(host)));
}

TEST_CASE("keywords can be blocked, or made ordinary names")
{
    Host host;
    CU_BlockedKeywordsPutW(host, L"~Beep  Shell nonsense Stop|rest");
    CHECK(Take(CU_BlockedKeywordsW(host)) == "Stop ~Beep Shell |rest");
    CHECK(Take(CU_KeywordsW(host)).find(" Shell ") == std::string::npos);
    CHECK(host.Run("Sub Main\nDim Beep\nBeep = \"name\"\nDebug.Print Beep\nEnd Sub") == "name\n");
    CHECK_FALSE(CU_RunThisW(host, L"Stop"));
    CHECK(host.LastError() == 10540);
    Evaluate(host, "Shell(\"cmd /c exit\")");
    CHECK(CU_ErrorNumber(host) == 10540);
}

TEST_CASE("queries")
{
    Host host;
    CHECK(QueryValue(host, L"", L"Commands") == "? Feature Features GetStack GetSystemInfo");
    CHECK(QueryValue(host, L"?feature", L"Args") == "FeatureName [Value]");
    CHECK(QueryValue(host, L"GetSystemInfo", L"NetVersion") == "(none)");
    CHECK(QueryValue(host, L"GetSystemInfo", L"HelpFile").ends_with("\\kvb9_000.CHM"));
    for (const wchar_t* unanswered :
         {L"Nope", L"Feature", L"Feature Nope", L"Feature StoreUnicode", L"Feature CrashDump 7"})
        CHECK_FALSE(Adopt(CU_QueryW(host, unanswered, nullptr)));
    CHECK(Adopt(CU_QueryW(host, L"+Nope", nullptr)));

    host.modules["?A1"] = "Sub Main\nStop\nEnd Sub";
    CU_RunFileW(host, L"?A1");
    CHECK(QueryValue(host, L"GetStack 9", L"Depth") == "1");
    CHECK(QueryValue(host, L"GetStack", L"Caller[0]").starts_with("[Macro1|Main#"));
}

TEST_CASE("the engine's help file is found beside the DLL, by every dialect")
{
    Host host;
    const auto helpFile = [&] {
        const std::string file = QueryValue(host, L"GetSystemInfo", L"HelpFile");
        CHECK(GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES);
        return file;
    };
    CHECK(helpFile().ends_with("\\kvb9_000.CHM"));
    // The legacy dialect has no help file of its own.
    QueryValue(host, L"Feature KVBv9.0 On", L"Value");
    CHECK(helpFile().ends_with("\\kvb9_000.CHM"));
}

TEST_CASE("features")
{
    Host host;
    const auto feature = [&](const std::wstring& words) {
        return QueryValue(host, (L"Feature " + words).c_str(), L"Value");
    };
    CHECK(QueryValue(host, L"Features", L"BrowseModules") == "True");
    CHECK(feature(L"DlgValueIsListIndex") == "False");
    CHECK(feature(L"crashdump Off") == "False");
    CHECK(feature(L"StoreUTF-8 On") == "True");
    CHECK(feature(L"StoreANSI") == "False");
    CHECK(feature(L"StoreANSI No") == "True");
    CHECK(feature(L"EarlyBindingOptimized 0") == "False");
    CHECK(feature(L"EarlyBindingAllowed") == "True");
    CHECK(feature(L"KVB.NET True") == "False");
    CHECK(feature(L"KVB-COM") == "True");

    CHECK(feature(L"BrowseModules True") == "True");
    CU_AddExtensionW(host, L"$$Feature BrowseModules False", nullptr);
    CHECK(feature(L"BrowseModules") == "True");
    CU_AddExtensionW(host, L"$Feature BrowseModules False", nullptr);
    CHECK(feature(L"BrowseModules") == "False");
}

TEST_CASE("the design mode changes only when the host agrees, and excludes the event mode")
{
    Host host;
    CHECK(host.unit->put_DesignMode(VARIANT_TRUE) == S_FALSE);
    CHECK(host.unit->put_DesignMode(VARIANT_FALSE) == S_OK);
    CHECK(CU_DesignMode(host));
    host.callback->Define(L"DesignModeChanging", [](ScriptedObject::Call& call) { call.result = Variant(true); });
    CHECK(host.unit->put_DesignMode(VARIANT_FALSE) == S_FALSE);

    CU_DesignModeVisiblePut(host, VARIANT_TRUE);
    CU_EventModePut(host, VARIANT_TRUE);
    CHECK(CU_EventMode(host));
    CHECK_FALSE(CU_DesignModeVisible(host));
    CHECK(CU_DesignMode(host));
}

TEST_CASE("captions are short names")
{
    Host host;
    CHECK(Take(CU_MacroCaptionW(host, L"C:\\a\\b|c.kvb")) == "b c.kvb");
    CHECK(Take(CU_MacroCaptionW(host, L"?B2")) == "Module2");
    CHECK(Take(CU_MacroCaptionW(host, L">")) == "(General)");
}

TEST_CASE("the trace tells the host of operations and lines")
{
    constexpr long kSetTrace = 0, kOperations = 0x40, kLines = 0x80;
    Host host;
    std::string trace;
    host.callback->Define(L"DebugTrace",
                          [&](ScriptedObject::Call& call) { trace += call.Text(1) + call.Text(2) + "\n"; });
    CU_Special(host, kSetTrace, kOperations);
    Evaluate(host, "\"a\\b\" & String(300, 120)");
    CHECK(trace == "0*Evaluate [Get](\"\")\n2rhs=\"a\\\\b\" & String(300, 120)\n2depth=0\n3Result=\"a\\\\b" +
                       std::string(185, 'x') + "...\n1\n");

    trace.clear();
    CU_Special(host, kSetTrace, kLines);
    host.Run("Sub Main\nx = 1\nEnd Sub");
    CHECK(trace == "0*Execute\n4[main|Main#  1] Sub Main()\n4[main|Main#  2] x = 1&\n4[main|Main#  3] End Sub\n1\n");
}
