// Finding the selected code unit for those who know only its base class.
#include "engine/core/unit_state.h"

#include "engine/codeunit/code_imp.h"
#include "engine/core/thread_info.h"

namespace kvb {

UnitState* PeekSelectedUnit() { return GetSelectedCodeImp(); }
UnitState& SelectedUnit() { return *GetSelectedCodeImp(); }

} // namespace kvb
