// The sections of a report that tell the interpreter's state.
#pragma once

namespace kvb {

class KV_CodeImp;
class TextBuffer;

/// A section that meets damaged state is cut short, and the next one follows.
void DumpInterpreterState(KV_CodeImp& code, TextBuffer& out);

} // namespace kvb
