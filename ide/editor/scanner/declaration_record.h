// What the declaration scanner records of one declared type or of the module itself: the summary from which the
// browse model makes a source type, with one prototype line per member.
#pragma once

#include "ide/editor/text/string_builder.h"
#include "ide/editor/text/wstring.h"

namespace kvb::ide {

/// The kinds of source types (the browse model uses the same numbers).
enum class SourceTypeKind : int {
    kEnum = 0,
    /// Type, Structure and Delegate.
    kRecord = 1,
    kClassModule = 3,
    kObjectModule = 4,
    /// A macro or code module.
    kCodeModule = 5,
};

struct DeclarationRecord {
    /// The declaration's line (1 for the module itself).
    int line = 1;
    bool isPublic = true;
    SourceTypeKind kind = SourceTypeKind::kCodeModule;
    /// A single blank for a code module; the VB_Name ("?" without one) for class and object modules.
    WString name;
    /// For a code module: "(" + the sheet's caption + ")".
    WString caption;
    /// One line per member: its first line number, ':', its prototype and CR LF. A private member's prototype
    /// starts with '_'.
    WStringBuilder memberLines;
    /// One normalized event prototype per line, each followed by CR LF.
    WStringBuilder eventLines;

    void AppendMember(int memberLine, const wchar_t* prototype);
    void AppendEvent(const wchar_t* prototype);
};

} // namespace kvb::ide
