// Test macros, which carry their own expectations in comments:
//
//     ' expect: text                the next line of output, without blanks at its ends
//     ' expect error: 10062         an untrapped run-time error on this line ends the run
//     ' expect syntax error: 10556  this line does not compile
//     '=== name                     begins a case, which runs as a macro of its own
//
// What stands before a file's first case is the beginning of every case. Where an error arises in another module, only
// its number is compared.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test {

struct MacroCase {
    struct Line {
        int number; ///< in the file
        std::string text;
    };

    std::string Source() const;

    std::filesystem::path file;
    std::string name;
    std::vector<Line> lines;
};

/// The cases of a file, or of all "*.kvb" files in and below a folder.
std::vector<MacroCase> ReadMacroCases(const std::filesystem::path& fileOrFolder);

} // namespace test
