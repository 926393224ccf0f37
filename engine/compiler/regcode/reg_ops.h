// The instructions of register code, listed once: what each does with its places a, b and c, its number n and its
// flags x (RegInstr, register_code.h).
#pragma once

#include "base/platform.h"

namespace kvb {

enum class RegOp : uint8_t {
    MoveLong, ///< a = b
    MoveDouble,
    LongToDouble,
    DoubleToLong, ///< rounds half to even; out of range goes the slow way
    // a = b op c, with n the operator; what cannot be done plainly goes to the kernels.
    LongOp,
    DoubleOp,
    AddLong,
    SubLong,
    MulLong,
    AddDouble,
    SubDouble,
    MulDouble,
    AndLong,
    OrLong,
    XorLong,
    ShiftLeftLong, ///< by the count's low five bits
    ShiftRightLong,
    NegLong, ///< a = -b
    NegDouble,
    NotLong,
    CompareLong, ///< a = b n c, as a Boolean
    CompareDouble,
    // Jump to a unless the truth of b n c, or of b, is x; or straight to a.
    JumpUnlessLong,
    JumpUnlessDouble,
    JumpIfFalse,
    JumpIfFalseDouble,
    Jump,
    /// Lets the host in, when a poll is due, before it goes on at a: the frame is then where the nodes' jump leaves
    /// it, at the statement n, or past the loop's head n that a Next has entered (kRegEntersHead).
    JumpBack,
    /// The Next of a Long counter a with step b and limit c, whose head is the statement n: goes on to the jump
    /// back to the body that follows it, or past that jump out of the loop.
    NextLong,
    /// Jumps to a when the counter b is past the limit c, by the sign of the step at the place n.
    PastLong,
    /// As NextLong and PastLong, of an Integer counter, step and limit, whose slots hold 16 bits; the step of 1 when
    /// there is none is a Long constant, whose low 16 bits are those of an Integer.
    NextInteger,
    PastInteger,
    /// a = element b of the Long array whose value lies at the place n. A missing element hands the statement over.
    LoadElementLong,
    StoreElementLong, ///< element b of that array = a
    /// a = the field at the offset c of record b of the array of records `arrays[n]`. As with Long elements, a
    /// missing record hands the statement over. A field moves as it lies, by its size: a Single as a Long, a
    /// Currency's count as a Double.
    LoadFieldLong,
    LoadFieldDouble,
    StoreFieldLong, ///< that field = a
    StoreFieldDouble,
    /// a = Mid$(text, b, 1) as a Char, of the String whose value lies at the place n; a start below 1 hands over.
    CharOfText,
    CompareChar, ///< a = b n c, as a Boolean, under the running module's Option Compare
    /// a = Chr$(b), or ChrW$(b) when n is 1, as a Char; a code beyond a character's hands over, or raises where x
    /// has kRegRaisesItself.
    CharOfCode,
    Call, ///< of the call site n; a is the result's place
    /// a = the instance of the call site n's module that the object variable at the offset b holds, found as c,
    /// a RegObjectSlot, says. Anything else (Nothing, an As New variable still empty, another object) hands the
    /// statement over.
    FindInstance,
    /// a = the instance of the call site n's module that the element b (a Long index) of the local array of objects
    /// at the offset c holds; anything else, or an index out of its bounds, hands the statement over.
    FindElementInstance,
    /// Set the object variable at the place a = the element b of the local array at the offset c, of the call site
    /// n's module, as the nodes set it; an index beyond the bounds, an object of another kind, or the variable's last
    /// reference to its old object, whose end runs code, hands the statement over.
    SetObjectFromElement,
    CallByReference, ///< as Call, to a procedure with parameters by reference, which are bound as the nodes bind them,
                     ///< or with narrow numbers by value, which are placed in values of their own
    CallOnInstance,  ///< of the call site n, on the instance that FindInstance has found; a is the result's place
    /// a = the Long or Double variable of the running instance at the offset n; the other way round to store.
    LoadModuleLong,
    LoadModuleDouble,
    StoreModuleLong,
    StoreModuleDouble,
    /// a = the Integer or Boolean variable of the running instance at the offset n, widened; the other way round to
    /// store, with the checks of a store into a local of its type.
    LoadModuleShort,
    StoreModuleInteger,
    StoreModuleBool,
    /// a = the address of the variable of the running instance at the offset n, for a Text register that reads a
    /// String there through it.
    LoadModuleAddress,
    /// a = the Long or Double variable at the offset n of the instance that FindInstance has left at b; the other way
    /// round to store.
    LoadInstanceLong,
    LoadInstanceDouble,
    /// a = the address of the variable at the offset n of the instance that FindInstance has left at b, for a Text
    /// register that reads a String there through it.
    LoadInstanceAddress,
    StoreInstanceLong,
    StoreInstanceDouble,
    /// The node of the statement n, in the frame; with x, as a clause that the previous one of its block has declined.
    RunNode,
    ExitProcedure, ///< clears the error, as Exit Function does, and ends the body
    Return,        ///< the body has run to its End line
    // Variants: what is not a plain number, or would widen, hands the statement to its node (see reg_variants.h).
    MakeVariant, ///< a = b, whose type is x, as a Variant
    MoveVariant, ///< a = b
    AddVariant,  ///< a = b op c
    SubVariant,
    MulVariant,
    IntDivVariant,
    ModVariant,
    VariantOp,
    JumpUnlessVariant, ///< as JumpUnlessLong
    JumpIfFalseVariant,
    NextVariant, ///< as NextLong, with the Variants a, b and c
    /// As PastLong, with the Variants b (the counter), c (the limit) and n (the step, with kHasStep in x)
    PastVariant,
    /// Begins a For Each over the array that c (a regarrays::Holder) and n name, in the loop's state at the offset b,
    /// as the loop's node begins it.
    ForEachBegin,
    /// As ForEachBegin, over the array that the untyped local at the offset c holds; anything else that it holds
    /// hands the head to its node.
    ForEachBeginUntyped,
    /// The next element of the For Each whose state lies at the offset b, into the untyped local at the offset c; past
    /// the last one the loop ends, and the code jumps to a.
    ForEachNext,
    ForEachEnd, ///< ends the For Each whose state lies at the offset b, as an Exit out of it does
    /// The On Error `errorHandlers[n]`, which the frame keeps as its handler; with a = 1, On Error GoTo 0, which
    /// leaves the frame none
    SetErrorHandler,
    // Integer and Boolean locals, whose slots a and b hold 16 bits (see reg_integers.cpp).
    LoadShort,    ///< a = the 16-bit b
    StoreInteger, ///< a = b, which must be in the range of an Integer
    StoreBool,    ///< a = b <> 0
    IntegerOp,    ///< a = b n c as Integers
    NegInteger,   ///< a = -b
    // Byte locals and parameters by value, whose slots a and b hold 8 bits.
    LoadByte,  ///< a = the 8-bit b
    StoreByte, ///< a = b, which must be in the range of a Byte
    // Elements of arrays of numbers, wherever the array lies (see reg_arrays.h); a missing one, or a number that does
    // not fit the element, hands the statement over.
    LoadShortElement, ///< a = element b of the Boolean or Integer array that n and c find
    LoadByteElement,
    LoadLongElement,
    LoadDoubleElement,
    StoreBoolElement, ///< element b of that array = a
    StoreIntegerElement,
    StoreByteElement,
    StoreLongElement,
    StoreDoubleElement,
    /// A Single element, as a Single register holds it, and a Currency element, as a count; a Single to store is
    /// rounded first.
    LoadSingleElement,
    LoadCurrencyElement,
    StoreSingleElement,
    StoreCurrencyElement,
    /// a = the address of the BSTR of element b of the String array that n and c find, for a Text register that
    /// reads it there (kTextElement) or StoreElementText; a missing element hands the statement over.
    FindTextElement,
    /// An untyped element, as a Variant register, of the same arrays: one that holds no plain number, or a store over
    /// one that holds what a plain store may not overwrite, hands the statement over. With regvariants::kIntoLocal, a
    /// load's `a` is an untyped local.
    LoadVariantElement,
    StoreVariantElement,
    /// After a call: the Long or, with n, the Double local a = the Variant temporary b, which the nodes' Let converts
    /// when it holds no plain number, and which is emptied.
    LetVariantNumber,
    /// a = element (b, c) of the array of two dimensions `arrays[n]`, whose type the top bits of x give; the other
    /// way round to store.
    LoadElement2,
    StoreElement2,
    // Strings (see reg_texts.h).
    BuildText,       ///< the String local a = the c pieces from b; with kAppendText, appended to it in place
    CompareText,     ///< a = b n c, as a Boolean, of two Texts under the running module's Option Compare; n may be Like
    TextLength,      ///< a = Len(b) as a Variant
    TextLengthLong,  ///< a = Len(b)
    VariantLen,      ///< a = Len(b) as a Variant, of the Variant b while it holds a text
    VariantLenLong,  ///< a = Len(b), the same
    VariantCode,     ///< a = Asc(b) or AscW(b), as n says, of the Variant b while it holds a text
    FindText,        ///< a = InStr(n, b, c) as a Variant, with the start a Long at the place n
    FindTextLong,    ///< a = InStr(n, b, c)
    VariantToLong,   ///< a = b, a Variant that holds a plain number, converted as the nodes convert
    VariantToDouble, ///< the same to a Double
    NegVariant,      ///< a = -b, of Variants
    NotVariant,      ///< a = Not b, of Variants
    // Single locals (see reg_singles.cpp).
    SingleToDouble, ///< a = b
    StoreSingle,    ///< the Single a = the Double b, rounded; beyond a Single's range hands over
    // Currency registers (see reg_currency.cpp); what the kernels would raise for hands the statement over.
    MoveCurrency,     ///< a = b
    LongToCurrency,   ///< a = b
    CurrencyToDouble, ///< a = b
    CurrencyToLong,   ///< a = b, rounded half to even
    DoubleToCurrency, ///< a = b, rounded as the nodes round it
    AddCurrency,      ///< a = b + c
    SubCurrency,      ///< a = b - c
    MulCurrency,      ///< a = b * c, rounded half to even; a product beyond 64 bits hands over too
    MulCurrencyLong,  ///< a = the Currency b * the Long c, which is exact
    NegCurrency,      ///< a = -b
    RoundCurrency,    ///< a = Int(b) or Fix(b), as n says; Int of the lowest counts overflows
    CompareCurrency,  ///< a = b n c, as a Boolean
    /// a = the address of record b of the local array of records `arrays[n]`, which a statement that reads several of
    /// its fields finds once; a missing record hands the statement over.
    FindRecord,
    LoadFieldAtLong, ///< a = the field at the offset c of the record whose address lies at b
    LoadFieldAtDouble,
    StoreFieldAtLong, ///< that field = a
    StoreFieldAtDouble,
    // As the instructions of the same name without `Constant`, whose last operand lies among the constants. The
    // instructions that have such a twin take their other operands from the frame alone (see reg_operands.cpp).
    MoveLongConstant,
    MoveDoubleConstant,
    AddLongConstant,
    SubLongConstant,
    MulLongConstant,
    AddDoubleConstant,
    SubDoubleConstant,
    MulDoubleConstant,
    AndLongConstant,
    OrLongConstant,
    XorLongConstant,
    ShiftLeftLongConstant,
    ShiftRightLongConstant,
    CompareLongConstant,
    CompareDoubleConstant,
    JumpUnlessDoubleConstant,
    StoreElementLongConstant, ///< element b of the array at the place n = the constant a
    NextLongByOne,            ///< as NextLong, with a step of 1 and b unused
    // Jump to a when the Longs b and c compare so, c from the frame or from the constants.
    JumpLongLess,
    JumpLongLessEqual,
    JumpLongGreater,
    JumpLongGreaterEqual,
    JumpLongEqual,
    JumpLongNotEqual,
    JumpLongLessConstant,
    JumpLongLessEqualConstant,
    JumpLongGreaterConstant,
    JumpLongGreaterEqualConstant,
    JumpLongEqualConstant,
    JumpLongNotEqualConstant,
    // Parameters by reference, whose slot b points to the value (see reg_byref.h).
    LoadRefLong, ///< a = the number that the slot b points to
    LoadRefDouble,
    StoreRefLong, ///< that number = a
    StoreRefDouble,
    LoadRefShort,    ///< a = the Integer or Boolean that the slot b points to, widened
    StoreRefInteger, ///< that Integer = a, which must be in the range of an Integer
    StoreRefBool,    ///< that Boolean = a <> 0
    // Untyped parameters and results (see reg_varcalls.cpp).
    LoadRefVariant,  ///< a = the Variant that the parameter by reference whose slot is at b points to
    StoreRefVariant, ///< that Variant = a
    /// a = LBound or, when b is not 0, UBound of the first dimension of the array that n and c find, as the
    /// elements' instructions find theirs.
    ArrayBound,
    /// ReDim of the array that n and c find, as ArrayBound finds it, from a to b, by the nodes' routine; with
    /// regarrays::kPreserves in x, ReDim Preserve.
    Redim,
    /// The array variable that a and c find = a copy of that which b and x find, as ArrayBound's n and c find theirs.
    AssignArray,
    /// The array variable that a and c find, as AssignArray's, = the array that the call before has left on the
    /// value stack, which it pops.
    StoreArrayResult,
    /// The untyped local whose value lies at the offset a = what the expression `nodeSources[n]`, which reads
    /// constants alone, gives by its node, by the nodes' store.
    LetByNode,
    StoreCallResult, ///< the untyped local whose value is at a = the result that a call has left in the Variant b
    CallUntyped,     ///< as Call, of a site some of whose arguments or whose result are untyped
    /// The untyped result of a call in a, which a later call of the statement comes before its operator: one that owns
    /// something moves to the value stack, where an unwinding releases it, and a holds regvariants::kHeldMark until
    /// the operator takes it back (regvariants::kLeftHeld, regvariants::kRightHeld).
    HoldVariant,
    /// The reference to element b of the array of numbers that n and c find, pushed onto the value stack as the nodes
    /// push it for a parameter by reference, which locks the array; its address goes into a. Raises as they do for an
    /// element that is not there.
    PushElementReference,
    /// The reference to a field that the operand `referencedFields[n]` pushes onto the value stack, as the nodes
    /// push it for a parameter by reference; its address goes into a. Only a frame object runs it.
    PushFieldReference,
    /// The reference to the number of the VARTYPE n at the offset c of the record whose address is in b, or with
    /// kRecordFromFrame in x whose bytes lie at the place b, pushed onto the value stack as the field's node pushes it
    /// for a parameter by reference; its address goes into a. Only a frame object runs it.
    PushHeldFieldReference,
    PopValues,   ///< pops n values that the statement has pushed, once the call that takes them has returned
    ErrorNumber, ///< a = the number of the code unit's error, which Err.Number reads
    ClearError,  ///< clears the code unit's error, as Err.Clear does
    /// a = the address of the record at index b of the array of records that n and c find, as PushElementReference
    /// finds its array; an element that is not there hands the statement over.
    FindRecordElement,
    /// Copies the record at b over the record at a by the parts `recordCopies[n]`, as the nodes copy a record: each is
    /// an address in its register, or with kRecordToFrame or kRecordFromFrame in `x` the place of bytes in the frame.
    CopyRecord,
    // The numeric functions (see reg_math.h). What the nodes would raise for hands the statement over.
    MathDouble,  ///< a = the math function n (Sqr, Sin, Exp and their like) of the Double b
    RoundDouble, ///< a = Int(b) or Fix(b), as n says, of a Double
    AbsDouble,   ///< a = Abs(b), which never fails
    AbsLong,     ///< a = Abs(b) of a Long, or of an Integer when n is kIntegerBits
    SignDouble,  ///< a = Sgn(b) as an Integer
    SignLong,
    ToInteger, ///< a = b, a Long that must be in the range of an Integer, or of a Byte when n is kByteRange
    // Texts made of pieces, which the instructions below read as `joins[b]` and `joins[c]` (see reg_texts.h).
    CompareJoined,    ///< a = b n c, as a Boolean, under the running module's Option Compare; n may be Like
    CodeOfChar,       ///< a = Asc(b) or AscW(b), as n says, of the Char b
    CodeOfJoined,     ///< a = Asc(b) or AscW(b), as n says
    JoinedLength,     ///< a = Len(b) as a Variant
    JoinedLengthLong, ///< a = Len(b)
    NumberOfJoined,   ///< a = Val(b), a Double
    /// a = StrComp(b, c) as a Variant, by the text comparison that x's kCompareText bit asks for, or by the running
    /// module's Option Compare with kCompareByModule
    CompareStrings,
    CompareStringsLong, ///< the same as a Long
    /// The Mid$ statement on the String local a: from the start at n, as many as the Long at the place c allows
    /// (none with kNoLength), of the text `joins[b]`
    OverwriteText,
    FindJoined,     ///< a = InStr(n, b, c) as a Variant, with the start a Long at the place n
    FindJoinedLong, ///< a = InStr(n, b, c)
    // Records that a local holds, that a parameter by reference points to or that a With block keeps (see
    // reg_records.cpp), whose address lies in a register; LoadFieldAtLong and its like reach their plain fields.
    RecordOfReference, ///< a = the address of the bytes of the record that the slot b points to
    /// a = the address of the bytes of the innermost With block's record, of the type `recordTypes[n]`; no such
    /// record hands the statement over, or with a call before it in the statement raises what the nodes raise.
    RecordOfWith,
    /// a = the number `fields[n]`, or the element b of that array, of the record whose bytes lie at the place c of
    /// the frame with kHeldInFrame, or whose address the register c holds. An index beyond the bounds, or a store of
    /// a number beyond the element's range, hands the statement over, or raises as RecordOfWith does.
    LoadHeldNumber,
    StoreHeldNumber, ///< that number = a
    /// The head of a With block over the record that the operand `withObjects[n]` pushes, as the nodes push it, and
    /// its end. Only a frame object keeps With blocks: code that has them makes no light calls.
    BeginWith,
    EndWith,
    /// The element of a String array whose BSTR's address lies at a = the text `joins[b]`.
    StoreElementText,
    /// a = the address of the BSTR of the String field at the offset n of the record whose bytes lie at the place b
    /// of the frame with kHeldInFrame, or whose address the register b holds, for a Text register that reads it
    /// there (kTextElement) or StoreElementText.
    FieldTextAddress,
    /// The String local or parameter by reference a, or with kTextElement the BSTR whose address lies at a, takes
    /// the BSTR that a call has handed back in b, which is left empty.
    TakeText,
    /// The BSTR that a call has handed back in a goes to a String temporary on the value stack, and a holds the
    /// address of its BSTR (regtexts::HoldText); the statement pops it once its text is made.
    HoldText,
    /// a = the result of the function that the Declare of the site n names, called by the Declare's own code with the
    /// site's arguments pushed onto the value stack as the nodes push them (see reg_declared.cpp).
    CallDeclared,
    /// a = the address of the BSTR of Join of the String array that n and c find, with the Text b between its
    /// elements (a blank with kNoLength), held on the value stack as HoldText holds a call's text.
    JoinArray,
    /// The text `joins[b]` is made as it stands now and goes to a String temporary on the value stack, and a holds the
    /// address of its BSTR, as HoldText holds a call's text.
    HoldJoin,
    /// Debug.Print of the text `joins[b]`, which ends its line when c is not 0; it pops the n texts that the statement
    /// holds on the value stack.
    PrintText,
};

/// ToInteger's `n` for the range of a Byte, 0 to 255.
inline constexpr uint16_t kByteRange = 1;

/// Whether the instruction is a fused comparison of Longs that jumps, to `a`, when it holds.
constexpr bool IsLongJump(RegOp op)
{
    switch (op) {
    case RegOp::JumpLongLess:
    case RegOp::JumpLongLessEqual:
    case RegOp::JumpLongGreater:
    case RegOp::JumpLongGreaterEqual:
    case RegOp::JumpLongEqual:
    case RegOp::JumpLongNotEqual:
    case RegOp::JumpLongLessConstant:
    case RegOp::JumpLongLessEqualConstant:
    case RegOp::JumpLongGreaterConstant:
    case RegOp::JumpLongGreaterEqualConstant:
    case RegOp::JumpLongEqualConstant:
    case RegOp::JumpLongNotEqualConstant: return true;
    default: return false;
    }
}

} // namespace kvb
