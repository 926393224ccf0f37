// Finding and showing help files.
#include <windows.h>

#include "ide/frame/commands/help_file.h"

#include "base/bstr.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/callback/host_events.h"
#include "ide/frame/files/module_file.h"
#include "ide/frame/host/host_link.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/special_kinds.h"

#include <korvane/automation.h>

#include <vector>

namespace kvb::ide {

// Touches no disk itself: `exists` decides whether a candidate is there, and the language id and
// program folder are passed in. The result therefore depends on the arguments alone, apart from
// what `exists` looks at.
HelpFileChoice FindHelpFile(std::wstring_view text, unsigned languageId, std::wstring_view programFolder,
                            FunctionRef<bool(const std::wstring&)> exists)
{
    HelpFileChoice choice;
    // The window part is split off first because '>' can't be part of a Windows file name.
    // "C:\h\a.chm>main" is looked up as "C:\h\a.chm" and keeps ">main" for the help call.
    size_t window = text.find(L'>');
    if (window != std::wstring_view::npos) {
        choice.window = text.substr(window);
        text = text.substr(0, window);
    }
    std::wstring file(text);
    if (!exists(file)) {
        size_t slash = file.rfind(L'\\');
        if (slash != std::wstring::npos) {
            std::wstring name = file.substr(slash + 1);
            // With language id 1033, a missing "C:\h\a.chm" is tried as "C:\h\1033\a.chm". If that
            // is missing too, the bare "a.chm" is left, which Windows resolves against the current
            // folder.
            std::wstring localized = file.substr(0, slash + 1) + std::to_wstring(languageId) + L"\\" + name;
            file = exists(localized) ? localized : name;
        } else {
            std::wstring folder(programFolder);
            // A separator is added only where one is missing. An empty program folder stays empty,
            // so the name is not turned into a path from the drive's root.
            if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
            file = folder + file;
        }
    }
    choice.file = file;
    // The last candidate hasn't been tested yet on some paths above, so the test is made here for
    // whichever name was chosen.
    choice.found = exists(file);
    return choice;
}

namespace {

bool IsWordChar(wchar_t c) { return c == L'_' || IsCharAlphaNumericW(c); }

// Line ends are removed at the back only; a source line carries them nowhere else.
std::wstring_view TrimBlanks(std::wstring_view text)
{
    while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == L' ' || text.back() == L'\t' || text.back() == L'\r' || text.back() == L'\n'))
        text.remove_suffix(1);
    return text;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view start)
{
    // The length is compared first, because CompareStringW is told to read start.size() characters
    // of a view that needn't be zero-terminated.
    return text.size() >= start.size() &&
           CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.data(), static_cast<int>(start.size()),
                          start.data(), static_cast<int>(start.size())) == CSTR_EQUAL;
}

} // namespace

std::wstring DirectiveKeyword(std::wstring_view line)
{
    line = TrimBlanks(line);
    // A directive inside a comment may have blanks around its '#' and any letter case. The answer
    // is always spelled one way, so "' # uses" and "'#Uses" look up the same keyword.
    if (line.size() > 1 && line[0] == L'\'') {
        std::wstring_view rest = TrimBlanks(line.substr(1));
        if (rest.empty() || rest[0] != L'#') return {};
        rest = TrimBlanks(rest.substr(1));
        if (StartsWithNoCase(rest, L"Uses")) return L"'#Uses";
        // The 8 is the length of "Language"; what follows it, trimmed, is the language.
        // "'#language  X" gives "'#Language X".
        if (StartsWithNoCase(rest, L"Language")) return L"'#Language " + std::wstring(TrimBlanks(rest.substr(8)));
        return {};
    }
    if (!line.empty() && line[0] == L'#') {
        std::wstring_view rest = TrimBlanks(line.substr(1));
        // Takes the name right after the '#', so "#If Win64 Then" gives "#If". A lone '#' gives
        // "#", which still counts as a directive.
        size_t end = 0;
        while (end < rest.size() && IsWordChar(rest[end])) ++end;
        return L"#" + std::wstring(rest.substr(0, end));
    }
    return {};
}

// Grows outwards from the index in both directions, so an index just behind a word still finds it.
// In "Dim abc", index 7 is the end of the line: start moves back to 4, end stays at 7, and the
// answer is "abc".
std::wstring WordAround(std::wstring_view line, size_t index)
{
    if (index > line.size()) index = line.size();
    size_t start = index, end = index;
    while (start > 0 && IsWordChar(line[start - 1])) --start;
    while (end < line.size() && IsWordChar(line[end])) ++end;
    return std::wstring(line.substr(start, end - start));
}

void TopicSearch(EditorFrame& frame)
{
    if (OA_IgnoreDialogsGet()) return;
    EditPane pane(frame.GetFocusedChild());
    const int line = pane.GetCaretLine();
    WString text = pane.GetLine(line);
    std::wstring_view lineText(text.Text(), static_cast<size_t>(text.Length()));
    std::wstring keyword = DirectiveKeyword(lineText);
    // A directive already has its keyword and goes straight to the help file. Anything else is
    // first offered to the symbol help and then to the host, and either of them can end the
    // search.
    if (keyword.empty()) {
        // A name the editor knows (a member of a type library) gets its own help first.
        const WString path = pane.GetWordAtCaret(0).MemberPath();
        if (!path.IsEmpty() && frame.ShowSymbolHelp(path.Text())) return;
        // The selection start counts from the beginning of the text, so the line's own start is
        // taken off to get an index into the line. A negative result is treated as the line's
        // first character.
        const int at = pane.GetSelStart() - pane.LineIndex(line);
        keyword = WordAround(lineText, at < 0 ? 0 : static_cast<size_t>(at));
        // Nothing at the caret becomes a single blank, so the host and the help file still get a
        // keyword that isn't empty.
        if (keyword.empty()) keyword = L" ";
        if (HostShowsHelp(frame, keyword.c_str())) return;
    }
    Sheet* sheet = frame.sheets.current;
    const int language = sheet ? sheet->GetLanguage() : 0;
    // The language prefix is added after the host was asked, so the host sees the plain keyword.
    // Language 0, also assumed without a sheet, gets the KVB-COM prefix only when the
    // application's special setting asks for it; other values leave the keyword bare.
    if (language == 2)
        keyword = L"KVB.NET: " + keyword;
    else if (language == 1 || (language == 0 && frame.CodeUnitSpecial(kSpecialAppLanguage, 0) != 0))
        keyword = L"KVB-COM: " + keyword;
    _CodeUnit* unit = frame.CodeUnit();
    if (!unit) return;
    Bstr file = Bstr::Adopt(CU_HelpFileW(unit));
    // The keyword travels as a bare pointer in the data argument, so the string has to live until
    // the call returns.
    ShowHelpFile(frame, frame.Window(), file.Text(), HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(keyword.c_str()));
}

LRESULT ShowHelpFile(EditorFrame& frame, HWND owner, const wchar_t* text, UINT command, ULONG_PTR data)
{
    if (!text || !*text) return 0;
    std::vector<wchar_t> program(MAX_PATH, L'\0');
    GetModuleFileNameW(nullptr, program.data(), MAX_PATH);
    std::wstring folder(program.data());
    // Cuts the program's path before its last backslash, and FindHelpFile puts the separator back.
    // A path without a backslash gives an empty folder.
    folder.resize(folder.rfind(L'\\') == std::wstring::npos ? 0 : folder.rfind(L'\\'));
    auto exists = [](const std::wstring& path) {
        DWORD attributes = GetFileAttributesW(path.c_str());
        // A folder that has the help file's name does not count as found.
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    HelpFileChoice choice = FindHelpFile(text, OA_NlsGetLangID(), folder, exists);
    if (!choice.found) {
        WString message = frame.LoadString(IDE_STR_HELP_NOT_FOUND, L"Help file '<FILE>' not found.");
        message.Replace(L"<FILE>", choice.file.c_str());
        frame.BeginModal();
        WindowRef(owner).MessageBox(message.Text(), frame.GetTitleCaption().Text(), MB_OK);
        frame.EndModal();
        return 0;
    }
    // The window part is appended after the path was made absolute, so '>' never reaches
    // GetFullPath. A name found in the current folder becomes a full path here.
    std::wstring path = GetFullPath(choice.file) + choice.window;
    // The help window belongs to the window that owns the host's dialogs, not to the window that asked.
    HWND helpOwner = WindowRef(host_events::HostWindow(frame)).GetActiveOwner();
    return WindowRef(helpOwner ? helpOwner : frame.Window()).ShowHelp(path.c_str(), command, data);
}

namespace {

struct OwnTopic {
    long context;
    const char* topic;
};

// The reference's pages for the contexts that the editor and the error reports ask for.
constexpr OwnTopic kOwnHelpTopics[] = {
    {1, "index.htm"},         // Help
    {2, "index.htm"},         // the contents
    {3, "editor.htm"},        // Editor Help
    {4, "words.htm"},         // the index of words
    {5, "error-numbers.htm"}, // an error report
    {6, "language.htm"},      // Language Help
};

// Judges by the file name alone, after the last slash of either kind and without regard to case.
// Whether the file exists is left to ShowHelpFile.
bool IsOwnHelpFile(std::wstring_view file)
{
    const size_t slash = file.find_last_of(L"\\/");
    const std::wstring_view name = slash == std::wstring_view::npos ? file : file.substr(slash + 1);
    constexpr std::wstring_view kStem = L"kvb9_", kExtension = L".chm";
    // At least one character must stand between stem and extension: "kvb9_.chm" fails and
    // "kvb9_a.chm" passes. Being tested first, the length also keeps the pointer to the extension
    // inside the name.
    return name.size() > kStem.size() + kExtension.size() && StartsWithNoCase(name, kStem) &&
           CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name.data() + name.size() - kExtension.size(),
                          static_cast<int>(kExtension.size()), kExtension.data(),
                          static_cast<int>(kExtension.size())) == CSTR_EQUAL;
}

} // namespace

const char* OwnHelpTopic(std::wstring_view file, long context)
{
    if (!IsOwnHelpFile(file)) return nullptr;
    for (const OwnTopic& own : kOwnHelpTopics)
        if (own.context == context) return own.topic;
    return nullptr;
}

LRESULT ShowHelpContext(EditorFrame& frame, HWND owner, const wchar_t* file, long context)
{
    // A null file becomes an empty name, since a string view can't be built from null. It matches
    // no own file, and ShowHelpFile then answers 0 for it.
    if (const char* topic = OwnHelpTopic(file ? file : L"", context))
        return ShowHelpFile(frame, owner, file, kHelpDisplayTopic, reinterpret_cast<ULONG_PTR>(topic));
    return ShowHelpFile(frame, owner, file, HELP_CONTEXT, static_cast<ULONG_PTR>(context));
}

// A module's own help file, opened at the topic of a VB_HelpID attribute.
void EditorFrame::ShowHelpTopic(const wchar_t* helpFile, long topic)
{
    // Passes the number on as a context and does not go through the page names of OwnHelpTopic.
    ShowHelpFile(*this, Window(), helpFile, HELP_CONTEXT, static_cast<ULONG_PTR>(topic));
}

} // namespace kvb::ide
