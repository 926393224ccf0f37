// Entering a code unit from outside, and referring to one without keeping it alive.
#pragma once

#include "base/com_ptr.h"
#include "base/lock.h"

#include <memory>
#include <optional>

namespace kvb {

class KV_Code;
class CodeUnit;
class KV_Project;
class ThreadInfo;

/// Guards the reference counts of code units, their queues, and every `CodeUnitLink`.
CriticalSection& ActionQueueLock();

/// Selects a code unit and its default project on the calling thread.
class [[nodiscard]] CodeUnitScope : Pinned {
public:
    explicit CodeUnitScope(CodeUnit& code);
    ~CodeUnitScope();

    /// Nothing of the code unit may then be touched.
    bool IsWrongThread() const { return wrongThread_; }

private:
    ThreadInfo& thread_;
    CodeUnitScope* previous_;
    CodeUnit* savedCode_;
    KV_Project* savedProject_;
    bool wrongThread_;
};

/// A weak reference, for the objects that a host may keep longer than their code unit. Any thread may use it.
class CodeUnitLink {
public:
    CodeUnitLink() = default;
    explicit CodeUnitLink(KV_Code& unit);

    /// Null when the code unit is gone or the link has been reset.
    ComPtr<KV_Code> Get() const;
    void Reset();

private:
    std::shared_ptr<KV_Code*> anchor_;
};

/// Keeps a linked code unit alive and selected for a scope. False when it is gone.
class [[nodiscard]] CodeUnitHold : Pinned {
public:
    explicit CodeUnitHold(const CodeUnitLink& link);
    ~CodeUnitHold();

    explicit operator bool() const { return scope_.has_value(); }
    bool IsWrongThread() const { return scope_->IsWrongThread(); }
    KV_Code* operator->() const { return unit_.Get(); }
    KV_Code& Object() const { return *unit_.Get(); }
    CodeUnit& Unit() const;

private:
    ComPtr<KV_Code> unit_;
    std::optional<CodeUnitScope> scope_;
};

/// A member of every COM object that the engine hands out: while any exists, the library must stay loaded.
class EngineUse : Pinned {
public:
    EngineUse();
    ~EngineUse();
};

} // namespace kvb
