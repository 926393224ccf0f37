// What the steps of the run loop do out of its way: the kernels that they fall back on, the statements that they
// leave to their nodes, and the instances that they find. Included by reg_run.cpp alone, whose loop they are written
// into.
#pragma once

#include "engine/core/regrun/reg_run.h"

#include "engine/core/regrun/reg_arrays.h"
#include "engine/core/regrun/reg_currency.h"
#include "engine/core/regrun/reg_objects.h"
#include "engine/core/regrun/reg_texts.h"
#include "engine/core/regrun/reg_varcalls.h"
#include "engine/core/regrun/reg_variants.h"

#include "engine/core/arithmetic/kernels.h"
#include "engine/core/arrays/elements.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/array_values.h"
#include "engine/core/values/storage.h"
#include "engine/core/variant/strings.h"
#include "engine/declarations/frames/user_block_help.h"

#include <cstring>

namespace kvb {
// Internal to reg_run.cpp, the one file that includes this, so that the compiler may treat its functions as that file's
// own.
namespace {

/// Where a Next goes on that has stepped its counter: past the limit, beyond the jump back that follows it; else
/// where that jump goes, unless the host's turn has come, which the jump itself then gives.
[[gnu::always_inline]] inline const RegInstr* AfterNext(CodeUnit& code, const RegInstr* begin, const RegInstr* next,
                                                        bool past)
{
    if (past) return next + 2;
    if (code.PollDue()) [[unlikely]]
        return next + 1;
    return begin + next[1].a;
}

/// The operator of a Long or Double sum, difference or product, in either form.
DyadicOp ArithmeticOperator(RegOp op)
{
    switch (op) {
    case RegOp::AddLong:
    case RegOp::AddLongConstant:
    case RegOp::AddDouble:
    case RegOp::AddDoubleConstant: return KV_OPNUM_ADD;
    case RegOp::SubLong:
    case RegOp::SubLongConstant:
    case RegOp::SubDouble:
    case RegOp::SubDoubleConstant: return KV_OPNUM_SUB;
    default: return KV_OPNUM_MUL;
    }
}

/// A Long or Double operation that the plain code has declined, done by the kernel that the nodes would use.
template <VARTYPE Type>
[[gnu::noinline]] bool ByKernel(CodeUnit& code, DyadicOp op, NumberOf<Type> left, NumberOf<Type> right,
                                NumberOf<Type>& result)
{
    result = OpKernel<Type>(op, left, right);
    return !code.StopRequested();
}

/// As ByKernel, for an instruction that may leave its statement to its node instead: then an error is only noted,
/// and `retry` says that the node must do the statement.
template <VARTYPE Type>
[[gnu::noinline]] bool ByKernelOrNode(CodeUnit& code, const RegInstr& in, DyadicOp op, NumberOf<Type> left,
                                      NumberOf<Type> right, NumberOf<Type>& result, bool& retry)
{
    if (!(in.x & kRetryByNode)) return ByKernel<Type>(code, op, left, right, result);
    const QuietTrial quiet(code);
    result = OpKernel<Type>(op, left, right);
    retry = quiet.Failed();
    return !retry && !code.StopRequested();
}

[[gnu::noinline]] void RaiseOverflow() { RaiseError(Error::Overflow); }

/// A Currency sum, difference or product that the counts could not hold, done by the nodes' kernel, which computes
/// it in more bits or raises; a whole number is made Currency first, as the nodes make it. False after raising.
[[gnu::noinline]] bool CurrencyByKernel(CodeUnit& code, const RegInstr& in, const Registers& r)
{
    const CY left = CurrencyFromUnits(regcurrency::Read(r.At(in.b)));
    const CY right =
        CurrencyFromUnits(in.op == RegOp::MulCurrencyLong ? UnitsOfLong(r.Long(in.c)) : regcurrency::Read(r.At(in.c)));
    const DyadicOp op = in.op == RegOp::AddCurrency   ? KV_OPNUM_ADD
                        : in.op == RegOp::SubCurrency ? KV_OPNUM_SUB
                                                      : KV_OPNUM_MUL;
    CY result;
    if (!ByKernel<VT_CY>(code, op, left, right, result)) return false;
    regcurrency::Write(r.At(in.a), result.int64);
    return true;
}

/// Stores the whole number into the Integer at `place`, or raises an overflow when it is out of an Integer's range.
[[gnu::always_inline]] inline bool StoreInteger(void* place, int32_t number)
{
    int16_t integer;
    if (!NarrowInteger(number, integer)) [[unlikely]] {
        RaiseOverflow();
        return false;
    }
    *static_cast<int16_t*>(place) = integer;
    return true;
}

/// Stores the whole number into the Byte at `place`, or raises an overflow when it is out of a Byte's range.
[[gnu::always_inline]] inline bool StoreByte(void* place, int32_t number)
{
    uint8_t byte;
    if (!NarrowInteger(number, byte)) [[unlikely]] {
        RaiseOverflow();
        return false;
    }
    *static_cast<uint8_t*>(place) = byte;
    return true;
}

/// a = b op c on Variants: two Longs the short way, other plain numbers by the nodes' rules. False when the statement
/// must go to its node.
template <DyadicOp Op>
[[gnu::always_inline]] inline bool VariantArithmetic(const Registers& r, const RegInstr& in)
{
    // The target is a temporary or a local, never a constant.
    return regvariants::ApplyToLongs<Op>(r.LocalAt(in.a), r.At(in.b), r.At(in.c), in.x) ||
           regvariants::Apply<Op>(r.LocalAt(in.a), r.At(in.b), r.At(in.c), in.x);
}

/// The element of the Long array whose value lies at `place` in the frame; null when it has none.
[[gnu::always_inline]] inline int32_t* FindLongElement(std::byte* storage, uint16_t place, int32_t index)
{
    const SAFEARRAY* array = reinterpret_cast<KV_ArrayValue*>(storage + place)->Array().Get();
    return array ? static_cast<int32_t*>(FindElement(*array, {&index, 1})) : nullptr;
}

/// The statement at which the nodes go on from the instruction that starts a statement: a statement before it that has
/// no instructions of its own, such as an End If, shares its start, and is where the nodes would be.
[[gnu::noinline]] int FirstStatementAt(const RegCode& regCode, size_t at)
{
    int statement = regCode.statementOf[at];
    const auto hasNone = [&](int s) {
        return std::find(regCode.statementOf.begin(), regCode.statementOf.end(), s) == regCode.statementOf.end();
    };
    while (statement > 0 && regCode.statementStart[statement - 1] == at && hasNone(statement - 1)) --statement;
    return statement;
}

constexpr int kNodesFinished = -1;
constexpr int kNodesWaiting = -2;

/// Whether the statement is run by its node as a whole, from its first instruction.
[[gnu::always_inline]] inline bool RunsByNode(const RegCode& regCode, int statement)
{
    const RegInstr& first = regCode.instructions[regCode.statementStart[statement]];
    return first.op == RegOp::RunNode && !first.x;
}

/// Runs the statement by its node, as a declined clause with `asClause`, and then, unless `onlyOne`, the statements
/// after it that are run by their nodes as a whole, one after another as the nodes alone would run them. Answers the
/// statement at which the register code goes on, or that the body has finished or the frame must wait.
template <class Frame>
[[gnu::noinline]] int RunNodes(const RegCode& regCode, Frame& frame, int statement, bool asClause, bool onlyOne)
{
    CodeUnit& code = frame.Unit();
    const int last = frame.LastIndex();
    for (;;) {
        frame.EnterStatement(statement);
        KV_& node = frame.NodeAt(statement);
        if (!(asClause ? node.ExecuteFrom(code, stage::kFromClause) : node.Execute(code))) return kNodesWaiting;
        const int next = frame.NextIndex();
        if (static_cast<unsigned>(next) > static_cast<unsigned>(last)) return kNodesFinished;
        if (code.PollDue()) [[unlikely]]
            return kNodesWaiting;
        if (onlyOne || !RunsByNode(regCode, next)) return next;
        statement = next;
        asClause = false;
    }
}

/// Leaves at the place a the instance that the object variable of a FindInstance holds; false when the statement
/// must go to its node.
template <class Frame>
[[gnu::always_inline]] inline bool FindInstance(CodeUnit& code, const Frame& frame, const RegCode& regCode,
                                                const RegInstr& in, const Registers& r)
{
    KV_Macroobject* instance = InstanceForCall(code, ObjectSlot(frame, in), *regCode.sites[in.n].module);
    if (!instance) return false;
    std::memcpy(r.At(in.a), &instance, sizeof instance);
    return true;
}

/// The object in the element b of the local array of objects at the offset c; false for an index beyond its bounds.
template <class Frame>
[[gnu::always_inline]] inline bool ObjectElement(const Frame& frame, const RegInstr& in, const Registers& r,
                                                 IDispatch*& object)
{
    const SAFEARRAY* array = reinterpret_cast<KV_ArrayValue*>(frame.Storage() + in.c)->Array().Get();
    int32_t index;
    std::memcpy(&index, r.At(in.b), sizeof index);
    const void* element = array && array->cbElements == sizeof(IDispatch*) ? FindElement(*array, {&index, 1}) : nullptr;
    if (!element) return false;
    std::memcpy(&object, element, sizeof object);
    return true;
}

/// Whether the variable holds the last reference to its object, whose release would run the object's end.
[[gnu::always_inline]] inline bool HoldsLastReference(IUnknown& object)
{
    object.AddRef();
    return object.Release() == 1;
}

/// The SetObjectFromElement instruction; false when the statement must go to its node, before anything changes.
template <class Frame>
[[gnu::noinline]] bool SetObjectFromElement(CodeUnit& code, const Frame& frame, const RegCode& regCode,
                                            const RegInstr& in, const Registers& r)
{
    IDispatch* object;
    if (!ObjectElement(frame, in, r, object)) return false;
    if (object && !InstanceOfObject(code, object, *regCode.sites[in.n].module)) return false;
    KV_Value& target = *reinterpret_cast<KV_Value*>(frame.Storage() + in.a);
    IDispatch* old = target.GetDispatch();
    if (old && old != object && HoldsLastReference(*old)) return false;
    target.SetDispatch(object);
    return true;
}

/// FindInstance of an element of a local array of objects.
template <class Frame>
[[gnu::noinline]] bool FindElementInstance(CodeUnit& code, const Frame& frame, const RegCode& regCode,
                                           const RegInstr& in, const Registers& r)
{
    IDispatch* object;
    if (!ObjectElement(frame, in, r, object)) return false;
    KV_Macroobject* instance = InstanceOfObject(code, object, *regCode.sites[in.n].module);
    if (!instance) return false;
    std::memcpy(r.At(in.a), &instance, sizeof instance);
    return true;
}

enum class KernelStep { Failed, GoesOn, Jumps };

/// An instruction with regvariants::kByKernel done by the nodes' kernel, kept out of the run loop.
[[gnu::noinline]] KernelStep VariantByKernel(CodeUnit& code, const RegInstr& in, const Registers& r, uint32_t tempBase)
{
    const auto isTemp = [&](RegPlace place) { return !(place & kConstantPlace) && place >= tempBase; };
    const std::optional<bool> done =
        regvarcalls::ByKernel(code, in, r.At(in.a), r.At(in.b), isTemp(in.b), r.At(in.c), isTemp(in.c));
    if (!done) return KernelStep::Failed;
    const bool jumps = in.op == RegOp::JumpUnlessVariant && *done != static_cast<bool>(in.x & regvariants::kTruth);
    return jumps ? KernelStep::Jumps : KernelStep::GoesOn;
}

/// ElementByNodes for an element of an array of two dimensions, with the array and its indexes on the value stack, as
/// the nodes put them there (a store's number below them).
template <class Frame>
[[gnu::noinline]] bool Element2ByNodes(CodeUnit& code, const RegCode& regCode, const Frame& frame, const RegInstr& in,
                                       const Registers& r)
{
    const RegArray& held = regCode.arrays[in.n];
    std::byte* holder = held.module ? held.module->DefaultInstance()->RequireStorage() : frame.Storage();
    const ArrayRef& array = reinterpret_cast<KV_ArrayValue*>(holder + held.place)->Array();
    std::byte* number = r.At(in.a);
    const bool load = in.op == RegOp::LoadElement2;
    const auto access = [&]<VARTYPE Type>() {
        if (!load) {
            NumberOf<Type> stored;
            std::memcpy(&stored, number, sizeof stored);
            code.NewTemp<Type>(stored);
        }
        code.Values().template Emplace<KV_RefArrayValue>(array, KV_UNKDIM);
        code.NewTempInt32(r.Long(in.b));
        code.NewTempInt32(r.Long(in.c));
        ArrayElementPtr(array, code, 2, load ? AssignKind::Read : AssignKind::Let);
        if (!load) return !code.StopRequested();
        if (!code.StopRequested()) {
            const NumberOf<Type> found = code.TopValue().template Get<Type>();
            std::memcpy(number, &found, sizeof found);
        }
        code.PopValue();
        return !code.StopRequested();
    };
    switch (static_cast<regarrays::ElementKind>((in.x >> regarrays::kKindShift) & regarrays::kKindMask)) {
    case regarrays::ElementKind::Double:
    case regarrays::ElementKind::CurrencyOfDouble: return access.template operator()<VT_R8>();
    case regarrays::ElementKind::Currency: return access.template operator()<VT_CY>();
    default: return access.template operator()<VT_I4>();
    }
}

/// An element instruction of an array of one dimension (or of two, which Element2ByNodes does) that has found no
/// element, or a store whose number the element cannot take, after its statement has shown something and so can no
/// longer go to its node: the nodes' own access raises what they raise, or converts as their store does. False after
/// raising.
template <class Frame>
[[gnu::noinline]] bool ElementByNodes(CodeUnit& code, const RegCode& regCode, const Frame& frame, const RegInstr& in,
                                      const Registers& r)
{
    if (in.op == RegOp::LoadElement2 || in.op == RegOp::StoreElement2)
        return Element2ByNodes(code, regCode, frame, in, r);
    const bool local =
        in.op == RegOp::LoadElementLong || in.op == RegOp::StoreElementLong || in.op == RegOp::StoreElementLongConstant;
    const auto holder = local ? regarrays::Holder::Frame : static_cast<regarrays::Holder>(in.c);
    // A parameter's slot holds an array variable of the elements, as the frame's entry has checked.
    const KV_Value* held = holder == regarrays::Holder::Frame ? reinterpret_cast<KV_Value*>(frame.Storage() + in.n)
                           : holder == regarrays::Holder::Reference
                               ? ReferenceInSlot(frame.Storage() + regCode.arrays[in.n].place)
                               : reinterpret_cast<KV_Value*>(regarrays::HeldArray(regCode, frame, in));
    const ArrayRef& array = static_cast<const KV_ArrayValue*>(held)->Array();
    const int32_t index = r.Long(in.b);
    std::byte* number = r.At(in.a);
    const auto load = [&]<VARTYPE Type>() {
        ArrayElementPtr1(array, code, index, nullptr, AssignKind::Read);
        if (!code.StopRequested()) {
            const NumberOf<Type> found = code.TopValue().template Get<Type>();
            std::memcpy(number, &found, sizeof found);
        }
        code.PopValue();
        return !code.StopRequested();
    };
    const auto store = [&]<VARTYPE Type>() {
        NumberOf<Type> held;
        std::memcpy(&held, number, sizeof held);
        code.NewTemp<Type>(held);
        if (!code.StopRequested()) ArrayElementPtr1(array, code, index, nullptr, AssignKind::Let);
        return !code.StopRequested();
    };
    switch (in.op) {
    case RegOp::LoadElementLong:
    case RegOp::LoadShortElement:
    case RegOp::LoadByteElement:
    case RegOp::LoadLongElement: return load.template operator()<VT_I4>();
    case RegOp::LoadDoubleElement: return load.template operator()<VT_R8>();
    case RegOp::LoadSingleElement: return load.template operator()<VT_R4>();
    case RegOp::LoadCurrencyElement: return load.template operator()<VT_CY>();
    case RegOp::StoreDoubleElement: return store.template operator()<VT_R8>();
    case RegOp::StoreSingleElement: return store.template operator()<VT_R4>();
    case RegOp::StoreCurrencyElement: return store.template operator()<VT_CY>();
    default: return store.template operator()<VT_I4>();
    }
}

/// For a FindRecordElement or a FindTextElement after its statement has shown something: the nodes' access to the
/// record or the text that is not there raises what they raise for it.
template <class Frame>
[[gnu::noinline]] void RaiseForMissingElement(CodeUnit& code, const RegCode& regCode, const Frame& frame,
                                              const RegInstr& in, const Registers& r)
{
    const auto holder = static_cast<regarrays::Holder>(in.c);
    const auto raise = [&](const ArrayRef& array) {
        ArrayElementPtr1(array, code, r.Long(in.b), nullptr, AssignKind::Read);
        code.PopValue();
        if (!code.StopRequested()) RaiseError(Error::IndexOutOfRange);
    };
    if (holder == regarrays::Holder::Reference)
        return raise(ReferenceInSlot(frame.Storage() + regCode.arrays[in.n].place)->GetArray());
    std::byte* held =
        holder == regarrays::Holder::Frame ? frame.Storage() + in.n : regarrays::HeldArray(regCode, frame, in);
    raise(reinterpret_cast<KV_ArrayValue*>(held)->Array());
}

/// PushElementReference, kept out of the run loop. False after raising.
template <class Frame>
[[gnu::noinline]] bool PushElementReference(CodeUnit& code, const RegCode& regCode, const Frame& frame,
                                            const RegInstr& in, const Registers& r)
{
    const auto holder = static_cast<regarrays::Holder>(in.c);
    // An element that is there is pushed straight; anything else goes the nodes' way, which raises for it.
    const auto push = [&](const ArrayRef& array) {
        if (!PushElementOfOneDimension(array, code, r.Long(in.b)))
            ArrayElementPtr1(array, code, r.Long(in.b), nullptr, AssignKind::Read);
    };
    // A parameter's slot may point to any value that holds an array, which the nodes ask for it; an array variable
    // of the code's elements is pushed from as it lies.
    if (holder == regarrays::Holder::Reference) {
        const RegArray& parameter = regCode.arrays[in.n];
        KV_Value* held = ReferenceInSlot(frame.Storage() + parameter.place);
        auto* array = const_cast<SAFEARRAY*>(held->PeekArray(parameter.element));
        if (!array || array->cDims != 1 || !PushElementOfOneDimension(*array, parameter.element, code, r.Long(in.b)))
            push(held->GetArray());
    } else {
        std::byte* held =
            holder == regarrays::Holder::Frame ? frame.Storage() + in.n : regarrays::HeldArray(regCode, frame, in);
        push(reinterpret_cast<KV_ArrayValue*>(held)->Array());
    }
    const KV_Value* value = &code.TopValue();
    std::memcpy(r.At(in.a), &value, sizeof value);
    return !code.StopRequested();
}

/// PushHeldFieldReference, kept out of the run loop. The record outlives the call that the field is lent to, and
/// whatever keeps it (an array's lock among them) keeps it meanwhile.
[[gnu::noinline]] void PushHeldFieldReference(CodeUnit& code, std::byte* storage, const RegInstr& in,
                                              const Registers& r)
{
    std::byte* record = storage + in.b;
    if (!(in.x & kRecordFromFrame)) std::memcpy(&record, r.At(in.b), sizeof record);
    const KV_Value* value = &MakeNumberReference(code, nullptr, record + in.c, static_cast<VARTYPE>(in.n));
    std::memcpy(r.At(in.a), &value, sizeof value);
}

/// CopyRecord, kept out of the run loop. The nodes copy nothing over a record that is itself.
[[gnu::noinline]] void CopyWholeRecord(const RegCode& regCode, std::byte* storage, const RegInstr& in,
                                       const Registers& r)
{
    const auto bytes = [&](RegPlace place, uint8_t inFrame) {
        std::byte* record = storage + place;
        if (!(in.x & inFrame)) std::memcpy(&record, r.At(place), sizeof record);
        return record;
    };
    std::byte* const to = bytes(in.a, kRecordToFrame);
    const std::byte* const from = bytes(in.b, kRecordFromFrame);
    if (to == from) return;
    for (const RegCopyPart& part : regCode.recordCopies[in.n]) {
        if (part.size > 0) {
            std::memmove(to + part.offset, from + part.offset, part.size);
            continue;
        }
        // As a String field is copied.
        BSTR text;
        std::memcpy(&text, from + part.offset, sizeof text);
        CopyBstrInto(*reinterpret_cast<BSTR*>(to + part.offset), text);
    }
}

/// Runs JoinArray, as the built-in joins: the elements from the lower bound to the upper, none for an array without
/// dimensions, an error for one of more than one. False after raising.
template <class Frame, class Registers>
[[gnu::noinline]] bool JoinArray(CodeUnit& code, const RegCode& regCode, const Frame& frame, const RegInstr& in,
                                 const Registers& r)
{
    const SAFEARRAY* array = regarrays::FindArray(regCode, frame, in);
    if (array && array->cDims != 1) return Failure(Error::TypeMismatch);
    const std::wstring_view delimiter =
        in.b == kNoLength ? std::wstring_view(L" ") : BytesAsText(regtexts::TextAt(regCode, frame.Storage(), in.b));
    const size_t count = array ? array->rgsabound[0].cElements : 0;
    const BSTR* elements = count ? static_cast<const BSTR*>(array->pvData) : nullptr;
    uint64_t length = count ? (count - 1) * uint64_t{delimiter.size()} : 0;
    for (size_t i = 0; i < count; ++i) length += SysStringLen(elements[i]);
    Bstr joined = AllocateText(length);
    if (!joined) return false;
    wchar_t* next = joined.Get();
    for (size_t i = 0; i < count; ++i) {
        if (i) next = std::ranges::copy(delimiter, next).out;
        next = std::copy_n(elements[i], SysStringLen(elements[i]), next);
    }
    BSTR* held = code.NewTempString(std::move(joined)).GetTextSlot();
    std::memcpy(r.At(in.a), &held, sizeof held);
    return true;
}

/// A Load or Store of a number in the instance that FindInstance has found.
[[gnu::noinline]] void MoveInstanceNumber(const RegInstr& in, const Registers& r)
{
    std::byte* number = FoundInstanceStorage(r.At(in.b)) + in.n;
    switch (in.op) {
    case RegOp::LoadInstanceLong: std::memcpy(r.At(in.a), number, sizeof(int32_t)); break;
    case RegOp::LoadInstanceDouble: std::memcpy(r.At(in.a), number, sizeof(double)); break;
    case RegOp::StoreInstanceLong: std::memcpy(number, r.At(in.a), sizeof(int32_t)); break;
    default: std::memcpy(number, r.At(in.a), sizeof(double)); break;
    }
}

} // namespace
} // namespace kvb
