#include "engine/interop/declare/handler_block.h"

#include "engine/compiler/lexer/tokens.h"
#include "engine/compiler/text_node.h"
#include "engine/core/dump_writer.h"
#include "engine/core/unit/code_unit.h"
#include "engine/interop/late_binding/invoke.h"

namespace kvb {

KV_HandlerBlock::KV_HandlerBlock(HandlerDeclaration declaration)
    : ForeignBlock(declaration.access, std::move(declaration.signature)), macro_(declaration.macro),
      comment_(declaration.comment), firstLine_(declaration.firstLine), lineCount_(declaration.lineCount)
{
}

void KV_HandlerBlock::WriteSource(TextBuffer& out) const
{
    WriteAccess(out);
    WriteDeclHead(out);
    WriteSignature(out);
    if (comment_) comment_->WriteSource(out.AppendChar(L' '));
}

void KV_HandlerBlock::WriteKindAndName(TextBuffer& out) const
{
    out.Append(HasResult() ? L"Function " : L"Sub ").Append(signature_.name);
}

Token KV_DeclareHandlerBlock::GetToken() const { return Token::Declare; }

void KV_DeclareHandlerBlock::WriteDeclHead(TextBuffer& out) const
{
    WriteKindAndName(out.Append(L"Declare "));
    out.Append(L" Lib \"").Append(libraryName_).Append(L"\" ");
    if (!alias_.empty()) out.Append(L"Alias \"").Append(alias_).Append(L"\" ");
}

void KV_DeclareHandlerBlock::DumpArguments(DumpWriter& writer, CodeUnit& code, int count, size_t first) const
{
    writer.Field(L"*ansi", ansi_);
    writer.AddressField(L"*hinstance", library_.Get());
    writer.AddressField(L"*lpfn=", reinterpret_cast<const void*>(entry_));
    KV_Block::DumpArguments(writer, code, count, first);
}

Token KV_EventHandlerBlock::GetToken() const { return Token::Event; }

void KV_EventHandlerBlock::WriteDeclHead(TextBuffer& out) const { out.Append(L"Event ").Append(signature_.name); }

void KV_EventHandlerBlock::DumpArguments(DumpWriter& writer, CodeUnit& code, int count, size_t first) const
{
    writer.Field(L"*dispid", GetMemberId());
    KV_Block::DumpArguments(writer, code, count, first);
}

Token KV_DelegateHandlerBlock::GetToken() const { return Token::Delegate; }

void KV_DelegateHandlerBlock::WriteDeclHead(TextBuffer& out) const { WriteKindAndName(out.Append(L"Delegate ")); }

void KV_DelegateHandlerBlock::DumpArguments(DumpWriter& writer, CodeUnit& code, int count, size_t first) const
{
    const size_t above = HasResult() ? 2 : 1;
    if (first >= above) writer.Field(L"this").AppendDispatchRef(code.Values().At(first - above).GetDispatch());
    KV_Block::DumpArguments(writer, code, count, first);
}

} // namespace kvb
