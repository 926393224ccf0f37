// A host for tests: one code unit, whose modules are strings and whose output is collected.
#pragma once

#include "tests/support/scripted_object.h"

#include <korvane/automation.h>
#include <korvane/codeunit.h>

#include <map>
#include <vector>

namespace test {

struct ReportedError {
    long number;
    std::string description, module, lineText;
    long line;
    int offset; ///< -1 for a run-time error
};

class Host : kvb::Pinned {
public:
    /// `bridge`, when given, is the code unit's managed bridge.
    explicit Host(IUnknown* bridge = nullptr);
    ~Host();

    operator _CodeUnit*() const { return unit.Get(); }

    /// Runs `source`, a whole module, under the name "main", and answers what it printed with LF line ends.
    std::string Run(std::string_view source);

    /// What has been printed since the last time, with LF line ends.
    std::string TakeOutput();

    /// The number of the last error that was reported, or 0.
    long LastError() const { return errors.empty() ? 0 : errors.back().number; }

    std::map<std::string, std::string> modules; ///< source texts by name; LF line ends will do
    std::string output;
    std::vector<ReportedError> errors;
    std::vector<int> notifications;
    std::vector<std::string> replies; ///< what NotifyAction was sent
    std::function<void(int code)> onNotify;

    /// `Define` adds members to it or replaces them.
    ComPtr<ScriptedObject> callback;
    ComPtr<_CodeUnit> unit;
};

/// Dispatches the thread's messages until `done` holds; false when that takes more than a few seconds.
bool PumpUntil(const std::function<bool()>& done);

} // namespace test
