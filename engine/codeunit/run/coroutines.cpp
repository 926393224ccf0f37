// Code units of one thread that run at the same time form a ring. The one that ran first gives each a time slice.
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/core/thread_info.h"

namespace kvb {

KV_CodeImp* KV_CodeImp::OtherActiveUnit() const
{
    KV_CodeImp* active = static_cast<KV_CodeImp*>(thread_->m_pcodeimpactive);
    return active == this ? nullptr : active;
}

bool KV_CodeImp::MayUseCoroutines() const { return features_.coroutinesamethread_ && !owner_.HasActiveHostCalls(); }

void KV_CodeImp::JoinRingOf(KV_CodeImp& leader)
{
    nextcodeimp_ = &leader;
    prevcodeimp_ = std::exchange(leader.prevcodeimp_, this);
    prevcodeimp_->nextcodeimp_ = this;
    leader.SetPending(Pending::Command);
    exec_.execactive = Activity::Waiting;
}

void KV_CodeImp::LeaveRing()
{
    prevcodeimp_->nextcodeimp_ = nextcodeimp_;
    nextcodeimp_->prevcodeimp_ = prevcodeimp_;
    prevcodeimp_ = nextcodeimp_ = this;
}

void KV_CodeImp::EndRing()
{
    KV_CodeImp* interrupted = nullptr;
    for (KV_CodeImp* member = nextcodeimp_; member != this; member = member->nextcodeimp_) {
        if (member == thread_->m_pcodeimpactive) interrupted = member;
        member->SetPending(Pending::Command);
    }
    // It may be waiting in a dialog, and would then keep this code unit from ever acting on its command.
    if (interrupted && interrupted->pendingcommand_ == RunCommand::None) {
        interrupted->pendingcommand_ = RunCommand::Stop;
        interrupted->pendingcommandarg_ = 0;
        interrupted->Notify(Notification::Break);
    }
}

void KV_CodeImp::ScheduleExecution()
{
    const ScopedValue active(thread_->m_pcodeimpactive, this);
    do {
        if (execblockedcount_ == 0) executesingle();
        if (!IsInRing()) return;
        while (IsInRing() && RunRound()) {
        }
        // Those that are left are all blocked.
        while (IsInRing()) nextcodeimp_->RetireFromRing();
    } while (exec_.MayStep());
}

bool KV_CodeImp::RunRound()
{
    // A turn may change the ring in any way, and may release the last outside reference to a member.
    std::vector<ComPtr<KV_Code>> members;
    for (KV_CodeImp* member = nextcodeimp_; member != this; member = member->nextcodeimp_)
        members.emplace_back(&member->owner_);

    bool anyRan = false;
    for (const ComPtr<KV_Code>& unit : members) {
        KV_CodeImp& member = unit->Imp();
        if (!member.IsInRing() || member.execblockedcount_ != 0) continue;
        anyRan = true;
        const CodeUnitScope scope(member);
        const ScopedValue active(thread_->m_pcodeimpactive, &member);
        member.exec_.execactive = Activity::Executing;
        if (member.executeslice() == Turn::Stopped) member.RetireFromRing();
    }
    if (IsInRing() && execblockedcount_ == 0 && executeslice() != Turn::Stopped) anyRan = true;
    return anyRan;
}

void KV_CodeImp::RetireFromRing()
{
    const CodeUnitScope scope(*this);
    LeaveRing();
    exec_.execactive = Activity::None;
    if (HasPending()) ProcessPending();
    if (exec_.IsRunning()) CodeImpCommand(RunCommand::Stop);
}

} // namespace kvb
