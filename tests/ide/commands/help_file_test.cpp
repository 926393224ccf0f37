// Where help files are looked for.
#include <windows.h>

#include "ide/frame/commands/help_file.h"

#include <doctest.h>

#include <set>
#include <string>

using namespace kvb::ide;

TEST_CASE("A help file is looked for in its language's folder, then in the current folder or beside the program")
{
    std::set<std::wstring> files;
    auto exists = [&](const std::wstring& path) { return files.count(path) != 0; };

    HelpFileChoice choice = FindHelpFile(L"C:\\H\\app.chm", 1033, L"C:\\Program", exists);
    CHECK_FALSE(choice.found);
    CHECK(choice.file == L"app.chm"); // the last place tried names the file in the message

    files = {L"C:\\H\\1033\\app.chm"};
    choice = FindHelpFile(L"C:\\H\\app.chm", 1033, L"C:\\Program", exists);
    CHECK(choice.found);
    CHECK(choice.file == L"C:\\H\\1033\\app.chm");

    files = {L"app.chm"};
    choice = FindHelpFile(L"app.chm>main", 1033, L"C:\\Program", exists);
    CHECK(choice.found);
    CHECK(choice.file == L"app.chm");
    CHECK(choice.window == L">main");

    files = {L"C:\\Program\\app.chm"};
    choice = FindHelpFile(L"app.chm>main", 1033, L"C:\\Program", exists);
    CHECK(choice.found);
    CHECK(choice.file == L"C:\\Program\\app.chm");
}

TEST_CASE("Topic search takes a directive's keyword, else the word at the caret")
{
    CHECK(DirectiveKeyword(L"  ' #uses \"Other.kvb\"") == L"'#Uses");
    CHECK(DirectiveKeyword(L"'#Language   \"KVB.NET\"") == L"'#Language \"KVB.NET\"");
    CHECK(DirectiveKeyword(L"#If Win32 Then") == L"#If");
    CHECK(DirectiveKeyword(L"' a comment") == L"");
    CHECK(DirectiveKeyword(L"MsgBox 1") == L"");
    CHECK(WordAround(L"\tMsgBox x_1", 3) == L"MsgBox");
    CHECK(WordAround(L"a = x_1", 7) == L"x_1");
    CHECK(WordAround(L"a  b", 2) == L"");
}
