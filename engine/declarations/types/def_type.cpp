// Types with members, enumerations, and their source text.
#include "engine/declarations/types/def_type.h"

#include "engine/compiler/lexer/tokens.h"
#include "engine/compiler/parsing.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/types/enum_type.h"

namespace kvb {

// Keeps the members of a declared type and writes type and members back as source text. A type
// writes its heading, its members one to a line and its End line, while each member writes its
// name, its own type clause and its comment. Reading the members goes through Elems(), which first
// lets a derived type load them.
void KV_Elem::WriteSource(TextBuffer& out) const
{
    if (!data_.type.IsNone()) {
        out.Append(data_.name);
        WriteTypeClause(out);
        if (!data_.comment.empty()) out.AppendChar(L' ');
    }
    out.Append(data_.comment);
}

void KV_Elem::WriteNameWithSuffix(TextBuffer& out) const
{
    out.Append(data_.name);
    // Only a field of a record shows its type by a suffix; a constant is written by name alone.
    if (IsConstant() == Constness::RecordField) data_.type.AppendTypeSuffix(out);
}

KV_DefType::KV_DefType(TypeTable& table, const GUID& guid, KV_Macro* macro, TypeHeading heading)
    : KV_Type(table, guid, macro), heading_(std::move(heading))
{
}

void KV_DefType::AddElem(std::unique_ptr<KV_Elem> elem)
{
    // The vector owns the member and the list only points to it. The pointer is taken from the
    // vector because `elem` is empty after the move.
    ownedElems_.push_back(std::move(elem));
    elems_.Append(ownedElems_.back().get());
}

std::vector<KV_Elem*> KV_DefType::CollectTypedElems() const
{
    std::vector<KV_Elem*> typed;
    for (KV_Elem* elem : Elems())
        if (!elem->GetTypeMask().IsNone()) typed.push_back(elem);
    return typed;
}

void KV_DefType::WriteSource(TextBuffer& out) const
{
    const wchar_t* keyword = GetTokenText(GetToken());
    // The comment follows the name directly, so it has to bring its own space.
    out.Append(keyword).AppendChar(L' ').Append(heading_.name).Append(heading_.leadingComment).Append(L"\r\n");
    Elems().WriteChildren(out, L"\r\n");
    out.Append(L"\r\nEnd ").Append(keyword).Append(heading_.trailingComment);
}

void KV_EnumElem::PushValue(CodeUnit& code) { code.PushValue(*this); }

void KV_EnumElem::WriteTypeClause(TextBuffer& out) const { out.Append(L" = ").AppendNumber(Number<VT_I4>()); }

KV_EnumDefType::KV_EnumDefType(Parsing& parsing, TypeHeading heading)
    : KV_DefType(parsing.Code().Types(), NewGuid(), &parsing.Macro(), std::move(heading))
{
}

Token KV_EnumDefType::GetToken() const { return Token::Enum; }

} // namespace kvb
