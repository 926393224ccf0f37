// The one format of all state dumps: nested sections of name=value lines.
#pragma once

#include "base/platform.h"
#include "engine/core/text.h"

#include <concepts>
#include <type_traits>

namespace kvb {

/// One open section, closed at the end of its scope: `DumpWriter section(parent, L"Name");`
class DumpWriter : Pinned {
public:
    DumpWriter(TextBuffer& out, std::wstring_view name) : DumpWriter(out, 0, name) {}
    DumpWriter(DumpWriter& parent, std::wstring_view name) : DumpWriter(parent.out_, parent.depth_, name) {}
    ~DumpWriter();

    /// Starts a field and answers the buffer for its value. A first field called "name" stays on the header's line.
    TextBuffer& Field(std::wstring_view name);

    void Field(std::wstring_view name, std::wstring_view text) { Field(name).Append(text); }
    /// Integers, truth values and enumerations are written in decimal.
    template <class Number>
    requires std::integral<Number> || std::is_enum_v<Number>
    void Field(std::wstring_view name, Number number) { Field(name).AppendDecimal(static_cast<int64_t>(number)); }
    void AddressField(std::wstring_view name, const void* address) { Field(name).AppendPrefixedHex(address); }

    void EnsureNewLine();
    TextBuffer& Out() { return out_; }

private:
    DumpWriter(TextBuffer& out, unsigned depth, std::wstring_view name);

    void StartLine(unsigned depth);
    bool IsBare() const { return out_.Length() == mark_; }

    TextBuffer& out_;
    /// The buffer's length right after the header.
    size_t mark_;
    /// That of the fields, one more than the header's.
    unsigned depth_;
};

} // namespace kvb
