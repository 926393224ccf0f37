// The base of the frames that carry out a call by name.
#pragma once

#include "engine/compiler/calls/member_calls.h"
#include "engine/runtime/calls/help.h"

namespace kvb {

class MemberCallFrame : public KV_Help {
public:
    void WriteSource(TextBuffer& out) const final { node_.WriteSource(out.Append(L"exec: ")); }

protected:
    MemberCallFrame(const KV_& node, const MemberCall& call) : node_(node), call_(call) {}

    const KV_& node_;
    const MemberCall& call_;
};

} // namespace kvb
