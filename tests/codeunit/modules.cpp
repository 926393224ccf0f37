// The commands that load, check, rename and remove modules.
#include "driving.h"

using namespace test;

TEST_CASE("a loaded module keeps its variables until it is unloaded")
{
    Host host;
    host.modules["lib"] = "Dim n As Long\nPublic Sub Count\nn = n + 1\nDebug.Print \"n\" & n\nEnd Sub";
    const auto count = [&] {
        CU_RunThisW(host, L"Count");
        return host.TakeOutput();
    };
    REQUIRE(CU_LoadW(host, L"lib"));
    CHECK(count() == "n1\n");
    CHECK(CU_LoadW(host, L"lib"));
    CHECK(count() == "n2\n");

    CHECK(CU_RenameW(host, L"lib", L"renamed"));
    CHECK_FALSE(CU_IsMacroW(host, L"lib"));
    CHECK(CU_LoadW(host, L"lib"));
    CHECK_FALSE(CU_RenameW(host, L"lib", L"renamed"));
    for (const wchar_t* name : {L"lib", L"renamed", L"never loaded"}) CHECK(CU_UnloadW(host, name));
    CHECK(Take(CU_LoadedMacroNameW(host, 0)) == "");

    CU_LoadW(host, L"lib");
    CHECK(count() == "n1\n");
}

TEST_CASE("failed commands are reported, and leave the code unit usable")
{
    Host host;
    CHECK_FALSE(CU_RunFileW(host, L"missing"));
    CHECK(host.LastError() == 10013);
    CHECK(TakeCourse(host) == "ErrorLog Errors");

    host.modules["bad"] = "Sub Main\nx = (\ny = )\nEnd Sub";
    host.errors.clear();
    CU_ErrorLimitPut(host, 5);
    CHECK_FALSE(CU_SyntaxCheckW(host, L"bad"));
    REQUIRE(host.errors.size() == 2);
    CHECK(host.errors[1].line == 3);
    CHECK(host.errors[1].offset == 4);

    host.modules["good"] = "Private Sub Main\nDebug.Print 1\nEnd Sub";
    CHECK(CU_SyntaxCheckW(host, L"good"));
    CHECK_FALSE(CU_IsMacroW(host, L"good"));

    CHECK(host.Run("Sub Main\nStop\nDebug.Print \"on\"\nEnd Sub") == "");
    CHECK(CU_IsMacroActiveW(host, L"main"));
    CHECK_FALSE(CU_LoadW(host, L"main"));
    CHECK(host.LastError() == 10010);
    CHECK_FALSE(CU_UnloadW(host, L"main"));
    CU_PausedPut(host, VARIANT_FALSE);
    CHECK(host.TakeOutput() == "on\n");
}

TEST_CASE("hidden code is loaded before the first macro, and again when it has changed")
{
    Host host;
    for (const std::string word : {"one", "two"}) {
        CU_HiddenCodePutW(host, Wide("Public Const Word = \"" + word + "\"\r\n").c_str());
        CHECK(host.Run("Sub Main\nDebug.Print Word\nEnd Sub") == word + "\n");
    }
    CU_HiddenCodePutW(host, L"Sub (\r\n");
    CHECK_FALSE(CU_RunThisW(host, L"Debug.Print 1"));
    CHECK_FALSE(CU_LoadHiddenCode(host));
}

TEST_CASE("in event mode the target stays loaded, and the host sees one long run")
{
    Host host;
    host.modules["events"] = "Public Sub Ping\nDebug.Print \"ping\"\nEnd Sub";
    host.callback->Define(L"GetTarget", [](ScriptedObject::Call& call) { call.result = Variant(L"events"); });
    CU_EventModePut(host, VARIANT_TRUE);
    CU_RunningPut(host, VARIANT_TRUE);
    CHECK(CU_Running(host));
    CHECK(CU_EventModeLoaded(host));
    CU_RunThisW(host, L"Ping");
    CHECK(host.TakeOutput() == "ping\n");
    CU_RunningPut(host, VARIANT_FALSE);
    CHECK_FALSE(CU_Running(host));
    CHECK(TakeCourse(host) == "Begin End");
}

TEST_CASE("without a callback, modules are files in any of four encodings")
{
    const std::wstring source = L"Public Const Word = \"\u00E9\"\r\n\x1AThis is no code";
    const std::string little(reinterpret_cast<const char*>(source.data()), 2 * source.size());
    std::string big = little;
    for (size_t at = 0; at < big.size(); at += 2) std::swap(big[at], big[at + 1]);

    wchar_t folder[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"kvb", 0, path);
    for (const std::string& bytes : {"\xFF\xFE" + little, "\xFE\xFF" + big, "\xEF\xBB\xBF" + Narrow(source),
                                     TakeBytes(OA_AsciiFromStringW(source.c_str()))}) {
        FILE* file = _wfopen(path, L"wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
        Host host;
        CU_SetCallBack(host, nullptr);
        CHECK(CU_LoadW(host, path));
        CHECK(Evaluate(host, "AscW(Word) = &HE9") == "True");
    }
    DeleteFileW(path);
}

TEST_CASE("a named project is loaded, run and removed as a whole")
{
    Host host;
    host.modules["p>"] = "start\nlib\n";
    host.modules["p>lib"] = "Public Const Word = \"project\"";
    host.modules["p>start"] = "Sub Main\nDebug.Print Word & Command\nEnd Sub";
    CHECK(CU_RunFileW(host, L"p> !"));
    CHECK(host.TakeOutput() == "project!\n");
    CHECK_FALSE(CU_IsMacroW(host, L"p>"));

    CHECK(CU_LoadW(host, L"p>"));
    CHECK(CU_LoadW(host, L"p>"));
    CHECK(CU_IsMacroW(host, L"p>lib"));
    CHECK(CU_RenameW(host, L"p>", L"q>"));
    CHECK_FALSE(CU_UnloadW(host, L"q>"));
    CHECK(CU_UnloadW(host, L"q>"));
    CHECK_FALSE(CU_IsProjectW(host, L"q"));
}

TEST_CASE("a diamond of uses reads each module once")
{
    Host host;
    std::string read;
    host.callback->Define(L"ReadMacro", [&](ScriptedObject::Call& call) {
        const std::string name = call.Text(1);
        read += name;
        const wchar_t* top = L"'#Uses \"L\"\r\n'#Uses \"R\"\r\nSub Main\r\nEnd Sub";
        call.result = Variant(name == "T" ? top : name == "B" ? L"' bottom" : L"'#Uses \"B\"\r\n");
    });
    CHECK(CU_RunFileW(host, L"T"));
    CHECK(read == "TLBR");
}

TEST_CASE("a line feed alone ends a line, for the tokenizer and for every entry point")
{
    Host host;
    // The test host would turn each LF into CR LF.
    host.callback->Define(L"ReadMacro", [&](ScriptedObject::Call& call) {
        const std::string name = call.Text(1);
        if (name == "top") call.result = Variant(L"' first\n'#Uses \"lib\"\nSub Main\nDebug.Print Twice(2)\nEnd Sub\n");
        if (name == "lib") call.result = Variant(L"Function Twice(n)\nTwice = 2 * n\nEnd Function\n");
        if (name == "broken") call.result = Variant(L"' first\r\n\n'#Uses \"nowhere\"\nSub Main\nEnd Sub\n");
    });
    CHECK(CU_RunFileW(host, L"top"));
    CHECK(host.TakeOutput() == " 4\n");
    CHECK(CU_RunThisW(host, L"Sub Main\nDebug.Print \"module\"\nEnd Sub\n"));
    CHECK(host.TakeOutput() == "module\n");
    CHECK(host.errors.empty());

    CHECK_FALSE(CU_SyntaxCheckW(host, L"broken"));
    REQUIRE(host.errors.size() == 1);
    CHECK(host.errors[0].number == 10013);
    CHECK(host.errors[0].line == 3);
}

TEST_CASE("the one line that RunThis is given is line 1, for errors and for the debugger")
{
    Host host;
    for (const wchar_t* line : {L"x = (", L"Error 77", L"Stop"}) {
        CAPTURE(Narrow(line));
        host.errors.clear();
        CU_RunThisW(host, line);
        const long where = host.errors.empty() ? CU_LineNum(host) : host.errors.back().line;
        CHECK(where == 1);
        CU_HaltAll(host);
    }
}

TEST_CASE("a request that the engine refuses from inside a callback fails alone, and the run goes on")
{
    using Request = int(__stdcall*)(_CodeUnit*, LPCWSTR);
    for (const Request request : {Request{CU_SyntaxCheckW}, Request{CU_LoadW}, Request{CU_RunFileW}}) {
        Host host;
        host.modules["main"] = "Sub Main\nDebug.Print \"one\"\nDebug.Print \"two\"\nEnd Sub\n";
        int answer = -1;
        long reason = 0;
        host.callback->Define(L"DebugPrint", [&](ScriptedObject::Call& call) {
            host.output += call.Text(1);
            if (!call.Text(1).starts_with("one")) return;
            answer = request(host, L"main");
            reason = CU_ErrorNumber(host);
        });
        CHECK(CU_RunFileW(host, L"main"));
        CHECK(answer == 0);
        CHECK(reason == 10010);
        CHECK(host.TakeOutput() == "one\ntwo\n");
        CHECK(host.errors.empty());
        CHECK(CU_IsIdle(host));
    }
}
