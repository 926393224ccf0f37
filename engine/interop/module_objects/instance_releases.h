// Letting go of module instances without using the machine's stack in proportion to a chain of objects.
#pragma once

#include <vector>

namespace kvb {

class KV_Macroobject;

/// What a module object holds of its instance.
enum class InstanceHold { Nothing, Instance, NewInstance };

/// An instance that ends releases its variables, which may end further instances. Beyond some depth those wait until
/// the outermost release is done.
class InstanceReleases {
public:
    void Release(KV_Macroobject& instance, InstanceHold hold);

private:
    struct Waiting {
        KV_Macroobject* instance;
        InstanceHold hold;
    };

    int depth_ = 0;
    std::vector<Waiting> waiting_;
};

} // namespace kvb
