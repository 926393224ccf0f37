#include "engine/interop/module_objects/instance_releases.h"

#include "base/scope.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/project.h"

namespace kvb {

namespace {

constexpr int kMaxNestedReleases = 32;

void GiveBack(KV_Macroobject& instance, InstanceHold hold)
{
    if (hold == InstanceHold::NewInstance)
        instance.Macro().Project().RemoveNewMacroobject(instance);
    else
        instance.ReleaseDispatchRef();
}

} // namespace

void InstanceReleases::Release(KV_Macroobject& instance, InstanceHold hold)
{
    if (hold == InstanceHold::Nothing) return;
    if (depth_ == kMaxNestedReleases) return waiting_.push_back({&instance, hold});

    const ScopedValue nested(depth_, depth_ + 1);
    GiveBack(instance, hold);
    while (depth_ == 1 && !waiting_.empty()) {
        const Waiting next = waiting_.back();
        waiting_.pop_back();
        GiveBack(*next.instance, next.hold);
    }
}

} // namespace kvb
