// Comments, "#" directives, and the Def, Option, Attribute and Imports statements.
#include "engine/declarations/module/directive_blocks.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/lexer/characters.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/text_node.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/errors.h"
#include "engine/core/values/variant_value.h"
#include "engine/core/variant/conversion.h"
#include "engine/interop/extensions/extension_scope.h"

namespace kvb {

namespace {

class KV_CommentBlock final : public KV_Block {
public:
    explicit KV_CommentBlock(KV_IdxsImp<KV_Text> lines) : lines_(lines) {}

    Token GetToken() const override { return Token::Comment; }
    void WriteSource(TextBuffer& out) const override { lines_.WriteChildren(out, L"\n"); }

    /// Only directives matter to an outline.
    void WriteOutline(TextBuffer& out, WideText prefix, WideText suffix) const override
    {
        for (const KV_Text* line : lines_) {
            const WideText text = line->GetName();
            if (text.FirstChar() == L'\'' && FirstWord(text.substr(1)).starts_with(L'#'))
                out.Append(prefix).Append(text).Append(suffix);
        }
    }

private:
    KV_IdxsImp<KV_Text> lines_;
};

/// A statement that has had its effect once it has been read. Only its text is left.
class KV_DirectiveBlock final : public KV_Block {
public:
    KV_DirectiveBlock(Token token, WideText pooledSource) : token_(token), source_(pooledSource) {}

    Token GetToken() const override { return token_; }
    void WriteSource(TextBuffer& out) const override { out.Append(source_); }

private:
    Token token_;
    WideText source_;
};

KV_Block* MakeDirective(KV_Parse& parser, Token token, std::wstring_view source)
{
    return MakeNode<KV_DirectiveBlock>(parser, token, parser.Pool().CopyText(source));
}

/// Consumes the keyword and answers the statement as it stands, from there to the end of its line.
KV_Block* MakeVerbatimDirective(KV_Parse& parser)
{
    const Token keyword = parser.CurrentToken();
    parser.NextToken();
    return MakeDirective(parser, keyword, Concat(GetTokenText(keyword), L" ", parser.RestOfLine()));
}

bool IsBare(const DeclarationHead& head) { return head.access == Access::None && !head.isDefault; }

TypeMask TypeOfDefStatement(Token keyword)
{
    switch (keyword) {
    case Token::DefBool: return KV_BOOL;
    case Token::DefByte: return KV_UINT8;
    case Token::DefCur: return KV_CUR;
    case Token::DefDate: return KV_DAT;
    case Token::DefDbl: return KV_DBL;
    case Token::DefInt: return KV_INT16;
    case Token::DefLng: return KV_INT32;
    case Token::DefObj: return KV_OBJECT;
    case Token::DefSng: return KV_SNG;
    case Token::DefStr: return KV_STR;
    case Token::DefVar: return KV_VARIANT;
    default: return {};
    }
}

/// Zero, with nothing consumed, unless the current token is a word of one character.
wchar_t TakeLetter(KV_Parse& parser)
{
    if (!parser.AtName() || parser.TokenText().size() != 1) return 0;
    const wchar_t letter = UpperCaseChar(parser.TokenText()[0]);
    parser.NextToken();
    return letter;
}

// letters: letter ["-" letter]
bool ParseLetterRange(KV_Parse& parser, TypeMask type)
{
    const wchar_t first = TakeLetter(parser);
    if (!first) return false;
    const wchar_t last = parser.IsToken(Token::Minus) ? TakeLetter(parser) : first;
    if (!last) return Failure(Error::ExpectingSingleLetter);
    if (first > last) return Failure(Error::LetterRangeOutOfOrder);
    for (wchar_t letter = first; letter <= last; ++letter)
        if (!parser.GetParsing()->SetDefaultTypeForLetter(letter, type)) return Failure(Error::DefaultTypeInvalid);
    return true;
}

const wchar_t* ParseOptionBase(KV_Parse& parser)
{
    const bool isOne = parser.At(Token::litNumber) && TakeWord(parser, L"1");
    if (!isOne && !(parser.At(Token::litNumber) && TakeWord(parser, L"0"))) return nullptr;
    parser.GetParsing()->SetOptionBase(isOne ? 1 : 0);
    return isOne ? L"Base 1" : L"Base 0";
}

const wchar_t* ParseOptionCompare(KV_Parse& parser)
{
    std::optional<bool>& compareText = parser.GetParsing()->Macro().settings.compareText;
    if (compareText) return nullptr;
    compareText = !TakeWord(parser, L"Binary");
    if (*compareText && !TakeWord(parser, L"Text")) RaiseErrorEx(Error::Expecting, L"Text");
    return *compareText ? L"Compare Text" : L"Compare Binary";
}

const wchar_t* ParseOptionExplicit(KV_Parse& parser)
{
    const bool off = TakeWord(parser, L"Off");
    const bool on = !off && TakeWord(parser, L"On");
    Parsing& parsing = *parser.GetParsing();
    if (!parsing.SetOptionExplicit(!off) && parsing.GetOptionExplicit() == off) return nullptr;
    return off ? L"Explicit Off" : on ? L"Explicit On" : L"Explicit";
}

/// Answers the option as it is written back; null when it is not valid.
const wchar_t* ParseOption(KV_Parse& parser)
{
    if (!parser.IsNet() && TakeWord(parser, L"Base")) return ParseOptionBase(parser);
    if (TakeWord(parser, L"Compare")) return ParseOptionCompare(parser);
    if (TakeWord(parser, L"Explicit")) return ParseOptionExplicit(parser);
    if (TakeWord(parser, L"Strict"))
        return TakeWord(parser, L"On") ? L"Strict On" : TakeWord(parser, L"Off") ? L"Strict Off" : nullptr;
    if (!parser.IsToken(Token::Private) || !TakeWord(parser, L"Module")) return nullptr;
    parser.GetParsing()->Macro().settings.projectPrivate = true;
    return L"Private Module";
}

// "=" literal
Variant ParseAttributeValue(KV_Parse& parser)
{
    std::optional<Variant> value = parser.Expect(Token::CmpEq) ? ParseLiteralConstant(parser, true) : std::nullopt;
    return value ? std::move(*value) : Failure<Variant>(Error::InvalidInstruction);
}

OwnedWString ParseAttributeText(KV_Parse& parser)
{
    return KV_VariantValue(ParseAttributeValue(parser)).ToOwnedWString(TextMode::NullAsEmpty);
}

void ParseVariableAttribute(KV_Parse& parser, KV_Var& variable)
{
    if (TakeWord(parser, L"VB_VarUserMemId")) {
        if (VariantToInt32(ParseAttributeValue(parser)) == DISPID_VALUE)
            parser.GetParsing()->SetDefaultProperty(variable);
    } else if (TakeWord(parser, L"VB_VarDescription")) {
        variable.SetAttributeText(parser.Pool().CopyText(ParseAttributeText(parser)));
    } else if (TakeWord(parser, L"VB_VarHelpID")) {
        variable.SetHelpContext(VariantToInt32(ParseAttributeValue(parser)));
    }
}

/// Appends the word to `name`.
bool TakeImportsWord(KV_Parse& parser, OwnedWString& name)
{
    if (name.empty() ? !parser.AtName() : !IsWordToken(parser.CurrentToken()))
        return Failure(Error::InvalidInstruction);
    name += parser.TokenText();
    parser.NextToken();
    return true;
}

} // namespace

bool TakeWord(KV_Parse& parser, std::wstring_view word)
{
    if (!EqualsNoCase(parser.TokenText(), word)) return false;
    parser.NextToken();
    return true;
}

std::wstring_view DirectiveWord(const KV_Parse& parser)
{
    if (!parser.At(Token::Comment) || parser.FollowingChar() != L'#') return {};
    const std::wstring_view word = FirstWord(parser.RestOfLine().substr(2));
    size_t length = 0;
    while (length < word.size() && IsIdentifierPart(word[length])) ++length;
    return word.substr(0, length);
}

void WriteTrailingComment(TextBuffer& out, const KV_* comment)
{
    if (comment) comment->WriteSource(out.AppendChar(L' '));
}

bool AtCommentLine(const KV_Parse& parser)
{
    return parser.At(Token::no) || parser.At(Token::Comment) || parser.At(Token::Rem);
}

KV_Block* ParseCommentLines(KV_Parse& parser)
{
    std::vector<KV_Text*> lines;
    do {
        if (EqualsNoCase(DirectiveWord(parser), L"hidden")) parser.GetParsing()->Macro().settings.hidden = true;
        lines.push_back(KV_Text::Create(parser.Pool(), parser.At(Token::no) ? L" " : parser.RestOfLine()));
        if (!parser.At(Token::no)) parser.SkipToEndOfLine();
    } while (parser.NextLine() && AtCommentLine(parser));
    return MakeNode<KV_CommentBlock>(parser, ChildListCreate<KV_Text>(parser, lines));
}

// "#" "Region" [string] | "#" "End" "Region"
KV_Block* ParsePoundDirective(KV_Parse& parser, const DeclarationHead& head)
{
    if (!IsBare(head)) return nullptr;
    parser.NextToken();
    const bool isEnd = parser.IsToken(Token::End);
    if (!TakeWord(parser, L"Region")) RaiseErrorEx(Error::Expecting, isEnd ? L"Region" : L"End | Region");
    TextBuffer source;
    source.Append(isEnd ? L"#End Region" : L"#Region ");
    if (!isEnd) {
        OwnedWString name;
        if (parser.At(Token::litString)) {
            name = parser.StringLiteral();
            parser.NextToken();
        } else if (!parser.At(Token::no) && !parser.At(Token::Comment)) {
            RaiseError(Error::InvalidInstruction);
        }
        ReplaceAll(name, L"\"", L"\"\"");
        source.AppendChar(L'"').Append(name).AppendChar(L'"');
    }
    WriteNodeIfAny(parser.ParseTrailingComment(), source);
    return MakeDirective(parser, Token::Pound, source.View());
}

// def-keyword letters {"," letters}
KV_Block* ParseDefStatement(KV_Parse& parser, const DeclarationHead& head)
{
    const TypeMask type = TypeOfDefStatement(parser.CurrentToken());
    if (type.IsNone() || !IsBare(head)) return nullptr;
    KV_Block* block = MakeVerbatimDirective(parser);
    while (ParseLetterRange(parser, type) && parser.IsToken(Token::Comma)) {
    }
    parser.ParseTrailingComment();
    return block;
}

KV_Block* ParseOptionStatement(KV_Parse& parser, const DeclarationHead& head)
{
    if (!IsBare(head)) return nullptr;
    parser.NextToken();
    const wchar_t* option = ParseOption(parser);
    if (!option) RaiseError(Error::InvalidInstruction);
    TextBuffer source;
    WriteTrailingComment(source.Append(L"Option ").Append(option), parser.ParseTrailingComment());
    return MakeDirective(parser, Token::Option, source.View());
}

// "Attribute" [variable "."] name "=" literal
KV_Block* ParseAttributeStatement(KV_Parse& parser, const DeclarationHead& head)
{
    if (!IsBare(head)) return nullptr;
    KV_Block* block = MakeVerbatimDirective(parser);
    KV_Macro::Settings& settings = parser.GetParsing()->Macro().settings;
    if (KV_Var* variable = AsVariable(parser.GetParsing()->FindDeclaration(parser.TokenText()))) {
        parser.NextToken();
        if (parser.IsToken(Token::Dot)) ParseVariableAttribute(parser, *variable);
    } else if (TakeWord(parser, L"VB_Description")) {
        settings.helpDescription = ParseAttributeText(parser);
    } else if (TakeWord(parser, L"VB_HelpID")) {
        settings.helpContext = VariantToInt32(ParseAttributeValue(parser));
    }
    // Attributes that mean nothing here are kept as they stand.
    if (!parser.At(Token::no)) parser.SkipToEndOfLine();
    return block;
}

// "Imports" [alias "="] word {"." word}
KV_Block* ParseImportsStatement(KV_Parse& parser, const DeclarationHead& head)
{
    if (!IsBare(head)) return nullptr;
    parser.NextToken();
    OwnedWString alias;
    OwnedWString target;
    bool valid = TakeImportsWord(parser, target);
    if (valid && parser.IsToken(Token::CmpEq)) {
        alias.swap(target);
        valid = TakeImportsWord(parser, target);
    }
    while (valid && parser.IsToken(Token::Dot)) valid = TakeImportsWord(parser, target += L'.');

    Parsing& parsing = *parser.GetParsing();
    auto* block = MakeNode<KV_ImportsBlock>(parser, parsing.Macro(), alias, target, parser.ParseTrailingComment());
    if (!valid) return block;
    if (alias.empty())
        NetContextAddImport(parsing.Macro().Site().Extensions().NetContext(), target);
    else if (parser.LookupNameText(alias, LookupScope::Declaration))
        RaiseErrorEx(Error::IdentifierInUse, alias);
    else
        parsing.AddDeclaration(*block);
    return block;
}

Token KV_ImportsBlock::GetToken() const { return Token::Imports; }

void KV_ImportsBlock::WriteSource(TextBuffer& out) const
{
    out.Append(L"Imports ").Append(alias_).Append(alias_.empty() ? L"" : L" = ").Append(target_);
    WriteTrailingComment(out, comment_);
}

} // namespace kvb
