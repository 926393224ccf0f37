// Finding the selected code unit for those who know only its base class.
#include "engine/core/unit/code_unit.h"

#include "engine/codeunit/code_imp.h"
#include "engine/core/thread_info.h"

namespace kvb {

KV_CodeImp& CodeUnit::Imp() { return static_cast<KV_CodeImp&>(*this); }

CodeUnit* PeekSelectedUnit() { return GetSelectedCodeImp(); }
CodeUnit& SelectedUnit() { return *GetSelectedCodeImp(); }

} // namespace kvb
