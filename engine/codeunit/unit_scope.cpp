// Entering a code unit from outside, and referring to one without keeping it alive.
#include "engine/codeunit/unit_scope.h"

#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/core/errors.h"
#include "engine/core/thread_info.h"

namespace kvb {

namespace {

CriticalSection g_actionQueueLock;

} // namespace

CriticalSection& ActionQueueLock() { return g_actionQueueLock; }

CodeUnitScope::CodeUnitScope(CodeUnit& code)
    : thread_(GetThreadInfo()), previous_(std::exchange(thread_.innermostScope, this)),
      savedCode_(std::exchange(thread_.m_pcodeimpselected, &code)),
      savedProject_(std::exchange(thread_.m_pprojectselected, &code.DefaultProject())),
      wrongThread_(!code.BelongsTo(thread_))
{
    if (!wrongThread_ && ReportOutOfMemory()) code.SetPending(Pending::OutOfMemory);
}

CodeUnitScope::~CodeUnitScope()
{
    thread_.innermostScope = previous_;
    thread_.m_pcodeimpselected = savedCode_;
    thread_.m_pprojectselected = savedProject_;
}

CodeUnitLink::CodeUnitLink(KV_Code& unit) : anchor_(unit.anchor_) {}

ComPtr<KV_Code> CodeUnitLink::Get() const
{
    const Lock lock(g_actionQueueLock);
    return anchor_ && *anchor_ ? (*anchor_)->TryAddRef() : nullptr;
}

void CodeUnitLink::Reset()
{
    const Lock lock(g_actionQueueLock);
    anchor_.reset();
}

CodeUnitHold::CodeUnitHold(const CodeUnitLink& link) : unit_(link.Get())
{
    if (unit_) scope_.emplace(unit_->Imp());
}

CodeUnitHold::~CodeUnitHold() = default;

CodeUnit& CodeUnitHold::Unit() const { return unit_->Unit(); }

} // namespace kvb
