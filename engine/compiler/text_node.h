// A name or a comment in the parse tree.
#pragma once

#include "engine/core/root.h"

#include <string_view>

namespace kvb {

class NodePool;

class KV_Text final : public KV_ {
public:
    /// Copies `text` into the pool, with a terminating zero. An empty text gives null.
    static KV_Text* Create(NodePool& pool, std::wstring_view text);

    explicit KV_Text(WideText pooledText) : text_(pooledText) {}

    WideText GetName() const override { return text_; }

private:
    WideText text_;
};

} // namespace kvb
