// Starting a test program again in the node form alone.
#include "tests/support/node_form.h"

#include <algorithm>

namespace test {
namespace {

std::wstring Quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == argument.npos) return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes double only before a quote, which they would otherwise escape.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L'"';
}

/// The line of `text` that holds `at`, in quotes, or "nothing" past its end.
std::string LineAt(const std::string& text, size_t at)
{
    if (at >= text.size()) return "nothing";
    const size_t start = at == 0 ? text.npos : text.rfind('\n', at - 1);
    const size_t begin = start == text.npos ? 0 : start + 1;
    return '"' + text.substr(begin, text.find('\n', begin) - begin) + '"';
}

HANDLE Inheritable(HANDLE handle)
{
    if (handle && handle != INVALID_HANDLE_VALUE)
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

} // namespace

bool RunsNodeFormAlone()
{
    wchar_t value[8] = {};
    return GetEnvironmentVariableW(kNodeFormSwitch, value, 8) == 1 && value[0] == L'1';
}

const char* FormLabel()
{
    static const bool nodeForm = RunsNodeFormAlone();
    return nodeForm ? " [node form]" : "";
}

kvb::KernelHandle StartInNodeForm(const std::vector<std::wstring>& arguments, HANDLE input, HANDLE output)
{
    wchar_t program[MAX_PATH];
    if (GetModuleFileNameW(nullptr, program, MAX_PATH) == 0) return {};
    std::wstring commandLine = Quoted(program);
    for (const std::wstring& argument : arguments) commandLine += L' ' + Quoted(argument);

    STARTUPINFOW startup = {sizeof startup};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Inheritable(input);
    startup.hStdOutput = Inheritable(output);
    startup.hStdError = Inheritable(GetStdHandle(STD_ERROR_HANDLE));

    // The child takes a copy of this environment; this process goes on in its own form.
    wchar_t old[8] = {};
    const bool hadSwitch = GetEnvironmentVariableW(kNodeFormSwitch, old, 8) != 0;
    SetEnvironmentVariableW(kNodeFormSwitch, L"1");
    PROCESS_INFORMATION started{};
    const bool ok =
        CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started);
    SetEnvironmentVariableW(kNodeFormSwitch, hadSwitch ? old : nullptr);
    if (!ok) return {};
    CloseHandle(started.hThread);
    return kvb::KernelHandle(started.hProcess);
}

std::string DescribeDifference(const std::string& ours, const std::string& nodes)
{
    const size_t at = std::mismatch(ours.begin(), ours.end(), nodes.begin(), nodes.end()).first - ours.begin();
    return "the node form gives " + LineAt(nodes, at) + " where the other gives " + LineAt(ours, at);
}

long WaitForExit(HANDLE process)
{
    DWORD code = 0;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code)) return -1;
    return static_cast<long>(code);
}

} // namespace test
