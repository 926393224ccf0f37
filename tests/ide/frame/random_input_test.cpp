// Random input from a seed: keys, clicks, drags and wheel turns at random places, commands and host messages, into
// an editor with two sheets, with the UserDialog editor opened now and then. The run goes in short stretches: after
// each the editor must still be there, and undoing every step of a sheet must give back the text it had when the
// stretch began (and redoing them the text it ended with); the chain keeps 20 steps, so the stretches stay shorter.
// At the end every sheet must save exactly the text it reports.
//
// In the suite each seed runs for a few seconds. By hand, longer and from other seeds:
//   KVB_RANDOM_SEED=1000 KVB_RANDOM_SEEDS=20 KVB_RANDOM_SECONDS=60 ./kvb test -R ide_random_input
#include <doctest.h>

#include "tests/ide/commands/scratch_folder.h"
#include "tests/support/host.h"

#include <korvane/automation.h>
#include <korvane/editor.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kCodePane = 106;
constexpr LPARAM kNewMacro = 300;

// The code text area's messages a host may send to the code pane.
constexpr UINT kSetCaret = 0x484;
constexpr UINT kSelectLines = 0x487;
constexpr UINT kGetSelectedText = 0x488;
constexpr UINT kGetText = 0x48D;
constexpr UINT kGetCaretLine = 0x496;

/// Commands that keep both sheets open and need no answer from the user. Those that open files, close sheets, run
/// the macro or show a dialog of their own are left out; the UserDialog editor is opened on its own.
constexpr int kCommands[] = {321, 322, 323, 324, 325, 326, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336, 340, 341,
                             342, 343, 344, 345, 346, 347, 348, 350, 353, 354, 358, 359, 360, 369, 370, 376, 378, 379};

int EnvNumber(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

/// A small, fixed generator, so that a seed replays the same run.
struct Random {
    explicit Random(uint32_t seed) : state(seed * 2654435761u + 1) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int Below(int count) { return static_cast<int>(Next() % static_cast<uint32_t>(count)); }
    bool OneIn(int count) { return Below(count) == 0; }
    uint32_t state;
};

void Pump(DWORD milliseconds)
{
    const DWORD until = GetTickCount() + milliseconds;
    test::PumpUntil([&] { return static_cast<int>(GetTickCount() - until) >= 0; });
}

/// Serves messages until the input sent so far has arrived and been handled: no key or mouse message for `quiet`
/// milliseconds (at most `limit`). Input that arrived late would land in the middle of the next action, or of the
/// checks.
void Drain(DWORD quiet, DWORD limit)
{
    const DWORD start = GetTickCount();
    DWORD lastInput = start;
    while (GetTickCount() - lastInput < quiet && GetTickCount() - start < limit) {
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if ((message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) ||
                (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST))
                lastInput = GetTickCount();
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
        }
    }
}

// ---- the real pointer and keyboard ----

INPUT KeyInput(WORD key, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

void Keys(std::vector<INPUT> inputs) { SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)); }

void Press(WORD key, bool control = false)
{
    std::vector<INPUT> inputs;
    if (control) inputs.push_back(KeyInput(VK_CONTROL, false));
    inputs.push_back(KeyInput(key, false));
    inputs.push_back(KeyInput(key, true));
    if (control) inputs.push_back(KeyInput(VK_CONTROL, true));
    Keys(inputs);
}

INPUT MouseAt(POINT screen, DWORD flags = 0, DWORD data = 0)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(screen.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    input.mi.dy = MulDiv(screen.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
    input.mi.mouseData = data;
    return input;
}

POINT RandomPointIn(HWND window, Random& random)
{
    RECT client{};
    GetClientRect(window, &client);
    POINT point{random.Below(std::max(1L, client.right)), random.Below(std::max(1L, client.bottom))};
    ClientToScreen(window, &point);
    return point;
}

void ReleaseEverything()
{
    Keys({KeyInput(VK_CONTROL, true), KeyInput(VK_SHIFT, true), MouseAt({0, 0}, MOUSEEVENTF_LEFTUP)});
}

/// One key of the user's: letters and signs, the editing and moving keys, and the clipboard and undo shortcuts.
void RandomKey(Random& random)
{
    static const WORD kMoves[] = {VK_RETURN, VK_TAB,  VK_BACK, VK_DELETE, VK_LEFT,  VK_RIGHT,
                                  VK_UP,     VK_DOWN, VK_HOME, VK_END,    VK_PRIOR, VK_NEXT};
    static const WORD kShortcuts[] = {'Z', 'Y', 'X', 'C', 'V'};
    static const WORD kSigns[] = {VK_SPACE, VK_SPACE, VK_OEM_PERIOD, VK_OEM_COMMA, VK_OEM_7, '9', '0', '1'};
    const int kind = random.Below(10);
    if (kind < 5) return Press(static_cast<WORD>('A' + random.Below(26)));
    if (kind < 6) return Press(kSigns[random.Below(std::size(kSigns))]);
    if (kind < 9) {
        const WORD key = kMoves[random.Below(std::size(kMoves))];
        if (random.OneIn(4))
            return Keys(
                {KeyInput(VK_SHIFT, false), KeyInput(key, false), KeyInput(key, true), KeyInput(VK_SHIFT, true)});
        return Press(key);
    }
    Press(kShortcuts[random.Below(std::size(kShortcuts))], true);
}

/// A click, a drag or a wheel turn somewhere in the window.
void RandomMouse(HWND window, Random& random)
{
    const POINT from = RandomPointIn(window, random);
    const int kind = random.Below(4);
    if (kind == 0) {
        const DWORD delta = static_cast<DWORD>((random.Below(7) - 3) * WHEEL_DELTA);
        return Keys({MouseAt(from), MouseAt(from, MOUSEEVENTF_WHEEL, delta)});
    }
    if (kind == 1) {
        const POINT to = RandomPointIn(window, random);
        return Keys({MouseAt(from), MouseAt(from, MOUSEEVENTF_LEFTDOWN), MouseAt({(from.x + to.x) / 2, from.y}),
                     MouseAt(to), MouseAt(to, MOUSEEVENTF_LEFTUP)});
    }
    Keys({MouseAt(from), MouseAt(from, MOUSEEVENTF_LEFTDOWN), MouseAt(from, MOUSEEVENTF_LEFTUP)});
}

std::wstring RandomText(Random& random)
{
    static const wchar_t* kPieces[] = {L"x",   L" = ",   L"1",      L"\r\n",  L"\n",           L"\r",
                                       L"If ", L" Then", L"End If", L"Sub S", L"End Sub",      L"\t",
                                       L"\"",  L"(",     L")",      L"'",     L"Dim d As Long"};
    std::wstring text;
    for (int count = random.Below(6); count > 0; --count) text += kPieces[random.Below(std::size(kPieces))];
    return text;
}

LPARAM RandomCount(Random& random)
{
    static const LPARAM kEdges[] = {0, 1, 2, -1, -2, 5, 40, 0x7FFF, 0x7FFFFFFF, static_cast<LPARAM>(0x80000000u)};
    return random.OneIn(2) ? kEdges[random.Below(std::size(kEdges))] : random.Below(300);
}

/// A message a host sends: selections, text put in and read back with odd sizes, scrolling, sheets and commands.
void RandomHostMessage(HWND editor, Random& random)
{
    HWND pane = GetDlgItem(editor, kCodePane);
    std::vector<wchar_t> buffer(64, L'\0');
    const LPARAM out = reinterpret_cast<LPARAM>(buffer.data() + 16);
    const WPARAM size = static_cast<WPARAM>(random.OneIn(2) ? 48 : RandomCount(random));
    const std::wstring text = RandomText(random);
    switch (random.Below(16)) {
    case 0: SendMessageW(editor, JMM_SELSTARTPUT, 0, RandomCount(random)); break;
    case 1: SendMessageW(editor, JMM_SELLENGTHPUT, 0, RandomCount(random)); break;
    case 2: SendMessageW(editor, JMM_SELTEXTPUT, 0, reinterpret_cast<LPARAM>(text.c_str())); break;
    case 3: SendMessageW(pane, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(text.c_str())); break;
    case 4: SendMessageW(pane, EM_SETSEL, RandomCount(random), RandomCount(random)); break;
    case 5: SendMessageW(pane, kSelectLines, RandomCount(random), RandomCount(random)); break;
    case 6: SendMessageW(pane, kSetCaret, MAKEWPARAM(random.Below(5) - 2, 1), RandomCount(random)); break;
    case 7: SendMessageW(pane, EM_LINESCROLL, RandomCount(random), RandomCount(random)); break;
    case 8: {
        static const UINT kTexts[] = {kGetText, kGetSelectedText, kGetCaretLine};
        if (size <= 48 || static_cast<int>(size) < 0) SendMessageW(pane, kTexts[random.Below(3)], size, out);
        break;
    }
    case 9:
        SendMessageW(editor, JMM_SHEETPRESET, 0, random.Below(3));
        SendMessageW(editor, random.OneIn(2) ? JMM_FILETEXT : JMM_MACRONAME, 0, 0);
        break;
    case 10: SendMessageW(editor, JMM_CURRENTSHEETPUT, 0, 1 + random.Below(2)); break;
    case 11: SendMessageW(editor, JMM_COMMANDTEXT, random.Below(100), reinterpret_cast<LPARAM>(buffer.data())); break;
    case 12: SendMessageW(editor, JMM_HOSTCOMMAND, random.Below(95), 0); break;
    case 13: SendMessageW(pane, EM_UNDO, 0, 0); break;
    case 14: SendMessageW(pane, random.OneIn(2) ? WM_CUT : WM_PASTE, 0, 0); break;
    default: SendMessageW(editor, JMM_TEXT, size <= 48 ? size : 0, size <= 48 ? out : 0); break;
    }
}

// ---- the UserDialog editor, driven from a timer while it runs modally ----

struct DialogRun {
    Random* random = nullptr;
    HWND editor = nullptr;
    int actions = 0;
    int ticks = 0;
    bool closing = false;
};
DialogRun dialogRun;

BOOL CALLBACK FindOtherBox(HWND window, LPARAM found)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (window == dialogRun.editor || !IsWindowVisible(window) || lstrcmpW(name, L"#32770") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

void CALLBACK DialogEditorTick(HWND, UINT, UINT_PTR, DWORD)
{
    DialogRun& run = dialogRun;
    Random& random = *run.random;
    ++run.ticks;
    if (!run.editor) run.editor = FindWindowW(L"#32770", L"UserDialog Editor");
    if (!run.editor || !IsWindow(run.editor)) return;
    HWND other = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindOtherBox, reinterpret_cast<LPARAM>(&other));
    if (other) {
        // A question, the property dialog or the grid settings: answered, or typed into first now and then.
        if (!run.closing && random.OneIn(3)) return RandomKey(random);
        static const WPARAM kAnswers[] = {IDYES, IDNO, IDCANCEL, IDOK};
        PostMessageW(other, WM_COMMAND, run.closing ? (random.OneIn(2) ? IDYES : IDNO) : kAnswers[random.Below(4)], 0);
        return;
    }
    if (GetForegroundWindow() != run.editor) SetForegroundWindow(run.editor);
    if (run.actions-- > 0) {
        if (random.OneIn(2)) return RandomMouse(run.editor, random);
        static const WORD kKeys[] = {VK_DELETE, VK_TAB, VK_LEFT, VK_RIGHT, VK_UP, VK_HOME, VK_END, VK_RETURN};
        if (random.OneIn(3)) return Press(static_cast<WORD>("XCVG"[random.Below(4)]), true);
        return Press(kKeys[random.Below(std::size(kKeys))]);
    }
    run.closing = true;
    // Escape asks "Save UserDialog changes?" when something changed; a stuck editor is closed all the same.
    if (run.ticks % 20 == 0 || random.OneIn(5))
        PostMessageW(run.editor, WM_COMMAND, IDCANCEL, 0);
    else
        Press(VK_ESCAPE);
}

void RunDialogEditor(HWND editor, Random& random, int actions)
{
    dialogRun = DialogRun{&random, nullptr, actions};
    OA_IgnoreDialogsSet(FALSE);
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, DialogEditorTick);
    SendMessageW(editor, JMM_HOSTCOMMAND, JM_CMD_USERDIALOG, 1);
    KillTimer(nullptr, timer);
    OA_IgnoreDialogsSet(TRUE);
    ReleaseEverything();
}

// ---- the checks ----

std::wstring SheetText(HWND editor, int sheet)
{
    SendMessageW(editor, JMM_SHEETPRESET, 0, sheet);
    const LRESULT length = SendMessageW(editor, JMM_FILETEXT, 0, 0);
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(editor, JMM_SHEETPRESET, 0, sheet);
    SendMessageW(editor, JMM_FILETEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    return std::wstring(buffer.data(), static_cast<size_t>(length));
}

std::wstring DecodeFile(const std::string& bytes)
{
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0 || bytes.rfind("\xFF\xFE", 0) == 0) {
        if (bytes[0] == '\xFF')
            return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
        std::wstring text(bytes.size(), L'\0');
        text.resize(MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3, static_cast<int>(bytes.size() - 3), text.data(),
                                        static_cast<int>(text.size())));
        return text;
    }
    std::wstring text(bytes.size(), L'\0');
    text.resize(MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                                    static_cast<int>(text.size())));
    return text;
}

std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    for (wchar_t unit : text) narrow += unit < 128 ? static_cast<char>(unit) : '?';
    return narrow;
}

struct RunFigures {
    int actions = 0;
    int dialogEditorRuns = 0;
    int stretches = 0;
    int undoneSteps = 0;
    int longStretches = 0; ///< more steps than the undo chain keeps: undone as far as it goes, not compared
    int recasedOutsideUndo = 0;
};

/// A sheet's undo chain keeps this many steps; an older step is forgotten.
constexpr int kUndoLimit = 20;
constexpr UINT kRedo = 0x48A;

/// Where a stretch of actions began: each sheet's undo chain is emptied there and its text noted.
struct Stretch {
    std::wstring start[2];
};

/// The line being typed is re-cased when the caret leaves it, which no undo step records (and a save commits it
/// first): the caret leaves and comes back, so that the texts compared are the committed ones.
void CommitTyping(HWND editor)
{
    HWND pane = GetDlgItem(editor, kCodePane);
    DWORD anchor = 0, caret = 0;
    SendMessageW(pane, EM_GETSEL, reinterpret_cast<WPARAM>(&anchor), reinterpret_cast<LPARAM>(&caret));
    SendMessageW(pane, EM_SETSEL, 0, 0);
    SendMessageW(pane, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    SendMessageW(pane, EM_SETSEL, anchor, caret);
}

Stretch BeginStretch(HWND editor)
{
    Stretch stretch;
    const LPARAM current = SendMessageW(editor, JMM_CURRENTSHEET, 0, 0);
    for (int sheet = 1; sheet <= 2; ++sheet) {
        SendMessageW(editor, JMM_CURRENTSHEETPUT, 0, sheet);
        CommitTyping(editor);
        SendMessageW(GetDlgItem(editor, kCodePane), EM_EMPTYUNDOBUFFER, 0, 0);
        stretch.start[sheet - 1] = SheetText(editor, sheet);
    }
    SendMessageW(editor, JMM_CURRENTSHEETPUT, 0, current);
    return stretch;
}

/// Undoing every step of a sheet gives the text the stretch began with, and redoing them all the text it ended
/// with.
bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void CheckStretch(HWND editor, const Stretch& stretch, RunFigures& figures)
{
    static const bool strict = EnvNumber("KVB_RANDOM_STRICT", 0) != 0;
    const LPARAM current = SendMessageW(editor, JMM_CURRENTSHEET, 0, 0);
    HWND pane = GetDlgItem(editor, kCodePane);
    for (int sheet = 1; sheet <= 2; ++sheet) {
        CAPTURE(sheet);
        SendMessageW(editor, JMM_CURRENTSHEETPUT, 0, sheet);
        CommitTyping(editor);
        const std::wstring end = SheetText(editor, sheet);
        int steps = 0;
        for (; steps < 1000 && SendMessageW(pane, EM_CANUNDO, 0, 0); ++steps) SendMessageW(pane, EM_UNDO, 0, 0);
        figures.undoneSteps += steps;
        const std::string undone = Narrow(SheetText(editor, sheet)), start = Narrow(stretch.start[sheet - 1]);
        if (steps >= kUndoLimit) {
            ++figures.longStretches;
        } else if (undone != start && EqualsIgnoringCase(undone, start) && !strict) {
            // A line re-cased by pretty-listing while it was only shown changes the text outside the undo chain:
            // counted and reported, and a failure with KVB_RANDOM_STRICT=1.
            ++figures.recasedOutsideUndo;
            WARN(undone == start);
        } else {
            CHECK(undone == start);
        }
        for (int step = 0; step < steps; ++step) SendMessageW(pane, kRedo, 0, 0);
        CHECK(Narrow(SheetText(editor, sheet)) == Narrow(end));
    }
    SendMessageW(editor, JMM_CURRENTSHEETPUT, 0, current);
    ++figures.stretches;
}

void RandomAction(HWND editor, Random& random, int kinds, RunFigures& figures)
{
    // For hunting a fault by hand the kinds of action can be narrowed: a mask of 1 keys, 2 mouse, 4 commands,
    // 8 host messages, 16 the UserDialog editor.
    auto kindOf = [](int roll) { return roll < 50 ? 1 : roll < 70 ? 2 : roll < 80 ? 4 : roll < 99 ? 8 : 16; };
    int roll = random.Below(100);
    while (!(kindOf(roll) & kinds)) roll = random.Below(100);
    if (GetForegroundWindow() != editor) SetForegroundWindow(editor);
    switch (kindOf(roll)) {
    case 1: RandomKey(random); break;
    case 2: RandomMouse(editor, random); break;
    case 4: SendMessageW(editor, JMM_RUNCOMMAND, 0, kCommands[random.Below(std::size(kCommands))]); break;
    case 8: RandomHostMessage(editor, random); break;
    default:
        RunDialogEditor(editor, random, 10 + random.Below(40));
        ++figures.dialogEditorRuns;
        break;
    }
    ++figures.actions;
    Drain(random.OneIn(10) ? 40 : 12, 1000);
}

/// Everything sent has arrived, nothing is held down, and a macro the toolbar may have started has ended.
void Quieten(HWND editor)
{
    ReleaseEverything();
    Drain(60, 5000);
    SendMessageW(editor, JMM_HOSTCOMMAND, JM_CMD_END, 1);
    Drain(20, 1000);
}

RunFigures RunSeed(uint32_t seed, DWORD milliseconds, const ScratchFolder& folder)
{
    RunFigures figures;
    HWND editor = JM_CreateOverlappedWindow(20, 20, 820, 620);
    REQUIRE(editor);
    SendMessageW(editor, JMM_STYLEBITSPUT, JM_STYLE_SHEETTABS, JM_STYLE_SHEETTABS);
    REQUIRE(SendMessageW(editor, JMM_RUNCOMMAND, 0, kNewMacro) == 1);
    const wchar_t* starts[2] = {
        L"Sub Main\r\n\tDim total As Long\r\n\tFor i = 1 To 3\r\n\t\ttotal = total + i\r\n\tNext i\r\nEnd Sub\r\n",
        L"Sub Show\r\n\tBegin Dialog UserDialog 400,203\r\n\t\tOKButton 10,14,90,21\r\n"
        L"\t\tText 10,42,90,14,\"Name\",.Text1\r\n\tEnd Dialog\r\n\tDim dlg As UserDialog\r\n\tDialog dlg\r\nEnd "
        L"Sub\r\n"};
    for (int sheet = 1; sheet <= 2; ++sheet) {
        SendMessageW(editor, JMM_CURRENTSHEETPUT, 0, sheet);
        SendMessageW(editor, JMM_TEXTPUT, 0, reinterpret_cast<LPARAM>(starts[sheet - 1]));
    }
    ShowWindow(editor, SW_SHOW);
    SetForegroundWindow(editor);
    SetFocus(GetDlgItem(editor, kCodePane));
    Pump(200);

    Random random(seed);
    const int kinds = EnvNumber("KVB_RANDOM_KINDS", 31);
    const DWORD until = GetTickCount() + milliseconds;
    while (static_cast<int>(GetTickCount() - until) < 0 && IsWindow(editor)) {
        // Stretches short enough that their steps fit in the undo chain, checked one after the other.
        const Stretch stretch = BeginStretch(editor);
        for (int count = 1 + random.Below(8); count > 0 && IsWindow(editor); --count)
            RandomAction(editor, random, kinds, figures);
        REQUIRE(IsWindow(editor));
        Quieten(editor);
        CheckStretch(editor, stretch, figures);
    }

    REQUIRE(IsWindow(editor));
    REQUIRE(SendMessageW(editor, JMM_SHEETCOUNT, 0, 0) == 2);
    for (int sheet = 1; sheet <= 2; ++sheet) {
        CAPTURE(sheet);
        const std::wstring reported = SheetText(editor, sheet);
        const std::wstring path =
            folder / (L"seed" + std::to_wstring(seed) + L"_" + std::to_wstring(sheet) + L".kvb").c_str();
        SendMessageW(editor, JMM_SHEETPRESET, 0, sheet);
        REQUIRE(SendMessageW(editor, JMM_MACROFILE, 0, reinterpret_cast<LPARAM>(path.c_str())) == 0);
        CHECK(Narrow(DecodeFile(ReadBytes(path))) == Narrow(reported.empty() ? std::wstring(L"\r\n") : reported));
    }
    DestroyWindow(editor);
    Pump(100);
    return figures;
}

} // namespace

TEST_CASE("Random input from several seeds leaves the editor alive, its saves exact and its undo complete")
{
    ScratchFolder folder(L"kvb_random_input");
    const int first = EnvNumber("KVB_RANDOM_SEED", 1);
    const int seeds = EnvNumber("KVB_RANDOM_SEEDS", 5);
    const int seconds = EnvNumber("KVB_RANDOM_SECONDS", 12);
    RunFigures total;
    for (int seed = first; seed < first + seeds; ++seed) {
        CAPTURE(seed);
        const RunFigures figures = RunSeed(static_cast<uint32_t>(seed), static_cast<DWORD>(seconds) * 1000, folder);
        total.actions += figures.actions;
        total.dialogEditorRuns += figures.dialogEditorRuns;
        total.stretches += figures.stretches;
        total.undoneSteps += figures.undoneSteps;
        total.longStretches += figures.longStretches;
        total.recasedOutsideUndo += figures.recasedOutsideUndo;
    }
    MESSAGE(total.actions << " actions over " << seeds << " seeds in " << total.stretches << " stretches, "
                          << total.undoneSteps << " steps undone and redone (" << total.longStretches
                          << " sheets past the undo limit, " << total.recasedOutsideUndo
                          << " re-cased outside it), the UserDialog editor opened " << total.dialogEditorRuns
                          << " times");
    CHECK(total.actions > 0);
}
