// What may stand at the top of a module's text: the header of a class or object module, and '#Reference lines.
#pragma once

#include "engine/declarations/module/block.h"

namespace kvb {

/// Its name is the word that the Initialize and Terminate subs begin with.
class KV_VersionBlock final : public KV_Block {
public:
    explicit KV_VersionBlock(OwnedWString word) : word_(std::move(word)) {}

    WideText GetName() const override { return word_.empty() ? WideText(L"Form") : WideText(word_); }
    void WriteSource(TextBuffer&) const override {}
    void WriteOutline(TextBuffer&, WideText, WideText) const override {}

private:
    OwnedWString word_;
};

/// Reads from the top of the text to the first line of declarations. Gives the module its kind and its references,
/// also after an error. Null when there is no header.
KV_VersionBlock* ParseModuleHeader(KV_Parse& parser);

} // namespace kvb
