// Short ways for the tests of code units to ask and to command.
#pragma once

#include "tests/support/host.h"

#include <doctest.h>

namespace test {

inline std::string WithLf(std::string text)
{
    std::erase(text, '\r');
    return text;
}

/// Sends a debugger command and answers its reply, if there is one, with LF line ends.
inline std::string Ask(Host& host, std::string_view command)
{
    host.replies.clear();
    CU_ActionW(host, Wide(command).c_str(), 7);
    return host.replies.empty() ? "" : WithLf(host.replies.back());
}

inline std::string Evaluate(Host& host, std::string_view text, short depth = 0)
{
    return Take(CU_EvaluateW(host, Wide(text).c_str(), depth));
}

/// A value of the answer to a query; "<none>" when there is no answer.
inline std::string QueryValue(Host& host, const wchar_t* command, const wchar_t* key)
{
    const ComPtr<_Result> result = Adopt(CU_QueryW(host, command, nullptr));
    Variant value;
    return result && SUCCEEDED(result->get_Item(Variant(key), &value)) ? TextOf(value) : "<none>";
}

/// The notifications since the last time that tell the course of a run.
inline std::string TakeCourse(Host& host)
{
    constexpr const char* kNames[] = {"Errors", "Begin", "End", "Pause", "Resume", "ErrorLog"};
    std::string course;
    for (const size_t code : std::exchange(host.notifications, {})) {
        if (code < std::size(kNames)) course += (course.empty() ? "" : " ") + std::string(kNames[code]);
    }
    return course;
}

/// Runs `body` on a thread of its own, which is waited for at the end of the scope.
class Worker : kvb::Pinned {
public:
    explicit Worker(std::function<void()> body)
        : body_(std::move(body)), thread_(CreateThread(nullptr, 0, Main, this, 0, nullptr))
    {
    }
    ~Worker() { WaitForSingleObject(thread_.Get(), INFINITE); }

private:
    static DWORD WINAPI Main(void* worker)
    {
        OA_Initialize();
        static_cast<Worker*>(worker)->body_();
        OA_Uninitialize();
        return 0;
    }

    std::function<void()> body_;
    kvb::KernelHandle thread_;
};

} // namespace test
