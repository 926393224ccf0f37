// The search behind the completion list: which names fit the place of the caret in its logical line.
#pragma once

#include "ide/editor/text/string_builder.h"
#include "ide/editor/text/wstring.h"

namespace kvb::ide {

class EditorFrame;

/// What the open parameter information tells the completion of a parameter's value.
struct ParamContext {
    long index = -1;
    int count = 0;
    const wchar_t* types = nullptr; // one line per parameter
    const wchar_t* resultType = nullptr;
    const wchar_t* name = nullptr;
    bool assignment = false;
    int argStart = 0; // an index into the line
};

struct CompletionSearch {
    /// Completion lines, each a name, a blank, a kind letter and CR LF.
    WStringBuilder list;
    /// Where the completed word starts and where the typed part of it ends, as indexes into the line.
    int wordStart = 0;
    int caret = 0;
    /// The list completes a '# directive of a comment line; the word starts after the '#'.
    bool directive = false;
    /// In directive mode: the index just after the '#' (the caret goes there when it stood before it).
    int directiveStart = -1;
    /// The list offers the global names: an open parameter information closes when the list opens.
    bool closesParamInfo = false;
};

/// Builds the list for the caret at index `caret` of a logical line; `show` is an explicit request (else a probe
/// after a typed trigger), `withGlobals` falls back to the global names. False when nothing would be offered.
bool SearchCompletion(EditorFrame& frame, const WString& line, int caret, bool show, bool withGlobals,
                      const ParamContext* param, CompletionSearch& result);

/// The identifier that ends just before `index`, blanks skipped.
WString WordBefore(const WString& line, int index);

/// The first line's name up to its last '.', shortened to what every line shares.
WString CommonCompletionPrefix(const wchar_t* lines);

} // namespace kvb::ide
