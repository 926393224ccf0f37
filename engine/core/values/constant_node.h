// Joins a tree node and a value: literal operands, constant declarations and enum members are both.
#pragma once

#include "engine/core/root.h"
#include "engine/core/values/value.h"

#include <utility>

namespace kvb {

/// `class KV_StrFactorOp final : public ConstantNode<KV_FactorOp, KV_StrValue>` is built as
/// `ConstantNode(std::move(text), nodeArguments...)`: the first argument makes the value, the others the node.
/// `GetTypeMask` is the value's for both sides unless overridden, and `Dump` by name is the node's.
template <class Node, class Value>
class ConstantNode : public Node, public Value {
public:
    template <class Contents, class... NodeArguments>
    explicit ConstantNode(Contents&& contents, NodeArguments&&... nodeArguments)
        : Node(std::forward<NodeArguments>(nodeArguments)...), Value(std::forward<Contents>(contents))
    {
    }

    using Node::Dump;
    TypeMask GetTypeMask() const override { return Value::GetTypeMask(); }
    KV_Value* GetConstValue() override { return this; }
    ValueKind GetValueKind() final { return ValueKind::Constant; }
};

} // namespace kvb
