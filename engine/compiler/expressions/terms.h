// An expression between parsing and building: its operands and operators in postfix order.
#pragma once

#include "engine/compiler/nodes/operator_nodes.h"

#include <optional>

namespace kvb {

/// Exactly one of the three is set.
struct Term {
    KV_Expr* operand = nullptr;
    PrefixOperator monadic = {};
    const DyadicDescriptor* dyadic = nullptr;

    int Precedence() const { return dyadic ? dyadic->precedence : monadic.descriptor->precedence; }
};

/// The static type of the whole; nothing when an operator does not accept its operands.
std::optional<TypeMask> InferType(std::span<const Term> terms, Dialect dialect);
/// Whether a compound assignment's operator accepts the two types.
bool OperatorAccepts(DyadicOp op, TypeMask left, TypeMask right, Dialect dialect);

/// Computes what is constant, and chooses the smallest nodes for the rest. The types have been checked.
KV_Expr* BuildExpression(KV_Parse& parser, std::span<const Term> terms, TypeMask type);

} // namespace kvb
