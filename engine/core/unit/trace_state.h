// What a code unit traces, and the lines that it keeps.
#pragma once

#include "engine/core/text.h"

#include <cstdint>

namespace kvb {

class TraceScope;

/// A code unit's trace settings and the lines that it has kept.
struct TraceState {
    static constexpr uint32_t kOperations = 0x40;
    static constexpr uint32_t kLines = 0x80;
    /// Traces everything into the buffer. Any other bit sends the lines to the host.
    static constexpr uint32_t kToBuffer = 0x8000;

    uint32_t trace_ = 0;
    int tracedepth_ = 0;
    TextBuffer buffer;
    TraceScope* current = nullptr;

    bool TracesOperations() const { return trace_ & (kOperations | kToBuffer); }
    bool TracesLines() const { return trace_ & (kLines | kToBuffer); }
};

} // namespace kvb
