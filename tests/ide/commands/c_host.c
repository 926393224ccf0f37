/* A host written in C, as hosts are: it opens the editor with JM_CreateOverlappedWindow and steers it with the
 * editor's messages alone. It loads and saves a module file, takes a command over, and reads the menu description;
 * each check that fails is printed, and the program ends with the count. */
#include <korvane/automation.h>
#include <korvane/editor.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static int passed, failed;

static void Check(int ok, const char* what, int line)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        printf("c_host.c:%d: %s\n", line, what);
    }
}
#define CHECK(condition) Check((condition) != 0, #condition, __LINE__)

static LRESULT Send(HWND editor, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(editor, message, wParam, lParam);
}

/* Lets the editor serve what it posted to itself. */
static void Settle(void)
{
    DWORD until = GetTickCount() + 200;
    MSG message;
    while (GetTickCount() < until) {
        while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(5);
    }
}

/* A text result, asked for its length first; the caller frees it. */
static wchar_t* TextOf(HWND editor, UINT message)
{
    LRESULT length = Send(editor, message, 0, 0);
    wchar_t* text = (wchar_t*)calloc((size_t)length + 1, sizeof(wchar_t));
    CHECK(Send(editor, message, (WPARAM)length + 1, (LPARAM)text) == length);
    return text;
}

static int TextIs(HWND editor, UINT message, const wchar_t* expected)
{
    wchar_t* text = TextOf(editor, message);
    int same = wcscmp(text, expected) == 0;
    free(text);
    return same;
}

static void WriteFileBytes(const wchar_t* path, const char* bytes)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    WriteFile(file, bytes, (DWORD)strlen(bytes), &written, NULL);
    CloseHandle(file);
}

/* The file's bytes as a zero-terminated text (the files here hold no NULs). */
static int FileIs(const wchar_t* path, const char* expected)
{
    char bytes[512] = {0};
    DWORD read = 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    ReadFile(file, bytes, sizeof bytes - 1, &read, NULL);
    CloseHandle(file);
    return strcmp(bytes, expected) == 0;
}

static int FilesIn(const wchar_t* folder)
{
    wchar_t pattern[MAX_PATH];
    WIN32_FIND_DATAW found;
    int count = 0;
    wcscat(wcscpy(pattern, folder), L"\\*");
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        count += !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
}

/* A module file opens, reads back exactly, and saves through a new file; a failed save keeps the old file. */
static void FilesRoundTrip(HWND editor, const wchar_t* folder)
{
    static const char original[] = "Sub Main\r\n\tDebug.Print 1\r\nEnd Sub\r\n";
    wchar_t path[MAX_PATH];
    wcscat(wcscpy(path, folder), L"\\Show.kvb");
    WriteFileBytes(path, original);

    CHECK(Send(editor, JMM_MACROFILE, 1, (LPARAM)path) == 0);
    CHECK(TextIs(editor, JMM_FILETEXT, L"Sub Main\r\n\tDebug.Print 1\r\nEnd Sub\r\n"));
    CHECK(TextIs(editor, JMM_MACRONAME, path));

    /* An edit in the code pane, saved in the code unit's encoding (ANSI here). */
    Send(editor, JMM_SELSTARTPUT, 0, 0);
    CHECK(Send(editor, JMM_SELTEXTPUT, 0, (LPARAM)L"' edited\r\n") == 0);
    CHECK(Send(editor, JMM_MACROFILE, 0, (LPARAM)path) == 0);
    CHECK(FileIs(path, "' edited\r\nSub Main\r\n\tDebug.Print 1\r\nEnd Sub\r\n"));
    CHECK(FilesIn(folder) == 1); /* the new file took the old one's place; nothing is left beside it */

    /* Read-only, and held open by another program: the save fails, the file stays whole, the text stays open. */
    Send(editor, JMM_SELSTARTPUT, 0, 0);
    Send(editor, JMM_SELTEXTPUT, 0, (LPARAM)L"' again\r\n");
    SetFileAttributesW(path, FILE_ATTRIBUTE_READONLY);
    CHECK(Send(editor, JMM_MACROFILE, 0, (LPARAM)path) == 1);
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    HANDLE holder = CreateFileW(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    CHECK(holder != INVALID_HANDLE_VALUE);
    CHECK(Send(editor, JMM_MACROFILE, 0, (LPARAM)path) == 1);
    CloseHandle(holder);
    CHECK(FileIs(path, "' edited\r\nSub Main\r\n\tDebug.Print 1\r\nEnd Sub\r\n"));
    CHECK(TextIs(editor, JMM_FILETEXT, L"' again\r\n' edited\r\nSub Main\r\n\tDebug.Print 1\r\nEnd Sub\r\n"));
    CHECK(FilesIn(folder) == 1);
    DeleteFileW(path);
}

static int hookedRuns;

static BOOL __stdcall CommandHook(HWND editor, int code)
{
    (void)editor;
    if (code != JM_CMD_RUN) return FALSE;
    ++hookedRuns;
    return TRUE; /* the host runs macros itself */
}

/* Menus, accelerators, keys and toolbar buttons reach one command table, which the host's hook may take over. */
static void OneCommandTable(HWND editor)
{
    Send(editor, JMM_MACROTEXTPUT, 2, (LPARAM)L"Sub Main\r\n\tWait 5\r\nEnd Sub\r\n");
    Send(editor, JMM_COMMANDCALLBACK, 0, (LPARAM)&CommandHook);

    SendMessageW(editor, WM_COMMAND, 361, 0); /* the Run item of a menu */
    HACCEL accelerators = (HACCEL)Send(editor, JMM_LOADACCELERATORS, 0, 0);
    MSG f5 = {editor, WM_KEYDOWN, VK_F5, 0};
    CHECK(accelerators && TranslateAcceleratorW(editor, accelerators, &f5));
    SendMessageW(editor, RegisterWindowMessageW(L"KorvaneToolbar.9"), 361, -1); /* the toolbar's Run button */
    SendMessageW(GetDlgItem(editor, 106), WM_KEYDOWN, VK_F5, 0);                /* F5 typed in the code pane */
    Settle();
    CHECK(hookedRuns == 4);
    CHECK(Send(editor, JMM_RUNNING, 0, 0) == 0);
    Send(editor, JMM_COMMANDCALLBACK, 0, 0);

    /* Undo in the menu description: host code, first key (Alt+Backspace), toolbar cell, then the item's texts. */
    Send(editor, JMM_PROPERTYNAMEPUT, 0, (LPARAM)L"*menus*");
    wchar_t* menus = TextOf(editor, JMM_PROPERTY);
    CHECK(wcsstr(menus, L"&Edit{22,262152,9:&Undo\tCtrl+Z\n") != NULL);
    free(menus);
}

/* Bad input answers the documented failure, and the open text survives all of it. */
static void BadInput(HWND editor, const wchar_t* folder)
{
    static const wchar_t kept[] = L"Sub Main\r\n\t' kept\r\nEnd Sub\r\n";
    CHECK(Send(editor, JMM_MACROTEXTPUT, 2, (LPARAM)kept) == 0);
    const LRESULT length = (LRESULT)wcslen(kept);

    /* Sizes 0 and 1, and a null buffer. */
    wchar_t buffer[2] = {L'x', L'y'};
    CHECK(Send(editor, JMM_FILETEXT, 0, (LPARAM)buffer) == length && buffer[0] == L'x');
    CHECK(Send(editor, JMM_FILETEXT, 1, (LPARAM)buffer) == 0 && buffer[0] == 0 && buffer[1] == L'y');
    CHECK(Send(editor, JMM_FILETEXT, 64, 0) == length);

    /* Null, negative and huge arguments. */
    const LPARAM odd[] = {0, -1, 0x7FFFFFFF, (LPARAM)0x80000000};
    for (int i = 0; i < 4; ++i) {
        CHECK(Send(editor, JMM_MACROTEXTPUT, 0, odd[i] == 0 ? 1 : odd[i]) == 1); /* unreadable texts */
        CHECK(Send(editor, JMM_CURRENTSHEETPUT, 0, odd[i]) == 1);                /* only sheet 1 exists */
        CHECK(Send(editor, JMM_COLORPUT, (WPARAM)odd[i], 0) == (odd[i] == 0 ? 0 : 1));
        Send(editor, JMM_SELLENGTHPUT, 0, odd[i]);
        Send(editor, JMM_SELSTARTPUT, 0, odd[i]);
        Send(editor, JMM_LINEINDEX, 0, odd[i]);
        Send(editor, JMM_LINEOFCHAR, 0, odd[i]);
    }

    /* A directory, a file with a damaged encoding mark, and names with quotes and line breaks. */
    wchar_t damaged[MAX_PATH];
    wcscat(wcscpy(damaged, folder), L"\\Damaged.kvb");
    WriteFileBytes(damaged, "\xEF\xBBSub Main\r\nEnd Sub\r\n");
    CHECK(Send(editor, JMM_MACROFILE, 1, (LPARAM)folder) == 1);
    CHECK(Send(editor, JMM_MACROFILE, 0, (LPARAM)folder) == 1);
    Send(editor, JMM_MACROFILE, 1, (LPARAM)damaged); /* opens as some text, or not at all */
    CHECK(IsWindow(editor));
    CHECK(Send(editor, JMM_MACROTEXTPUT, 2, (LPARAM)kept) == 0);
    CHECK(Send(editor, JMM_MACROFILE, 1, (LPARAM)L"a\"b\r\nc.kvb") == 1);
    CHECK(Send(editor, JMM_MACROFILE, 0, (LPARAM)L"\"\r\n\"") == 1);
    CHECK(Send(editor, JMM_SHEETINDEX, 0, (LPARAM)L"\"unclosed") == 0);
    CHECK(TextIs(editor, JMM_FILETEXT, kept));
    CHECK(FilesIn(folder) == 1);
    DeleteFileW(damaged);
}

int main(void)
{
    wchar_t folder[MAX_PATH];
    OA_Initialize();
    OA_IgnoreDialogsSet(TRUE);
    GetTempPathW(MAX_PATH, folder);
    wchar_t process[16];
    _ultow(GetCurrentProcessId(), process, 10);
    wcscat(wcscat(folder, L"kvb_c_host_"), process);
    CreateDirectoryW(folder, NULL);

    HWND editor = JM_CreateOverlappedWindow(20, 20, 800, 600);
    CHECK(editor != NULL);
    if (editor) {
        Settle();
        FilesRoundTrip(editor, folder);
        OneCommandTable(editor);
        BadInput(editor, folder);
        DestroyWindow(editor);
    }
    RemoveDirectoryW(folder);
    OA_Uninitialize();
    printf("%d passed, %d failed\n", passed, failed);
    return failed != 0;
}
