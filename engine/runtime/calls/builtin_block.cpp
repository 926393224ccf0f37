// What a built-in's block tells about its arguments, and what the run-time library adds to the registry.
#include "engine/runtime/calls/builtin_block.h"

#include "engine/compiler/registry.h"
#include "engine/core/dump_writer.h"
#include "engine/runtime/desktop/send_keys.h"
#include "engine/runtime/files/file_instructions.h"

#include <algorithm>

namespace kvb {

WideText KV_BuiltinBlock::GetArgName(int position) const
{
    static constexpr const wchar_t* kNames[] = {L"Arg1", L"Arg2", L"Arg3", L"Arg4", L"Arg5",
                                                L"Arg6", L"Arg7", L"Arg8", L"Arg9", L"ArgN"};
    return kNames[std::min<size_t>(position, std::size(kNames) - 1)];
}

bool KV_BuiltinBlock::IsArgByRef(int position) const
{
    // What CallByName passes on, the member may change.
    return descriptor_.token == Token::CallByName && descriptor_.pattern.IsOptional(position);
}

ArgKind KV_BuiltinBlock::GetArgKind(int position) const
{
    if (descriptor_.pattern.Letter(position) == 'p') return ArgKind::ParamArray;
    return descriptor_.pattern.IsOptional(position) ? ArgKind::OptionalMissing : ArgKind::Required;
}

TypeMask KV_BuiltinBlock::GetArgType(int position) const
{
    switch (descriptor_.pattern.Letter(position)) {
    case '!': return KV_SNG;
    case '#': return KV_DBL;
    case '$': return KV_STR;
    case '%': return KV_INT16;
    case '&': return KV_INT32;
    case '.': return SelectedDialect() == Dialect::Net ? KV_BOX : KV_OBJECT;
    case '/': return KV_ANYNUM;
    case '?': return KV_VARIANT;
    case '@': return KV_CUR;
    case '~': return KV_BOOL;
    case 'S': return KV_FIXEDSTR;
    case 'a': return KV_ANYARRAY;
    case 'b': return KV_UINT8.WithDims(KV_UNKDIM);
    case 'p': return KV_VARIANT.WithDims(1);
    case 's': return KV_STR.WithDims(1);
    default: return {};
    }
}

bool KV_BuiltinBlock::Accepts(int position, TypeMask type) const
{
    const TypeMask wanted = GetArgType(position);
    if (wanted == KV_FIXEDSTR) return type.IsArray() ? type.Element() == KV_UINT8 : type.CanHoldText();
    return wanted.IsNone() || type.IsAssignableTo(wanted);
}

void KV_BuiltinBlock::WriteArgList(TextBuffer& out, std::span<KV_* const> arguments, bool parenthesised) const
{
    if (parenthesised || !arguments.empty()) out.AppendChar(parenthesised ? L'(' : L' ');
    for (size_t position = 0; position < arguments.size(); ++position) {
        if (position > 0) out.Append(L", ");
        WriteNodeIfAny(arguments[position], out);
    }
    if (parenthesised) out.AppendChar(L')');
}

void KV_BuiltinBlock::DumpArguments(DumpWriter& writer, CodeUnit& code, int count, size_t first) const
{
    writer.Field(L"[Builtin]", GetName());
    KV_Block::DumpArguments(writer, code, count, first);
}

void CreateBuiltinBlocks(NodePool& pool, Dialect dialect, TokenHashTable<KV_Block>& table)
{
    for (const BuiltinDescriptor* builtin : BuiltinsOf(dialect)) table.Add(pool.Make<KV_BuiltinBlock>(*builtin));
}

std::span<const InstrKeyword> LibraryInstructions()
{
    using enum OperatorDialects;
    static constexpr InstrKeyword kInstructions[] = {
        {Token::Close, Classic, ParseCloseInstr},   {Token::Get, All, ParseGetInstr},
        {Token::Lock, Classic, ParseLockInstr},     {Token::Name, Classic, ParseNameInstr},
        {Token::Open, Classic, ParseOpenInstr},     {Token::Print, Classic, ParsePrintInstr},
        {Token::Put, All, ParsePutInstr},           {Token::Seek, Classic, ParseSeekInstr},
        {Token::SendKeys, All, ParseSendKeysInstr}, {Token::Unlock, Classic, ParseUnlockInstr},
        {Token::Write, Classic, ParseWriteInstr},
    };
    return kInstructions;
}

} // namespace kvb
