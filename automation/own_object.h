// Recognising the library's own objects among those that a host hands in.
#pragma once

#include "base/platform.h"

#include <atomic>

namespace kvb {

/// A base of the final class `Own`, which calls `NoteClass` in its constructor. Objects are told by their table of
/// methods, because asking with QueryInterface would be misled by a wrapper that passes the question on.
template <class Own, class Interface>
class Recognisable {
public:
    /// `object` as an `Own`, or null when it is something else.
    static Own* Recognise(Interface* object)
    {
        return object && TableOf(object) == table_ ? static_cast<Own*>(object) : nullptr;
    }

protected:
    static void NoteClass(Interface* object) { table_ = TableOf(object); }

private:
    static const void* TableOf(Interface* object) { return *reinterpret_cast<const void**>(object); }

    static inline std::atomic<const void*> table_;
};

} // namespace kvb
