// Splits test macros into their cases.
#include "tests/support/macro_cases.h"

#include "common/macro_files.h"

#include <algorithm>

namespace test {
namespace {

void AddCases(const std::filesystem::path& file, std::vector<MacroCase>& cases)
{
    constexpr std::string_view kCaseMark = "'===";
    const std::string text = sample::ToUtf8(sample::ReadMacroFile(file).value_or(L""));
    MacroCase beginning{file};
    MacroCase* current = &beginning;
    int number = 1;
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != text.npos; start = end + 2, ++number) {
        const std::string line = text.substr(start, end - start);
        if (line.starts_with(kCaseMark)) {
            current = &cases.emplace_back(beginning);
            current->name = line.substr(kCaseMark.size());
        } else {
            current->lines.push_back({number, line});
        }
    }
    if (current == &beginning && !text.empty()) cases.push_back(beginning);
}

} // namespace

std::string MacroCase::Source() const
{
    std::string source;
    for (const Line& line : lines) source += line.text + "\r\n";
    return source;
}

std::vector<MacroCase> ReadMacroCases(const std::filesystem::path& fileOrFolder)
{
    std::vector<std::filesystem::path> files;
    if (is_directory(fileOrFolder)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(fileOrFolder))
            if (entry.path().extension() == ".kvb") files.push_back(entry.path());
    } else {
        files.push_back(fileOrFolder);
    }
    std::ranges::sort(files);
    std::vector<MacroCase> cases;
    for (const auto& file : files) AddCases(file, cases);
    return cases;
}

} // namespace test
