#include "engine/interop/declare/foreign_block.h"

namespace kvb {

void KV_Arg::WriteSource(TextBuffer& out) const
{
    const bool net = SelectedDialect() == Dialect::Net;
    if (kind == ArgKind::ParamArray) {
        out.Append(net ? L"ByVal ParamArray " : L"ParamArray ");
    } else {
        if (kind != ArgKind::Required) out.Append(L"Optional ");
        out.Append(byVal ? L"ByVal " : net ? L"ByRef " : L"");
    }

    out.Append(name);
    type.WriteArraySuffix(out);
    out.Append(L" As ");
    if (type.Element().IsNone())
        out.Append(L"Any");
    else
        type.Element().AppendTypeName(out);
    if (defaultValue) defaultValue->WriteSource(out.Append(L" = "));
}

int Signature::Find(std::wstring_view parameterName) const
{
    for (size_t position = 0; position < parameters.size(); ++position)
        if (EqualsNoCase(parameters[position].name, parameterName)) return static_cast<int>(position);
    return -1;
}

void ForeignBlock::WriteSignature(TextBuffer& out) const
{
    out.AppendChar(L'(');
    for (const KV_Arg& parameter : signature_.parameters) {
        if (&parameter != &signature_.parameters.front()) out.Append(L", ");
        parameter.WriteSource(out);
    }
    out.AppendChar(L')');

    const TypeMask result = signature_.result;
    if (result.IsNone()) return;
    result.Element().AppendTypeName(out.Append(L" As "));
    if (result.IsArray()) out.Append(L"()");
}

bool HandlerSignaturesMatch(const KV_Block& first, const KV_Block& second)
{
    if (first.GetArgCount() != second.GetArgCount()) return false;
    if (!TypeMasksCompatible(first.GetTypeMask(), second.GetTypeMask())) return false;
    for (int index = 0; index < first.GetArgCount(); ++index) {
        if (first.IsArgByRef(index) != second.IsArgByRef(index)) return false;
        if (!TypeMasksCompatible(first.GetArgType(index), second.GetArgType(index))) return false;
    }
    return true;
}

} // namespace kvb
