// What an extension makes visible to macros.
#pragma once

#include "base/flags.h"

#include <cstdint>

namespace kvb {

enum class Scan : uint32_t {
    /// Every type that can be reached from the object's own, across libraries.
    ReferredTypes = 0x01,
    AllTypes = 0x02,
    NotOwnType = 0x04,
    /// Types are imported from the object's type information at all.
    Types = 0x08,
    /// The object's name or its members become names.
    Object = 0x10,
    Constants = 0x20,
    /// Members are known from type information alone, and the object is created on first use.
    TypeInfoOnly = 0x40,
    /// Installed by the engine, or with "$": an ordinary removal leaves it.
    System = 0x80,
    Reference = 0x100,
    /// A coclass stands for its default interface, whatever the feature HideInterfaces says.
    HideInterfaces = 0x200,
};
KVB_FLAG_OPERATORS(Scan)
using ScanFlags = Flags<Scan>;

/// The host adds to the first group, the references of macros to the second.
enum class ExtensionGroup { Application, User };
constexpr ExtensionGroup kExtensionGroups[] = {ExtensionGroup::Application, ExtensionGroup::User};

constexpr ExtensionGroup GroupOf(ScanFlags flags)
{
    return flags.Has(Scan::Reference) ? ExtensionGroup::User : ExtensionGroup::Application;
}

} // namespace kvb
