// Calls by name on COM objects and on .NET values.
#include "engine/compiler/calls/member_frame.h"
#include "engine/compiler/nodes/running.h"
#include "engine/core/com/com_utilities.h"
#include "engine/declarations/variables/var.h"
#include "engine/interop/late_binding/invoke.h"
#include "engine/interop/net/net_calls.h"

#include <korvane/interfaces.h>

namespace kvb {
namespace {

class KV_DispOpHelp final : public MemberCallFrame {
public:
    /// `ids` is empty, or has the member's id and those of the named arguments from the last to the first.
    KV_DispOpHelp(const KV_& node, const MemberCall& call, ComPtr<IDispatch> object, DISPID member,
                  std::vector<DISPID> ids)
        : MemberCallFrame(node, call), object_(std::move(object)), member_(member), ids_(std::move(ids))
    {
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        return RunEach(call_.arguments.Items(), code, entry) && FinishWith(code, entry, [&] { Invoke(code); });
    }

private:
    DISPID MemberId() const
    {
        if (!ids_.empty()) return ids_.front();
        if (member_ != DISPID_UNKNOWN) return member_;
        return call_.name.empty() ? kObjectItself : FindDispatchId(object_.Get(), call_.name);
    }

    void Invoke(CodeUnit& code) const
    {
        const bool reads = call_.use == AssignKind::Read;
        const auto namedIds = std::span(ids_).subspan(ids_.empty() ? 0 : 1);
        Variant result;
        LateBoundInvoke(code, object_.Get(), MemberId(), call_.arguments.Count(), namedIds, call_.use,
                        reads ? &result : nullptr);
        if (reads) code.NewTempUntyped(std::move(result));
    }

    ComPtr<IDispatch> object_;
    DISPID member_;
    std::vector<DISPID> ids_;
};

class KV_BoxOpHelp final : public MemberCallFrame {
public:
    KV_BoxOpHelp(const KV_& node, const MemberCall& call, NetTarget target)
        : MemberCallFrame(node, call), target_(std::move(target))
    {
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        return RunEach(call_.arguments.Items(), code, entry) && FinishWith(code, entry, [&] { Invoke(code); });
    }

private:
    void Invoke(CodeUnit& code) const
    {
        const NetMemberUse use{call_.name, call_.use, target_.throughType, call_.arguments.Count(),
                               call_.NamedArguments()};
        ComPtr<_Box> result = NetInvokeMember(code, target_.box.Get(), target_.type, use);
        if (call_.use != AssignKind::Read || code.StopRequested()) return;
        KV_Var* variable = target_.resultVariable;
        (variable ? variable->GetValue(code, true) : code.NewTempUntyped()).SetBoxedObject(std::move(result));
    }

    NetTarget target_;
};

/// False when the object does not know all the names.
bool FindNamedIds(IDispatch* object, const MemberCall& call, std::vector<DISPID>& ids)
{
    const std::span<KV_* const> named = call.NamedArguments();
    if (named.empty()) return true;
    if (call.name.empty() || IsStore(call.use)) return false;

    std::vector<const wchar_t*> names{call.name.c_str()};
    for (size_t i = named.size(); i-- > 0;) names.push_back(named[i]->GetName().c_str());
    ids.resize(names.size());
    return GetIdsOfNamesEnglish(object, names, ids.data());
}

} // namespace

std::span<KV_* const> MemberCall::NamedArguments() const
{
    int first = arguments.Count();
    while (first > 0 && arguments[first - 1]->IsNamedArg()) --first;
    return arguments.Items().subspan(first);
}

void MemberCall::WriteArguments(TextBuffer& out) const
{
    if (arguments.IsEmpty()) return;
    if (use == AssignKind::Call)
        arguments.WriteChildren(out.Append(L" "), L", ");
    else
        WriteParenthesized(arguments, out, L", ");
}

bool CallComMember(CodeUnit& code, const KV_& node, const MemberCall& call, ComPtr<IDispatch> object, DISPID member)
{
    if (code.StopRequested()) return false;
    if (!object) return Fail(Error::ObjectIsNothing);
    std::vector<DISPID> ids;
    if (!FindNamedIds(object.Get(), call, ids)) return Fail(Error::AutomationNoSuchNamedParameter);

    // The object must not change the variable that the value came from.
    if (IsLet(call.use) || IsCompound(call.use)) code.CopyTopByValue();
    return RunFrame<KV_DispOpHelp>(code, node, call, std::move(object), member, std::move(ids));
}

bool CallNetMember(CodeUnit& code, const KV_& node, const MemberCall& call, NetTarget target)
{
    if (code.StopRequested()) return false;
    if (IsStore(call.use) && !call.NamedArguments().empty()) return Fail(Error::AutomationNoSuchNamedParameter);
    return RunFrame<KV_BoxOpHelp>(code, node, call, std::move(target));
}

} // namespace kvb
