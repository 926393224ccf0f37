// The header of a class or object module, and a module's references.
#include "engine/declarations/module/module_header.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/lexer/characters.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/parsing.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/conversion.h"
#include "engine/declarations/module/directive_blocks.h"
#include "engine/interop/extensions/references.h"

namespace kvb {

namespace {

bool SkipHeaderLine(KV_Parse& parser)
{
    if (!parser.At(Token::no)) parser.SkipToEndOfLine();
    return parser.NextLine();
}

/// Leaves the parser where it is: to the later passes the references are comments.
void CollectModuleReferences(KV_Parse& parser)
{
    KV_Macro& macro = parser.GetParsing()->Macro();
    const KV_Parse::Position start = parser.GetPosition();
    TextBuffer references;
    while (parser.At(Token::Comment) && StartsWithNoCase(parser.RestOfLine(), kReferencePrefix)) {
        references.Append(parser.RestOfLine()).Append(L"\r\n");
        macro.settings.lastReferenceLine = parser.LineNumber();
        SkipHeaderLine(parser);
    }
    parser.SetPosition(start);
    if (!references.IsEmpty()) SetMacroReferences(macro.Project(), &macro.Site(), references.View());
}

// header: "VERSION" number [word] {"Object" ...} ["Begin" ... "End"] {"Attribute" name "=" literal}
class HeaderParser {
public:
    explicit HeaderParser(KV_Parse& parser) : parser_(parser), macro_(parser.GetParsing()->Macro()) {}

    KV_VersionBlock* Parse()
    {
        const size_t start = parser_.TokenOffset();
        parser_.NextToken();
        parser_.IsToken(Token::litNumber);
        OwnedWString word = IsWordToken(parser_.CurrentToken()) ? parser_.TokenText() : OwnedWString();
        kind_ = EqualsNoCase(word, L"CLASS") ? InstanceKind::Class : InstanceKind::Designed;
        while (SkipHeaderLine(parser_) && EqualsNoCase(parser_.TokenText(), L"Object")) {
        }
        SkipDesignerBlock();
        while (parser_.At(Token::Attribute) && ParseAttribute()) SkipHeaderLine(parser_);
        CheckName();

        if (!parser_.ErrorLimitReached()) CollectModuleReferences(parser_);
        if (kind_ == InstanceKind::Designed)
            OfferProperties(parser_.Text().substr(start, parser_.TokenOffset() - start));
        macro_.InitInstanceKind(name_, kind_);
        macro_.settings.headerLines = parser_.LineNumber() - 1;
        return MakeNode<KV_VersionBlock>(parser_, std::move(word));
    }

private:
    void SkipDesignerBlock()
    {
        if (!parser_.At(Token::Begin)) return;
        int depth = 0;
        do {
            if (parser_.At(Token::Begin)) ++depth;
            if (parser_.At(Token::End)) --depth;
            if (!SkipHeaderLine(parser_) && depth > 0) return RaiseError(Error::UnexpectedEndOfFile);
        } while (depth > 0);
    }

    /// False, with nothing consumed, for an attribute that belongs to the declarations.
    bool ParseAttribute()
    {
        const KV_Parse::Position start = parser_.GetPosition();
        parser_.NextToken();
        if (EqualsNoCase(parser_.TokenText(), L"language")) {
            parser_.SetPosition(start);
            return false;
        }
        if (TakeWord(parser_, L"VB_Name")) {
            name_ = BstrView(ParseValue(VT_BSTR).bstrVal);
            CheckNameText();
        } else if (TakeWord(parser_, L"VB_Description")) {
            macro_.settings.helpDescription = BstrView(ParseValue(VT_BSTR).bstrVal);
        } else if (TakeWord(parser_, L"VB_HelpID")) {
            macro_.settings.helpContext = VariantToInt32(ParseValue(VT_VARIANT));
        } else if (TakeWord(parser_, L"VB_PredeclaredId")) {
            if (ParseValue(VT_BOOL).boolVal && kind_ == InstanceKind::Class) kind_ = InstanceKind::Predeclared;
        } else if (TakeWord(parser_, L"VB_GlobalNameSpace") || TakeWord(parser_, L"VB_Creatable") ||
                   TakeWord(parser_, L"VB_Exposed")) {
            ParseValue(VT_BOOL);
        }
        return true;
    }

    /// Empty, with all its bits zero, after raising.
    Variant ParseValue(VARTYPE type)
    {
        std::optional<Variant> value =
            parser_.Expect(Token::CmpEq) ? ParseLiteralConstant(parser_, true) : std::nullopt;
        if (value && (type == VT_VARIANT || value->vt == type)) return std::move(*value);
        return Failure<Variant>(Error::InvalidInstruction);
    }

    void CheckNameText() const
    {
        if (!IsIdentifierText(name_) || !IsNameToken(parser_.Code().LookupKeyword(name_)))
            RaiseError(Error::InvalidTypeIdentifier);
    }

    void CheckName() const
    {
        if (name_.empty()) return RaiseError(Error::ObjectHeaderErrors);
        if (kind_ == InstanceKind::Class) return;
        KV_Project& project = macro_.Project();
        bool taken = parser_.LookupNameText(name_, LookupScope::Module) || parser_.Code().FindProject(name_) ||
                     project.ResolveGlobal(name_);
        for (const KV_Macro* other : project.Macros()) taken |= EqualsNoCase(other->ObjectName(), name_);
        if (taken) RaiseErrorEx(Error::IdentifierInUse, name_);
    }

    /// The host reads the designer's description, and may add the module's own extensions meanwhile.
    void OfferProperties(const OwnedWString& header)
    {
        if (parser_.ErrorCount() > 0)
            kind_ = InstanceKind::Predeclared;
        else if (!parser_.Code().Host().HostParseMacroProperties(macro_, header))
            RaiseError(Error::ObjectHeaderErrors);
    }

    KV_Parse& parser_;
    KV_Macro& macro_;
    InstanceKind kind_ = InstanceKind::Class;
    OwnedWString name_;
};

} // namespace

KV_VersionBlock* ParseModuleHeader(KV_Parse& parser)
{
    parser.SkipEmptyLines();
    if (parser.AtName() && EqualsNoCase(parser.TokenText(), L"VERSION")) return HeaderParser(parser).Parse();

    // A code module that was exported begins with its name.
    parser.Rewind();
    if (parser.IsToken(Token::Attribute) && TakeWord(parser, L"VB_Name"))
        SkipHeaderLine(parser);
    else
        parser.Rewind();
    CollectModuleReferences(parser);
    parser.GetParsing()->Macro().InitInstanceKind({}, InstanceKind::None);
    return nullptr;
}

} // namespace kvb
