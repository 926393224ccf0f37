// Writing the execution trace.
#include "engine/core/unit/trace.h"

#include "base/boundary.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/host/host_method.h"
#include "engine/codeunit/modules/project.h"
#include "engine/core/com/com_utilities.h"
#include "engine/declarations/types/type.h"

#include <algorithm>

namespace kvb {

namespace {

constexpr std::wstring_view kTracePrefixes[] = {L"|\\ ", L"|/", L"| -> ", L"| <- ", L"| ** "};
constexpr std::wstring_view kTraceVerbs[] = {L"Add ",    L"Remove ",   L"Connect ", L"Disconnect ",
                                             L"Advise ", L"Unadvise ", L""};

OwnedWString AsOneShortLine(std::wstring_view text)
{
    constexpr size_t kLongestLine = 197;
    OwnedWString line(text.substr(0, kLongestLine));
    ReplaceAll(line, L"\\", L"\\\\");
    ReplaceAll(line, L"\r", L"\\r");
    ReplaceAll(line, L"\n", L"\\n");
    if (line.size() >= kLongestLine) line.replace(kLongestLine, line.npos, L"...");
    return line;
}

void KeepTraceLine(TraceState& trace, TraceKind kind, std::wstring_view line)
{
    constexpr size_t kBufferLimit = 1'000'000;
    constexpr size_t kTrimmedAtOnce = 900'000;
    constexpr int kDeepestIndent = 16;

    if (kind == TraceKind::End && trace.tracedepth_ > 0) --trace.tracedepth_;
    if (trace.buffer.Length() > kBufferLimit) {
        const size_t lineFeed = trace.buffer.View().find(L'\n', kTrimmedAtOnce);
        trace.buffer.Consume(lineFeed == line.npos ? kTrimmedAtOnce : lineFeed + 1);
    }
    for (int level = std::min(trace.tracedepth_, kDeepestIndent); level > 0; --level) trace.buffer.Append(L"| ");
    trace.buffer.Append(kTracePrefixes[ToNumber(kind)]).Append(line).Append(L"\r\n");
    if (kind == TraceKind::Begin) ++trace.tracedepth_;
}

OwnedWString DescribeTypeInfo(ITypeInfo* type)
{
    return GetTypeMemberName(type, MEMBERID_NIL) + GuidToText(GetTypeInfoGuid(type));
}

} // namespace

void TraceLine(CodeUnit& code, TraceKind kind, std::wstring_view text)
{
    Boundary([&] {
        TraceState& trace = code.Trace();
        const OwnedWString line = AsOneShortLine(text);
        if (trace.trace_ & TraceState::kToBuffer) KeepTraceLine(trace, kind, line);
        if (trace.trace_ & ~TraceState::kToBuffer) HostMethod(ImpOf(code), L"DebugTrace").Call(ToNumber(kind), line);
    });
}

// Scopes are opened in teardown too, so a line that cannot be had for want of memory is left out.

TraceScope::TraceScope(CodeUnit& code, const wchar_t* operation, const KV_* object, std::wstring_view text)
{
    if (!operation || !code.Trace().TracesOperations()) return;
    Boundary([&] {
        TextBuffer line;
        line.Append(L"*").Append(operation).Append(L"(\"");
        if (const KV_Project* project = code.SelectedProject()) line.Append(project->GetNamePrefix());
        if (object) line.Append(object->GetName()).Append(text.empty() ? L"" : L"|");
        Open(code, line.Append(text).Append(L"\")").View());
    });
}

TraceMemberScope::TraceMemberScope(CodeUnit& code, const wchar_t* operation, const KV_* object, const KV_* member)
{
    if (!code.Trace().TracesOperations()) return;
    Boundary([&] {
        TextBuffer line;
        line.Append(L"*").Append(operation).Append(L" ");
        if (object) line.Append(object->GetName()).Append(member ? L"." : L"");
        if (member) line.Append(member->GetName());
        Open(code, line.View());
    });
}

void TraceScope::Open(CodeUnit& code, std::wstring_view line)
{
    code_ = &code;
    previous_ = std::exchange(code.Trace().current, this);
    TraceLine(code, TraceKind::Begin, line);
}

TraceScope::~TraceScope()
{
    if (!code_) return;
    TraceLine(*code_, TraceKind::End, {});
    code_->Trace().current = previous_;
}

TraceScope& CurrentTrace(CodeUnit& code)
{
    // Shared by all threads, none of which ever changes it.
    static TraceScope inactive;
    return code.Trace().current ? *code.Trace().current : inactive;
}

void TraceScope::Note(std::wstring_view key, std::wstring_view text)
{
    if (code_) TraceLine(*code_, noteKind_, Concat(key, text));
}

void TraceScope::NoteNumber(std::wstring_view key, int32_t number)
{
    if (code_) Note(key, TextBuffer().AppendDecimal(number).View());
}

void TraceScope::NotePointer(std::wstring_view key, const void* address)
{
    if (code_) Note(key, TextBuffer().AppendPrefixedHex(address).View());
}

void TraceScope::NoteGuid(std::wstring_view key, const GUID& guid)
{
    if (code_) Note(key, GuidToText(guid));
}

void TraceScope::NoteBool(std::wstring_view key, bool value) { Note(key, value ? L"True" : L"False"); }

void TraceScope::Event(TraceVerb verb, std::wstring_view text)
{
    if (code_) TraceLine(*code_, TraceKind::Event, Concat(kTraceVerbs[ToNumber(verb)], text));
}

void TraceScope::ExtensionEvent(TraceVerb verb, std::wstring_view prefix, bool isObject, ITypeInfo* type)
{
    if (!code_) return;
    OwnedWString text = Concat(L"Extension '", prefix, isObject ? L".'" : L"'");
    if (verb == TraceVerb::Add) text += type ? L" TypeInfo=" + DescribeTypeInfo(type) : L" No TypeInfo";
    Event(verb, text);
}

void TraceScope::LibraryEvent(TraceVerb verb, std::wstring_view name, ITypeLib* library)
{
    if (!code_) return;
    OwnedWString text = Concat(L"Library '", name, L"'");
    if (verb == TraceVerb::Add) text += L" TypeLib=" + GetTypeLibName(library) + GuidToText(GetTypeLibGuid(library));
    Event(verb, text);
}

void TraceScope::DataTypeEvent(TraceVerb verb, KV_Type& type)
{
    if (!code_ || !type.IsNamed()) return;
    const OwnedWString name = Concat(L"DataType '", type.GetName(), L"'");
    if (verb != TraceVerb::Add) return Event(verb, name);
    if (type.IsEnumType() || type.GetTypeMask() == KV_INT32) return Event(verb, name + L" Enum");

    Event(verb,
          name + (type.IsCreatable() ? L" New Allowed" : L"") + L" TypeInfo=" + DescribeTypeInfo(type.GetTypeInfo()));
    if (const ComPtr<ITypeInfo> source = TypeInfoOfType(type))
        Event(verb, name + L" Source.TypeInfo=" + DescribeTypeInfo(source.Get()));
}

void TraceScope::HandlerEvent(TraceVerb verb, const void* handler, std::wstring_view name)
{
    if (!code_) return;
    Event(verb, TextBuffer().Append(L"Handler ").AppendPrefixedHex(handler).Append(Concat(L" '", name, L"'")).View());
}

void TraceScope::SinkEvent(TraceVerb verb, const void* sink, const void* handlers)
{
    if (!code_) return;
    TextBuffer text;
    text.Append(L"Sink ").AppendPrefixedHex(sink);
    if (handlers) text.Append(L" Handlers=").AppendPrefixedHex(handlers);
    Event(verb, text.View());
}

} // namespace kvb
