// The builder that lowers a procedure's statements and nodes into register code, each of them putting itself in
// through it, with the helpers its files share. A statement that it cannot take runs by its node; a body none of whose
// statements it takes keeps its node form alone.
#pragma once

#include "engine/compiler/regcode/register_code.h"

#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace kvb {

namespace regarrays {
enum class Holder : uint16_t;
}

class KV_;
class KV_Elem;
class KV_Expr;
class KV_Stmt;
struct FieldAccess;
struct IndexedField;
struct SingleIndex;

/// Whether the register code makes the function's text, or reads one, as a piece of a text.
bool IsTextFunction(MonadicOp op);

/// The value, when the nodes' static type of the expression agrees with the register's; else none, for the
/// register code would compute in another type than the nodes.
RegValue OfStaticType(RegValue value, TypeMask type);

/// What a statement has in register code: nothing (as a declaration), instructions of its own, or its node.
enum class StatementCode : uint8_t { None, Own, Node };

/// Marks in `byNode` the loops of the procedure whose bodies run by their nodes alone, heads and ends too, for such a
/// loop runs fastest by its nodes; true when it has marked any. `kinds` follows.
bool KeepLoopsOfNodes(const KV_UserBlock& procedure, std::vector<StatementCode>& kinds, std::vector<bool>& byNode);

/// The jump that a comparison of Longs by `op` makes: when it holds, or with `whenFalse` when it does not; with
/// `constant`, the twin whose last operand is a constant.
RegOp LongJump(DyadicOp op, bool whenFalse, bool constant);

/// Whether the register code computes the monadic operator as a function of a typed number (see reg_math.cpp).
bool IsNumericFunction(MonadicOp op);

/// Whether the dyadic operator computes a Boolean operand as an Integer, as the nodes' result types say: in arithmetic,
/// and in And, Or and Xor beside an Integer or a Byte constant (see reg_integers.cpp).
bool TakesBooleanAsInteger(DyadicOp op, const RegValue& left, const RegValue& right);
/// Whether copying or releasing a record of the type runs no code and cannot fail but for want of memory, as its
/// numbers, Strings and records of those are copied: no object, Variant or dynamic array, whose release or copy could
/// run code.
bool CopiesWithoutCode(TypeMask record);

/// What the nodes and statements use to put themselves into register code. Every function answers false, or an
/// empty value, for what it cannot do; the procedure then keeps its node form alone.
class RegBuilder {
public:
    RegBuilder(CodeUnit& unit, KV_UserBlock& procedure);

    CodeUnit& Unit() const { return unit_; }
    KV_UserBlock& Procedure() const { return procedure_; }

    // Values

    RegValue Constant(KV_Value& constant);
    RegValue LongConstant(int32_t number);
    RegValue DoubleConstant(double number);
    /// A local or a parameter by value that holds a Long or a Double.
    RegValue Variable(const KV_Var& variable);
    RegValue Temp(RegType type);
    /// Converts to `type`: Long, Double or Bool for a condition. Empty when it cannot be done plainly.
    RegValue Convert(RegValue value, RegType type);
    RegValue Dyadic(DyadicOp op, RegValue left, RegValue right);
    RegValue Monadic(MonadicOp op, RegValue operand);
    /// AndAlso or OrElse of two Booleans: the right operand is computed only when the left one does not decide.
    RegValue ShortCircuit(DyadicOp op, RegValue left, KV_Expr& right);
    /// A Select Case over a Long, Double or String local or a constant, or over a Long, Integer, Boolean,
    /// Double or Variant expression that calls nothing, whose first Case is `firstCase` and whose End Select is `end`.
    /// Its Case lines are searched in register code or by their nodes, all of them: the nodes keep the selector on the
    /// value stack while they search, which the register code never does, so a head that fails is its node's, search
    /// and all.
    bool BeginSelect(KV_Expr& selector, int firstCase, int end);
    /// One comparison of a Case line with the selector; a range is two.
    struct CaseTest {
        KV_Expr* value;
        DyadicOp comparison;
        bool rangeStart, rangeEnd;
    };
    /// A Case line of a Select that BeginSelect took, with no tests for Case Else, and the instruction after its
    /// colon, if any. A Case line that cannot be made sends its Select back to the nodes as a whole.
    bool CaseLine(int nextClause, int end, std::span<const CaseTest> tests, KV_Stmt* inlineInstruction);
    /// Whether a Case value is one that an Integer selector's test takes as it is: an Integer, a Boolean, or a
    /// constant in an Integer's range.
    bool FitsInteger(RegValue value) const;
    /// The heads of Selects that went back to their nodes, which the next build leaves to them.
    const std::vector<int>& DeclinedSelects() const { return declinedSelects_; }
    /// Whether the code has grown beyond what its instructions can number, which fails the build whatever is made.
    bool Outgrown() const { return outgrown_; }
    /// Whether the expression now being made may keep the type it computes in, whatever its declared type; asked
    /// once, before its operands.
    bool TakeAnyType() { return std::exchange(anyType_, false); }
    /// The value of `source` for a store into `target`: where that is a Long, an Integer or a Double, the arithmetic
    /// of `source` may widen as the nodes' does (WidenedArithmetic), for the store then converts or raises as theirs.
    RegValue ValueToStore(const KV_Var& target, KV_Expr& source);
    /// The value of `expression`, which with `widens` may be widened, for it goes where that computes as the nodes
    /// compute.
    RegValue WideValue(KV_Expr& expression, bool widens);
    /// Whether `expression` is the value of such a store or operand; asked once, before its operands.
    bool TakeWideTarget(const KV_Expr& expression) { return std::exchange(wideTarget_, nullptr) == &expression; }
    /// Lets the expression that `wrapper` stands for, as parentheses do, widen where `wrapper` may.
    void ForwardWideTarget(const KV_Expr& wrapper, const KV_Expr& expression)
    {
        if (wideTarget_ == &wrapper) wideTarget_ = &expression;
    }
    /// A sum, difference or product (or with no right operand a minus) of whole numbers after a call, of which the
    /// nodes hold one untyped and so widen where a typed one would overflow: computed in a Double, which is exact
    /// while the bounds of the operands allow it. Empty where they do not, or for an operand that is not whole.
    RegValue WidenedArithmetic(DyadicOp op, RegValue left, RegValue right = {});
    /// Whether an instruction that fails may still hand the statement to its node, which runs it from its start:
    /// not once something in the statement has had an effect, such as a call.
    bool MayHandOver() const { return effectsInStatement_ == 0; }
    /// The value of any expression.
    RegValue Value(KV_Expr& expression);
    /// The value as a Variant: itself, a constant, or a temporary that is made from it.
    RegValue AsVariant(RegValue value);
    /// Whether a jump on the value must let the nodes decide.
    bool VariantJump(RegValue value, bool truth);
    bool NextVariant(const KV_Var& counter, const KV_Var* step, const KV_Var& limit, int bodyStatement);
    /// The head of a For Each over an array variable into an untyped local, whose
    /// loop keeps its state in the frame at `state`, as the nodes keep it; `pastEnd` is the statement after its Next.
    bool BeginForEach(const KV_Var& counter, const KV_Var& array, uint32_t state, int pastEnd);
    /// The same over what the untyped local `local` holds, when that is an array.
    bool BeginForEachOfUntyped(const KV_Var& counter, const KV_Var& local, uint32_t state, int pastEnd);
    /// The Next of such a loop.
    bool NextForEach(const KV_Var& counter, uint32_t state, int bodyStatement, int pastEnd);
    /// What an Exit out of such a loop does to its state.
    bool EndForEach(uint32_t state);
    /// The first test of a loop over an untyped counter, after its head has stored plain numbers.
    bool PastVariant(const KV_Var& counter, const KV_Var* step, const KV_Var& limit, int target);
    /// The effects so far in the current statement; a branch that the other excludes starts from the same count.
    int EffectsInStatement() const { return effectsInStatement_; }
    void SetEffectsInStatement(int count) { effectsInStatement_ = count; }
    /// An element of a local array of Longs with one dimension. A missing one hands the statement to its node while
    /// the statement has not yet called or stored anything, and raises what the nodes raise after. With `copied`,
    /// the nodes copy the element's number where it stands, so that a later call cannot change it.
    RegValue LoadElement(const KV_Var& array, RegValue index, bool copied = false);
    /// An element of the array that an untyped local holds, `v(i)`, while it is an array of untyped elements of one
    /// dimension and the element a plain number; anything else hands the statement over.
    RegValue LoadElementInVariant(const KV_Var& holder, RegValue index);
    bool StoreElement(const KV_Var& array, RegValue index, RegValue value);
    /// LBound or UBound of the first dimension of an array of any elements that lies where the elements' instructions
    /// could reach it.
    RegValue ArrayBound(const KV_Var& array, bool upper);
    /// The same for an array of numbers with two dimensions, local or of a code module.
    RegValue LoadElement2(const KV_Var& array, RegValue first, RegValue second);
    bool StoreElement2(const KV_Var& array, RegValue first, RegValue second, RegValue value);
    /// A Long or Double field of a record in a local or module-level array of records with one dimension, which
    /// hands its statement over as an element does.
    RegValue LoadField(const FieldAccess& access);
    bool StoreField(const FieldAccess& access, RegValue value);
    /// A number field of the record that `holder` gives (a local record or one of the module, a record parameter by
    /// reference, or the record of the innermost With block), or with an index an element of such a field's fixed
    /// array of one dimension; empty for anything else. An index beyond the bounds hands the statement over.
    RegValue LoadHeldField(KV_Expr& holder, const IndexedField& field);
    /// Stores `value`, computed before, into such a field or element.
    bool StoreHeldField(KV_Expr& holder, const IndexedField& field, RegValue value);
    /// Whether the field is a String of variable length, which StoreHeldText stores `value` into, found as the nodes
    /// find it; LoadHeldField reads it.
    static bool IsHeldText(const IndexedField& field);
    bool StoreHeldText(KV_Expr& holder, const IndexedField& field, KV_Expr& value);
    /// The head of a With block over a record that a local, a parameter by reference or the module holds, which keeps
    /// it on the value stack as the nodes keep it; false for any other.
    bool BeginWith(KV_Expr& object);
    /// The end of a With block over a record.
    bool EndWith();
    /// The argument for a record parameter by reference: a local record of the parameter's type, or the frame's own
    /// record parameter of that type, by its address; false for anything else, which the nodes bind.
    bool PassRecordByReference(KV_Expr& argument, const KV_Var& parameter, RegArgument& passed);
    /// The argument for an array parameter: an array local, an array parameter or an array of the procedure's own
    /// module with the parameter's elements, whose value goes the operands' way for the nodes to bind; false for
    /// anything else.
    bool PassArray(KV_Expr& argument, const KV_Var& parameter, RegArgument& passed);
    /// ReDim of a dynamic array of one dimension, a local, a parameter or of the module, from the Long `lower` to the
    /// Long `upper`, by the nodes' routine, which raises what they raise.
    bool Redim(const KV_Var& array, RegValue lower, RegValue upper, bool preserve);
    /// `target = source` of two array variables found so, copied by the nodes' store.
    bool AssignArray(const KV_Var& target, const KV_Var& source);
    /// The store into an untyped local of what an expression of constants alone gives by its node, as `Array(1, 2)`
    /// does, by the nodes' store.
    bool LetByNode(const KV_Var& target, KV_Expr& source);
    /// The argument for a Long or Double parameter by reference that is a plain field of that type of the record
    /// that `holder` gives, as LoadHeldField takes it: the reference that the field's node pushes, which the call
    /// pops. False for anything else.
    bool PassFieldByReference(KV_Expr& field, KV_Expr& holder, const IndexedField& held, RegType type,
                              RegArgument& passed);
    /// `Mid$(text, start, 1)` of a String local, as a Char.
    RegValue CharOfText(const KV_Var& text, RegValue start);
    /// The Char of a text made of Chr$ or ChrW$ of a number alone, computed where it stands; empty for other pieces.
    RegValue CharOfPieces(RegValue pieces);
    /// Chr$ or ChrW$ of a whole number after the statement has shown something, as a Char made where the built-in
    /// stands, which raises for a code beyond a character's before anything after it in the statement runs.
    RegValue CharOfCode(MonadicOp op, RegValue code);
    /// A text constant of one character at most, as a Char.
    RegValue TextConstant(KV_Value& constant);
    RegValue CompareChars(DyadicOp op, RegValue left, RegValue right);
    /// A String local of the frame, as a Text; empty for any other variable.
    RegValue TextLocal(const KV_Var& variable);
    /// A String local, or a String parameter by reference, which the code reads and writes through its slot.
    RegValue TextVariable(const KV_Var& variable);
    /// TextVariable, noted as read by the statement.
    RegValue ReadText(const KV_Var& variable);
    /// `&` of texts and Longs, and comparisons of Texts.
    RegValue TextDyadic(DyadicOp op, RegValue left, RegValue right);
    /// Len and CStr of texts and Longs.
    RegValue TextMonadic(MonadicOp op, RegValue operand);
    /// InStr(start, text, sought), with `start` empty when the call has none.
    RegValue FindText(RegValue start, RegValue text, RegValue sought);
    /// InStr where the text or the sought one is made of pieces.
    RegValue FindJoined(RegValue start, RegValue text, RegValue sought);
    /// Mid$, Left$ or Right$ of a Text, as a piece of a text to be joined; `length` empty for Mid$ without one.
    RegValue CutText(Token function, RegValue text, RegValue start, RegValue length);
    /// Whether the piece may raise as its text is made: IsFallible's answer, but for a cut by constants that the
    /// built-in takes, which fails only where the pieces of the text that it cuts do.
    bool MayFail(const RegPiece& piece) const;
    /// Join of a String array of one dimension, with a text between its elements or a blank when `delimiter` is
    /// empty, held as a call's text is (HeldText).
    RegValue JoinTexts(const KV_Var& array, RegValue delimiter);
    /// IIf(condition, whenTrue, whenFalse) of a whole number and two texts, as a piece of a text.
    RegValue ChooseText(RegValue condition, RegValue whenTrue, RegValue whenFalse);
    /// String$(count, character) of a Long and a text constant.
    RegValue RepeatText(RegValue count, RegValue character);
    /// Replace of three texts, every occurrence.
    /// Format of a whole number, a Double or a Currency by a constant format that is no name, as a piece of a text.
    RegValue FormatText(RegValue number, std::string_view format);
    RegValue ReplaceText(RegValue text, RegValue sought, RegValue replacement, RegValue start = {},
                         RegValue limit = {});
    /// StrComp(left, right) with `compare` a constant, or none for the module's Option Compare.
    RegValue CompareStrings(RegValue left, RegValue right, KV_Value* compare, bool hasCompare);
    /// The Mid$ statement on a String local, with `length` empty when it has none.
    bool OverwriteText(const KV_Var& target, RegValue start, RegValue length, RegValue replacement);
    /// The Long of the Variant that Len, InStr or StrComp has just given, as the instruction that gives it then
    /// makes it; empty for any other value.
    RegValue LongOfTextResult(RegValue value);
    /// Converts a Variant to a Long or a Double, handing the statement over for anything but a plain number.
    RegValue FromVariant(RegValue value, RegType type);
    /// While the test of an ElseIf is built, whose node must be run as a declined clause.
    void SetClauseTest(bool isTest) { clauseTest_ = isTest; }
    /// A call of a procedure of a module, whose result is wanted unless `type` is None, or, for a Function that gives
    /// an array of the type `arrayResult`, left on the value stack.
    RegValue Call(KV_UserBlock& procedure, std::span<KV_* const> arguments, RegType result, TypeMask arrayResult = {});
    /// `target = procedure(arguments)` of an array variable and a Function that gives an array of `type`, whose
    /// arguments go the operands' way.
    bool CallIntoArray(KV_UserBlock& procedure, std::span<KV_* const> arguments, TypeMask type, const KV_Var& target);
    /// A call of the function that a Declare statement names, whose result of the type `result` the statement takes or
    /// drops (see reg_declared.cpp).
    RegValue CallDeclared(KV_Block& declared, std::span<KV_* const> arguments, RegType result);
    /// The next call is made on the instance of `module` that the local object variable holds; false when the
    /// variable is not one that the register code can read. Whoever aims must see that a call took the aim.
    bool AimAtInstance(const KV_Var* object, const KV_Macro* module);
    /// The same for the object of the innermost With block.
    bool AimAtWith(const KV_Macro* module);
    /// The same for the element of a local array of objects of one dimension, at `index`.
    bool AimAtElement(const KV_Var& array, RegValue index, const KV_Macro* module);
    /// Whether the aim has been taken, and clears it either way.
    bool TookAim();
    /// Calls the Property Let of the instance aimed at, or of the running one, with its indexes and `value`.
    bool LetProperty(KV_UserBlock& setter, std::span<KV_* const> indexes, KV_Expr& value);
    /// `Set target = source`, for a local object variable of a class and an element of a local array of its type.
    bool SetObject(const KV_Var& target, KV_Expr& source);
    /// A Long or Double variable of the procedure's own module or of its instance, read where it stands in the
    /// expression.
    RegValue LoadVariable(const KV_Var& variable);
    /// Whether the variable is the member of the instance aimed at, which only StoreMember stores into.
    bool AimsAtMember(const KV_Var& variable) const;
    /// Stores the value into the variable of the instance aimed at.
    bool StoreMember(const KV_Var& target, KV_Expr& source);
    /// A Long or Double parameter by reference, read through its slot, and read again after each call that follows
    /// in the statement, for the nodes read it when they use it.
    RegValue LoadReference(const KV_Var& parameter);
    /// A copy of the value in an Integer, converted and checked as the nodes' copy converts it.
    RegValue IntegerCopy(RegValue value);
    /// The value of a wrapper that hands its callee a copy of `inner` in `type`, as a parameter by reference then
    /// takes.
    RegValue CopyArgument(const KV_Expr& wrapper, KV_Expr& inner, TypeMask type);
    /// The reference to an element of a local or module array of Longs or Doubles of one dimension, for a parameter
    /// by reference of `type`, pushed as the nodes push it, and popped once the call has returned; false for any
    /// other element.
    bool PassElementByReference(const KV_Var& array, KV_Expr& index, RegType type, RegArgument& passed);
    /// The same for an element of an array of records of `record`, of one dimension, wherever an array of numbers may
    /// lie, for a record parameter by reference, its index any expression.
    bool PassRecordElement(const KV_Var& array, KV_Expr& index, TypeMask record, RegArgument& passed);
    /// The address of such an element, in a register, found while the statement may still go to its node, which
    /// reports an element that is not there; empty when the register code cannot find it.
    RegValue RecordElementAddress(const KV_Var& array, KV_Expr& index, TypeMask record);
    /// Debug.Print of the items, each written as the statement's node writes it, and the line ended unless
    /// `endsLine` is false.
    bool PrintItems(std::span<KV_* const> items, bool endsLine);
    /// `target = source`, of two records of one type whose copy runs no code (numbers, Strings and records of them):
    /// locals, records of the module, record parameters by reference and elements of arrays of records, copied as the
    /// nodes copy them.
    bool CopyRecord(KV_Expr& target, KV_Expr& source);

    // Effects

    /// Stores into a variable that `Variable` knows, converting to its type.
    bool Store(const KV_Var& target, RegValue value);
    /// Stores a Long or a Double into the register `place` of the frame, converting to its type.
    bool MoveInto(RegValue place, RegValue value);
    /// Runs an expression that leaves no value: an assignment or a call.
    bool Effect(KV_Expr& expression);
    /// Err.Number, read where the expression stands, and Err.Clear.
    RegValue ErrorNumber();
    bool ClearError();

    // Control. Targets are statement indexes, patched when the whole body has been built.

    /// The statement that the instructions now emitted belong to.
    void BeginStatement(int index);
    int CurrentStatement() const { return statement_; }
    /// Jumps to the first instruction of statement `target`, plus `offset`, unless `condition` is `truth`; without
    /// a condition always. Back jumps let the host in.
    bool JumpUnless(KV_Expr* condition, int target, int offset = 0, bool truth = true);
    void JumpTo(int target, int offset = 0) { JumpUnless(nullptr, target, offset); }
    /// The jump of a Next back to its loop's body, the statement after the head.
    void JumpBackToPass(int bodyStatement);
    /// The number of instructions of the current statement so far.
    int StatementLength() const;
    /// A jump within the current statement, to the place that `Land` marks later.
    int JumpAhead(KV_Expr* condition, bool truth = true);
    void Land(int jump);
    /// The instruction that runs the current statement by its node; with `asClause`, as a declined clause would.
    void RunNode(bool asClause);
    /// Pops the texts that the statement holds, after the store that ends it or a branch of it, before the branches
    /// meet; false when something else ends it.
    bool PopHeldTexts();
    /// What has been emitted so far, to go back to when a part of a statement declines.
    struct Mark {
        size_t instructions, fixups, sites, arguments;
    };
    Mark Here() const;
    void Rewind(const Mark& mark);
    bool NextLong(const KV_Var& counter, const KV_Var* step, const KV_Var& limit, int bodyStatement);
    /// A loop's first test: jumps to `target` when the counter is already past the limit.
    bool PastLong(const KV_Var& counter, const KV_Var* step, const KV_Var& limit, int target);
    void ExitProcedure();
    /// An On Error, as a statement of its own or inside a line, which the frame keeps as its handler; `none` for On
    /// Error GoTo 0.
    bool SetErrorHandler(const KV_OnerrorInstr& onError, bool none);
    void Return();
    /// A statement of a body, or an instruction inside one.
    bool Statement(KV_Stmt& statement);

    /// Patches the jumps; null when a place or a target does not fit.
    std::unique_ptr<RegCode> Finish();
    /// Whether every slot is a Long or a Double, or a parameter by reference of a number or of a String.
    bool NumbersAndTextReferencesOnly() const;
    /// Whether all that the procedure's teardown releases is String locals and the Strings of local records (which
    /// CopiesWithoutCode), beside String and record parameters by reference, which a call binds by address, and with
    /// `untypedLocals`, untyped locals.
    bool ReleasesOnlyTextLocals(bool untypedLocals) const;
    /// Sets `madeSlots` and `slotsMadeHere` when the frame's slots allow it.
    void MakeSlotsHere(RegCode& code) const;

private:
    uint16_t Emit(RegOp op, RegPlace a, RegPlace b = 0, RegPlace c = 0, uint16_t n = 0);
    /// Gives an instruction that reads its operands from the frame alone its constant twin, or its constant operand
    /// a temporary, before it is emitted.
    void KeepOperandsInFrame(RegOp& op, RegPlace& a, RegPlace& b, RegPlace& c, uint16_t& n);
    uint16_t AddSite(const RegSite& site);
    struct LoopRegs {
        RegValue counter, step, limit;
    };
    /// The places of a Long or Integer loop's numbers; false unless all three are Longs of the frame, or Integers,
    /// whose slots hold 16 bits.
    bool LoopPlaces(const KV_Var& counter, const KV_Var* step, const KV_Var& limit, LoopRegs& out);
    RegValue Place(RegType type, uint32_t offset);
    /// Whether a For Each's untyped local and the state of its loop have places that its instructions can name.
    bool ForEachPlaces(const KV_Var& counter, uint32_t state);
    /// The place of a local of this procedure's own frame whose slot holds a number of `slotType`, `offset` into its
    /// value, as `type`; empty for any other variable.
    RegValue LocalNumberPlace(const KV_Var& variable, VARTYPE slotType, RegType type, uint32_t offset);
    /// The index of an element that is a constant or a variable: a local, or one that other code may change, such as
    /// a count of the module, read where it stands, as the nodes read it.
    RegValue SingleIndexValue(const SingleIndex& element);
    /// The number of the array in `arrays`, with the field's type and offset; false when it is beyond the code.
    bool FieldPlaces(const FieldAccess& access, RegValue& index, uint16_t& array, RegType& type, uint16_t& offset);
    RegValue VariantConstant(VARTYPE type, RegValue number);
    /// The power of two that bounds the magnitude of a whole number in a register, for WidenedArithmetic; 0 for a
    /// value that it does not take.
    int MagnitudeBits(RegValue value) const;
    /// The constant slot that a constant's place names, and the whole number that a Long constant's slot begins with.
    const double& ConstantSlot(RegPlace place) const;
    int32_t ConstantLong(RegPlace place) const;
    RegValue VariantDyadic(DyadicOp op, RegValue left, RegValue right);
    /// Whether an operator after a call may go to the nodes' kernel with such operands: a typed number beside a
    /// Variant, which may be the untyped result of a call just made, which the operator then takes; or two Variants
    /// whose results cannot be held across anything that fails (TakesKernelBoth).
    bool TakesKernel(DyadicOp op, RegValue left, RegValue right);
    bool TakesKernelBoth(DyadicOp op, RegValue left, RegValue right);
    /// Before a call: holds what the last instruction has made, an untyped result of a call or what may own a text,
    /// which an operator takes after the call (HoldVariant).
    void HoldPendingResult();
    /// Whether the value is the one held last, which the operator being made takes, as its operand `bit`
    /// (regvariants::kLeftHeld or kRightHeld).
    bool TakesHeld(RegValue value, uint8_t bit);
    /// Whether the value is what the kernel's + of two untyped values has made, which may own a text.
    bool MayOwn(RegValue value) const;
    bool TakesStoredResults() const;
    /// Whether the value is the untyped result of the call just made, which the operator then takes.
    bool TakesCallResult(RegValue value);
    /// Whether the value is a temporary that a Variant operator of the statement has made by the kernel.
    bool MadeByKernel(RegValue value) const;
    /// Whether the value is the result of the last instruction, a Variant operator that the kernel may do.
    bool KernelResult(RegValue value) const;
    bool StoreVariant(RegValue place, RegValue value);
    /// StoreVariant, after a call in the statement, of a constant, a local or a typed number.
    bool StoreAfterCall(RegValue place, RegValue value);
    /// Stores an untyped result of a call, or what the kernel made of one, into a Long or Double local.
    bool StoreVariantNumber(RegValue place, RegValue value);
    RegValue VariantMonadic(MonadicOp op, RegValue operand);
    /// Abs, Sgn, Int, Fix, CInt or a math function of a number; empty for what the register code leaves to the nodes.
    RegValue NumericFunction(MonadicOp op, RegValue operand);
    /// CByte of a number, rounded as CLng rounds it and checked against a Byte's range.
    RegValue ToByte(RegValue operand);
    /// The slot of a Single local; empty for any other variable.
    RegValue SinglePlace(const KV_Var& variable);
    /// A Single constant, in a Single temporary of its own.
    RegValue SingleConstant(float number);
    RegValue SingleDyadic(DyadicOp op, RegValue left, RegValue right);
    bool StoreSingle(RegValue place, RegValue value);
    /// The value as a Single, rounded as a store into a Single rounds it; empty for what the register code leaves to
    /// the nodes.
    RegValue RoundToSingle(RegValue value);
    /// The slot of a Currency local; empty for any other variable.
    RegValue CurrencyPlace(const KV_Var& variable);
    RegValue CurrencyConstant(int64_t units);
    RegValue ConvertCurrency(RegValue value, RegType type);
    RegValue CurrencyDyadic(DyadicOp op, RegValue left, RegValue right);
    RegValue NegateCurrency(RegValue operand);
    bool StoreCurrency(RegValue place, RegValue value);
    /// Emits an instruction of Currency that may fail, which only a statement that has shown nothing may do.
    RegValue CurrencyStep(RegOp op, RegType type, RegValue left, RegValue right = {}, uint16_t n = 0);
    /// `\` or Mod beside a Currency, of the two made Longs as the nodes make them.
    RegValue CurrencyQuotient(DyadicOp op, RegValue left, RegValue right);
    /// An index or a start of an Integer or a Byte as a Long; any other as it is.
    RegValue WholeIndex(RegValue index);
    /// The place of the address of record `index` of `arrays[array]`, found once in a stretch of a statement that
    /// runs straight on; empty when the field must be found by itself.
    RegPlace FoundRecord(uint16_t array, RegValue index);
    /// The address of the record, found by FoundRecord in a local array and afresh in a module's; 0 when it cannot
    /// be found without a hand-over that the statement no longer allows.
    RegPlace ElementAddress(uint16_t array, RegValue index);
    /// The Integer, Byte and Boolean fields of records in arrays, which LoadHeldNumber and StoreHeldNumber move.
    RegValue LoadShortField(uint16_t array, RegValue index, RegType type, uint16_t offset);
    bool StoreShortField(uint16_t array, RegValue index, RegType type, uint16_t offset, RegValue value);
    /// The address of the BSTR of a String field of a record in an array, for a Text register that reads it there
    /// (kTextElement) or StoreTextAt; and the field read through it.
    RegValue TextFieldAddress(uint16_t array, RegValue index, uint16_t offset);
    RegValue LoadTextField(uint16_t array, RegValue index, uint16_t offset);
    /// The address of the record `array(index)` whose number field `access` names, in an array of records that lies
    /// elsewhere than RecordArrayOf finds, such as a parameter's, found afresh by each access; 0 when it cannot be.
    /// A call later in the statement could ReDim that array, so none may follow.
    RegPlace LentRecord(const FieldAccess& access, RegType& type, uint16_t& offset);
    RegValue LoadLentField(const FieldAccess& access);
    bool StoreLentField(const FieldAccess& access, RegValue value);
    /// The slot of an Integer or Boolean local, which holds 16 bits; empty for any other variable.
    RegValue ShortPlace(const KV_Var& variable);
    RegValue LoadShort(RegValue place);
    /// The slot of a Byte local or parameter by value, which holds 8 bits, and its number read and stored there;
    /// empty for any other variable, and for a Function's result, which its caller takes from the nodes' slot.
    RegValue BytePlace(const KV_Var& variable);
    RegValue LoadByte(RegValue place);
    bool StoreByte(RegValue place, RegValue value);
    /// The argument of an Integer, Boolean or Byte parameter by value (`type`), checked to fit it.
    RegValue Narrowed(RegValue value, RegType type);
    bool StoreShort(RegValue place, RegValue value);
    /// The value converted for a store into an Integer or a Boolean (`type`), which checks an Integer's range itself;
    /// empty for what such a store leaves to the nodes.
    RegValue ShortValueToStore(RegType type, RegValue value);
    RegValue IntegerDyadic(DyadicOp op, RegValue left, RegValue right);
    RegValue ByteDyadic(DyadicOp op, RegValue left, RegValue right);
    /// An element of an array of numbers that the Long case does not take (see reg_arrays.cpp).
    RegValue LoadNumberElement(const KV_Var& array, RegValue index, bool copied);
    bool StoreNumberElement(const KV_Var& array, RegValue index, RegValue value);
    /// Reads the element first where the nodes would find it before converting `value` into an `element`, which is
    /// after a call when the conversion may fail; false when that cannot be made.
    bool FindsElementFirst(const KV_Var& array, RegValue index, RegValue value, RegType element);
    /// The `x` of an element's instruction: after the statement has shown something, a missing element raises.
    uint8_t ElementMiss() const;
    /// An element of a String array of one dimension: the address of its BSTR, which a Text register reads through,
    /// and which StoreElementText stores a text made of pieces into.
    RegValue TextElementAddress(const KV_Var& array, RegValue index);
    RegValue LoadTextElement(const KV_Var& array, RegValue index);
    bool StoreTextElement(const KV_Var& array, RegValue index, RegValue value);
    /// Stores the text made of the pieces of `value` into the BSTR whose address the register `address` holds.
    bool StoreTextAt(RegValue address, RegValue value);
    /// The Text register `place` takes the String that the call just made has handed back; false unless `value` is
    /// that, and nothing has come between.
    bool TakeHandedText(RegValue place, RegValue value);
    /// The text of a Boolean register as the nodes write it, chosen where it stands.
    RegValue BooleanText(RegValue truth);
    /// The text of the argument for a String parameter by value, as the pieces that the call joins when it pushes
    /// it (`joins[place]`); empty for one whose pieces could fail. `refusable`, if given, tells whether a Format among
    /// them has a format that the built-in may refuse, and so may raise when the call joins it.
    /// `last` for the call's last argument, which may also be cut by numbers that Mid$, Left$ or Right$ refuse: the
    /// call's operands' way raises what they raise as it pushes it, after the arguments before it, as the nodes do;
    /// such a text is refusable too.
    /// `settled`, if given, tells whether the text is only constants and texts that calls have handed back, which
    /// nothing called later in the statement can change.
    RegValue TextArgument(KV_Expr& argument, bool* refusable = nullptr, bool last = false, bool* settled = nullptr);
    /// For a String by value: a text that is only what a call of the statement has handed back and the statement
    /// holds (HoldText), as a HandedText at the place of its address, which the call moves into the parameter's slot
    /// rather than copying it; anything else as it is.
    RegValue HandedOn(RegValue text) const;
    /// Whether none of the instructions from `first` on can raise an error.
    bool RaisesNothingFrom(size_t first) const;
    /// Whether the piece may fail only as a cut refuses its numbers, and so raises nothing but what the cut raises.
    bool FailsOnlyAsCut(const RegPiece& piece) const;
    /// The String that a call has handed back, as a Text register that reads it where it is held on the value stack
    /// (HoldText) until the statement's text is made; false for anything else.
    bool HeldText(RegValue value, RegValue& text);
    /// The address of the BSTR of a String field of the record that `holder` gives, as LoadHeldField finds it, and
    /// the field read through it.
    RegValue HeldTextAddress(KV_Expr& holder, const IndexedField& field);
    RegValue LoadHeldText(KV_Expr& holder, const IndexedField& field);
    /// The `n` of an element instruction: the array's offset, or its number in `arrays` for a module's or a
    /// parameter's, whose elements are of the type `element`.
    bool ArrayOperand(regarrays::Holder holder, KV_Macro* module, uint32_t place, uint16_t& at, TypeMask element = {});
    /// The value converted for a store into an element of `type`, with the instruction that stores it.
    RegValue ElementValue(RegType type, RegValue value, RegOp& store);
    /// The pieces of a text value, or of a Long as its digits; false for anything else.
    bool PiecesOf(RegValue value, std::vector<RegPiece>& pieces);
    bool StoreText(RegValue place, RegValue value);
    /// The text functions of one operand: case, trimming, Asc, Chr$, Space$ and Str$.
    RegValue TextFunction(MonadicOp op, RegValue operand);
    /// The place in `joins` of the pieces of a text value; false for anything else.
    bool JoinOf(RegValue value, uint16_t& join);
    /// Marks the last instruction, which may fail, for the nodes to redo its statement when nothing shows yet.
    void MarkRetry();
    RegValue TextConstantOf(std::string_view bytes);
    /// The Text of a Char constant, or the Text itself; empty for anything else.
    RegValue AsText(RegValue value);
    bool AllowsTexts() const;
    /// Marks the last instruction for a run as a declined clause when it hands its statement over.
    void MarkClause();
    bool AllowsVariants() const;
    /// Whether untyped values may pass between this procedure and `callee` in registers: not as the .NET dialect's
    /// boxes.
    bool VariantCallsAllowed(const KV_UserBlock& callee) const;
    /// The argument for an untyped parameter; empty when the register code cannot pass it.
    RegValue VariantArgument(const KV_Var& parameter, KV_Expr& argument, RegPassing& passing);
    /// An untyped parameter by reference, read or written through its slot's pointer; empty or false for any other.
    RegValue LoadRefVariant(const KV_Var& variable);
    bool StoreRefVariant(const KV_Var& target, RegValue value);
    /// Stores the result of the call just made into an untyped local, when `value` is that result.
    bool StoreCallResult(RegValue place, RegValue value);
    /// Whether every untyped result of a call in the statement has been stored, and every held value and every one
    /// that may own a text taken; the statement declines otherwise.
    bool TakeStoredResults()
    {
        const bool taken = TakesStoredResults();
        resultsToStore_ = 0;
        return taken;
    }
    RegValue MethodCall(KV_UserBlock& procedure, std::span<KV_* const> arguments, KV_Expr* assigned, RegType result);
    /// The offset of a module or instance variable's number in the instance's storage, or -1.
    int ModulePlace(const KV_Var& variable, RegType& type) const;
    /// Whether the variable holds its value in the storage of the procedure's own module or instance.
    bool InOwnModule(const KV_Var& variable) const;
    bool StoreModule(const KV_Var& target, RegValue value);
    /// The offset of a module or instance variable's Integer or Boolean in the instance's storage, or -1.
    int ModuleShortPlace(const KV_Var& variable, RegType& type) const;
    bool StoreModuleShort(const KV_Var& target, RegValue value);
    /// A String variable of the procedure's own module or instance, as a Text register that reads it through its
    /// address; empty for any other.
    RegValue LoadModuleText(const KV_Var& variable);
    /// Emits the address of such a variable; the Text register that reads and stores through it, or none.
    RegValue ModuleTextAddress(const KV_Var& variable);
    /// The Text register that a store of `value` into such a variable writes through, or none.
    RegValue ModuleTextTarget(const KV_Var& target, RegValue value);
    /// The offset of a Long or Double variable's number in the storage of the instance aimed at, or -1.
    int MemberPlace(const KV_Var& variable, RegType& type) const;
    /// A String variable of the instance aimed at, as a Text register that reads it through its address.
    RegValue LoadMemberText(const KV_Var& variable);
    bool IsMemberText(const KV_Var& variable) const;
    /// Emits the FindInstance of the aim and the address of its String variable; the Text register that reads and
    /// stores through it, or none.
    RegValue MemberTextAddress(const KV_Var& variable, uint16_t& site);
    /// Emits the FindInstance of the aim, which it takes; the place of the instance found, or none.
    RegValue FindAimedInstance(uint16_t& site);
    bool StoreReference(const KV_Var& target, RegValue value);
    /// How the argument goes to a parameter by reference of `type`, as the nodes would bind it; false when the
    /// register code cannot pass it so.
    bool PassByReference(KV_Expr& argument, RegType type, RegArgument& passed);
    bool PassTextByReference(KV_Expr& argument, RegArgument& passed);
    /// Notes a parameter by reference whose number must be of its type, for the check at the frame's entry.
    void NoteReference(const KV_Var& parameter, RegType type);
    /// The same for an array parameter, in whose slot an array variable of `element` must lie, so that an element
    /// that is not there is what the nodes raise for.
    void NoteArrayReference(uint32_t slot, TypeMask element);
    /// After a call: loads again the parameters by reference and the module's numbers that the statement has read into
    /// registers not yet used.
    void ReloadReferences();
    /// Whether each element that ReloadReferences would read again is still at the indexes it was read at: none of
    /// them is a local that the statement has changed, or lent to a call, since.
    bool ElementsStayAt() const;
    /// After a call: pops what its arguments have pushed (PassElementByReference).
    void PopPushedReferences();
    struct ReferenceRead {
        uint16_t instruction;
        int statement;
    };
    struct Aim {
        const KV_Macro* module = nullptr;
        RegPlace object = 0;
        RegObjectSlot slot = RegObjectSlot::Frame;
        RegPlace index = 0;
    };
    /// An instance that a FindInstance of the current statement has found in a local, a With block or an element of
    /// a local array at a fixed index, which no call can take away from there: valid while nothing has jumped or
    /// landed since, or anywhere in the statement when it was found at its start, and while the statement has
    /// stored into neither the local that holds it nor the one that indexes it, nor lent a local to a call.
    struct FoundInstanceCode {
        Aim aim;
        RegPlace instance;
        size_t instruction, fixups, joinAt;
        size_t changesBefore;
        bool atStart;
    };
    /// Whether the statement has changed the local that holds the instance found, or that indexes it, since.
    bool ChangedSince(const FoundInstanceCode& found) const;
    /// Whether an instance found for `aim` stays where it was found for the rest of the statement.
    bool StaysFound(const Aim& aim) const;
    /// Notes an instance that the statement could not find where it wanted it.
    void NoteLateAim(const Aim& aim);
    /// Emits the FindInstance of each aim at the statement's start; false when one cannot be made.
    bool FindAtStart(const std::vector<Aim>& aims);
    /// The place of the instance that the statement has found for `aim` before, or none.
    RegValue InstanceFoundBefore(const Aim& aim) const;
    /// Emits the FindInstance of `aim` for the site, into a new register; none when there is no room.
    RegValue FindInstanceFor(const Aim& aim, uint16_t site);

    struct Fixup {
        uint16_t instruction;
        int statement;
        int offset;
    };

    CodeUnit& unit_;
    KV_UserBlock& procedure_;
    std::unique_ptr<RegCode> code_;
    std::vector<Fixup> fixups_;
    int statement_ = 0;
    /// Where two ways through the statement last met: an instruction before it may not be given another target.
    size_t joinAt_ = 0;
    bool anyType_ = false;
    /// The expression whose value goes straight into a Long, an Integer or a Double (ValueToStore).
    const KV_Expr* wideTarget_ = nullptr;
    uint32_t tempTop_ = 0;
    uint32_t tempPeak_ = 0;
    bool failed_ = false;
    bool clauseTest_ = false;
    int effectsInStatement_ = 0;
    int moduleReads_ = 0;
    /// The places of the locals that the statement has stored into so far, and of all of them where it has lent one
    /// to a call by its address.
    struct ChangedPlaces {
        uint32_t from, to;
    };
    std::vector<ChangedPlaces> localChanges_;
    /// Notes a store into the local, or into any when it is none.
    void NoteLocalChange(const KV_Var* target);
    /// Where the array of records of `record` lies, as the element instructions name it; false when they cannot.
    bool RecordArrayOperand(const KV_Var& array, TypeMask record, regarrays::Holder& holder, uint16_t& at);
    /// Instances that the statement wanted found after it had shown something, when the nodes could no longer do
    /// it all: a second round finds them at its start.
    std::vector<Aim> lateAims_;
    /// Whether a call passes the address of a local.
    bool passesLocals_ = false;
    /// The references that the arguments of the call being made have pushed onto the value stack.
    int pushedReferences_ = 0;
    /// Untyped results of calls in the statement that no store has taken yet.
    int resultsToStore_ = 0;
    /// The values that HoldVariant holds across a later call of the statement, the last held last, each until an
    /// operator takes it; whether it is a call's result, which counts among resultsToStore_.
    struct HeldValue {
        RegPlace place;
        uint16_t instruction;
        bool callResult;
    };
    std::vector<HeldValue> held_;
    /// The places of the Strings that calls of the statement have handed back and that it holds on the value stack.
    std::vector<RegPlace> heldTexts_;
    /// The temporaries of the statement that the kernel's + of two untyped values makes, which may own a text.
    std::vector<RegPlace> owning_;
    /// Of the operator being made: whether its result may own a text, and which of its operands are held.
    bool owningResult_ = false;
    uint8_t heldOperands_ = 0;
    /// Copies of what untyped parameters by reference alias, taken since the statement's last conditional jump or
    /// its last call: the nodes would read them after a later call.
    int aliasReads_ = 0;
    Aim aim_;
    struct SelectCode {
        int head, end;
        RegValue selector;
        /// An Integer's, to whose type the nodes convert each Case value.
        bool integer = false;
    };
    std::vector<SelectCode> selects_;
    /// The selectors of the Selects being built that are computed, which lie at the start of the temporaries, where
    /// no statement before the End Select puts its own: each with its End Select and the bytes held below it.
    struct HeldSelector {
        int end;
        uint32_t below;
    };
    std::vector<HeldSelector> heldSelectors_;
    uint32_t selectorTop_ = 0;
    std::vector<int> declinedSelects_;
    bool outgrown_ = false;
    /// Where the bytes of a record that a field chain begins with lie: at the place `base` of the frame, or at the
    /// address that the register `base` holds.
    struct HeldRecord {
        RegPlace base = 0;
        bool inFrame = false;
    };
    /// False for a holder that the register code cannot reach, or a record whose fields it does not know.
    bool FindHeldRecord(KV_Expr& holder, HeldRecord& found);
    /// The address of a record that a parameter or a With block gives, found once in a stretch of the statement
    /// that runs straight on: neither can change while the statement runs.
    struct HeldRecordCode {
        const void* holder;
        RegPlace address;
        size_t instruction, fixups, joinAt;
    };
    std::vector<HeldRecordCode> heldRecords_;
    /// The `x` of an instruction on a held record that may fail: it hands the statement over, or raises.
    uint8_t Failing() const;
    /// Notes a field read through a record's address, which a call later in the statement reads again.
    void NoteHeldRead(const HeldRecord& record, uint16_t load);
    /// A record found in the current statement, valid while nothing has jumped, landed, called or stored since.
    struct FoundRecordCode {
        uint16_t array;
        RegPlace index, address;
        size_t instruction, fixups, sites, joinAt;
        int effects;
    };
    std::vector<FoundRecordCode> records_;
    std::vector<FoundInstanceCode> instances_;
    /// The Pieces values of the current statement.
    std::vector<std::vector<RegPiece>> joins_;
    std::vector<ReferenceRead> referenceReads_;
    /// The last statement that read a String of the frame, which a call that follows in it and takes the String by
    /// reference could change before the text is read.
    int textReadStatement_ = -1;
    /// The same for an Integer or Boolean of the frame, whose number a read copies.
    int shortReadStatement_ = -1;
    /// The fields of records in arrays that the procedure is given, read into the register `place` before `sites`
    /// calls of the statement had been made, and not yet joined into a text; `text` for a String field, which is read
    /// where it lies.
    struct LentRead {
        RegPlace place;
        size_t sites;
        bool text;
    };
    std::vector<LentRead> lentReads_;
    /// Such Strings that a text has taken in place, which a call that follows could change or free before it is made.
    int uncopiedLentTexts_ = 0;
    /// Whether this round of the statement makes such a text as soon as it has joined one, as the nodes make it, and
    /// whether a call has asked for a round that does.
    bool copyLentTexts_ = false;
    bool wantsLentCopies_ = false;
    /// A number that a piece of a text takes, as it is now: the nodes write it where the expression has it, while the
    /// text is made later, so a local, or a load that a call would make again, is copied.
    RegValue NumberAsNow(RegValue value);
    /// The value of an operand that `&` joins, with the read of a field of a lent record settled: nothing can have
    /// changed it since. A String is made aside in a round that copies them.
    RegValue JoinedLentRead(RegValue value);
    /// Whether a call may follow: false, and a round that copies asked for, while a text has taken such a String.
    bool LentTextsSettled();
    /// The last wrapper whose value is a copy.
    const KV_Expr* copied_ = nullptr;
};

} // namespace kvb
