// The layout of dumps, and how they show references to objects.
#include "engine/core/dump_writer.h"

#include "base/fault_guard.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/root.h"
#include "engine/interop/net/net_calls.h"
#include "engine/interop/typelib_import/type_queries.h"

namespace kvb {
namespace {

constexpr size_t kIndentPerLevel = 2;

TextBuffer& AppendReference(TextBuffer& out, std::wstring_view name, const void* address)
{
    return out.AppendChar(L'[').Append(name).AppendChar(L'@').AppendPrefixedHex(address).AppendChar(L']');
}

} // namespace

DumpWriter::DumpWriter(TextBuffer& out, unsigned depth, std::wstring_view name) : out_(out), depth_(depth + 1)
{
    StartLine(depth);
    mark_ = out_.Append(name).AppendChar(L':').Length();
}

DumpWriter::~DumpWriter()
{
    try {
        if (IsBare()) out_.Append(L" (none)");
        EnsureNewLine();
    } catch (const std::bad_alloc&) {
        // Dumps are written when things have gone wrong; one without its last line end still serves.
    }
}

TextBuffer& DumpWriter::Field(std::wstring_view name)
{
    if (IsBare() && EqualsNoCase(name, L"name")) return out_.AppendChar(L' ');
    StartLine(depth_);
    return out_.Append(name).AppendChar(L'=');
}

void DumpWriter::EnsureNewLine()
{
    if (!out_.IsEmpty() && out_.View().back() != L'\n') out_.Append(L"\r\n");
}

void DumpWriter::StartLine(unsigned depth)
{
    EnsureNewLine();
    out_.AppendChar(L' ', depth * kIndentPerLevel);
}

TextBuffer& TextBuffer::AppendObjectName(const KV_* object, WideText nameForNull)
{
    if (!object) return Append(nameForNull);
    if (RunSwallowingFaults([&] { Append(object->GetName()); })) return *this;
    return Append(L"invalid pointer=").AppendPrefixedHex(object);
}

TextBuffer& TextBuffer::AppendDispatchRef(IDispatch* object)
{
    return AppendReference(*this, ObjectTypeName(object), object);
}

TextBuffer& TextBuffer::AppendNetObjectRef(_Box* box) { return AppendReference(*this, BoxTypeName(box, false), box); }

TextBuffer& TextBuffer::AppendTypeInfoRef(ITypeInfo* type)
{
    return AppendReference(*this, TypeDisplayName(type), type);
}

TextBuffer& TextBuffer::AppendTypeLibRef(ITypeLib* library)
{
    return AppendReference(*this, GetTypeLibName(library), library);
}

TextBuffer& TextBuffer::AppendGuid(const GUID& guid) { return Append(GuidToText(guid)); }

} // namespace kvb
