// Recognises the statement of a line, and links the statements of a block.
#include "engine/compiler/statements/stmt.h"

#include "engine/compiler/instructions/instr.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/registry.h"
#include "engine/compiler/statements/wrappers.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"

namespace kvb {
namespace {

int NextIndex(KV_Parse& parser) { return static_cast<int>(parser.Body().statements.size()); }

// label = name ":"
KV_Label* ParseLabelDefinition(KV_Parse& parser)
{
    if (!parser.AtName() || parser.PeekChar() != L':' || parser.LookupIdentifier()) return nullptr;

    KV_Label& label = FindOrCreateLabel(parser);
    if (label.IsDefined()) {
        RaiseError(Error::IdentifierInUse);
    } else {
        label.Define(NextIndex(parser));
    }
    parser.Expect(Token::Colon);
    return &label;
}

// line = [label] [block statement | instructions]
KV_Stmt& ParseOwnLine(KV_Parse& parser)
{
    KV_Label* label = ParseLabelDefinition(parser);

    const Token keyword = parser.CurrentToken();
    KV_Stmt* statement;
    if (const StmtParser parse = GetKeywordRegistry().FindCommonStatement(keyword);
        parse && !parser.Code().IsTokenBlocked(keyword)) {
        parser.NextToken();
        statement = parse(parser);
    } else {
        statement = ParseInstructionList(parser);
    }

    if (!statement) statement = MakeNode<KV_NopStmt>(parser);
    return label ? *MakeNode<KV_LabelStmt>(parser, *label, *statement) : *statement;
}

/// The clause or closing statement of `block` that the line holds. Any other line is left as it is, unless it is
/// an End statement of some other block.
KV_Stmt* ParseBlockLine(KV_Parse& parser, KV_JumpStmt* block)
{
    if (!parser.At(Token::End)) return block ? block->ParseContinuation(parser, false) : nullptr;

    const KV_Parse::Position atEnd = parser.GetPosition();
    parser.NextToken();
    if (KV_Stmt* closing = block ? block->ParseContinuation(parser, true) : nullptr) return closing;

    if (parser.AtEndOfStatement()) {
        parser.SetPosition(atEnd);
    } else {
        RaiseError(Error::UnexpectedEnd);
        parser.SkipToEndOfLine();
    }
    return nullptr;
}

} // namespace

KV_Stmt& ParseStatement(KV_Parse& parser)
{
    std::vector<KV_JumpStmt*>& openBlocks = parser.Body().openBlocks;
    const int index = NextIndex(parser);

    KV_JumpStmt* innermost = openBlocks.empty() ? nullptr : openBlocks.back();
    KV_Stmt* continuation = ParseBlockLine(parser, innermost);
    KV_Stmt& statement = WrapInTrailingComment(parser, continuation ? *continuation : ParseOwnLine(parser));

    if (continuation) openBlocks.pop_back();
    if (KV_JumpStmt* opened = statement.AsJumpStmt()) {
        opened->Place(index, continuation ? innermost : nullptr);
        openBlocks.push_back(opened);
    } else if (continuation) {
        innermost->Close(index);
    }
    parser.Body().statements.push_back(&statement);
    return statement;
}

KV_Label& FindOrCreateLabel(KV_Parse& parser)
{
    if (!parser.AtName()) RaiseError(Error::InvalidLabel);

    NamedObjectList<KV_Label>& labels = parser.Body().labels;
    KV_Label* label = labels.FindByName(parser.TokenText());
    if (!label) {
        label = MakeNode<KV_Label>(parser, KV_Text::Create(parser.Pool(), parser.TokenText()));
        labels.Append(label);
    }
    parser.NextToken();
    return *label;
}

WideText KV_Label::GetName() const { return name_ ? name_->GetName() : WideText(); }

void KV_JumpStmt::Place(int index, KV_JumpStmt* previous)
{
    index_ = index;
    previous_ = previous;
    if (previous) previous->jumpIndex_ = index;
}

void KV_JumpStmt::Close(int endIndex)
{
    jumpIndex_ = endIndex;
    for (KV_JumpStmt* clause = this; clause; clause = clause->previous_) clause->endIndex_ = endIndex;
}

void KV_EndStmt::WriteSource(TextBuffer& out) const
{
    out.Append(GetName()).AppendChar(L' ').Append(GetTokenText(block_));
}

} // namespace kvb
