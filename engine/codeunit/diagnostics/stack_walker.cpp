// The machine's call stack and a minidump, through dbghelp.
#include "engine/codeunit/diagnostics/stack_walker.h"

#include "base/scope.h"

#include <dbghelp.h>

namespace kvb {

namespace {

OwnedWString DescribeFailure(std::wstring_view function, DWORD address)
{
    const DWORD error = GetLastError();
    TextBuffer line;
    line.Append(function).Append(L" failed for ").AppendPrefixedHex(address);
    return line.Append(L", LastError=").AppendDecimal(error).ToOwnedWString();
}

} // namespace

// From the system's folder only, so that a crash cannot be made to load a planted file.
KV_StackWalker::KV_StackWalker() : library_(LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}

template <class Function>
Function* KV_StackWalker::Find(const char* name) const
{
    const FARPROC found = library_ ? GetProcAddress(library_.Get(), name) : nullptr;
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(found));
}

#define KVB_DBGHELP(function) Find<decltype(function)>(#function)

bool KV_StackWalker::WriteMiniDump(const OwnedWString& path, EXCEPTION_POINTERS& fault) const
{
    const auto write = KVB_DBGHELP(MiniDumpWriteDump);
    if (!write) return false;
    KernelHandle file(ValidOrNull(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)));
    if (!file) return false;
    MINIDUMP_EXCEPTION_INFORMATION exception{GetCurrentThreadId(), &fault, FALSE};
    if (write(GetCurrentProcess(), GetCurrentProcessId(), file.Get(), MiniDumpNormal, &exception, nullptr, nullptr))
        return true;
    file.Reset();
    DeleteFileW(path.c_str());
    return false;
}

void KV_StackWalker::WalkStack(CONTEXT context, Output output) const
{
    constexpr int kMostFrames = 200;
    const auto initialize = KVB_DBGHELP(SymInitialize);
    const auto cleanup = KVB_DBGHELP(SymCleanup);
    const auto walk = KVB_DBGHELP(StackWalk64);
    const auto getOptions = KVB_DBGHELP(SymGetOptions);
    const auto setOptions = KVB_DBGHELP(SymSetOptions);
    if (!initialize || !cleanup || !walk || !getOptions || !setOptions)
        return output(DescribeFailure(L"LoadLibrary", 0));
    // Without it, dbghelp reads no line tables, and every frame would say "??file?? (0)".
    setOptions(getOptions() | SYMOPT_LOAD_LINES);

    // A handle of our own keeps our symbols apart from those that the host may have loaded.
    const KernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId()));
    if (!process || !initialize(process.Get(), nullptr, TRUE)) return output(DescribeFailure(L"SymInitialize", 0));
    const ScopeExit done([&] { cleanup(process.Get()); });

    STACKFRAME64 frame{};
    frame.AddrPC = {context.Eip, 0, AddrModeFlat};
    frame.AddrFrame = {context.Ebp, 0, AddrModeFlat};
    frame.AddrStack = {context.Esp, 0, AddrModeFlat};
    for (int count = 0; count < kMostFrames; ++count) {
        if (!walk(IMAGE_FILE_MACHINE_I386, process.Get(), GetCurrentThread(), &frame, &context, nullptr,
                  KVB_DBGHELP(SymFunctionTableAccess64), KVB_DBGHELP(SymGetModuleBase64), nullptr))
            return output(DescribeFailure(L"StackWalk64", frame.AddrPC.Offset));
        if (frame.AddrPC.Offset != 0) output(DescribeFrame(process.Get(), frame.AddrPC.Offset));
        if (frame.AddrReturn.Offset == 0) return;
    }
}

OwnedWString KV_StackWalker::DescribeFrame(HANDLE process, DWORD address) const
{
    IMAGEHLP_MODULE64 module{};
    module.SizeOfStruct = sizeof module;
    const auto findModule = KVB_DBGHELP(SymGetModuleInfo64);
    const bool hasModule = findModule && findModule(process, address, &module);

    SYMBOL_INFO_PACKAGE symbol{};
    symbol.si.SizeOfStruct = sizeof symbol.si;
    symbol.si.MaxNameLen = MAX_SYM_NAME;
    DWORD64 symbolOffset;
    const auto findSymbol = KVB_DBGHELP(SymFromAddr);
    const bool hasSymbol = findSymbol && findSymbol(process, address, &symbolOffset, &symbol.si);

    IMAGEHLP_LINE64 line{};
    line.SizeOfStruct = sizeof line;
    DWORD lineOffset;
    const auto findLine = KVB_DBGHELP(SymGetLineFromAddr64);
    const bool hasLine = findLine && findLine(process, address, &lineOffset, &line);

    TextBuffer text;
    text.AppendHex(address, 8).Append(L" [").Append(FromAnsi(hasModule ? module.ModuleName : "??module??"));
    text.Append(L"]").Append(FromAnsi(hasLine ? line.FileName : "??file??"));
    text.Append(L" (").AppendDecimal(hasLine ? line.LineNumber : 0).Append(L"): ");
    return text.Append(FromAnsi(hasSymbol ? symbol.si.Name : "??function??")).ToOwnedWString();
}

#undef KVB_DBGHELP

} // namespace kvb
