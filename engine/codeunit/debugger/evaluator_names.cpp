// The evaluator's names, with the members, indexes and arguments that follow them.
#include "automation/strings.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/debugger/evaluator.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/calls/call_steps.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/registry.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/errors.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/types/record_elem.h"
#include "engine/declarations/types/record_type.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/interop/extensions/def_const.h"
#include "engine/interop/extensions/name_resolution.h"
#include "engine/interop/late_binding/invoke.h"
#include "engine/interop/late_binding/member_ids.h"
#include "engine/interop/module_objects/module_object.h"
#include "engine/interop/net/net_calls.h"

#include <algorithm>

namespace kvb {

// Evaluates a name and the links that follow it, with the value reached so far on top of the value
// stack. Head pushes the first value; Chain then lets Member, Bang or Index work on it until no
// link is left. The kind of use, the value to store and a done flag are shared through chain_. A
// step that has carried out the store or call itself sets the flag, which ends the loop; otherwise
// Chain finishes the job on the top value. Errors are noted with Fail and tested with Failed, so
// code goes on running after Fail unless it returns.
Variant ReadProperty(IDispatch& object, DISPID member)
{
    DISPPARAMS none{};
    Variant value;
    ExcepInfo exception;
    if (FAILED(
            object.Invoke(member, IID_NULL, kEnglishLocale, DISPATCH_PROPERTYGET, &none, &value, &exception, nullptr)))
        RaiseError(Error::MemberNotFound);
    return value;
}

// chain = head { "." name | "!" name | "(" arguments ")" }
void Evaluator::Chain(AssignKind use, bool stopBeforeLastName)
{
    // For a store, the caller must have pushed the value to be stored before calling this. Only
    // its address is kept, so that stack entry has to stay in place below whatever the links push.
    const ScopedValue chain(chain_, {.use = use, .source = IsStore(use) ? &code_.TopValue() : nullptr});
    bool afterDot = Head();
    while (!Failed() && !chain_.done) {
        if (afterDot || parser_.IsAdjacentDot()) {
            afterDot = false;
            // For `a.b.c`, when IsSimpleName accepts c, the value of a.b is left on top and c is
            // left unread for the caller. Nothing is stored or called in that case.
            if (stopBeforeLastName && parser_.IsSimpleName()) return;
            const OwnedWString name = ExpectMemberName();
            if (!Failed()) Member(name);
        } else if (AtBang()) {
            Bang();
        } else if (parser_.At(Token::ParenOpen)) {
            Index();
        } else {
            break;
        }
    }
    // With the done flag set, the last link has already stored or called, and there may be no
    // result on the stack to work on.
    if (Failed() || chain_.done) return;

    if (IsStore(use)) {
        StoreIntoTop();
    } else if (use == AssignKind::Call) {
        // A variable can be called when it holds a delegate, or another object with a default member.
        code_.TopValue().IsObject() || code_.TopValue().IsBoxed() ? LateBound({}) : Fail(Error::ProcedureDoesNotExist);
    } else if (chain_.keeper && code_.TopValue().IsRef()) {
        // The reference points into an instance that only the keeper may still hold. It has to
        // become a value of its own before the chain, and the keeper with it, goes away.
        code_.CopyTopByValue();
    }
}

/// Answers true when a member's name comes next, its "." having been read.
bool Evaluator::Head()
{
    // A leading dot refers to the object of the enclosing With block, which only a frame can
    // supply. IsToken steps past a token that matches, whereas At merely looks at it.
    if (parser_.IsToken(Token::Dot)) {
        KV_Value* object = scope_.Frame() ? scope_.Frame()->GetWithObject({}) : nullptr;
        object ? code_.PushValue(*object) : Fail(Error::ExpectingFactor);
        return true;
    }
    if (parser_.At(Token::Me) && scope_.GetMacroobject()) {
        parser_.NextToken();
        Module(*scope_.GetMacroobject());
    } else if (!IsWordToken(parser_.CurrentToken())) {
        // The order decides which meaning wins: a symbol in scope, then an enumeration, then
        // whatever ResolveIdentifier finds. A blocked keyword is refused unless it names a symbol
        // that belongs to a macro.
        Fail(Error::ExpectingFactor);
    } else if (KV_* symbol = scope_.LookupIdentifier(); AtBlockedKeyword() && !(symbol && symbol->GetMacro())) {
        Fail(Error::FeatureDisabled);
    } else if (symbol) {
        Symbol(*symbol);
    } else if (!EnumMember()) {
        // EnumMember moves the parser only when it answers true, so the same word is still current
        // here.
        External(ResolveIdentifier(parser_, Site()));
    }
    return false;
}

void Evaluator::Symbol(KV_& symbol)
{
    // The lookup has left the name unread, and the steps below expect to stand behind it.
    parser_.NextToken();
    if (KV_Var* variable = AsVariable(&symbol)) return Variable(*variable, nullptr);
    if (KV_Block* block = AsBlock(&symbol)) return Procedure(*block);
    if (symbol.GetSymbolKind() != SymbolKind::ModuleObject) return Constant(symbol);
    // Head takes Me straight to Module, so this refusal applies to modules given by name.
    if (scope_.IsQuiet()) return Fail(Error::ExpectingConstantOrFunction);
    Module(static_cast<KV_Macroobject&>(symbol));
}

void Evaluator::Constant(KV_& constant)
{
    // Reading pushes the constant's value, and links may still follow it. A store is refused even
    // when they do, as in `c.x = 1`.
    if (IsStore(chain_.use)) return Fail(Error::CannotAssignToConstant);
    if (constant.GetSymbolKind() == SymbolKind::VariantDefinition)
        return Literal(static_cast<KV_DefVariant&>(constant).GetVariant());
    KV_Value* value = constant.GetConstValue();
    value ? code_.PushValue(*value) : Fail(Error::ExpectingFactor);
}

/// Without `instance`, the variable as the scope's frame sees it.
void Evaluator::Variable(KV_Var& variable, KV_Macroobject* instance)
{
    // A "!" directly before a letter is a link, so `a!key` keeps it for Bang, while in `a! + 1` it
    // is consumed as the type character.
    if (!AtBang()) ParseTypeCharacter(parser_);
    // A constant kept as a variable is turned away here first, because it is the one kind of
    // variable that evaluation for the parser accepts.
    if (variable.GetStorageKind() == StorageKind::Constant) return Constant(variable);
    if (scope_.IsForParse()) return Fail(Error::ExpectingConstantOrFunction);

    // Set replaces the reference in the last name, so creating an object there first would be
    // pointless. In `Set a.b = x`, a may create its object because a link follows, but b may not.
    const bool noCreate = scope_.IsQuiet() || (chain_.use == AssignKind::Set && !AtLink());
    if (LivesInFrame(variable.Scope())) return code_.PushValue(variable.GetValueRef(code_, noCreate));

    if (!instance) instance = scope_.GetMacroobject();
    // An instance of another macro does not hold this variable. The default instance of the
    // variable's own macro takes its place, and without one that has variables there is nothing to
    // read.
    if (!instance || &instance->Macro() != &variable.Macro()) instance = variable.Macro().DefaultInstance();
    if (!instance || !instance->HasVars()) return Fail(Error::NoMacroActive);
    // The variable is read with its own instance as the current one. The scope exit takes that off
    // again on every way out.
    code_.PushMacroobject(instance);
    const ScopeExit leave([&] { code_.PopMacroobject(); });
    code_.PushValue(variable.GetValue(code_, noCreate));
}

void Evaluator::Module(KV_Macroobject& instance)
{
    // Unlike a constant, a module has an object only at run time, so the parser cannot use it.
    if (scope_.IsForParse()) return Fail(Error::ExpectingConstantOrFunction);
    ComPtr<IDispatch> object = GetInstanceObject(instance);
    if (!object) return Fail(Error::AutomationCannotCreate);
    code_.NewTempTypedObject(std::move(object), instance.GetTypeMask());
}

void Evaluator::Procedure(KV_Block& block)
{
    if (scope_.IsQuiet() && !block.IsConstantFoldable()) return Fail(Error::ExpectingSimpleExpression);
    // What a Function answers may be an object whose default member is assigned.
    AssignKind use = UseOfLink();
    // Only the last link is the target of a store. For `p(1) = 5` UseOfLink looks past the
    // parentheses and answers with the store, so a setter is sought; for `p.x = 5` it answers
    // Read, and p is merely read.
    KV_Block* variant = IsStore(use) && block.IsProperty() ? FindSetter(block, use) : nullptr;
    if (!variant) {
        // Without a setter the procedure is read instead, and Chain goes on to store into its
        // result.
        if (IsStore(use)) use = AssignKind::Read;
        variant = block.IsProperty() ? block.FindVariantForUse(use) : &block;
    }
    if (!variant) return Fail(IsStore(chain_.use) ? Error::CannotAssignToExpression : Error::MemberNotFound);
    if (use == AssignKind::Read && !variant->HasResult()) return Fail(Error::SubInExpression);

    // Asked once and remembered, so that an End line is written exactly when a Begin line was,
    // even if the call changes the tracing.
    const bool traced = !scope_.IsForParse() && code_.Trace().TracesLines();
    if (traced) TraceLine(code_, TraceKind::Begin, L"*Evaluate");
    // The value to store must be on the stack before EvaluateCall runs.
    if (IsStore(use)) code_.PushValue(*chain_.source);
    variant->EvaluateCall(scope_, use);
    // A result that was read may have further links or still be the target of a store; a call or a
    // setter completes the chain.
    chain_.done = use != AssignKind::Read;
    if (traced) TraceLine(code_, TraceKind::End, {});
}

// enumeration "." member
bool Evaluator::EnumMember()
{
    // The dot must follow the word at once. Nothing has been read yet, so answering false leaves
    // the word to External.
    if (parser_.PeekChar() != L'.') return false;
    const std::wstring_view name = parser_.TokenText();
    KV_Type* type = nullptr;
    // While parsing, the types are looked up through the parser's own Parsing. Otherwise the
    // scope's macro is asked first, and the project's global names only if that finds nothing.
    if (Parsing* parsing = parser_.GetParsing()) {
        type = parsing->FindTypeNameAnywhere(name);
    } else {
        if (KV_Macro* macro = scope_.GetMacro()) type = FindTypeSeenBy(*macro, name);
        if (KV_Project* project = scope_.GetProject(); project && !type) type = project->ResolveGlobal(name);
    }
    if (!type || !type->IsEnumType() || !type->GetMacro()) return false;

    // Steps over the enumeration's name and its dot. From here on the answer is true even after an
    // error, as External could no longer see the word.
    parser_.NextToken();
    parser_.NextToken();
    KV_* member = type->FindMemberConst(ExpectMemberName());
    member ? Constant(*member) : Fail(Error::MemberNotFound);
    return true;
}

void Evaluator::External(const ResolvedIdentifier& name)
{
    if (!name)
        return Fail(scope_.IsForParse() && parser_.AtName() ? Error::ExpectingConstantOrFunction
                                                            : Error::ExpectingFactor);
    const SymbolKind kind = name.item->GetSymbolKind();
    if (kind == SymbolKind::NetType) {
        // The resolver may already have supplied the member's name. If it has not, the member is
        // read here, but only behind an adjacent dot; a type alone is not a value.
        const OwnedWString member = name.name.empty() && parser_.IsAdjacentDot() ? ExpectMemberName() : name.name;
        return member.empty() ? Fail(Error::ExpectingFactor) : NetMember(nullptr, name.item->GetTypeMask(), member);
    }
    if (KV_Var* variable = AsVariable(name.item)) return Variable(*variable, nullptr);
    if (KV_Block* block = AsBlock(name.item)) return Procedure(*block);
    if (kind == SymbolKind::ModuleObject) {
        return scope_.IsQuiet() ? Fail(Error::ExpectingConstantOrFunction)
                                : Module(static_cast<KV_Macroobject&>(*name.item));
    }
    if (kind != SymbolKind::Extension) return Constant(*name.item);

    if (scope_.IsForParse() && !code_.GetFeatures().extensioninconst_) return Fail(Error::ExpectingConstantOrFunction);
    // The extension runs with the scope's instance as the current one. The inner block ends before
    // LateBound, so that instance is off again when the member is called.
    code_.PushMacroobject(scope_.GetMacroobject());
    {
        const ScopeExit leave([&] { code_.PopMacroobject(); });
        name.item->Execute(code_);
    }
    // Execute has left the extension's object on top. When the identifier meant a member of it and
    // not the object, that member is fetched now.
    if (!Failed() && name.memberId != kObjectItself) LateBound(name.name, name.memberId);
}

OwnedWString Evaluator::ExpectMemberName()
{
    // Fail does not leave the method: the token is still taken as a name and passed over. Chain
    // therefore tests Failed before it uses the answer.
    if (!IsWordToken(parser_.CurrentToken())) Fail(Error::ExpectingFieldIdentifier);
    OwnedWString name = parser_.TokenText();
    parser_.NextToken();
    if (!AtBang()) ParseTypeCharacter(parser_);
    return name;
}

void Evaluator::Member(const OwnedWString& name)
{
    KV_Value& owner = code_.TopValue();
    // A record that is not boxed has fields instead of members, and they are reached without any
    // object.
    if (owner.IsRecord() && !owner.IsBoxed()) return Field(name);

    // A variable of one of our own instances is reached directly, so that it can be indexed and assigned in place.
    ComPtr<IDispatch> object = owner.IsObject() && !owner.IsBoxed() ? owner.GetDispatchQI() : nullptr;
    if (KV_Macroobject* instance = object ? MacroObjectFromDispatch(code_, object.Get()) : nullptr) {
        KV_* member = instance->FindPublicMember(name);
        if (KV_Var* variable = AsVariable(member)) {
            code_.PopValue();
            // The owner has left the stack, so this pointer keeps the instance alive while the
            // variable's value is in use. In `a.b.c` the second link obtains its own object before
            // it replaces the first keeper.
            chain_.keeper = std::move(object);
            return Variable(*variable, instance);
        }
    }
    LateBound(name);
}

void Evaluator::Field(const OwnedWString& name)
{
    const TypeMask type = code_.TopValue().GetTypeMask();
    const KV_RecDefType* record = type.IsRecord() && type.Id() != 0 ? type.GetRecDefType() : nullptr;
    // Without a definition to look the name up in, the field is sought by name in the record
    // itself.
    if (!record) return void(RecordFieldByName(code_.TopValue().GetRecord(), code_, name));
    KV_RecElem* field = record->FindField(name);
    if (!field) return Fail(Error::ExpectingFieldIdentifier);
    field->PushValue(code_);
}

void Evaluator::Index()
{
    KV_Value& array = code_.TopValue();
    // Parentheses behind anything but an array are arguments for its default member.
    if (!array.IsArray()) return LateBound({});

    // In `a(1) = 5` the element is the target. In `a(1).b = 5` it is only read, and the store is
    // left to b.
    const AssignKind use = IsStore(UseOfLink()) ? chain_.use : AssignKind::Read;
    if (IsStore(use)) {
        // A store puts the source and the array once more above the array itself, and the indexes
        // go on top of these.
        code_.PushValue(*chain_.source);
        code_.PushValue(array);
    }
    const Arguments indexes = ArgumentList(AssignKind::Read);
    // An array has no parameter names, so `a(x:=1)` is an error.
    if (!indexes.names.empty()) Fail(Error::TypeMismatch);
    if (Failed()) return;
    // `a()` means the whole array. Dropping the two extra values of a store leaves the array on
    // top, where StoreIntoTop finds it.
    if (indexes.count == 0) return code_.PopValues(IsStore(use) ? 2 : 0);
    array.GetItem(code_, indexes.count, use);
    chain_.done = IsStore(use);
}

/// `a!key` passes "key" to the default member.
void Evaluator::Bang()
{
    parser_.NextToken();
    const OwnedWString key = parser_.TokenText();
    parser_.NextToken();
    // The id passed here has no effect, as LateBound turns an empty name into DISPID_VALUE.
    LateBound({}, DISPID_UNKNOWN, &key);
}

/// Replaces the object on top of the stack by its member; the default one, for an empty name.
void Evaluator::LateBound(const OwnedWString& name, DISPID id, const OwnedWString* key)
{
    // In the .NET dialect a value that is not an object has members too. It is boxed, and a type
    // that is not a .NET one is passed on as the general KV_BOX.
    if (const TypeMask type = code_.TopValue().GetTypeMask(); code_.IsNetDialect() && !type.IsObject()) {
        const ComPtr<_Box> box = code_.PopAsBox();
        return NetMember(box.Get(), type.IsNet() ? type : KV_BOX, name, key);
    }
    // The object leaves the stack before the arguments are pushed, and this pointer holds it until
    // the call is over.
    const ComPtr<IDispatch> object = code_.PopAsDispatchQI();
    if (!object) return Fail(Error::ObjectIsNothing);

    // Behind a key the parser is already past the whole link, so AtLink is enough; otherwise
    // UseOfLink must look beyond the unread parentheses. In `a!b(1)` the "(1)" is a link of its
    // own, and a!b is read.
    const AssignKind use = key ? (AtLink() ? AssignKind::Read : chain_.use) : UseOfLink();
    if (IsStore(use)) code_.PushValue(*chain_.source);
    if (key) code_.NewTempStringCopy(*key);
    const Arguments arguments = key ? Arguments{1, {}} : ArgumentList(use);
    if (!Failed()) ComMember(*object, name, name.empty() ? DISPID_VALUE : id, arguments, use);
    chain_.done = use != AssignKind::Read;
}

void Evaluator::ComMember(IDispatch& object, const OwnedWString& name, DISPID id, const Arguments& arguments,
                          AssignKind use)
{
    std::vector<const wchar_t*> names{name.c_str()};
    // Named arguments go in last to first, the order in which IDispatch expects their ids. For
    // `f(1, b:=2, c:=3)` the names are f, c, b. The vector only borrows the characters from the
    // name and the arguments.
    for (auto argument = arguments.names.rbegin(); argument != arguments.names.rend(); ++argument)
        names.push_back(argument->c_str());
    // A known id needs no lookup unless there are named arguments, whose ids can be had only
    // together with the member's.
    std::vector<DISPID> ids(names.size(), id);
    if ((id == DISPID_UNKNOWN || names.size() > 1) && !GetIdsOfNamesEnglish(&object, names, ids.data()))
        return Fail(Error::MemberNotFound);

    Variant result;
    if (scope_.IsQuiet() && !scope_.IsForParse()) {
        // Pointing at a name must not make anything happen, so only a plain property is read.
        if (arguments.count > 0 || use != AssignKind::Read) return Fail(Error::ExpectingSimpleExpression);
        result = ReadProperty(object, ids[0]);
    } else {
        // The first id is the member's, and the rest belong to the named arguments. Only a read
        // asks for a result.
        LateBoundInvoke(code_, &object, ids[0], arguments.count, std::span(ids).subspan(1), use,
                        use == AssignKind::Read ? &result : nullptr);
    }
    if (use == AssignKind::Read && !Failed()) code_.NewTempUntyped(std::move(result));
}

/// Without a box, a static member of the type, or for an empty name its constructor.
void Evaluator::NetMember(_Box* box, TypeMask type, const OwnedWString& name, const OwnedWString* key)
{
    const AssignKind use = key ? (AtLink() ? AssignKind::Read : chain_.use) : UseOfLink();
    if (key) code_.NewTempStringCopy(*key);
    const Arguments arguments = key ? Arguments{1, {}} : ArgumentList(use);
    // The bridge cannot tell a property from a method beforehand; only a constant may need a static member.
    if (scope_.IsQuiet() && (box || !scope_.IsForParse() || arguments.count > 0))
        Fail(Error::ExpectingSimpleExpression);
    if (Failed()) return;
    // Here the source goes above the arguments, whereas LateBound pushes it below them. The two
    // orders must not be mixed up.
    if (IsStore(use)) code_.PushValue(*chain_.source);

    std::vector<KV_*> names;
    for (const OwnedWString& argument : arguments.names)
        names.push_back(MakeNode<KV_Text>(parser_, parser_.Pool().CopyText(argument)));
    const bool throughType = !box && type != KV_BOX;
    ComPtr<_Box> result = NetInvokeMember(code_, box, type, {name, use, throughType, arguments.count, names});
    if (use == AssignKind::Read && !Failed()) code_.NewTempBoxed(std::move(result));
    chain_.done = use != AssignKind::Read;
}

// arguments = [ "(" ] [ [ name ":=" ] expression ] { "," [ [ name ":=" ] expression ] } [ ")" ]
// Only a call statement may do without the parentheses.
Evaluator::Arguments Evaluator::ArgumentList(AssignKind use)
{
    Arguments arguments;
    const bool parenthesised = parser_.IsToken(Token::ParenOpen);
    // In `x = f` nothing is consumed behind f, while the call statement `f 1, 2` goes on to read
    // two arguments up to the end of the statement.
    if (!parenthesised && use != AssignKind::Call) return arguments;

    const auto atEnd = [&] { return parenthesised ? parser_.At(Token::ParenClose) : parser_.AtEndOfStatement(); };
    for (bool more = !atEnd(); more && !Failed(); more = parser_.IsToken(Token::Comma)) {
        if (IsWordToken(parser_.CurrentToken()) && parser_.IsTextAhead(L":=")) {
            arguments.names.push_back(parser_.TokenText());
            parser_.NextToken();
            parser_.NextToken();
        } else if (!arguments.names.empty()) {
            // After the first named argument each further one needs a name. In `f(a:=1, 2)` the
            // missing ":=" makes this fail, so the names always belong to the last arguments.
            parser_.Expect(Token::ColonEq);
        }
        if (parser_.At(Token::Comma)) {
            // An omitted argument still takes its place: `f(1, , 3)` counts three, with a missing
            // value in the middle.
            code_.NewTempMissing();
        } else {
            Expression();
        }
        ++arguments.count;
    }
    if (parenthesised && !Failed()) parser_.Expect(Token::ParenClose);
    return arguments;
}

void Evaluator::StoreIntoTop()
{
    KV_Value& target = code_.TopValue();
    // A reference can take a value directly. A Let can also go to an object, meaning its default
    // member, but a Set needs a reference.
    const bool isTarget = target.IsRef() || (IsLet(chain_.use) && target.IsObject());
    // An operator behind the name makes it part of an expression, as in `a + 1`, which cannot be
    // assigned to.
    const bool isOperand = GetKeywordRegistry().FindDyadicOp(parser_.Language(), parser_.CurrentToken());
    if (!isTarget || isOperand) return Fail(Error::CannotAssignToExpression);
    target.CompoundAssign(code_, *chain_.source, IsLet(chain_.use) ? AssignKind::Let : chain_.use);
}

/// A "!" with a name right behind it, as opposed to the type character.
bool Evaluator::AtBang() const { return parser_.At(Token::Bang) && IsCharAlphaW(parser_.FollowingChar()); }

// Only a dot right behind the previous token continues the chain. In `f .x` the space makes `.x`
// an argument that starts from the With object.
bool Evaluator::AtLink() const
{
    return AtBang() || parser_.At(Token::ParenOpen) ||
           (parser_.At(Token::Dot) && parser_.PreviousFollowingChar() == L'.');
}

AssignKind Evaluator::UseOfLink() const
{
    if (chain_.use == AssignKind::Read) return AssignKind::Read;
    // Looks ahead only: the position is put back before answering. One pair of parentheses is
    // skipped, so for `f(1)(2) = 3` the second pair counts as a further link and f is read.
    const KV_ParseBase::Position start = parser_.GetPosition();
    if (parser_.IsToken(Token::ParenOpen)) {
        parser_.SkipParenthesized();
        parser_.IsToken(Token::ParenClose);
    }
    const bool isLast = !AtLink();
    parser_.SetPosition(start);
    return isLast ? chain_.use : AssignKind::Read;
}

} // namespace kvb
