// The editor's help keys and Help menu, pressed as the user presses them: what the HTML help library is asked for,
// seen by a detour at the start of its entry point, since the help viewer shows nothing here.
#include <doctest.h>

#include "tests/ide/user/user_input.h"

#include <korvane/automation.h>
#include <korvane/codeunit.h>

#include <cstring>
#include <string>
#include <vector>

using namespace user;

namespace {

constexpr UINT kDisplayTopic = 0;   // HH_DISPLAY_TOPIC: the data names a topic
constexpr UINT kKeywordLookup = 13; // HH_KEYWORD_LOOKUP: the data is an HH_AKLINK
constexpr WORD kHtmlHelpAOrdinal = 14;

/// The start of HH_AKLINK, as far as the keywords.
struct KeywordLink {
    int size;
    BOOL reserved;
    const char* keywords;
};

struct HelpCall {
    std::string file;
    UINT command;
    std::string topic; ///< the topic or the keywords
};

std::vector<HelpCall> helpCalls;

HWND WINAPI RecordHtmlHelp(HWND, const char* file, UINT command, DWORD_PTR data)
{
    HelpCall call{file ? file : "", command, ""};
    if (command == kDisplayTopic && data) call.topic = reinterpret_cast<const char*>(data);
    if (command == kKeywordLookup && data) call.topic = reinterpret_cast<const KeywordLink*>(data)->keywords;
    helpCalls.push_back(call);
    return nullptr;
}

/// Sends calls of the help library's entry point to `RecordHtmlHelp` while it lives. The editor loads the same
/// library and finds the entry point itself; only its first instruction is replaced by a jump.
class HelpDetour {
public:
    HelpDetour()
    {
        library_ = LoadLibraryW(L"hhctrl.ocx");
        entry_ = library_
                     ? reinterpret_cast<unsigned char*>(GetProcAddress(library_, MAKEINTRESOURCEA(kHtmlHelpAOrdinal)))
                     : nullptr;
        if (!entry_ || !VirtualProtect(entry_, sizeof saved_, PAGE_EXECUTE_READWRITE, &protection_)) return;
        std::memcpy(saved_, entry_, sizeof saved_);
        const auto target = reinterpret_cast<intptr_t>(&RecordHtmlHelp);
        const int32_t jump = static_cast<int32_t>(target - reinterpret_cast<intptr_t>(entry_ + sizeof saved_));
        entry_[0] = 0xE9;
        std::memcpy(entry_ + 1, &jump, sizeof jump);
        FlushInstructionCache(GetCurrentProcess(), entry_, sizeof saved_);
        active_ = true;
    }
    ~HelpDetour()
    {
        if (active_) {
            std::memcpy(entry_, saved_, sizeof saved_);
            DWORD ignored;
            VirtualProtect(entry_, sizeof saved_, protection_, &ignored);
        }
        if (library_) FreeLibrary(library_);
    }
    bool Active() const { return active_; }

private:
    HMODULE library_ = nullptr;
    unsigned char* entry_ = nullptr;
    unsigned char saved_[5] = {};
    DWORD protection_ = 0;
    bool active_ = false;
};

bool EndsWithNoCase(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && lstrcmpiA(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
}

/// The one help call that the keys made. A message box that they show instead is closed.
HelpCall CallAfter(const std::function<void()>& keys)
{
    helpCalls.clear();
    Script closer({});
    keys();
    Settle(1500);
    REQUIRE(helpCalls.size() == 1);
    return helpCalls.front();
}

void SetFeature(HWND editor, const wchar_t* words)
{
    auto* unit = reinterpret_cast<_CodeUnit*>(SendMessageW(editor, JMM_CODEUNIT, 0, 0));
    REQUIRE(unit);
    if (_Result* answer = CU_QueryW(unit, (std::wstring(L"Feature ") + words).c_str(), nullptr))
        OA_Release(reinterpret_cast<IUnknown*>(answer));
    OA_Release(reinterpret_cast<IUnknown*>(unit));
}

} // namespace

TEST_CASE("F1 looks up the word at the caret in the help file beside the DLL, and the help commands open their topics")
{
    HelpDetour detour;
    REQUIRE(detour.Active());
    // Help, like a dialog, stays silent while the host asks for no dialogs.
    struct Dialogs {
        Dialogs() { OA_IgnoreDialogsSet(FALSE); }
        ~Dialogs() { OA_IgnoreDialogsSet(TRUE); }
    } shown;
    Editor editor;
    REQUIRE(editor.window);
    const wchar_t* macro = L"Sub Main\r\n    Debug.Print Mid(\"abc\", 2)\r\nEnd Sub\r\n";
    editor.SetText(macro);
    editor.Caret(2, 17);

    HelpCall call = CallAfter([] { Press(VK_F1); });
    CHECK(call.command == kKeywordLookup);
    CHECK(call.topic == "KVB-COM: Mid");
    CHECK(EndsWithNoCase(call.file, "\\kvb9_000.chm"));

    call = CallAfter([] { Press(VK_F1, false, true); });
    CHECK(call.command == kDisplayTopic);
    CHECK(call.topic == "language.htm");
    CHECK(EndsWithNoCase(call.file, "\\kvb9_000.chm"));

    // Queued together: the menu's own loop serves the second key.
    call = CallAfter([] {
        SendKey(VK_MENU, false);
        Press('H');
        SendKey(VK_MENU, true);
        Press('E');
    });
    CHECK(call.command == kDisplayTopic);
    CHECK(call.topic == "editor.htm");

    // The help commands without a menu item, which a host runs by their codes.
    const std::pair<int, const char*> hostCommands[] = {
        {JM_CMD_HELP, "index.htm"}, {JM_CMD_HELPCONTENTS, "index.htm"}, {JM_CMD_HELPINDEX, "words.htm"}};
    for (const auto& [code, topic] : hostCommands) {
        call = CallAfter([&, code = code] { editor.Command(code); });
        CHECK(call.command == kDisplayTopic);
        CHECK(call.topic == topic);
    }

    // A host of the legacy dialect has no help file of its own, and gets the one beside the DLL.
    SetFeature(editor.window, L"KVBv9.0 On");
    SetFeature(editor.window, L"Default=KVBv9.0 On");
    editor.SetText(macro);
    editor.Caret(2, 17);
    call = CallAfter([] { Press(VK_F1); });
    CHECK(call.command == kKeywordLookup);
    CHECK(call.topic == "Mid");
    CHECK(EndsWithNoCase(call.file, "\\kvb9_000.chm"));
}
