// The evaluator's operators, and its operands that begin with a keyword or are literals.
#include "engine/codeunit/debugger/evaluator.h"

#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/registry.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/errors.h"
#include "engine/core/variant/access.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/types/type.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/interop/module_objects/module_object.h"

namespace kvb {

KV_Type* FindTypeSeenBy(KV_Macro& macro, std::wstring_view name)
{
    const KV_MacroImp* compiled = macro.GetMacroImp();
    if (KV_Type* own = compiled ? compiled->types.FindByName(name) : nullptr) return own;
    if (macro.HasInstanceKind() && EqualsNoCase(macro.ObjectName(), name)) return macro.ObjectType();
    if (const KV_Macroobject* used = macro.UsesMacroobjects().FindByName(name)) return used->Macro().ObjectType();
    for (const KV_Macro* used : macro.UsesMacros()) {
        if (KV_Type* type = used->FindPublicType(name)) return type;
    }
    for (const KV_Macroobject* used : macro.UsesMacroobjects()) {
        if (KV_Type* type = used->Macro().FindPublicType(name)) return type;
    }
    return nullptr;
}

Evaluator::Evaluator(EvalScope& scope) : scope_(scope), code_(ImpOf(scope.Code())), parser_(scope.Parser()) {}

void Evaluator::Evaluate(AssignKind use)
{
    if (use == AssignKind::Read) return Expression();
    const bool atTarget = IsWordToken(parser_.CurrentToken()) || parser_.At(Token::Dot);
    if (!atTarget && IsStore(use) && !parser_.AtEndOfStatement()) return Fail(Error::CannotAssignToExpression);
    Chain(use);
}

void Evaluator::Fail(Error error) const
{
    if (!Failed()) RaiseError(error);
}

// expression = term { dyadic-operator term }
void Evaluator::Expression(int lowestPrecedence, bool skipping)
{
    const NestingGuard guard(parser_);
    if (!guard) return;
    Term(skipping);
    while (!Failed()) {
        const DyadicDescriptor* op = GetKeywordRegistry().FindDyadicOp(parser_.Language(), parser_.CurrentToken());
        if (!op || op->precedence < lowestPrecedence) return;
        parser_.NextToken();

        const bool shortCircuits = !skipping && (op->number == KV_OPNUM_ANDALSO || op->number == KV_OPNUM_ORELSE);
        const bool left = shortCircuits && code_.TopValue().GetBool() != VARIANT_FALSE;
        const bool decided = shortCircuits && left == (op->number == KV_OPNUM_ORELSE);
        if (!Failed()) Expression(op->precedence + 1, skipping || decided);
        if (skipping || Failed()) continue;
        // The left operand stands in for the one that was skipped.
        if (decided) code_.NewTempBool(left);
        code_.Values().FromTop(1).BinaryOp(code_, op->number, nullptr, scope_.IsForParse());
    }
}

// term = monadic-operator expression | function-operator "(" expression ")" | operand
void Evaluator::Term(bool skipping)
{
    const MonadicDescriptor* descriptor = PeekPrefixOperator(parser_);
    if (descriptor && parser_.AtName()) {
        const KV_* declared = scope_.LookupIdentifier();
        if (declared && declared->GetMacro()) descriptor = nullptr;
    }
    if (!descriptor) return skipping ? parser_.SkipOperand() : Operand();

    const PrefixOperator op = TakePrefixOperator(parser_, *descriptor);
    if (descriptor->precedence != kFunctionPrecedence) {
        Expression(descriptor->precedence + 1, skipping);
    } else if (parser_.Expect(Token::ParenOpen)) {
        Expression(0, skipping);
        if (!Failed()) parser_.Expect(Token::ParenClose);
    }
    if (!skipping && !Failed()) ApplyMonadic(op);
}

void Evaluator::ApplyMonadic(const PrefixOperator& op)
{
    code_.TopValue().UnaryOp(code_, op.descriptor->number, nullptr);
    // Trim and its like pass Null on; their "$" forms must refuse it.
    if (op.form == MonadicForm::Dollar && !Failed() && !code_.TopValue().GetTypeMask().IsString())
        code_.ConvertTop(KV_STR, true);
}

bool Evaluator::AtBlockedKeyword() const { return code_.IsTokenBlocked(parser_.CurrentToken()); }

void Evaluator::Operand()
{
    if (AtBlockedKeyword() && !parser_.AtName()) return Fail(Error::FeatureDisabled);
    const Token keyword = parser_.IsOneOf({Token::ParenOpen, Token::AddressOf, Token::New, Token::TypeOf, Token::CType,
                                           Token::DirectCast, Token::TryCast, Token::GetType});
    switch (keyword) {
    case Token::ParenOpen:
        Expression();
        if (!Failed()) parser_.Expect(Token::ParenClose);
        return;
    case Token::AddressOf: return AddressOf();
    case Token::New: return New();
    case Token::TypeOf: return TypeOf();
    case Token::GetType: return GetType();
    case Token::no: break;
    default: return Cast(keyword);
    }
    if (const std::optional<Variant> literal = ParseLiteralConstant(parser_, false)) return Literal(*literal);
    Chain(AssignKind::Read);
}

void Evaluator::Literal(const VARIANT& value)
{
    const TypeMask type = TypeMask::FromVarType(StandardVarType(value.vt));
    if (type.IsString() || (type.IsNumber() && type != KV_DEC))
        return code_.NewTempDefault(type).AssignFromVariant(value);
    code_.NewTempUntypedCopy(value);
}

// AddressOf [ object "." ] procedure
void Evaluator::AddressOf()
{
    if (scope_.IsQuiet()) return Fail(Error::ExpectingSimpleExpression);
    ComPtr<IDispatch> object;
    KV_Macroobject* instance = nullptr;
    KV_* member = nullptr;
    if (parser_.IsSimpleName()) {
        member = scope_.LookupIdentifier();
        instance = scope_.GetMacroobject();
        if (member && member->GetMacro() && member->GetMacro() != scope_.GetMacro())
            instance = member->GetMacro()->DefaultInstance();
    } else {
        Chain(AssignKind::Read, true);
        if (Failed()) return;
        object = code_.PopAsDispatch();
        instance = MacroObjectFromDispatch(code_, object.Get());
        if (!instance) return Fail(object ? Error::TypeMismatch : Error::ObjectIsNothing);
        member = instance->FindPublicMember(parser_.TokenText());
    }

    KV_UserBlock* procedure = AsBlock(member) ? AsBlock(member)->AsUserBlock() : nullptr;
    if (!procedure || !instance || procedure->IsProperty()) return Fail(Error::MemberNotFound);
    parser_.NextToken();
    code_.NewTempObject(GetDelegateObject(*instance, *procedure), KV_OBJECT);
}

KV_Macrosite* Evaluator::Site() const { return scope_.GetMacro() ? &scope_.GetMacro()->Site() : nullptr; }

TypeMask Evaluator::ExpectType()
{
    // Outside a compile, the parser does not know the types of the frame's module.
    KV_Macro* macro = scope_.IsForParse() ? nullptr : scope_.GetMacro();
    if (const KV_Type* declared = macro && parser_.AtName() ? FindTypeSeenBy(*macro, parser_.TokenText()) : nullptr) {
        parser_.NextToken();
        return declared->GetTypeMask().WithDims(ProbeArraySuffix(parser_).value_or(0));
    }
    const TypeMask type = ParseAsTypeWithArrayIn(parser_, Site());
    if (type.IsNone()) Fail(Error::ExpectingDataType);
    return type;
}

// New type [ "(" ")" "{" expression { "," expression } "}" ]
void Evaluator::New()
{
    if (scope_.IsQuiet()) return Fail(Error::ExpectingSimpleExpression);
    const TypeMask type = TypeToCreate(parser_, ExpectType());
    if (Failed()) return;
    if (type.IsArray()) return NewArray(type);
    if (!type.IsCreatable(code_)) return Fail(Error::AutomationCannotCreate);
    if (type.IsNet()) return NetMember(nullptr, type, {});

    ComPtr<IDispatch> object = Query<IDispatch>(type.GetType(code_)->NewObject(code_));
    if (!object) return Fail(Error::AutomationCannotCreate);
    code_.NewTempTypedObject(std::move(object), type);
}

void Evaluator::NewArray(TypeMask type)
{
    if (!type.IsDynamicArray() || (type.GetRank() != 1 && type.GetRank() != KV_UNKDIM))
        return Fail(Error::ExpectingDynamicArray);
    if (!parser_.Expect(Token::BraceOpen)) return;

    KV_Value& array = code_.NewTempDefault(type);
    const size_t first = code_.Values().Count();
    for (bool more = !parser_.At(Token::BraceClose); more && !Failed(); more = parser_.IsToken(Token::Comma))
        Expression();
    if (Failed() || !parser_.Expect(Token::BraceClose)) return;

    const int count = code_.Values().Count() - first;
    if (count > 0) {
        code_.PushValue(array);
        code_.NewTempInt32(0);
        code_.NewTempInt32(count - 1);
        array.Redim(code_, 1, false, type.Element());
    }
    const AssignKind store = type.Element().IsObjectReference() ? AssignKind::Set : AssignKind::Let;
    for (int index = 0; index < count && !Failed(); ++index) {
        code_.PushValue(code_.Values().At(first + index));
        code_.PushValue(array);
        code_.NewTempInt32(index);
        array.GetItem(code_, 1, store);
    }
    code_.PopValuesTo(first);
}

// TypeOf operand Is type
void Evaluator::TypeOf()
{
    const NestingGuard guard(parser_);
    if (guard) Operand();
    if (Failed() || !parser_.Expect(Token::Is)) return;
    const TypeMask type = ExpectType();
    if (!type.IsObjectReference() && !type.IsNet()) Fail(Error::ExpectingSpecificObjectType);
    if (Failed()) return;
    const bool isInstance = code_.TopValue().IsInstanceOf(type);
    code_.PopValue();
    code_.NewTempBool(isInstance);
}

// ( CType | DirectCast | TryCast ) "(" expression "," type ")"
void Evaluator::Cast(Token keyword)
{
    if (parser_.Expect(Token::ParenOpen)) Expression();
    if (Failed() || !parser_.Expect(Token::Comma)) return;
    const TypeMask type = ExpectType();
    if (Failed() || !parser_.Expect(Token::ParenClose)) return;
    const CastKind direct = keyword == Token::TryCast ? CastKind::Try : CastKind::Direct;
    code_.TopValue().CastOnStack(code_, keyword == Token::CType ? CastKind::CType : direct, type);
}

// GetType "(" type ")"
void Evaluator::GetType()
{
    if (!parser_.Expect(Token::ParenOpen)) return;
    const TypeMask type = ExpectType();
    if (Failed() || !parser_.Expect(Token::ParenClose)) return;
    code_.NewTempBoxedTyped(NetTypeFromTypeMask(type), KV_NETTYPE);
}

} // namespace kvb
