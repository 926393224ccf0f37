#include "engine/interop/typelib_import/ext_block.h"

#include "automation/native_call.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/stores.h"
#include "engine/interop/declare/native_arguments.h"
#include "engine/interop/late_binding/invoke.h"
#include "engine/runtime/calls/extcall.h"

namespace kvb {

namespace {

size_t AccessorSlot(ProcKind kind) { return ToNumber(kind) - ToNumber(ProcKind::Get); }

AssignKind UseOf(ProcKind kind)
{
    switch (kind) {
    case ProcKind::Sub: return AssignKind::Call;
    case ProcKind::Let: return AssignKind::Let;
    case ProcKind::Set: return AssignKind::Set;
    default: return AssignKind::Read;
    }
}

} // namespace

KV_ExtBlock::KV_ExtBlock(Signature signature, ProcKind kind, MEMBERID member, short vtableOffset)
    : ForeignBlock(Access::None, std::move(signature)), kind_(kind), member_(member), vtableOffset_(vtableOffset)
{
}

void KV_ExtBlock::AttachAccessor(KV_ExtBlock& accessor)
{
    if (accessor.IsProperty()) accessors_[AccessorSlot(accessor.kind_)] = &accessor;
}

KV_Block* KV_ExtBlock::FindVariant(ProcKind kind)
{
    return kind >= ProcKind::Get ? accessors_[AccessorSlot(kind)] : KV_Block::FindVariant(kind);
}

bool KV_ExtBlock::IsDefaultMember() const
{
    return member_ == DISPID_VALUE || EqualsNoCase(signature_.name, kDefaultPropertyName);
}

TypeMask KV_ExtBlock::GetPropertyTypeMask() const
{
    if (kind_ == ProcKind::Get) return signature_.result;
    return signature_.parameters.empty() ? TypeMask() : signature_.parameters.back().type;
}

bool KV_ExtBlock::Execute(CodeUnit& code)
{
    ValueStack& stack = code.Values();
    const size_t objectPosition = stack.Count() - GetListedArgCount() - 1;
    KV_Value& holder = stack.At(objectPosition);
    const ComPtr<IDispatch> object(holder.GetDispatch());

    if (!object) {
        RaiseError(Error::ObjectIsNothing);
    } else if (!holder.NeedsMarshal()) {
        CallLate(code, objectPosition);
    } else {
        KV_Value* assigned = IsPropertySetter() ? &stack.At(objectPosition - 1) : nullptr;
        Variant result = CallEarly(code, *object, objectPosition + 1, assigned);
        if (HasResult() && !code.StopRequested()) StoreCallResult(std::move(result), stack.At(objectPosition - 1));
    }
    stack.PopTo(objectPosition - IsPropertySetter());
    return !code.HasPending();
}

void KV_ExtBlock::CallLate(CodeUnit& code, size_t objectPosition) const
{
    const int listed = GetListedArgCount();
    if (listed == 0 || GetArgKind(listed - 1) != ArgKind::ParamArray) {
        InvokeByDispId(code, member_, listed, UseOf(kind_));
        return;
    }

    // IDispatch takes the elements one by one, so the call is laid out once more above the array that holds them.
    ValueStack& stack = code.Values();
    const size_t arrayPosition = stack.Count() - 1;
    if (!stack.Top().IsArray()) return RaiseError(Error::TypeMismatch);
    const ArrayRef array = stack.Top().GetArray();
    if (!array.ElementMask().IsVariant() || array.GetDims() > 1) return RaiseError(Error::TypeMismatch);

    for (size_t position = objectPosition - HasResult(); position < arrayPosition; ++position)
        stack.Push(stack.At(position));
    const ArrayAccess elements(array);
    const uint32_t count = elements ? array.ElementCount() : 0;
    for (uint32_t index = 0; index < count; ++index) code.NewTempVariantRef(elements.Data<VARIANT>()[index]);
    InvokeByDispId(code, member_, listed - 1 + count, UseOf(kind_));
}

Variant KV_ExtBlock::CallEarly(CodeUnit& code, IDispatch& object, size_t firstArgument, KV_Value* assigned) const
{
    const KV_BlockExtcall record(code, *this, GetListedArgCount());
    NativeArguments arguments(code, {});
    arguments.PushPointer(&object);
    for (int index = 0; index < GetListedArgCount(); ++index)
        if (!arguments.PushNative(signature_.parameters[index], code.Values().At(firstArgument + index))) return {};

    if (assigned) {
        // The callee may take the value by reference, but must not change the variable that it came from.
        const KV_Arg& parameter = signature_.parameters.back();
        if (!parameter.byVal && !parameter.type.IsArray() && !parameter.type.IsRecord()) {
            code.PushValue(*assigned);
            code.ConvertTop(parameter.type, true);
            assigned = &code.TopValue();
        }
        if (!arguments.PushNative(parameter, *assigned)) return {};
    }

    Variant result;
    if (signature_.result.IsVariant()) {
        arguments.PushPointer(&result);
    } else if (HasResult()) {
        const TypeMask type = signature_.result;
        if (type.IsRecord())
            VariantInitTyped(result, VT_RECORD, type.GetRecordInfo());
        else
            result.vt = TypeMaskToVarType(type);
        if (code.StopRequested()) return {};
        arguments.PushPointer(VariantGetDataPtr(result));
    }

    bool mismatch = false;
    const auto status =
        static_cast<HRESULT>(CallWithArgBlock(EntryPointOf(object), arguments.Image(), arguments.Size(), mismatch));
    if (FAILED(status)) HResultToError(&object, status);
    return result;
}

const void* KV_ExtBlock::EntryPointOf(IDispatch& object) const
{
    const auto* table = *reinterpret_cast<const void* const* const*>(&object);
    return table[vtableOffset_ / sizeof(void*)];
}

void KV_ExtBlock::GetPropertyValue(CodeUnit& code, IDispatch* object, bool direct, VARIANT& result)
{
    if (!object) return RaiseError(Error::ObjectIsNothing);
    if (GetArgCount() != 0 || signature_.result.IsRecord()) return RaiseError(Error::TypeMismatch);
    if (!direct) return GetDefaultMemberValue(code, object, result);

    const size_t depth = code.Values().Count();
    code.NewTempObject(ComPtr(object), KV_OBJECT);
    Variant value = CallEarly(code, *object, depth + 1, nullptr);
    ReplaceContents(result, code.StopRequested() ? VARIANT{} : value.Detach());
    code.PopValuesTo(depth);
}

void KV_ExtBlock::LetPropertyValue(CodeUnit& code, IDispatch* object, bool direct, const VARIANT& source)
{
    if (!object) return RaiseError(Error::ObjectIsNothing);
    if (GetArgCount() != 1) return RaiseError(Error::TypeMismatch);

    const size_t depth = code.Values().Count();
    ScopeExit cleanUp([&] { code.PopValuesTo(depth); });
    code.NewTempVariant(VariantCopyResolved(source));
    code.ConvertTop(GetPropertyTypeMask(), false);
    if (code.StopRequested()) return;
    if (!direct) return LetDefaultMember(code, object, nullptr);

    KV_Value& assigned = code.TopValue();
    code.NewTempObject(ComPtr(object), KV_OBJECT);
    CallEarly(code, *object, code.Values().Count(), &assigned);
}

void KV_ExtBlock::WriteSource(TextBuffer& out) const
{
    constexpr const wchar_t* kKeywords[] = {L"Sub ", L"Function ", L"Property Get ", L"Property Let ",
                                            L"Property Set "};
    WriteSignature(out.Append(kKeywords[ToNumber(kind_)]).Append(signature_.name));
}

size_t KV_ExtBlock::StackSize() const
{
    size_t size = sizeof(void*) * (HasResult() ? 2 : 1);
    for (const KV_Arg& parameter : signature_.parameters)
        size += parameter.byVal ? NativeArgBlock::SlotSize(TypeMaskToVarType(parameter.type)) : sizeof(void*);
    return size;
}

void KV_ExtBlock::DumpArguments(DumpWriter& writer, CodeUnit& code, int count, size_t first) const
{
    IDispatch* object = code.Values().At(first - 1).GetDispatch();
    WriteSource(writer.Field(L"[EarlyBound]"));
    writer.Field(L"this").AppendDispatchRef(object);
    writer.Field(L"*memberid_", member_);
    writer.Field(L"*offset_", vtableOffset_);
    writer.Field(L"*stacksize_", StackSize());
    if (object) {
        writer.AddressField(L"*vtbl", *reinterpret_cast<void* const*>(object));
        writer.AddressField(L"*entrypoint", EntryPointOf(*object));
    }
    KV_Block::DumpArguments(writer, code, count, first);
}

} // namespace kvb
