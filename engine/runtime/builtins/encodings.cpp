// Base64 and encryption, of a string's ANSI bytes or of a Byte array.
#include "engine/core/errors.h"
#include "engine/core/variant/strings.h"
#include "engine/runtime/builtins/result_array.h"
#include "engine/runtime/calls/builtin.h"

#include <korvane/automation.h>

#include <algorithm>

namespace kvb {
namespace {

/// How the bytes reach a macro or come from it.
enum class Carrier { Text, ByteArray };

template <Carrier carrier>
Bstr BytesOfArgument(KV_Value& argument)
{
    return carrier == Carrier::Text ? argument.ToAnsiBstr() : ArrayToString(argument.GetArray());
}

template <Carrier carrier>
void SetBytes(KV_Value& result, const Bstr& byteString)
{
    const std::string_view bytes = byteString.Bytes();
    if (carrier == Carrier::Text) return result.SetBSTRMove(BstrFromAnsiText(bytes));

    ResultArray<VT_UI1> array(bytes.size());
    if (!array) return;
    std::ranges::copy(bytes, array.Data());
    array.MoveInto(result);
}

template <Carrier from, Carrier to, bool encoding>
void Recode(CodeUnit&, KV_Value* argument, KV_Value& result)
{
    const Bstr source = BytesOfArgument<from>(*argument);
    const Bstr recoded = Bstr::Adopt(encoding ? OA_Encode64(source.Get()) : OA_Decode64(source.Get()));
    if (!recoded && !source.IsEmpty()) return RaiseError(Error::OutOfMemory);
    SetBytes<to>(result, recoded);
}

template <Carrier from, Carrier to, bool encrypting>
void Crypt(BuiltinCall& call)
{
    const Bstr source = BytesOfArgument<from>(call[0]);
    const std::string password = ToAnsiString(call.Text(1));
    const auto crypt = encrypting ? OA_Encrypt64 : OA_Decrypt64;
    Bstr crypted;
    if (!crypt(call.Optional(1) ? password.c_str() : nullptr, source.Get(), crypted.Put()))
        return RaiseError(Error::TerminatedDuringEvaluation);
    SetBytes<to>(*call.result, crypted);
}

template <Carrier carrier>
constexpr OneArgumentBuiltin kEncode = Recode<carrier, Carrier::Text, true>;
template <Carrier carrier>
constexpr OneArgumentBuiltin kDecode = Recode<Carrier::Text, carrier, false>;
template <Carrier carrier>
constexpr GeneralBuiltin kEncrypt = Crypt<carrier, Carrier::Text, true>;
template <Carrier carrier>
constexpr GeneralBuiltin kDecrypt = Crypt<Carrier::Text, carrier, false>;

} // namespace

BuiltinFamily EncodingBuiltins()
{
    constexpr TypeMask kBytes = KV_UINT8.WithDims(KV_UNKDIM);
    static constexpr BuiltinDescriptor kFamily[] = {
        Builtin(Token::Decode64, "$", KV_STR, kDecode<Carrier::Text>).Foldable(),
        Builtin(Token::Decode64B, "$", kBytes, kDecode<Carrier::ByteArray>).Foldable(),
        Builtin(Token::Decrypt64, "$[$", KV_STR, kDecrypt<Carrier::Text>),
        Builtin(Token::Decrypt64B, "$[$", kBytes, kDecrypt<Carrier::ByteArray>),
        Builtin(Token::Encode64, "$", KV_STR, kEncode<Carrier::Text>).Foldable(),
        Builtin(Token::Encode64B, "b", KV_STR, kEncode<Carrier::ByteArray>).Foldable(),
        Builtin(Token::Encrypt64, "$[$", KV_STR, kEncrypt<Carrier::Text>),
        Builtin(Token::Encrypt64B, "b[$", KV_STR, kEncrypt<Carrier::ByteArray>),
    };
    return kFamily;
}

} // namespace kvb
