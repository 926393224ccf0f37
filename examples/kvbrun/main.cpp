// kvbrun FILE [ARGUMENTS]: runs a macro from the command line.
#include "common/macro_files.h"
#include "common/stand_in_bridge.h"

#include <korvane/automation.h>
#include <korvane/codeunit.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>

namespace {

enum ExitStatus { kSucceeded = 0, kMacroFailed = 1, kCannotStart = 2, kInterrupted = 130 };

std::atomic<bool> interrupted;

/// The first Ctrl+C asks the macro to end. A second one ends the process, in case the macro is stuck in a call.
BOOL WINAPI OnConsoleEvent(DWORD event) { return event == CTRL_C_EVENT && !interrupted.exchange(true); }

/// In pieces, so that a long text needs no more memory than a short one: the engine calls this, and an exception must
/// not leave it.
void Write(FILE* stream, std::wstring_view text)
{
    constexpr size_t kPiece = 4096;
    wchar_t piece[kPiece];
    char bytes[3 * kPiece];
    while (!text.empty()) {
        size_t length = std::min(text.size(), kPiece);
        if (length < text.size() && IS_HIGH_SURROGATE(text[length - 1])) --length;
        // The C library puts the CR back where the system wants one.
        size_t kept = 0;
        for (size_t at = 0; at < length; ++at)
            if (text[at] != L'\r' || at + 1 == text.size() || text[at + 1] != L'\n') piece[kept++] = text[at];
        const int written = WideCharToMultiByte(CP_UTF8, 0, piece, kept, bytes, sizeof bytes, nullptr, nullptr);
        fwrite(bytes, 1, written, stream);
        text.remove_prefix(length);
    }
    fflush(stream);
}

/// The engine calls the callbacks: a shortage of memory in one gives `failure`, never an exception.
template <class Body>
auto Guarded(std::invoke_result_t<Body> failure, Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::exception&) {
        return failure;
    }
}

std::wstring Take(BSTR owned)
{
    std::wstring text(owned ? owned : L"", OA_SysStringLen(owned));
    OA_SysFreeString(&owned);
    return text;
}

/// The newest of the reports that the engine writes when it, or a DLL that a macro calls, crashes, if it was written
/// at `since` or later. They are in the user's application data, or beside the DLL when no folder can be made there.
std::optional<std::wstring> ReportWrittenSince(FILETIME since)
{
    constexpr wchar_t kNewestReport[] = L"KVB9-000.TXT";
    wchar_t folder[MAX_PATH];
    std::wstring places[2];
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH) places[0] = folder + std::wstring(L"\\Brenmoor\\Korvane Basic (x86)\\");
    const DWORD libraryLength = GetModuleFileNameW(GetModuleHandleW(L"kvb9_32w.dll"), folder, MAX_PATH);
    if (libraryLength > 0 && libraryLength < MAX_PATH) {
        places[1] = folder;
        places[1].erase(places[1].rfind(L'\\') + 1);
    }
    for (const std::wstring& place : places) {
        WIN32_FILE_ATTRIBUTE_DATA file;
        const std::wstring path = place + kNewestReport;
        if (!place.empty() && GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &file) &&
            CompareFileTime(&file.ftLastWriteTime, &since) >= 0)
            return path;
    }
    return std::nullopt;
}

/// The callback object. Its virtual functions are the function table for `kMembers`, in the same order.
class Console final {
public:
    static constexpr wchar_t kMembers[] = L"DebugPrint CodeUnit*,Text$\n"
                                          L"DoEvents CodeUnit*\n"
                                          L"Notify CodeUnit*,Code%\n"
                                          L"ReadMacro$(CodeUnit*,MacroName$)\n"
                                          L"MapMacroName$(CodeUnit*,MacroName$,BaseName$)\n"
                                          L"GetMacroCaption$(CodeUnit*,MacroName$)\n";

    explicit Console(std::wstring_view typedPath)
        : typedPath_(typedPath), path_(sample::ResolvePath(typedPath)), unit_(CU_CreateCodeUnitW(L""))
    {
        GetSystemTimeAsFileTime(&started_);
    }
    ~Console() { OA_Release(unit_); }

    virtual void __stdcall DebugPrint(IDispatch*, BSTR text) { Write(stdout, {text, OA_SysStringLen(text)}); }

    virtual void __stdcall DoEvents(IDispatch*)
    {
        IDispatch* messagePump = CU_DefaultCallBack(unit_);
        CB_DoEvents(messagePump, unit_);
        OA_Release(messagePump);
        // A call from COM that has paused waits here, and nobody will let it run on.
        if (interrupted || ReportStop()) CU_HaltAll(unit_);
    }

    /// An error that the macro handles, such as one that `MacroCheckThis` finds in a text, is logged without failing
    /// the run; only a failed command or an error that ends the run fails it.
    virtual void __stdcall Notify(IDispatch*, short code)
    {
        if (code == KV_NOTIFY_ERRORS) Guarded(false, [&] { return ReportError(), true; });
    }

    virtual BSTR __stdcall ReadMacro(IDispatch*, BSTR name)
    {
        return Guarded(BSTR(), [&] {
            const auto text = sample::ReadMacroFile(name ? name : L"");
            return text ? OA_SysAllocStringLen(text->data(), text->size()) : nullptr;
        });
    }

    /// A module is known by its full path, so that two ways to one file load it once.
    virtual BSTR __stdcall MapMacroName(IDispatch*, BSTR name, BSTR base)
    {
        return Guarded(BSTR(), [&] {
            const bool isFile = name && *name && *name != L'*';
            return OA_SysAllocString(
                isFile ? sample::ResolvePath(name, base && *base && *base != L'*' ? base : path_).c_str() : name);
        });
    }

    virtual BSTR __stdcall GetMacroCaption(IDispatch*, BSTR name) { return OA_SysDupString(name); }

    ExitStatus Run(const std::wstring& arguments)
    {
        if (!sample::ReadMacroFile(path_)) return Refuse(L"cannot read " + typedPath_);
        if (!unit_) return Refuse(L"the engine did not start");
        ITypeInfo* type = OA_CreateTypeW(kMembers);
        IDispatch* callback = OA_CreateDispatch(type, nullptr, this, nullptr);
        CU_SetCallBack(unit_, callback);
        OA_Release(callback);
        OA_Release(type);

        running_ = this;
        SetUnhandledExceptionFilter(OnCrash);
        const bool started = CU_RunFileW(unit_, (L'"' + path_ + L"\" " + arguments).c_str());
        SetUnhandledExceptionFilter(nullptr);
        running_ = nullptr;
        ReportStop();
        CU_HaltAll(unit_);
        return interrupted ? kInterrupted : started && !failed_ ? kSucceeded : kMacroFailed;
    }

private:
    static ExitStatus Refuse(const std::wstring& reason)
    {
        Write(stderr, L"kvbrun: " + reason + L'\n');
        return kCannotStart;
    }

    /// Files in and below the macro's folder are named the way the user named the macro.
    std::wstring Place(const std::wstring& module, long line) const
    {
        const std::wstring folder = path_.substr(0, path_.rfind(L'\\') + 1);
        std::wstring file = module.empty() ? path_ : module;
        if (typedPath_.find(L'\\') == typedPath_.npos && file.starts_with(folder))
            std::replace(file.begin() + folder.size(), file.end(), L'\\', L'/');
        if (file.starts_with(folder))
            file.replace(0, folder.size(), typedPath_, 0, typedPath_.find_last_of(L"\\/") + 1);
        return file + L':' + std::to_wstring(std::max(line, 1L));
    }

    /// Answers whether the macro has paused. There is no debugger to take over from a Stop statement.
    bool ReportStop()
    {
        if (!CU_IsStopped(unit_)) return false;
        if (!failed_) {
            Guarded(false, [&] {
                return Write(stderr, Place(Take(CU_MacroNameW(unit_)), CU_LineNum(unit_)) + L": stopped\n"), true;
            });
        }
        return failed_ = true;
    }

    void ReportError()
    {
        failed_ = true;
        const std::wstring module = Take(CU_ErrorMacroNameW(unit_));
        const long lineNumber = CU_ErrorLineNum(unit_);
        const int offset = CU_ErrorOffset(unit_);

        // A run-time error has no column, and its line is the engine's own wording of the statement.
        std::wstring line = offset < 0 ? SourceLine(module, lineNumber) : L"";
        if (line.empty()) line = Take(CU_ErrorLineW(unit_));
        std::replace(line.begin(), line.end(), L'\t', L' ');
        const size_t column = std::min(offset < 0 ? line.find_first_not_of(L' ') : offset, line.size());

        Write(stderr, Place(module, lineNumber) + L':' + std::to_wstring(column + 1) + L": " +
                          Take(CU_ErrorDescW(unit_)) + L'\n');
        if (!line.empty()) Write(stderr, line + L'\n' + std::wstring(column, L' ') + L"^\n");
    }

    /// A fault that nothing handles, such as one in a DLL that the macro calls: by now the engine has written its
    /// report, and the user is told where that is and at which line the macro was, in place of the system's
    /// backtrace. The process ends here, for what it holds may be broken.
    static LONG WINAPI OnCrash(EXCEPTION_POINTERS* fault)
    {
        if (Console* console = running_) {
            wchar_t code[16];
            swprintf(code, std::size(code), L"0x%08lX", fault->ExceptionRecord->ExceptionCode);
            const std::optional<std::wstring> report = ReportWrittenSince(console->started_);
            Write(stderr, console->Place(Take(CU_MacroNameW(console->unit_)), CU_LineNum(console->unit_)) +
                              L": crashed with exception " + code +
                              (report ? L"; the engine's report is " + *report : L"; the engine wrote no report") +
                              L'\n');
        }
        TerminateProcess(GetCurrentProcess(), kMacroFailed);
        return EXCEPTION_EXECUTE_HANDLER;
    }

    static std::wstring SourceLine(const std::wstring& file, long number)
    {
        const std::wstring text = sample::ReadMacroFile(file).value_or(L"");
        size_t start = 0;
        for (; number > 1 && start < text.size(); --number) start = text.find(L'\n', start) + 1;
        return number == 1 ? text.substr(start, text.find(L'\r', start) - start) : L"";
    }

    static inline Console* running_ = nullptr;

    std::wstring typedPath_, path_;
    _CodeUnit* unit_;
    FILETIME started_;
    bool failed_ = false;
};

} // namespace

int wmain(int count, wchar_t** words)
{
    if (count < 2) {
        Write(
            stderr,
            L"usage: kvbrun FILE [ARGUMENTS]\nRuns the Sub Main of a macro, which reads its arguments with Command.\n");
        return kCannotStart;
    }
    std::wstring arguments;
    for (int index = 2; index < count; ++index) arguments.append(index == 2 ? L"" : L" ").append(words[index]);

    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    OA_Initialize();
    ExitStatus status;
    {
        const sample::StandInBridge bridge;
        status = Console(words[1]).Run(arguments);
    }
    OA_Uninitialize();
    return status;
}
