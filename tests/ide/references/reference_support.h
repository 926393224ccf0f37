// What the reference tests share: an editor stand-in and narrow texts for readable failures.
#pragma once

#include <windows.h>

#include "ide/dialogs/references/reference.h"

#include <string>

namespace test_refs {

inline std::string Narrow(const wchar_t* text)
{
    std::string out;
    for (const wchar_t* p = text ? text : L""; *p; ++p) out += *p < 128 ? static_cast<char>(*p) : '?';
    return out;
}
inline std::string Narrow(const kvb::ide::WString& text) { return Narrow(text.Text()); }

/// The editor as references see it, with a bridge the test may set.
class Environment final : public kvb::ide::ReferenceEnvironment {
public:
    kvb::ide::WString LoadString(int id) override
    {
        switch (id) {
        case kvb::ide::kBadReferenceString: return kvb::ide::WString(L"Bad reference");
        case kvb::ide::kStandardLanguageString: return kvb::ide::WString(L"Standard");
        default: return kvb::ide::WString(L"?");
        }
    }
    kvb::ide::WString MacroCaption(const wchar_t* prefix) override
    {
        return kvb::ide::WString(L"Project ").Concat(prefix);
    }
    IDispatch* NetBridge() override { return bridge; }

    IDispatch* bridge = nullptr;
};

} // namespace test_refs
