// Writes a member of any type information as a line of BASIC: "0x00000005:Add(ByVal Item As Variant) As Long".
//
// The object browser and the completion list take these lines apart again, so every mark in them matters.
#include "automation/digits.h"
#include "automation/member_names.h"
#include "automation/strings.h"
#include "automation/types.h"
#include "base/boundary.h"
#include "base/function_ref.h"
#include "base/type_descriptions.h"
#include "base/variant.h"

#include <vector>

namespace kvb {
namespace {

// Turns a function or variable description into one line of text. DescribeByIndex and
// BindAndDescribe find the description by position or by name, and MemberWriter puts the line
// together from heading, parameters, result and an end mark. PeeledType first reduces each
// declared type to its element, its array bounds and whether it is passed by reference. A line
// ends in "=>" for a property get and "=<" for a property put, and a variable has "=" before its
// value. An empty text means that nothing could be described, and the exported functions answer
// null for it.
constexpr UINT kUnknownIndex = UINT_MAX;

// The same type can go by different names: VT_I4 is Long in Legacy and Com but Integer in Net,
// where Long means VT_I8. The dialect therefore has to reach every place that names a type.
const wchar_t* BuiltInTypeName(VARTYPE type, MemberStyle::DialectNumber dialect)
{
    const auto pick = [&](const wchar_t* legacy, const wchar_t* com, const wchar_t* net) {
        return dialect == MemberStyle::Net ? net : dialect == MemberStyle::Com ? com : legacy;
    };
    switch (type) {
    case VT_EMPTY: return L"Any";
    case VT_I2: return pick(L"Integer", L"Integer", L"Short");
    case VT_I4:
    case VT_INT: return pick(L"Long", L"Long", L"Integer");
    case VT_R4: return L"Single";
    case VT_R8: return L"Double";
    case VT_CY: return L"Currency";
    case VT_DATE: return L"Date";
    case VT_BSTR: return L"String";
    case VT_DISPATCH: return L"Object";
    case VT_ERROR: return L"_SCODE";
    case VT_BOOL: return L"Boolean";
    case VT_VARIANT: return pick(L"Variant", L"Variant", L"Object");
    case VT_UNKNOWN: return L"Unknown";
    case VT_DECIMAL: return L"Decimal";
    case VT_I1: return pick(L"Byte", L"SByte", L"SByte");
    case VT_UI1: return L"Byte";
    case VT_UI2: return pick(L"Integer", L"UInteger", L"UShort");
    case VT_UI4:
    case VT_UINT: return pick(L"Long", L"ULong", L"UInteger");
    case VT_I8: return pick(L"Huge_", L"Huge_", L"Long");
    case VT_UI8: return pick(L"Huge_", L"UHuge_", L"ULong");
    case VT_VOID: return L"_void";
    case VT_HRESULT: return L"_HRESULT";
    case VT_PTR: return L"_PTR";
    case VT_USERDEFINED: return L"_UserType";
    case VT_LPSTR: return L"_CSTRING";
    case VT_LPWSTR: return L"_WSTRING";
    default: return L"_Something";
    }
}

std::wstring BoundsText(const ARRAYDESC& array)
{
    std::wstring text = L"(";
    for (USHORT dimension = 0; dimension < array.cDims; ++dimension) {
        const SAFEARRAYBOUND& bound = array.rgbounds[dimension];
        if (dimension != 0) text += L", ";
        // A lower bound of 0 is left out, so ten elements from 0 show as "(9)".
        if (bound.lLbound != 0) text += std::to_wstring(bound.lLbound) + L" To ";
        // The sum is unsigned, and the cast brings a negative bound back: -5 with 3 elements gives
        // "(-5 To -3)".
        text += std::to_wstring(static_cast<LONG>(bound.lLbound + bound.cElements - 1));
    }
    return text + L')';
}

/// A type description with its pointers and array levels peeled off.
struct PeeledType {
    PeeledType(ITypeInfo* owner, const TYPEDESC& description)
    {
        const TYPEDESC* inner = &description;
        int pointers = 0;
        for (;;) {
            // Outside an array every pointer is peeled. Inside one, only a pointer straight to a
            // user type is; any other ends the loop and leaves VT_PTR as the element type.
            if (inner->vt == VT_PTR && (bounds.empty() || inner->lptdesc->vt == VT_USERDEFINED)) {
                ++pointers;
                inner = inner->lptdesc;
            } else if (inner->vt == VT_SAFEARRAY) {
                bounds = L"()";
                inner = inner->lptdesc;
            } else if (inner->vt == VT_CARRAY) {
                bounds = BoundsText(*inner->lpadesc);
                inner = &inner->lpadesc->tdescElem;
            } else {
                break;
            }
        }
        // The flag is taken off here so that the type can be compared and named, and is read again
        // from `inner` for isByRef.
        vt = inner->vt & ~VT_BYREF;
        // An hreftype has a meaning only within the type information that holds it, so `owner`
        // must be where the description came from.
        if (vt == VT_USERDEFINED) userType = ReferencedType(owner, inner->hreftype);
        if (const TypeAttr attributes(userType.Get()); attributes) {
            const TYPEKIND kind = attributes->typekind;
            // An object is handled through a pointer anyway, so that level does not count: a
            // pointer to an interface is ByVal, a pointer to that pointer is ByRef. A record has
            // no such level, and one pointer makes it ByRef.
            if (kind == TKIND_INTERFACE || kind == TKIND_DISPATCH || kind == TKIND_COCLASS)
                --pointers; // the object's own
        }
        isByRef = pointers > 0 || (inner->vt & VT_BYREF);
    }

    VARTYPE vt;
    ComPtr<ITypeInfo> userType;
    std::wstring bounds; ///< empty unless it is an array
    bool isByRef;
};

std::wstring QuoteLiteral(std::wstring_view text, wchar_t delimiter)
{
    std::wstring quoted(1, delimiter);
    // A quote is doubled and a control character becomes a question mark, so the literal stays on
    // one line: a"b is written "a""b".
    for (const wchar_t c : text) quoted.append(c == L'"' ? 2 : 1, c < L' ' ? L'?' : c);
    return quoted + delimiter;
}

/// A string as an expression that reads back as it: control characters, which no literal can hold, become Chr$
/// calls joined to the quoted runs, so vbCrLf shows as Chr$(13) & Chr$(10).
std::wstring StringLiteral(std::wstring_view text)
{
    std::wstring expression, run;
    bool inRun = false;
    const auto join = [&](const std::wstring& part) {
        if (!expression.empty()) expression += L" & ";
        expression += part;
    };
    for (const wchar_t c : text) {
        if (c >= L' ') {
            run.append(c == L'"' ? 2 : 1, c);
            inRun = true;
            continue;
        }
        // A control character closes the run before it: a, CR, LF, b gives "a" & Chr$(13) &
        // Chr$(10) & "b".
        if (inRun) join(L"\"" + run + L"\"");
        run.clear();
        inRun = false;
        join(L"Chr$(" + std::to_wstring(static_cast<int>(c)) + L")");
    }
    // An empty text still has to yield an expression, the empty pair of quotes.
    if (inRun || expression.empty()) join(L"\"" + run + L"\"");
    return expression;
}

// The status is dropped, so callers compare `vt` with the type they asked for before they read the
// value.
Variant Converted(const VARIANT& value, VARTYPE type)
{
    Variant result;
    VariantChangeTypeEx(&result, const_cast<VARIANT*>(&value), kEnglishLocale, 0, type);
    return result;
}

// The fixed locale keeps a line the same on every machine: 1.5 never turns into 1,5.
std::wstring EnglishText(const VARIANT& value)
{
    const Variant text = Converted(value, VT_BSTR);
    return std::wstring(text.vt == VT_BSTR ? BstrView(text.bstrVal) : L"");
}

// Keeps the type as a bare pointer and the style as a reference, so both must outlive the writer.
// Names and referenced types are looked up through that type, so the descriptions passed in must
// fit it.
class MemberWriter {
public:
    MemberWriter(ITypeInfo* type, const MemberStyle& style) : type_(type), style_(style) {}

    /// Empty when the member has no name.
    std::wstring DescribeMember(const FUNCDESC& function, UINT index) const
    {
        const Bstr name = GetMemberName(type_, function.memid, style_);
        if (!name) return {};
        std::wstring text =
            Heading(function.memid, function.funckind == FUNC_STATIC, IsHiddenFunction(function, name), name);

        // The value that is assigned, or answered behind an HRESULT, is shown as the result.
        const bool isGet = function.invkind == INVOKE_PROPERTYGET;
        const bool isPut = function.invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF);
        int count = function.cParams;
        const TYPEDESC* result = &function.elemdescFunc.tdesc;
        const ELEMDESC* last = count != 0 ? &function.lprgelemdescParam[count - 1] : nullptr;
        // A method that returns an HRESULT and has an [in] Item and an [out, retval] long* is
        // shown with one parameter and "As Long". For a put the last parameter is always the
        // assigned value, whatever its flags say.
        if (last && (isPut || (result->vt == VT_HRESULT && (last->paramdesc.wParamFlags & PARAMFLAG_FRETVAL)))) {
            result = &last->tdesc;
            // No type is left to show, so the member reads as a Sub.
            --count;
        } else if (result->vt == VT_VOID || result->vt == VT_HRESULT || result->vt == VT_EMPTY) {
            result = nullptr;
        }

        const std::wstring parameters = ParameterList(function, index, count);
        // A result calls for brackets even without parameters, as in "Refresh() As Long"; only a
        // get without parameters goes bare, as in "Count As Long=>". Without a result the
        // parameters follow a space, as in "Move ByVal X As Long".
        if (result && !(isGet && count == 0))
            text += L'(' + parameters + L')';
        else if (count != 0)
            text += L' ' + parameters;
        if (result) {
            text += ResultClause(
                *result, [&](ITypeInfo2& type, VARIANT* out) { type.GetFuncCustData(index, kManagedType, out); });
        }
        return text + (isGet ? L"=>" : isPut ? L"=<" : L"");
    }

    // `index` counts variables only, as GetVarCustData expects, not functions and variables
    // together.
    std::wstring DescribeVariable(const VARDESC& variable, UINT index) const
    {
        const Bstr name = GetMemberName(type_, variable.memid, style_);
        if (!name) return {};
        const TYPEDESC& declared = variable.elemdescVar.tdesc;
        const auto readManagedName = [&](ITypeInfo2& type, VARIANT* out) {
            type.GetVarCustData(index, kManagedType, out);
        };
        const std::wstring text =
            Heading(variable.memid, variable.varkind == VAR_STATIC, IsHiddenVariable(variable, name), name) +
            ResultClause(declared, readManagedName) + L'=';
        // A constant's line looks like "0x00000001:Red As Long=[Const]1".
        if (variable.varkind == VAR_CONST) return text + L"[Const]" + ConstantValueText(*variable.lpvarValue);
        // Nothing after the "=" tells the reader that the variable cannot be assigned.
        if (variable.wVarFlags & VARFLAG_FREADONLY) return text;
        const PeeledType value(type_, declared);
        // Here the bounds follow the name, as in "NewValue() As String", whereas the result clause
        // before the "=" puts them after the type.
        return text + L"NewValue" + value.bounds + L" As " + TypeName(value, readManagedName);
    }

private:
    /// The custom data in which a library exported from .NET names the class behind an Object.
    static constexpr GUID kManagedType{0xF394E185, 0xB2BA, 0x11D1, {0xA2, 0x71, 0x00, 0x60, 0x08, 0x35, 0x0D, 0x19}};
    using ManagedNameReader = FunctionRef<void(ITypeInfo2&, VARIANT*)>;

    static std::wstring Heading(MEMBERID member, bool isStatic, bool isHidden, const Bstr& name)
    {
        return L"0x" + HexDigits(member, 8) + L':' + (isStatic ? L"_[Static]" : L"") + (isHidden ? L"_" : L"") +
               name.Text();
    }

    std::wstring ParameterList(const FUNCDESC& function, UINT index, int count) const
    {
        // Sized by all the parameters, including one that is shown as the result, because GetNames
        // may fill that many. It writes the strings straight into the array, which works only
        // while a Bstr is no more than its pointer. Names that it does not supply stay null.
        std::vector<Bstr> names(function.cParams + 1); // the member's own comes first
        UINT nameCount = 0;
        type_->GetNames(function.memid, reinterpret_cast<BSTR*>(names.data()), names.size(), &nameCount);

        // Type information uses -1 for a function whose last parameter takes any number of
        // arguments; it is not a count.
        const bool hasParamArray = function.cParamsOpt == -1;
        std::wstring text;
        for (int position = 0; position < count; ++position) {
            const ELEMDESC& parameter = function.lprgelemdescParam[position];
            const USHORT flags = parameter.paramdesc.wParamFlags;
            // cParamsOpt counts from the end: with 3 parameters and 1 optional, only position 2
            // qualifies. Others can be optional through their own flag, and only those have their
            // default written out below.
            const bool isTrailingOptional = !hasParamArray && position >= count - function.cParamsOpt;
            const bool isMarkedOptional = !hasParamArray && !isTrailingOptional && (flags & PARAMFLAG_FOPT);
            const PeeledType type(type_, parameter.tdesc);

            if (position != 0) text += L", ";
            if (hasParamArray && position == count - 1) text += L"ParamArray ";
            if (isTrailingOptional || isMarkedOptional) text += L"Optional ";
            // By reference is what BASIC assumes outside .NET, so only the Net dialect spells it
            // out.
            text += !type.isByRef ? L"ByVal " : style_.dialect == MemberStyle::Net ? L"ByRef " : L"";
            const Bstr& name = names[position + 1];
            // A nameless parameter is numbered from 1 with two digits: position 0 gives Param01
            // and position 9 gives Param10.
            text +=
                name.IsEmpty() ? (position < 9 ? L"Param0" : L"Param") + std::to_wstring(position + 1) : name.Text();
            text += type.bounds + L" As " + TypeName(type, [&](ITypeInfo2& owner, VARIANT* out) {
                        owner.GetParamCustData(index, position, kManagedType, out);
                    });
            // The extended description may be read only when the flag says that it is there. The
            // default follows a colon, as in "Optional ByVal Mode As Long : 1".
            if (isMarkedOptional && (flags & PARAMFLAG_FHASDEFAULT) && parameter.paramdesc.pparamdescex)
                text +=
                    L" : " + FormatVariantLiteral(parameter.paramdesc.pparamdescex->varDefaultValue, &parameter.tdesc);
        }
        return text;
    }

    std::wstring ResultClause(const TYPEDESC& description, ManagedNameReader readManagedName) const
    {
        const PeeledType type(type_, description);
        // VT_EMPTY gives no clause at all, rather than "As Any".
        return type.vt == VT_EMPTY ? L"" : L" As " + TypeName(type, readManagedName) + type.bounds;
    }

    std::wstring TypeName(const PeeledType& type, ManagedNameReader readManagedName) const
    {
        const std::wstring prefix =
            std::wstring(type.vt & VT_ARRAY ? L"_Array_" : L"") + (type.vt & VT_VECTOR ? L"_Vector_" : L"");
        // The array and vector flags are written as prefixes and masked off here, so VT_ARRAY |
        // VT_I4 reads "_Array_Long".
        const VARTYPE element = type.vt & VT_TYPEMASK;
        Bstr name;
        if (type.userType) {
            // A user type goes by the name of its coclass, the one that BASIC code would use.
            name = NameOf(Adopt(OA_GetCoclassType(type.userType.Get())).Get());
            const auto library = Adopt(OA_GetTypeLib(type.userType.Get(), nullptr));
            // The host's callback receives the address of the name and can replace the string
            // before it is written.
            if (library && style_.adjust) style_.adjust(library.Get(), name.Address(), style_.user);
        } else if (element == VT_DISPATCH && style_.dialect == MemberStyle::Net) {
            Variant managed;
            // Only a bare Object in the Net dialect is worth asking about. If the type has no
            // ITypeInfo2 or no such data, `managed` stays empty and the built-in name is used.
            if (const auto extended = Query<ITypeInfo2>(type_)) readManagedName(*extended, &managed);
            if (managed.vt == VT_BSTR) name = Bstr::Copy(managed.bstrVal);
        }
        return prefix + (name ? name.Text() : BuiltInTypeName(element, style_.dialect));
    }

    /// A constant's value ends its line, so a string may show as the expression that makes it. A parameter's default
    /// stays one quoted literal: readers of a prototype split its parameter list at parentheses outside quotes.
    std::wstring ConstantValueText(const VARIANT& value) const
    {
        // Without a declared type, the value of a constant is written out instead of being looked
        // up as a name.
        return value.vt == VT_BSTR ? StringLiteral(BstrView(value.bstrVal)) : FormatVariantLiteral(value, nullptr);
    }

    /// With `declared`, a value of an enumeration is written as its constant.
    std::wstring FormatVariantLiteral(const VARIANT& value, const TYPEDESC* declared) const
    {
        switch (value.vt) {
        case VT_EMPTY: return L"Empty";
        case VT_NULL: return L"Null";
        case VT_BOOL: return value.boolVal ? L"True" : L"False";
        case VT_BSTR: return QuoteLiteral(BstrView(value.bstrVal), L'"');
        case VT_DATE: return QuoteLiteral(EnglishText(value), L'#');
        case VT_DISPATCH:
            // An object that is not null leaves the switch and is converted to text like a number.
            if (!value.pdispVal) return L"Nothing";
        }
        // With an enumeration in which Red is 1, a default of 1 is written as Red. A value that
        // matches no constant, or cannot become a VT_I4, is written as plain text.
        if (declared && declared->vt == VT_USERDEFINED)
            if (const Bstr name = ConstantName(*declared, Converted(value, VT_I4))) return name.Text();
        return EnglishText(value);
    }

    Bstr ConstantName(const TYPEDESC& declared, const Variant& number) const
    {
        VARTYPE builtIn;
        // The declared type may be an alias of the enumeration, and the constants belong to the
        // type behind it.
        const auto enumeration = ResolveTypeAlias(ReferencedType(type_, declared.hreftype).Get(), builtIn);
        const TypeAttr attributes(enumeration.Get());
        // A number that could not be converted ends the loop before its first pass. If several
        // constants share a value, the first one is taken.
        for (UINT index = 0; number.vt == VT_I4 && attributes && index < attributes->cVars; ++index) {
            const VarDesc constant(enumeration.Get(), index);
            if (!constant || constant->varkind != VAR_CONST) continue;
            const Variant candidate = Converted(*constant->lpvarValue, VT_I4);
            if (candidate.vt == VT_I4 && candidate.lVal == number.lVal)
                return GetMemberName(enumeration.Get(), constant->memid, style_);
        }
        return {};
    }

    ITypeInfo* type_;
    const MemberStyle& style_;
};

std::wstring DescribeByIndex(ITypeInfo* type, UINT index, const MemberStyle& style)
{
    const TypeAttr attributes(type);
    if (!attributes) return {};
    const MemberWriter writer(type, style);
    // Functions are numbered first and variables follow: with 5 functions, index 7 is variable 2.
    // An index past both gives an empty text.
    if (index < attributes->cFuncs) {
        const FuncDesc function(type, index);
        return function ? writer.DescribeMember(*function, index) : L"";
    }
    index -= attributes->cFuncs;
    const VarDesc variable = index < attributes->cVars ? VarDesc(type, index) : VarDesc();
    return variable ? writer.DescribeVariable(*variable, index) : L"";
}

std::wstring BindAndDescribe(ITypeComp& binder, const wchar_t* name, WORD invokeKinds, const MemberStyle& style)
{
    ComPtr<ITypeInfo> owner;
    DESCKIND kind = DESCKIND_NONE;
    BINDPTR found{};
    // Bind searches by this hash, so it has to be made from the same name with the function meant
    // for type libraries.
    const ULONG hash = LHashValOfNameSys(SYS_WIN32, kEnglishLocale, name);
    if (FAILED(binder.Bind(const_cast<wchar_t*>(name), hash, invokeKinds, owner.Put(), &kind, &found))) return {};
    // Bind returns a reference for this kind, which is given back although nothing is described
    // from it.
    if (kind == DESCKIND_TYPECOMP) OA_Release(found.lptcomp);
    if (kind == DESCKIND_NONE || kind == DESCKIND_TYPECOMP || !owner) return {};

    // The line is written from the resolved type, but the description stays tied to `owner`, the
    // type information that has to release it.
    const auto type = ResolveDispatchType(owner.Get());
    const auto extended = Query<ITypeInfo2>(type);
    const MemberWriter writer(type.Get(), style);
    UINT index = kUnknownIndex;
    if (kind == DESCKIND_FUNCDESC) {
        const FuncDesc function(owner.Get(), *found.lpfuncdesc);
        // The index serves only to read custom data, so a failed lookup does not stop the
        // description. It is set again in case the call changed it.
        if (extended && FAILED(extended->GetFuncIndexOfMemId(function->memid, function->invkind, &index)))
            index = kUnknownIndex;
        return writer.DescribeMember(*function, index);
    }
    // The kinds that are left carry a variable description.
    const VarDesc variable(owner.Get(), *found.lpvardesc);
    if (extended && FAILED(extended->GetVarIndexOfMemId(variable->memid, &index))) index = kUnknownIndex;
    return writer.DescribeVariable(*variable, index);
}

std::wstring DescribeByName(ITypeComp& binder, const wchar_t* name, const MemberStyle& style)
{
    // A method ends the search. For a property, get and put are bound separately, and when both
    // exist they form two lines divided by CR LF.
    if (std::wstring method = BindAndDescribe(binder, name, INVOKE_FUNC, style); !method.empty()) return method;
    const std::wstring get = BindAndDescribe(binder, name, INVOKE_PROPERTYGET, style);
    const std::wstring put = BindAndDescribe(binder, name, INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF, style);
    return get + (get.empty() || put.empty() ? L"" : L"\r\n") + put;
}

// Callers see null rather than an empty string, so one test is enough to tell that there is no
// description.
BSTR TextOrNull(const std::wstring& text) { return text.empty() ? nullptr : Bstr(text).Detach(); }

} // namespace

KVB_API(BSTR)
OA_GetTypeDescW(ITypeInfo* type, UINT index, int dialect, BOOL netNames, OA_TypeNameProc adjust, void* user)
{
    // Made outside the lambda because the writer keeps only a reference to it.
    const MemberStyle style(dialect, netNames, adjust, user);
    return Boundary(nullptr,
                    [&] { return TextOrNull(DescribeByIndex(ResolveDispatchType(type).Get(), index, style)); });
}

KVB_API(BSTR)
OA_GetTypeDescA(ITypeInfo* type, UINT index, int dialect, BOOL netNames, OA_TypeNameProc adjust, void* user)
{
    return OA_2BSTRA(OA_GetTypeDescW(type, index, dialect, netNames, adjust, user));
}

KVB_API(BSTR)
OA_GetCompDescW(ITypeComp* binder, LPCWSTR name, int dialect, BOOL netNames, OA_TypeNameProc adjust, void* user)
{
    if (!binder || !name) return nullptr;
    const MemberStyle style(dialect, netNames, adjust, user);
    return Boundary(nullptr, [&] { return TextOrNull(DescribeByName(*binder, name, style)); });
}

KVB_API(BSTR)
OA_GetCompDescA(ITypeComp* binder, LPCSTR name, int dialect, BOOL netNames, OA_TypeNameProc adjust, void* user)
{
    return OA_2BSTRA(OA_GetCompDescW(binder, ToWideOrNull(name).Get(), dialect, netNames, adjust, user));
}

} // namespace kvb
