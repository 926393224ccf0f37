// The callback members of the test host.
#include "tests/support/host.h"

namespace test {
namespace {

std::string WithCrLf(std::string_view text)
{
    std::string result;
    for (const char c : text) {
        if (c == '\n' && !result.ends_with('\r')) result += '\r';
        result += c;
    }
    return result;
}

} // namespace

Host::Host(IUnknown* bridge) : callback(kvb::MakeCom<ScriptedObject>()), unit(Adopt(CU_CreateCodeUnitExW(L"", bridge)))
{
    using Call = ScriptedObject::Call;
    callback->Define(L"DebugPrint", [this](Call& call) { output += call.Text(1); });
    callback->Define(L"NotifyAction", [this](Call& call) { replies.push_back(call.Text(1)); });
    callback->Define(L"DoEvents", [this](Call&) { CB_DoEvents(Adopt(CU_DefaultCallBack(*this)).Get(), *this); });
    callback->Define(L"ReadMacro", [this](Call& call) {
        const auto module = modules.find(call.Text(1));
        if (module != modules.end()) call.result = Variant(Wide(WithCrLf(module->second)));
    });
    callback->Define(L"Notify", [this](Call& call) {
        const int code = call[1].iVal;
        notifications.push_back(code);
        if (code == KV_NOTIFY_ERROR_LOG) {
            errors.push_back({CU_ErrorNumber(*this), Take(CU_ErrorDescW(*this)), Take(CU_ErrorMacroNameW(*this)),
                              Take(CU_ErrorLineW(*this)), CU_ErrorLineNum(*this), CU_ErrorOffset(*this)});
        }
        if (onNotify) onNotify(code);
    });
    CU_SetCallBack(*this, callback.Get());
}

Host::~Host()
{
    onNotify = nullptr;
    CU_HaltAll(*this);
    // Something else may keep the code unit alive, and it must not call back into this.
    CU_SetCallBack(*this, kvb::MakeCom<ScriptedObject>().Get());
}

std::string Host::Run(std::string_view source)
{
    modules["main"] = source;
    CU_RunFileW(*this, L"main");
    return TakeOutput();
}

std::string Host::TakeOutput()
{
    // In one pass: erasing each CR in place took seconds once a run had printed a megabyte.
    std::string text = std::exchange(output, {});
    size_t kept = 0;
    for (size_t at = 0; at < text.size(); ++at)
        if (text[at] != '\r' || at + 1 == text.size() || text[at + 1] != '\n') text[kept++] = text[at];
    text.resize(kept);
    return text;
}

bool PumpUntil(const std::function<bool()>& done)
{
    constexpr DWORD kPatience = 10'000;
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > kPatience) return false;
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    return true;
}

} // namespace test
