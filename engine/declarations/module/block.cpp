// What every block answers from its argument interface.
#include "engine/declarations/module/block.h"

#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"

namespace kvb {

namespace {

/// COM describes unsigned parameters that a macro may declare with the signed type of that size, and Byte for SByte.
bool IsUnsignedTwin(TypeMask wanted, TypeMask declared)
{
    return (wanted == KV_INT8 && declared == KV_UINT8) || (wanted == KV_UINT16 && declared == KV_INT16) ||
           (wanted == KV_UINT32 && declared == KV_INT32) || (wanted == KV_UINT64 && declared == KV_INT64);
}

} // namespace

KV_Block* KV_Block::FindVariantForUse(AssignKind use)
{
    const auto firstOf = [this](std::initializer_list<ProcKind> kinds) -> KV_Block* {
        for (const ProcKind kind : kinds)
            if (KV_Block* variant = FindVariant(kind)) return variant;
        return nullptr;
    };
    switch (use) {
    case AssignKind::Call: return firstOf({ProcKind::Sub, ProcKind::Function});
    case AssignKind::Read: return firstOf({ProcKind::Get, ProcKind::Function});
    case AssignKind::CallOrLet: return firstOf({ProcKind::Sub, ProcKind::Get, ProcKind::Let});
    case AssignKind::Set: return firstOf({ProcKind::Get, ProcKind::Set});
    default: return use < AssignKind::Set ? firstOf({ProcKind::Get, ProcKind::Let}) : nullptr;
    }
}

bool KV_Block::AllArgsOptional() const
{
    for (int i = 0; i < GetListedArgCount(); ++i)
        if (GetArgKind(i) == ArgKind::Required) return false;
    return true;
}

bool KV_Block::IsArgLike(int index, ArgKind kind, bool byRef, TypeMask type) const
{
    const TypeMask declared = GetArgType(index);
    return GetArgKind(index) == kind && (TypeMasksCompatible(type, declared) || IsUnsignedTwin(type, declared)) &&
           (IsArgByRef(index) == byRef || (!byRef && type.IsObject()));
}

void KV_Block::EvaluateCall(EvalScope&, AssignKind) { RaiseError(Error::ProcedureDoesNotExist); }

void KV_Block::DumpArguments(DumpWriter& writer, CodeUnit& code, int count, size_t first) const
{
    for (int i = 0; i < count && first + i < code.Values().Count(); ++i) {
        DumpWriter section(writer, L"Arg");
        section.Field(L"name", i < GetArgCount() ? GetArgName(i) : WideText());
        code.Values().At(first + i).Dump(section);
    }
}

void KV_Block::WriteAccess(TextBuffer& out) const
{
    switch (access_) {
    case Access::Private: out.Append(L"Private "); break;
    case Access::Public: out.Append(L"Public "); break;
    case Access::Friend: out.Append(L"Friend "); break;
    case Access::None: break;
    }
}

void KV_Block::WriteSource(TextBuffer& out) const
{
    WriteAccess(out);
    out.Append(GetName());
}

void KV_Block::WriteOutline(TextBuffer& out, WideText prefix, WideText suffix) const
{
    WriteSource(out.Append(prefix));
    out.Append(suffix);
}

void KV_Block::WriteNameWithSuffix(TextBuffer& out) const { GetTypeMask().AppendTypeSuffix(out.Append(GetName())); }

void KV_Block::WriteCallArgs(TextBuffer& out, const KV_* argument, bool parenthesised) const
{
    if (IsPropertySetter()) return WriteNodeIfAny(argument, out.Append(parenthesised ? L"() = " : L" = "));
    parenthesised |= IsProperty();
    WriteNodeIfAny(argument, out.Append(parenthesised ? L"(" : argument ? L" " : L""));
    if (parenthesised) out.AppendChar(L')');
}

void KV_Block::WriteArgList(TextBuffer& out, std::span<KV_* const> arguments, bool parenthesised) const
{
    parenthesised |= IsProperty() && !arguments.empty();
    out.Append(parenthesised ? L"(" : arguments.empty() ? L"" : L" ");
    for (size_t i = 0; i < arguments.size(); ++i) WriteNodeIfAny(arguments[i], out.Append(i ? L", " : L""));
    if (parenthesised) out.AppendChar(L')');
}

void KV_Block::WriteArgDecl(TextBuffer& out, int index) const
{
    const bool net = SelectedDialect() == Dialect::Net;
    const ArgKind kind = GetArgKind(index);
    if (kind == ArgKind::OptionalDefaulted) out.Append(L"Optional ");
    if (kind == ArgKind::ParamArray)
        out.Append(net ? L"ByVal ParamArray " : L"ParamArray ");
    else
        out.Append(!IsArgByRef(index) ? L"ByVal " : net ? L"ByRef " : L"");
    const TypeMask type = GetArgType(index);
    type.WriteArraySuffix(out.Append(GetArgName(index)));
    type.AppendTypeName(out.Append(L" As "));
    if (const KV_* value = GetArgDefault(index)) value->WriteSource(out.Append(L" = "));
}

void KV_Block::WriteArgDecls(TextBuffer& out) const
{
    out.AppendChar(L'(');
    for (int i = 0; i < GetListedArgCount(); ++i) WriteArgDecl(out.Append(i ? L", " : L""), i);
    out.AppendChar(L')');
}

} // namespace kvb
