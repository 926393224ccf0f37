// Built-ins that make and take apart arrays, and choose among their arguments.
#include "engine/core/arrays/elements.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/access.h"
#include "engine/core/variant/stores.h"
#include "engine/runtime/builtins/result_array.h"
#include "engine/runtime/builtins/text_argument.h"
#include "engine/runtime/calls/builtin.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kvb {
namespace {

constexpr int32_t kAllPieces = -1;

void MakeArray(CodeUnit&, KV_Value* arguments, KV_Value& result)
{
    // A ParamArray refers to the variables among its arguments, which the result may outlive.
    const ArrayRef list = arguments->GetArray();
    if (const ArrayAccess access{list}) {
        for (VARIANT& element : std::span(access.Data<VARIANT>(), list.ElementCount()))
            if (IsByRef(element)) VariantDerefInPlace(element);
    }
    // The list is made for this call alone, so the result takes it over rather than copying every element again,
    // which for nested arrays is a copy of all that they hold.
    VARIANT* held = result.GetVariantPtr();
    if (arguments->IsTempArray() && held && !IsByRef(*held) && list.Get() && list.Get()->cLocks == 0 &&
        list.ElementMask() == KV_VARIANT && !list.IsNet()) {
        VARIANT taken{};
        taken.vt = VT_ARRAY | VT_VARIANT;
        taken.parray = std::exchange(*list.GetArrayPtr(), nullptr);
        return ReplaceContents(*held, taken);
    }
    result.SetArray(list);
}

void Choose(BuiltinCall& call)
{
    const int index = call.Int16(0);
    if (KV_Value* choice = index >= 1 ? call.Optional(index) : nullptr)
        call.result->AssignFrom(*choice);
    else if (call.code.IsNetDialect())
        call.result->SetBoxedObject(nullptr);
    else
        call.result->SetNull();
}

void IIf(BuiltinCall& call) { call.result->AssignFrom(call[call.Flag(0) ? 1 : 2]); }

template <int32_t (KV_Value::*GetBound)(int)>
void Bound(BuiltinCall& call)
{
    call.result->SetInt32((call[0].*GetBound)(call.Int16(1, 1) - 1));
}

void Join(BuiltinCall& call)
{
    const OwnedWString delimiter = call.Text(1, L" ");
    std::vector<Bstr> pieces;
    uint64_t length = 0;
    const auto collect = [&](int32_t, KV_Value& element) {
        if (!pieces.empty()) length += delimiter.size();
        length += pieces.emplace_back(element.GetBSTR(TextMode::NullAsEmpty)).Length();
    };
    if (!ForEachElement(call.code, call[0].GetArray(), collect)) return;

    Bstr joined = AllocateText(length);
    if (!joined) return;
    wchar_t* next = joined.Get();
    for (const Bstr& piece : pieces) {
        if (&piece != &pieces.front()) next = std::ranges::copy(delimiter, next).out;
        next = std::ranges::copy(piece.View(), next).out;
    }
    call.result->SetBSTRMove(std::move(joined));
}

void Split(BuiltinCall& call)
{
    const OwnedWString delimiter = call.Text(1, L" ");
    const int32_t limit = call.Int32(2, kAllPieces);
    const TextArgument argument(call[0]);
    std::wstring_view text = argument.Units();

    const bool hasPieces = (!text.empty() || delimiter.empty()) && (limit > 0 || limit == kAllPieces);
    const size_t count =
        hasPieces ? CountOccurrences(text, delimiter, limit == kAllPieces ? SIZE_MAX : limit - 1) + 1 : 0;
    ResultArray<VT_BSTR> pieces(count);
    if (!pieces) return;
    for (size_t i = 0; i < count; ++i) {
        pieces[i] = ToBstr(i + 1 < count ? TakePiece(text, delimiter) : text).Detach();
        if (!pieces[i]) return;
    }
    pieces.MoveInto(*call.result);
}

} // namespace

bool ForEachElement(CodeUnit& unit, const ArrayRef& array, FunctionRef<void(int32_t, KV_Value&)> visit)
{
    if (unit.StopRequested()) return false;
    if (array.GetDims() == KV_UNKDIM) return true;
    if (array.GetDims() != 1) return Failure(Error::TypeMismatch);

    const int64_t last = array.UBound(0);
    for (int64_t index = array.LBound(0); index <= last && !unit.StopRequested(); ++index) {
        ArrayElementPtr1(array, unit, index, nullptr, AssignKind::Read);
        visit(index, unit.TopValue());
        unit.PopValue();
    }
    return !unit.StopRequested();
}

BuiltinFamily ArrayBuiltins()
{
    static constexpr BuiltinDescriptor kFamily[] = {
        Builtin(Token::Array, "p", KV_VARIANT, MakeArray).Foldable(),
        Builtin(Token::Choose, "%[?+", KV_VARIANT, Choose).Foldable(),
        Builtin(Token::IIf, "~??", KV_VARIANT, IIf).Foldable(),
        Builtin(Token::Join, "?[$", KV_STR, Join).Foldable(),
        Builtin(Token::LBound, "a[%", KV_INT32, Bound<&KV_Value::GetLBound>).Foldable(),
        Builtin(Token::Split, "$[$&", KV_VARIANT, Split).Foldable(),
        Builtin(Token::UBound, "a[%", KV_INT32, Bound<&KV_Value::GetUBound>).Foldable(),
    };
    return kFamily;
}

} // namespace kvb
