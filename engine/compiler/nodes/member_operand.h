// The base of the operands that lead to a member and then stand for it.
#pragma once

#include "engine/compiler/nodes/op.h"

namespace kvb {

class MemberOperand : public KV_FactorOp {
public:
    TypeMask GetTypeMask() const final { return member_.GetTypeMask(); }
    TypeMask GetValueTypeMask(bool lateBoundOnly) const final { return member_.GetValueTypeMask(lateBoundOnly); }
    RefKind GetRefKind() const final { return member_.GetRefKind(); }
    AssignKind GetUseContext() const override { return member_.GetUseContext(); }
    void SetUseContext(AssignKind use) override { member_.SetUseContext(use); }

protected:
    explicit MemberOperand(KV_Op& member) : member_(member) {}

    KV_Op& member_;
};

} // namespace kvb
