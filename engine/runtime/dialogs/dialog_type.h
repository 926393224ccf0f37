// The record type that a Begin Dialog block defines.
#pragma once

#include "engine/runtime/dialogs/fields.h"

#include <span>
#include <vector>

namespace kvb {

class KV_UserBlock;

/// One for each item, in the order of the lines.
using DialogFields = std::span<KV_FieldUserRecElem* const>;

class KV_DlgUserRecDefType final : public KV_UserRecDefType {
public:
    /// `fields` are those that `layout` owns.
    KV_DlgUserRecDefType(Parsing& parsing, TypeHeading heading, RecordLayout layout,
                         std::vector<KV_FieldUserRecElem*> fields, KV_UserBlock* function)
        : KV_UserRecDefType(parsing, std::move(heading), std::move(layout)), controlFields_(std::move(fields)),
          function_(function)
    {
    }

    DialogFields Fields() const { return controlFields_; }
    /// Null when the block names none.
    KV_UserBlock* DialogFunction() const { return function_; }

private:
    std::vector<KV_FieldUserRecElem*> controlFields_;
    KV_UserBlock* function_;
};

} // namespace kvb
