// The execution trace: nested operations with their inputs, results and events, for the host and for reports.
#pragma once

#include "base/platform.h"
#include "engine/core/text.h"
#include "engine/core/unit/trace_state.h"

namespace kvb {

class KV_;
class CodeUnit;
class KV_Type;
class TraceScope;

enum class TraceKind : short { Begin, End, Input, Result, Event };
enum class TraceVerb { Add, Remove, Connect, Disconnect, Advise, Unadvise, None };

void TraceLine(CodeUnit& code, TraceKind kind, std::wstring_view text);

/// One traced operation. Whether it is written is decided when it opens; otherwise every member does nothing.
class [[nodiscard]] TraceScope : Pinned {
public:
    /// *Operation("project>object|text")
    TraceScope(CodeUnit& code, const wchar_t* operation, const KV_* object = nullptr, std::wstring_view text = {});
    ~TraceScope();

    bool IsActive() const { return code_ != nullptr; }

    /// The notes that follow are results, no longer inputs.
    void ToResults()
    {
        if (code_) noteKind_ = TraceKind::Result;
    }

    // The key includes its "=".
    void Note(std::wstring_view key, std::wstring_view text = {});
    void NoteNumber(std::wstring_view key, int32_t number);
    void NotePointer(std::wstring_view key, const void* address);
    void NoteGuid(std::wstring_view key, const GUID& guid);
    void NoteBool(std::wstring_view key, bool value);

    void Event(TraceVerb verb, std::wstring_view text);
    /// `type` and `library` may be null.
    void ExtensionEvent(TraceVerb verb, std::wstring_view prefix, bool isObject, ITypeInfo* type);
    void LibraryEvent(TraceVerb verb, std::wstring_view name, ITypeLib* library);
    void DataTypeEvent(TraceVerb verb, KV_Type& type);
    void HandlerEvent(TraceVerb verb, const void* handler, std::wstring_view name);
    void SinkEvent(TraceVerb verb, const void* sink, const void* handlers = nullptr);

protected:
    TraceScope() = default;
    void Open(CodeUnit& code, std::wstring_view line);

private:
    friend TraceScope& CurrentTrace(CodeUnit& code);

    CodeUnit* code_ = nullptr;
    TraceScope* previous_ = nullptr;
    TraceKind noteKind_ = TraceKind::Input;
};

/// *Operation object.member
class [[nodiscard]] TraceMemberScope : public TraceScope {
public:
    TraceMemberScope(CodeUnit& code, const wchar_t* operation, const KV_* object, const KV_* member);
};

/// The innermost active scope; when there is none, one that writes nothing.
TraceScope& CurrentTrace(CodeUnit& code);

} // namespace kvb
