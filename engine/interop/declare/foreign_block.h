// What the procedures whose bodies lie outside the macro have in common: a list of parameters and a result type.
#pragma once

#include "engine/declarations/module/block.h"

#include <vector>

namespace kvb {

struct KV_Arg {
    OwnedWString name = {};
    /// None for `As Any`.
    TypeMask type = {};
    bool byVal = false;
    ArgKind kind = ArgKind::Required;
    /// A constant that lives as long as the block, or null.
    KV_* defaultValue = nullptr;

    void WriteSource(TextBuffer& out) const;
};
using KV_ExtArg = KV_Arg;

struct Signature {
    OwnedWString name;
    std::vector<KV_Arg> parameters = {};
    /// None for a Sub.
    TypeMask result = {};

    /// The position, or -1.
    int Find(std::wstring_view parameterName) const;
};

class ForeignBlock : public KV_Block {
public:
    WideText GetName() const override { return signature_.name; }
    TypeMask GetTypeMask() const final { return signature_.result; }
    ProcKind GetProcKind() const override { return signature_.result.IsNone() ? ProcKind::Sub : ProcKind::Function; }

    int FindArg(std::wstring_view name) const final { return signature_.Find(name); }
    int GetArgCount() const final { return static_cast<int>(signature_.parameters.size()); }
    WideText GetArgName(int index) const final { return signature_.parameters[index].name; }
    bool IsArgByRef(int index) const final { return !signature_.parameters[index].byVal; }
    ArgKind GetArgKind(int index) const final { return signature_.parameters[index].kind; }
    KV_* GetArgDefault(int index) const final { return signature_.parameters[index].defaultValue; }
    TypeMask GetArgType(int index) const final { return signature_.parameters[index].type; }

protected:
    ForeignBlock(Access access, Signature signature) : KV_Block(access), signature_(std::move(signature)) {}

    /// The parameters in parentheses, and the result's As clause.
    void WriteSignature(TextBuffer& out) const;

    Signature signature_;
};

/// Whether one procedure can be called in place of the other.
bool HandlerSignaturesMatch(const KV_Block& first, const KV_Block& second);

} // namespace kvb
