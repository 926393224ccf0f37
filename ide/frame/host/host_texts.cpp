// Module name arguments, the version text, the object-module setting and the file-dialog filter.
#include <windows.h>

#include "ide/frame/host/host_texts.h"

#include "ide/frame/files/module_file.h"

namespace kvb::ide {
namespace {

std::wstring FullPathOfFileName(std::wstring name) { return IsFileMacroName(name) ? GetFullPath(name) : name; }

std::wstring_view TrimLeadingBlanks(std::wstring_view text)
{
    while (!text.empty() && text.front() == L' ') text.remove_prefix(1);
    return text;
}

void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to)
{
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

NameArg ResolveMacroNameArg(std::wstring_view argument, std::wstring_view fallback, NameArgMode mode, bool projectMode,
                            std::wstring_view currentName)
{
    std::wstring_view text = argument.empty() ? fallback : argument;
    NameArg result;
    if (text.empty()) return result;
    if (mode == NameArgMode::ModuleAndRest) {
        size_t bar = text.find(L'|');
        if (bar == std::wstring_view::npos) {
            result.text = text;
            return result;
        }
        std::wstring module(text.substr(0, bar));
        if (module.empty()) module = currentName;
        module = FullPathOfFileName(module);
        result.text = module + L"|" + std::wstring(text.substr(bar + 1));
        result.second = module;
        return result;
    }
    std::wstring name;
    if (mode == NameArgMode::FirstToken || text.front() == L'"') {
        if (text.front() == L'"') {
            size_t close = text.find(L'"', 1);
            name = text.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1);
            result.second =
                close == std::wstring_view::npos ? L"" : std::wstring(TrimLeadingBlanks(text.substr(close + 1)));
        } else {
            size_t blank = text.find(L' ');
            name = text.substr(0, blank);
            if (blank != std::wstring_view::npos) result.second = TrimLeadingBlanks(text.substr(blank));
        }
    } else {
        name = text;
    }
    if (projectMode && !name.empty() && name.back() == L'|') name.pop_back();
    result.text = FullPathOfFileName(name);
    return result;
}

std::wstring FormatVersionText(std::wstring_view version, unsigned languageId)
{
    std::wstring text = L"v";
    text += version.substr(0, version.find(L'/'));
    wchar_t digits[16];
    wsprintfW(digits, L"%03x", languageId & 0xFFFF);
    text += L" [";
    text += digits;
    text += L"]";
    return text;
}

void ApplyObjectModuleText(std::wstring_view text, ObjectModuleWords& words)
{
    std::wstring value(text);
    size_t bar = value.find(L'|');
    if (bar != std::wstring::npos) {
        words.kind = value.substr(bar + 1);
        value.resize(bar);
    } else {
        words.kind = L"Object";
    }
    size_t dot = value.find(L'.');
    if (dot != std::wstring::npos) {
        words.name = value.substr(0, dot);
        words.extension = value.substr(dot + 1);
    }
}

std::wstring BuildFileFilter(std::wstring_view names, std::wstring_view patterns, bool allModules,
                             std::wstring_view objectExtension, std::wstring_view defaultExtension)
{
    std::wstring allPatterns(patterns);
    ReplaceAll(allPatterns, L";", L";*.");
    std::wstring_view nameList = names, patternList = allPatterns;
    std::wstring filter;
    bool first = true;
    while (!nameList.empty() && !patternList.empty()) {
        size_t nameEnd = nameList.find(L'|'), patternEnd = patternList.find(L'|');
        std::wstring name(nameList.substr(0, nameEnd));
        std::wstring pattern = L"*." + std::wstring(patternList.substr(0, patternEnd));
        nameList = nameEnd == std::wstring_view::npos ? L"" : nameList.substr(nameEnd + 1);
        patternList = patternEnd == std::wstring_view::npos ? L"" : patternList.substr(patternEnd + 1);
        if (first && allModules) {
            // The other module kinds join the first filter unless it already is theirs.
            const std::wstring own = pattern;
            if (own != L"*.bas") pattern += L";*.bas";
            std::wstring object = L"*." + std::wstring(objectExtension);
            if (own != object) pattern += L";" + object;
            pattern += L";*.cls";
            std::wstring sheets = L";*." + std::wstring(defaultExtension);
            if (size_t at = pattern.find(sheets); at != std::wstring::npos && !defaultExtension.empty()) {
                pattern.erase(at, sheets.size());
                pattern = L"*." + std::wstring(defaultExtension) + L";" + pattern;
            }
        }
        first = false;
        filter += name + L" (" + pattern + L")|" + pattern + L"|";
    }
    for (wchar_t& c : filter)
        if (c == L'|') c = L'\0';
    return filter;
}

} // namespace kvb::ide
