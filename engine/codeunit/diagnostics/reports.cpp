// Writing a report, and the occasions for one.
#include "engine/codeunit/diagnostics/reports.h"

#include "base/boundary.h"
#include "base/native_stack.h"
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/diagnostics/report_files.h"
#include "engine/codeunit/diagnostics/stack_walker.h"
#include "engine/codeunit/diagnostics/state_dump.h"
#include "engine/core/debug_print.h"
#include "engine/core/system_helpers.h"
#include "engine/core/thread_info.h"

#include <korvane/automation.h>

#include <csignal>

namespace kvb {

namespace {

/// After a stack overflow there is no room to write anything.
constexpr size_t kStackNeededForReport = 96 * 1024;

/// One report at a time: they share their files, and dbghelp is not made for threads.
CriticalSection g_reportLock;

// Each line goes to the file at once, so the lines before a later fault are kept.
void AppendReportLine(std::wstring_view line) { ReportAppend(Concat(line, L"\r\n")); }

OwnedWString LocalTimeText()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    DATE date = 0;
    // The detour through a DATE lets VarBstrFromDate format the time for the thread's locale.
    SystemTimeToVariantTime(&now, &date);
    Bstr text;
    VarBstrFromDate(date, OA_NlsGetThreadLocale(), 0, text.Put());
    return OwnedWString(text.View());
}

void DescribeException(const EXCEPTION_RECORD& record, TextBuffer& out)
{
    out.Append(L"ExceptionCode=0x").AppendHex(record.ExceptionCode, 8).Append(L"\r\n");
    out.Append(L"ExceptionAddress=0x")
        .AppendHex(reinterpret_cast<uintptr_t>(record.ExceptionAddress), 8)
        .Append(L"\r\n");
    // For an access violation Windows gives the kind of access in the first parameter, zero for a
    // read, and the address in the second. Other codes have parameters of their own, so these are
    // listed as plain numbers.
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
        out.Append(L"Attempt to ").Append(record.ExceptionInformation[0] ? L"write" : L"read");
        out.Append(L" memory at address 0x").AppendHex(record.ExceptionInformation[1], 8);
    } else {
        // Tools that read these reports know the word in this spelling.
        out.Append(L"ExceptionParamters:");
        for (DWORD i = 0; i < record.NumberParameters; ++i)
            out.Append(L" ").AppendHex(record.ExceptionInformation[i], 8);
    }
    out.Append(L"\r\n");
}

void DescribeRegisters(const CONTEXT& context, TextBuffer& out)
{
    struct FlagWords {
        DWORD bit;
        const wchar_t* set;
        const wchar_t* clear;
    };
    // Each row holds a bit of EFlags with the word for set and the word for clear. If only 0x40 is
    // set, the line ends in "nv up di pl zr na po nc".
    static constexpr FlagWords kFlags[] = {{0x800, L"ov", L"nv"}, {0x400, L"dn", L"up"}, {0x200, L"ei", L"di"},
                                           {0x080, L"ng", L"pl"}, {0x040, L"zr", L"nz"}, {0x010, L"ac", L"na"},
                                           {0x004, L"pe", L"po"}, {0x001, L"ca", L"nc"}};
    const auto write = [&](const wchar_t* name, DWORD value) -> TextBuffer& {
        return out.Append(name).AppendHex(value, 8);
    };

    // The whole mask is compared because the CONTEXT constants share a processor bit; testing for
    // any common bit would accept a context without these registers.
    if ((context.ContextFlags & CONTEXT_INTEGER) == CONTEXT_INTEGER) {
        write(L"eax=", context.Eax);
        write(L" ebx=", context.Ebx);
        write(L" ecx=", context.Ecx);
        write(L" edx=", context.Edx);
        write(L" esi=", context.Esi);
        write(L" edi=", context.Edi).Append(L"\r\n");
    }
    if ((context.ContextFlags & CONTEXT_CONTROL) == CONTEXT_CONTROL) {
        write(L"eip=", context.Eip);
        write(L" esp=", context.Esp);
        write(L" ebp=", context.Ebp);
        for (const FlagWords& flag : kFlags) out.Append(L" ").Append(context.EFlags & flag.bit ? flag.set : flag.clear);
        out.Append(L"\r\n");
    }
}

void WriteReportHeader(KV_CodeImp& code, const EXCEPTION_POINTERS* fault, std::wstring_view title,
                       std::span<const std::wstring_view> callers)
{
    TextBuffer out;
    // The byte order mark belongs at the very start of the file, so this must be the first text
    // after RotateDumpFiles has freed number 0.
    out.AppendChar(0xFEFF).Append(title).Append(L"(");
    for (size_t i = 0; i < callers.size(); ++i) out.Append(i == 0 ? L"" : L",").Append(callers[i]);
    out.Append(L")\r\n\r\nLocal Time: ").Append(LocalTimeText());
    out.Append(L"\r\nVersion: ").Append(GetTitleText());
    out.Append(L"\r\nThreadId=0x").AppendHex(code.Owner().ThreadId(), 8).Append(L"\r\n");
    if (fault && fault->ExceptionRecord) DescribeException(*fault->ExceptionRecord, out);
    if (fault && fault->ContextRecord) DescribeRegisters(*fault->ContextRecord, out);
    ReportAppend(out.View());
}

/// Moves the minidump into the report, as Base64.
void EmbedMiniDump(const OwnedWString& path)
{
    constexpr DWORD kBlockBytes = 256 * 57; // whole lines of 76 characters
    // The file is deleted when this handle closes, so the dump remains only inside the report,
    // even if reading stops early.
    const KernelHandle file(ValidOrNull(
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr)));
    if (!file) return;
    AppendReportLine(L"*************Start-Mini-Dump*************");
    std::string block(kBlockBytes, '\0');
    for (DWORD read; ReadFile(file.Get(), block.data(), kBlockBytes, &read, nullptr) && read > 0;) {
        // Each block is encoded by itself. A full one is a multiple of three bytes, so no padding
        // appears before the last block and the pieces join into one Base64 text.
        const Bstr text = Bstr::Adopt(OA_Encode64(Bstr::FromBytes({block.data(), read}).Get()));
        OwnedWString lines(text.Bytes().begin(), text.Bytes().end());
        // The next block must start on a new line. The last, shorter block needs nothing, as the
        // end marker brings its own line break.
        if (read == kBlockBytes && !lines.ends_with(L'\n')) lines += L"\r\n";
        ReportAppend(lines);
    }
    AppendReportLine(L"\r\n**************End-Mini-Dump**************");
}

void WriteProcessorState(EXCEPTION_POINTERS* fault)
{
    AppendReportLine(L"Processor State:");
    if (!fault) return AppendReportLine(L"no exception");
    if (!fault->ContextRecord) return AppendReportLine(L"no context");

    const KV_StackWalker walker;
    const OwnedWString miniDump = DumpFileName(0, kMiniDumpExtension);
    // The dump is written before the stack walk, which may itself fault on a damaged stack. Such a
    // fault is swallowed, and the dump still gets embedded.
    AppendReportLine(walker.WriteMiniDump(miniDump, *fault) ? L"mini-dump succeeded" : L"mini-dump failed");
    RunSwallowingFaults(
        [&] { walker.WalkStack(*fault->ContextRecord, [](std::wstring_view line) { AppendReportLine(line); }); });
    EmbedMiniDump(miniDump);
}

/// What is left to write of the report in progress. Guarded by `g_reportLock`.
struct UnwrittenReport {
    TextBuffer state;
    // Borrowed from whoever asked for the report; null when there was no exception.
    EXCEPTION_POINTERS* fault;

    // Clearing the text keeps a second flush from writing the same state again.
    void Flush()
    {
        ReportAppend(Concat(L"\r\n", state.View(), L"\r\n"));
        state.Clear();
    }
}* g_unwrittenReport = nullptr;

/// Damaged state can make the run-time library give up; what has been collected is then still worth having.
void SalvageReport(int)
{
    // The pointer is taken away first, so a further abort during the salvage finds nothing to do.
    // All this happens inside the handler because the process ends once it returns from an abort.
    if (UnwrittenReport* report = std::exchange(g_unwrittenReport, nullptr)) {
        report->Flush();
        WriteProcessorState(report->fault);
    }
}

void RunReportStep(FunctionRef<void()> step)
{
    // Each step is shielded separately, so that one that fails does not cost the report its
    // remaining parts.
    RunSwallowingFaults([&] { Boundary(step); });
}

} // namespace

void WriteDump(CodeUnit& unit, EXCEPTION_POINTERS* fault, std::wstring_view title,
               std::span<const std::wstring_view> callers)
{
    KV_CodeImp& code = ImpOf(unit);
    // The flag stops a report that is requested while this unit is writing one, which the lock
    // would not do on the same thread. Too little stack also means no report at all.
    if (code.writingReport_ || NativeStackLeft() < kStackNeededForReport) return;
    const ScopedValue writing(code.writingReport_, true);
    // Looking at a value may raise an error, which is none of the macro's.
    const ErrorScope ownError(code);
    // The pending state is copied now and put back at the end, whatever the steps below do to it.
    const ScopeExit forget([&, pending = code.pending_] { code.pending_ = pending; });

    const Lock lock(g_reportLock);
    // Declared before the pointer to it is set, so on the way out the pointer is reset while the
    // report still exists. The abort handler is put back even earlier.
    UnwrittenReport report{{}, fault};
    const ScopedValue unwritten(g_unwrittenReport, &report);
    const ScopeExit restore([handler = std::signal(SIGABRT, SalvageReport)] { std::signal(SIGABRT, handler); });

    // The order is fixed: rotation frees number 0, and the header then begins the new file. The
    // interpreter's state is collected in memory, behind the trace, and flushed in a step of its
    // own, so a fault halfway through still leaves the part collected so far.
    RunReportStep([] { RotateDumpFiles(); });
    RunReportStep([&] { WriteReportHeader(code, fault, title, callers); });
    RunReportStep([&] { DumpInterpreterState(code, report.state.Append(code.Trace().buffer.View())); });
    RunReportStep([&] { report.Flush(); });
    RunReportStep([&] { WriteProcessorState(fault); });
    RunReportStep([] { AppendReportLine(L"\r\nEnd-Of-Dump"); });
}

void WriteDumpTitled(CodeUnit& code, std::wstring_view title, std::wstring_view text)
{
    // Without a fault the report has no exception, registers, native stack or minidump.
    WriteDump(code, nullptr, title, {&text, 1});
}

void WriteCrashReport(CodeUnit& code, std::wstring_view title, std::wstring_view text)
{
    if (!code.GetFeatures().crashdump_) return;
    CONTEXT context{};
    RtlCaptureContext(&context);
    // No exception has occurred, so one is made up from the present registers, with a breakpoint
    // code. That gives WriteDump a context from which to write the registers, the stack and the
    // minidump.
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_BREAKPOINT;
    record.ExceptionAddress = reinterpret_cast<void*>(context.Eip);
    EXCEPTION_POINTERS here{&record, &context};
    WriteDump(code, &here, title, {&text, 1});
}

void CheckCrashOnError(CodeUnit& unit)
{
    KV_CodeImp& code = ImpOf(unit);
    // Errors during a quiet evaluation, such as the debugger's look at a value, cause no report.
    if (code.GetFeatures().crashOnError_ && !code.IsQuietEvaluation())
        WriteCrashReport(code, L"CrashOnError", code.CurrentError().text);
}

HRESULT ReportMethodFailure(CodeUnit& unit, const wchar_t* method, HRESULT failure)
{
    KV_CodeImp& code = ImpOf(unit);
    // The temporary buffer lives until the end of the full expression, so its view is valid
    // throughout the call. The failure code is returned unchanged, which lets a caller return this
    // method's result directly.
    if (code.GetFeatures().crashOnError_ && !code.IsQuietEvaluation())
        WriteCrashReport(code, method, TextBuffer().Append(L"hresult=0x").AppendHex(failure).View());
    return failure;
}

void HandleUserDumpRequest(CodeUnit& unit, std::wstring_view text)
{
    KV_CodeImp& code = ImpOf(unit);
    TraceState& trace = code.Trace();
    // The user's scope outlives those that are open now, so it stays out of their chain.
    const ScopedValue outsideChain(trace.current, nullptr);
    // Requests work in pairs: an empty text starts collecting the trace, and a text writes the
    // dump and ends it. Repeating the empty request keeps the scope that is already open.
    if (text.empty()) {
        trace.trace_ |= TraceState::kToBuffer;
        if (!code.userTrace_) code.userTrace_ = std::make_unique<TraceScope>(code, L"ExecutionTrace");
        return DebugPrintLine(code, L"Trace exec/internal activity until the next dump.");
    }
    WriteDumpTitled(code, kUserDumpTitle, text);
    // The dump copies the trace buffer into the report, so the buffer may be cleared only after
    // it.
    trace.trace_ &= ~TraceState::kToBuffer;
    trace.buffer.Clear();
    trace.tracedepth_ = 0;
    code.userTrace_.reset();
    DebugPrintLine(code,
                   Concat(kUserDumpTitle, L"(", text, L") has been appended to this file:\r\n", GetNewestReportPath()));
}

// The entry name and the arguments are only borrowed and must outlive the guard, since the filter
// reads them when a fault occurs.
CrashGuard::CrashGuard(CodeUnit& code, const wchar_t* entry, std::span<const std::wstring_view> arguments)
    : code_(code), entry_(entry), arguments_(arguments), guard_(CrashDumpFilter, this)
{
    ++ImpOf(code).executedepth_;
}

CrashGuard::~CrashGuard()
{
    KV_CodeImp& code = ImpOf(code_);
    // Guards nest, and the outermost one forgets the fault. A later exception may have its record
    // at the same address and would otherwise pass for one already reported.
    if (--code.executedepth_ == 0) code.reportedFault_ = nullptr;
}

void CrashGuard::CrashDumpFilter(void* context, EXCEPTION_POINTERS& fault)
{
    const auto& guard = *static_cast<const CrashGuard*>(context);
    KV_CodeImp& code = ImpOf(guard.code_);
    // The guards see a fault from the innermost outward, that is, at rising addresses.
    const bool reported = code.reportedFault_ == fault.ExceptionRecord && &guard > code.reportingGuard_;
    if (reported || !code.GetFeatures().crashdump_) return;
    // Both are noted before the report is written. An outer guard that then sees the same record
    // lies at a higher address and leaves it alone.
    code.reportedFault_ = fault.ExceptionRecord;
    code.reportingGuard_ = &guard;
    // Keeps an error raised while reporting from escaping through the exception filter.
    Boundary([&] { WriteDump(code, &fault, guard.entry_, guard.arguments_); });
}

} // namespace kvb
