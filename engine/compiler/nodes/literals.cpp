// The literal operands.
#include "engine/compiler/nodes/literals.h"

#include "engine/compiler/nodes/running.h"
#include "engine/compiler/parsing.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/boxes/boxed_values.h"
#include "engine/core/values/constant_node.h"
#include "engine/core/values/object_values.h"
#include "engine/core/values/string_values.h"
#include "engine/core/values/variant_value.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/strings.h"
#include "engine/declarations/types/def_type.h"

namespace kvb {
namespace {

// Makes the operands that are constants and writes constants back as source. A literal node
// derives from the value that it stands for, so running it pushes the node itself, and the
// functions at the end choose the node class by the type of the VARIANT and by the dialect. An
// enumeration member and an omitted argument have nodes of their own: the first asks the member
// for its value, the second pushes a marker. The source of a literal goes through WriteConstant,
// which decides between a keyword, a quoted text and the display text.
template <class Value>
class LiteralOperand final : public ConstantNode<KV_FactorOp, Value> {
public:
    using ConstantNode<KV_FactorOp, Value>::ConstantNode;

    bool Execute(KV_CodeImp& code) override
    {
        code.PushValue(*this);
        return true;
    }
    RefKind GetRefKind() const override { return RefKind::Constant; }
    bool IsQuick() const override { return true; }
    bool EvalBool(KV_CodeImp& code) override { return this->GetCondition(code, true); }
    // WriteConstant takes a value that is not const, while writing source is a const operation,
    // hence the cast.
    void WriteSource(TextBuffer& out) const override { WriteConstant(*const_cast<LiteralOperand*>(this), out); }
};

template <VARTYPE Type>
using KV_NumFactorOp = LiteralOperand<NumValue<Type>>;
using KV_StrFactorOp = LiteralOperand<KV_StrValue>;
using KV_DispFactorOp = LiteralOperand<KV_DispValue>;
using KV_BoxedFactorOp = LiteralOperand<KV_BoxedValue>;
using KV_VariantFactorOp = LiteralOperand<KV_VariantValue>;

// Keeps a reference to the member, not its value, so the member must outlive the node. The
// enumeration affects the written source alone; value and type come from the member.
class KV_EnumelemNumFactorOp final : public KV_FactorOp {
public:
    KV_EnumelemNumFactorOp(KV_Elem& member, TypeMask enumeration) : member_(member), enumeration_(enumeration) {}

    bool Execute(KV_CodeImp& code) override
    {
        member_.PushValue(code);
        return true;
    }
    RefKind GetRefKind() const override { return RefKind::Constant; }
    KV_Value* GetConstValue() override { return member_.GetConstValue(); }
    TypeMask GetTypeMask() const override { return member_.GetTypeMask(); }

    void WriteSource(TextBuffer& out) const override
    {
        if (!enumeration_.IsNone()) {
            enumeration_.AppendTypeName(out);
            out.Append(L".");
        }
        out.Append(member_.GetName());
    }

private:
    KV_Elem& member_;
    TypeMask enumeration_;
};

/// Writes nothing, as it stands for an argument that was left out.
class MissingOperand final : public KV_FactorOp {
public:
    bool Execute(KV_CodeImp& code) override
    {
        code.NewTempMissing();
        return true;
    }
    TypeMask GetTypeMask() const override { return KV_VARIANT; }
    void WriteSource(TextBuffer&) const override {}
};

// A quote inside the text is doubled, so the four characters a"bc become "a""bc" in the source.
void WriteQuoted(std::wstring_view text, TextBuffer& out)
{
    out.AppendChar(L'"');
    for (const wchar_t unit : text) out.AppendChar(unit, unit == L'"' ? 2 : 1);
    out.AppendChar(L'"');
}

/// A literal cannot hold what ends a line, so such a text becomes an expression.
void WriteText(std::wstring_view text, TextBuffer& out)
{
    // The explicit length keeps the null character in the set; without it the view would end
    // before that character.
    static constexpr std::wstring_view kLineEnds(L"\r\n\0", 3);
    if (text.find_first_of(kLineEnds) == text.npos) return WriteQuoted(text, out);

    // The text has at least one line end here, so the loop runs and writes the opening parenthesis
    // as its first separator. The text a, CR, LF, b becomes ("a" & ChrW$(13&) & ChrW$(10&) & "b"),
    // or with 13% and 10% in the .NET dialect.
    for (const wchar_t* separator = L"("; !text.empty(); separator = L" & ") {
        out.Append(separator);
        const std::wstring_view plain = text.substr(0, text.find_first_of(kLineEnds));
        if (plain.empty())
            out.Append(L"ChrW$(").AppendDecimal(text.front()).Append(SelectedDialect() == Dialect::Net ? L"%)" : L"&)");
        else
            WriteQuoted(plain, out);
        // Each pass removes at least one character, a single line end or a whole plain run, so the
        // loop ends.
        text.remove_prefix(plain.empty() ? 1 : plain.size());
    }
    out.Append(L")");
}

KV_FactorOp* MakeBoxedOperand(KV_Parse& parser, const VARIANT& value)
{
    _Box* box = nullptr;
    BoxAssignVariant(box, value);
    return MakeNode<KV_BoxedFactorOp>(parser, Adopt(box));
}

} // namespace

void WriteConstant(KV_Value& value, TextBuffer& out)
{
    // A string without a text is tested before the branch for texts, so that it is written as
    // vbNullString and not as a pair of quotes.
    if (value.IsNothing())
        out.Append(GetTokenText(Token::Nothing));
    else if (value.HasNullText())
        out.Append(L"vbNullString");
    else if (value.PeekString())
        WriteText(value.ToOwnedWString(TextMode::Locale), out);
    else
        value.GetDisplayText(out);
}

KV_FactorOp* MakeLiteralOperand(KV_Parse& parser, const VARIANT& value)
{
    const VARTYPE type = VariantContentType(value);
    // The array flag is combined with the element type, so VT_ARRAY | VT_I4 would match no case
    // below and has to be caught first.
    if (type & VT_ARRAY) return MakeVariantOperand(parser, value);
    switch (type) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:
    case VT_RECORD: return MakeVariantOperand(parser, value);
    case VT_BSTR: {
        // A constant without a text, vbNullString, stays without one.
        const BSTR text = VariantData<BSTR>(value);
        return MakeNode<KV_StrFactorOp>(parser, text ? DupBstr(text) : Bstr());
    }
    case VT_DISPATCH:
        if (parser.IsNet()) return MakeBoxedOperand(parser, value);
        return MakeNode<KV_DispFactorOp>(parser, ComPtr(VariantData<IDispatch*>(value)));
    }
    // The visitor turns the run-time type into a template argument: VT_I4 makes a
    // KV_NumFactorOp<VT_I4>. Where it does not call the lambda, the result stays null.
    KV_FactorOp* number = nullptr;
    VisitNumberType(type, [&]<VARTYPE Type>() {
        number = MakeNode<KV_NumFactorOp<Type>>(parser, VariantData<NumberOf<Type>>(value));
    });
    return number;
}

KV_FactorOp* MakeVariantOperand(KV_Parse& parser, const VARIANT& value)
{
    if (parser.IsNet()) return MakeBoxedOperand(parser, value);
    return MakeNode<KV_VariantFactorOp>(parser, VariantCopyByValue(value));
}

KV_FactorOp* MakeBoolOperand(KV_Parse& parser, bool value)
{
    // True is VARIANT_TRUE, which is -1 and not 1, so the C++ value is converted first.
    return MakeNode<KV_NumFactorOp<VT_BOOL>>(parser, ToVariantBool(value));
}

KV_FactorOp* MakeInt32Operand(KV_Parse& parser, int32_t value)
{
    return MakeNode<KV_NumFactorOp<VT_I4>>(parser, value);
}

KV_FactorOp* MakeStringOperand(KV_Parse& parser, std::wstring_view text)
{
    return MakeNode<KV_StrFactorOp>(parser, ToBstr(text));
}

KV_FactorOp* MakeMissingOperand(KV_Parse& parser) { return MakeNode<MissingOperand>(parser); }

KV_FactorOp* NewLowerBoundLiteral(KV_Parse& parser, bool useOptionBase)
{
    Parsing* parsing = parser.GetParsing();
    // The bound is 0 both when Option Base is not asked for and when the parser has no Parsing to
    // ask.
    return MakeInt32Operand(parser, useOptionBase && parsing ? parsing->GetOptionBase() : 0);
}

KV_FactorOp* MakeEnumelemOperand(KV_Parse& parser, KV_Elem& member, TypeMask enumeration)
{
    return MakeNode<KV_EnumelemNumFactorOp>(parser, member, enumeration);
}

} // namespace kvb
