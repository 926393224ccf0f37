// Runs a test program a second time with the engine's node form alone, so that what the faster form of a procedure
// does can be compared with what the nodes do.
//
// The engine reads its switch from the environment, and may read it once, so each form needs a process of its own.
#pragma once

#include "base/handles.h"

#include <string>
#include <vector>

namespace test {

/// Set to "1", it makes the engine run everything in the node form alone.
inline constexpr wchar_t kNodeFormSwitch[] = L"KVB_NODE_FORM";

/// Whether this process runs the node form alone.
bool RunsNodeFormAlone();

/// " [node form]" in a process that runs the node form alone, else empty: for messages that either form may print.
const char* FormLabel();

/// Starts this program again with `arguments` and the node form alone. It writes to `output`, reads from `input`,
/// and shares this process's standard error. Answers the process, or nothing when it cannot be started.
kvb::KernelHandle StartInNodeForm(const std::vector<std::wstring>& arguments, HANDLE input, HANDLE output);

/// How the node form's trace of a run leaves this process's, where they differ: "the node form gives ... where the
/// other gives ...", each with its line at the first difference or "nothing".
std::string DescribeDifference(const std::string& ours, const std::string& nodes);

/// Waits for a process and answers its exit code, or -1 when it cannot be had.
long WaitForExit(HANDLE process);

} // namespace test
