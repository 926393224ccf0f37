// Looking names up, the names of new declarations, and the parts of a parameter list that several parsers share.
#include "engine/codeunit/debugger/eval_scope.h"
#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/nodes/literals.h"
#include "engine/compiler/parsing.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/declarations/variables/var_kinds.h"

#include <algorithm>

namespace kvb {

KV_* KV_Parse::Lookup(std::wstring_view name, Token token, LookupScope scope)
{
    if (!IsWordToken(token)) return nullptr;
    if (GetParsing()) return GetParsing()->LookupName(name, token, scope);
    KV_Project* project = scope == LookupScope::Locals ? nullptr : GetProject();
    return project ? project->ResolveName(name, token) : nullptr;
}

KV_* KV_Parse::LookupIdentifier(LookupScope scope) { return Lookup(TokenText(), CurrentToken(), scope); }

KV_* KV_Parse::LookupNameText(std::wstring_view name, LookupScope scope)
{
    return Lookup(name, Code().LookupKeyword(name), scope);
}

KV_Var* KV_Parse::LookupVariable(LookupScope scope) { return AsVariable(LookupIdentifier(scope)); }

bool KV_Parse::MayRedeclare(const KV_& existing, const KV_Block* declaration) const
{
    // A name from elsewhere is simply hidden.
    if (!GetParsing() || existing.GetMacro() != &GetParsing()->Macro()) return true;
    if (existing.GetSymbolKind() == SymbolKind::ModuleObject) return GetParsing()->HasInstanceKind();
    if (existing.GetSymbolKind() != SymbolKind::Procedure || !declaration) return false;

    const auto& accessor = static_cast<const KV_Block&>(existing);
    return accessor.IsProperty() && declaration->IsProperty() && accessor.GetProcKind() != declaration->GetProcKind();
}

KV_Text* KV_Parse::ParseNewName(LookupScope scope, Error notAName, const KV_Block* declaration)
{
    if (!AtName()) RaiseError(notAName);
    const KV_* existing = LookupIdentifier(scope);
    if (existing && !MayRedeclare(*existing, declaration)) RaiseError(Error::IdentifierInUse);
    return TakeTokenText();
}

KV_Text* KV_Parse::ParseNewTypeName(bool thisModule, Error notAName)
{
    const Position atName = GetPosition();
    const bool isBuiltin = !ParseAsType(*this, 0, TypeClause::BuiltinName).IsNone();
    SetPosition(atName);
    const bool isDefined = GetParsing()->FindDefType(TokenText());
    const bool isDialog = Body().dialogTypes.FindByName(TokenText());
    if (isBuiltin || isDialog || (isDefined && thisModule)) RaiseError(Error::TypeIdentifierInUse);
    if (isDefined) RaiseError(Error::IdentifierInUse);
    return ParseNewName(LookupScope::Declaration, notAName);
}

bool KV_Parse::ParseByValByRef(bool& paramArray, bool optionalSeen)
{
    const Token word = IsOneOf({Token::ByRef, Token::ByVal});
    const bool byValue = word == Token::no ? IsNet() : word == Token::ByVal;
    const bool mayBeParamArray = IsNet() ? byValue : word == Token::no;
    if (mayBeParamArray && !paramArray && !optionalSeen) paramArray = IsToken(Token::ParamArray);
    return byValue;
}

KV_Expr* KV_Parse::ParseDefaultValue(TypeMask type)
{
    if (!(IsNet() ? Expect(Token::CmpEq) : IsToken(Token::CmpEq))) return nullptr;

    KV_Expr* literal = MakeLiteralOperand(*this, EvaluateConstant(*this));
    if (literal && !literal->GetTypeMask().IsAssignableTo(type)) RaiseError(Error::TypeMismatch);
    return literal;
}

// setter parameter = "(" "ByVal" name [type character | "As" type] ")"
KV_Var* KV_Parse::ParseSetterParameter(std::wstring_view propertyName, std::span<KV_Var* const> parameters)
{
    Expect(Token::ParenOpen);
    Expect(Token::ByVal);
    if (!AtName()) RaiseError(Error::ExpectingParameterName);
    const auto hasThisName = [this](std::wstring_view name) { return EqualsNoCase(name, TokenText()); };
    if (hasThisName(propertyName) || std::ranges::any_of(parameters, hasThisName, &KV_::GetName)) {
        RaiseError(Error::IdentifierInUse);
    }

    const wchar_t firstLetter = TokenText()[0];
    KV_Text* name = TakeTokenText();
    TypeMask type = ParseTypeCharacter(*this);
    if (type.IsNone()) type = ParseAsType(*this, firstLetter);
    Expect(Token::ParenClose);
    return NewArgMacroVar(*GetParsing(), name, type, true, ArgKind::Required, nullptr);
}

} // namespace kvb
