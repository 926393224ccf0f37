// The call of a procedure from text that is evaluated without being compiled.
#include "engine/codeunit/debugger/eval_scope.h"
#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/compiler/parser.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/array_values.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/types/type_clause.h"

namespace kvb {

namespace {

/// The arguments are evaluated in the order in which they are written, and stay on the value stack during the call.
class DirectCall {
public:
    DirectCall(EvalScope& evaluator, KV_UserBlock& procedure)
        : evaluator_(evaluator), code_(evaluator.Code()), parser_(evaluator.Parser()), procedure_(procedure),
          values_(procedure.GetListedArgCount())
    {
        hasParamArray_ = !values_.empty() && procedure.GetArgKind(Count() - 1) == ArgKind::ParamArray;
    }

    // arguments: ["(" [argument {"," argument}] ")"], where a statement needs no parentheses
    void ReadArguments(AssignKind use)
    {
        // After the name of a procedure without parameters, a parenthesis may index its result.
        const bool mayOpen = !values_.empty() || parser_.PeekChar() == L')' || use != AssignKind::Read;
        const bool parenthesised = mayOpen && parser_.IsToken(Token::ParenOpen);
        if (!parenthesised && use == AssignKind::Read && NeedsArguments()) parser_.Expect(Token::ParenOpen);
        if ((parenthesised || use == AssignKind::Call) && !AtEndOfList()) ReadList();
        for (int i = 0; i < Count() && !code_.StopRequested(); ++i)
            if (!values_[i]) PushOmitted(i);
        if (parenthesised && !code_.StopRequested()) parser_.Expect(Token::ParenClose);
    }

    /// `assigned` is the value for a setter, and `result` the place for that of a function.
    void Run(KV_Value* assigned, KV_Value* result)
    {
        if (assigned) {
            code_.PushValue(*assigned);
            assigned = &CoerceTop(Count());
        }
        if (code_.StopRequested()) return;
        KV_Value* slot = procedure_.HasResult() ? &code_.NewTempDefault(procedure_.GetTypeMask()) : nullptr;
        if (assigned) code_.PushValue(*assigned);
        for (KV_Value* value : values_) code_.PushValue(*value);

        KV_Macroobject* instance = evaluator_.GetMacroobject();
        if (instance && &instance->Macro() != &procedure_.Macro()) instance = nullptr;
        if (code_.CallUserBlockGuarded(instance, procedure_) && result) slot->CopyTo(*result);
    }

private:
    int Count() const { return static_cast<int>(values_.size()); }
    int SingleCount() const { return Count() - (hasParamArray_ ? 1 : 0); }
    bool NeedsArguments() const { return !procedure_.AllArgsOptional(); }
    bool AtEndOfList() const { return parser_.At(Token::ParenClose) || parser_.AtEndOfStatement(); }

    // argument: [name ":="] expression | nothing
    void ReadList()
    {
        bool namedSeen = false;
        int position = 0;
        do {
            if (IsWordToken(parser_.CurrentToken()) && parser_.IsTextAhead(L":=")) {
                namedSeen = true;
                ReadNamed();
            } else if (namedSeen) {
                RaiseError(Error::ExpectingParameterName);
            } else if (position == SingleCount()) {
                return hasParamArray_ ? PushParamArray(evaluator_.EvaluateList())
                                      : RaiseError(Error::WrongParameterCount);
            } else if (!parser_.At(Token::Comma) && !AtEndOfList()) {
                ReadValue(position++);
            } else if (procedure_.GetArgKind(position++) == ArgKind::Required) {
                RaiseError(Error::ExpectingExpression);
            }
        } while (!code_.StopRequested() && parser_.IsToken(Token::Comma));
    }

    void ReadNamed()
    {
        const int index = procedure_.FindArg(parser_.TokenText());
        if (index < 0 || index >= SingleCount()) return RaiseError(Error::NoSuchNamedParameter);
        if (values_[index]) return RaiseError(Error::ParameterAlreadyGiven);
        parser_.NextToken();
        parser_.Expect(Token::ColonEq);
        ReadValue(index);
    }

    void ReadValue(int index)
    {
        evaluator_.EvaluateOrEmpty();
        if (code_.StopRequested()) return;
        const TypeMask type = procedure_.GetArgType(index);
        KV_Value& value = code_.TopValue();
        if (procedure_.IsArgByRef(index) && !type.IsLateBound() && value.IsRef() && !value.CanBindByRef(type, false))
            return RaiseError(Error::TypeMismatch);
        values_[index] = &CoerceTop(index);
    }

    KV_Value& CoerceTop(int index)
    {
        code_.TopValue().CoerceOnStack(code_, procedure_.GetArgType(index), !procedure_.IsArgByRef(index),
                                       procedure_.GetArgKind(index), procedure_.GetArgDefault(index));
        return code_.TopValue();
    }

    void PushOmitted(int index)
    {
        switch (procedure_.GetArgKind(index)) {
        case ArgKind::Required: return RaiseError(Error::WrongParameterCount);
        case ArgKind::ParamArray: return PushParamArray(SafeArray(SafeArrayCreateVector(VT_VARIANT, 0, 0)));
        default: code_.NewTempMissing(); values_[index] = &CoerceTop(index);
        }
    }

    void PushParamArray(SafeArray elements)
    {
        auto& array = code_.Values().Emplace<KV_TempArrayValue>(KV_VARIANT.WithDims(-1));
        *array.Array().GetArrayPtr() = elements.Detach();
        values_.back() = &array;
    }

    EvalScope& evaluator_;
    CodeUnit& code_;
    KV_Parse& parser_;
    KV_UserBlock& procedure_;
    /// By parameter, without a setter's value.
    std::vector<KV_Value*> values_;
    bool hasParamArray_;
};

} // namespace

void KV_UserBlock::EvaluateCall(EvalScope& evaluator, AssignKind use)
{
    CodeUnit& code = evaluator.Code();
    if (IsStore(use) != IsPropertySetter()) return RaiseError(Error::TypeMismatch);
    if (use == AssignKind::Read && !HasResult()) return RaiseError(Error::SubInExpression);

    KV_Value* assigned = IsStore(use) ? &code.TopValue() : nullptr;
    KV_Value* result = use == AssignKind::Read ? &code.NewTempDefault(resultType_) : nullptr;
    const size_t depthAfterwards = code.Values().Count() - (assigned ? 1 : 0);
    if (!resultType_.IsLateBound() || evaluator.Parser().PreviousFollowingChar() != L'!') {
        const TypeMask written = ParseTypeCharacter(evaluator.Parser());
        if (!written.IsNone() && written.Differs(resultType_)) RaiseError(Error::FunctionTypeDiffers);
    }

    DirectCall call(evaluator, *this);
    call.ReadArguments(use);
    if (use != AssignKind::Read && !code.StopRequested() && !evaluator.Parser().AtEndOfStatement())
        RaiseError(Error::UnexpectedText);
    call.Run(assigned, result);
    code.PopValuesTo(depthAfterwards);
}

} // namespace kvb
