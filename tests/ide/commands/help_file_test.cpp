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
