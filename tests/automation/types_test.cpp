// Definition texts, and members written as BASIC.
#include "tests/support/texts.h"

#include <korvane/automation.h>

#include <doctest.h>

using namespace test;

namespace {

/// All members, one a line.
std::string Describe(ITypeInfo* type, int dialect = 0)
{
    std::string lines;
    // There is no count to ask for: the first index without a description returns null and ends
    // the loop.
    for (UINT index = 0; BSTR line = OA_GetTypeDescW(type, index, dialect, FALSE, nullptr, nullptr); ++index)
        lines += (index ? "\n" : "") + Take(line);
    return lines;
}

ComPtr<ITypeInfo> FindType(const ComPtr<ITypeLib>& library, const wchar_t* name)
{
    ComPtr<ITypeInfo> type;
    // Goes through the library by index until a name is equal, case included, or the library has
    // no further type.
    for (UINT index = 0; SUCCEEDED(library->GetTypeInfo(index, type.Put())); ++index)
        if (Take(OA_GetDispatchNameW(type.Get(), MEMBERID_NIL)) == Narrow(name)) break;
    return type;
}

ComPtr<ITypeInfo> FindType(const wchar_t* file, const wchar_t* name)
{
    ComPtr<ITypeLib> library;
    // REGKIND_NONE loads the library without entering it in the registry.
    LoadTypeLibEx(file, REGKIND_NONE, library.Put());
    return FindType(library, name);
}

std::string Describe(const ComPtr<ITypeInfo>& type, const wchar_t* member, int dialect = 0)
{
    // Looks the member up by name and not by index. A member with both a read and a write form
    // gives two lines, parted by CR LF, and an unknown name gives an empty text.
    return Take(OA_GetCompDescW(Adopt(OA_GetComp(type.Get())).Get(), member, dialect, FALSE, nullptr, nullptr));
}

} // namespace

TEST_CASE("definition texts compile to their members")
{
    // Each text stands beside the description expected of it. Members are parted by a bar or a
    // line break, and a semicolon starts a comment. ByVal is written out in the result, while a
    // parameter by reference stands bare. A property that can be read and set gives two lines,
    // marked => and =<. The id 4294967289 is 0xfffffff9, and _NewEnum and Item get their standard
    // ids -4 and 0 without being given one.
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"", ""},
        {L"Foo", "0x000111af:Foo"},
        {L"1:Foo a%, ByRef b As String ; comment", "0x00000001:Foo ByVal a As Integer, b As String"},
        {L"=T|0x9:A&(x?)\r\n\r\n Item(i/) As Date",
         "0x00000009:A(ByVal x As Variant) As Long\n0x00000000:Item(ByVal i As Byte) As Date"},
        {L"_NewEnum+=", "0xfffffffc:_NewEnum As Unknown=>"},
        {L"4294967289:P*=o*", "0xfffffff9:P As Object=>\n0xfffffff9:P() As Object=<"},
    };
    for (const auto& [text, members] : cases) {
        const auto type = Adopt(OA_CreateTypeW(text));
        REQUIRE_MESSAGE(type.Get(), Narrow(text));
        CHECK(Describe(type.Get()) == members);
    }

    const auto type = Adopt(OA_CreateTypeW(L"1:V?=v?|2:O*=o*"));
    // A Variant property can also be set by reference, and its setter is method 1, after the
    // getter. An object property has no plain put, so the next lookup finds nothing.
    CHECK(OA_GetMethodData(type.Get(), 1, DISPATCH_PROPERTYPUTREF)->iMeth == 1);
    CHECK_FALSE(OA_GetMethodData(type.Get(), 2, DISPATCH_PROPERTYPUT));
    CHECK(Describe(type, L"o") == "0x00000002:O As Object=>\r\n0x00000002:O() As Object=<");
}

TEST_CASE("faulty definitions fail, also while dialogs are ignored")
{
    // Each text breaks one rule. Among them are a parameter list in parentheses without a result
    // type, a result type without parentheses, an unknown type, an open list, a number without a
    // colon, an id of more than 32 bits, and a setter whose type differs from that of the getter.
    // The id 4294967290 is refused although 4294967289 is accepted above.
    for (const wchar_t* text : {L"Foo(a%)", L"Foo% a%", L"Foo a", L"Foo a As Thing", L"Foo&(a%", L"Foo a%,", L"1 A",
                                L"=", L"4294967290:A", L"0x123456789:A", L"Item|Value", L"P$=v&", L"Foo=", L"\u00e9"})
        CHECK_MESSAGE(!Adopt(OA_CreateTypeW(text)), Narrow(text));
    // A String by reference is refused in the A form, while the W form compiles one in the first
    // test.
    CHECK(!Adopt(OA_CreateTypeA("Foo ByRef s$")));
}

TEST_CASE("members of real type libraries are written in each dialect")
{
    const auto dictionary = FindType(L"scrrun.dll", L"Dictionary");
    CHECK(Describe(dictionary, L"Count", 1) == "0x00000002:Count As Long=>");
    // The last argument picks the dialect. The same parameter by reference is a bare Variant in
    // dialect 0, but ByRef and Object in dialect 2.
    CHECK(Describe(dictionary, L"Exists", 0) == "0x00000003:Exists(Key As Variant) As Boolean");
    CHECK(Describe(dictionary, L"Exists", 2) == "0x00000003:Exists(ByRef Key As Object) As Boolean");
    CHECK(Describe(dictionary, L"NoSuchMember") == "");
    // Item comes three times because the list has an entry for each function, and Item has
    // separate ones to read, to put and to put by reference.
    CHECK(Take(OA_GetDispatchNamesW(dictionary.Get(), L".")).starts_with(".Item .Item .Item .Add .Count "));
    // Defaults follow a colon, and those of an enumeration type show the name of the constant
    // instead of its number.
    CHECK(Describe(FindType(L"scrrun.dll", L"FileSystemObject"), L"OpenTextFile")
              .ends_with(":OpenTextFile(ByVal FileName As String, Optional ByVal IOMode As IOMode : ForReading, "
                         "Optional ByVal Create As Boolean : False, "
                         "Optional ByVal Format As Tristate : TristateFalse) As TextStream"));

    // The 7 is the upper bound, so Data4 has eight bytes.
    CHECK(Describe(FindType(L"stdole2.tlb", L"GUID").Get(), 1).ends_with(":Data4 As Byte(7)=NewValue(7) As Byte"));
    CHECK(Describe(FindType(L"stdole2.tlb", L"IUnknown").Get(), 2).ends_with(":_Release() As UInteger"));

    const auto modes = FindType(Adopt(OA_LoadLib(nullptr)), L"OpenMode");
    // Dialect 2 drops the enumeration's name from the front of the constant and writes the 32-bit
    // type as Integer instead of Long.
    CHECK(Describe(modes, L"OpenMode_Append", 1).ends_with(":OpenMode_Append As Long=[Const]8"));
    CHECK(Describe(modes, L"OpenMode_Append", 2).ends_with(":Append As Integer=[Const]8"));
}

namespace {

/// A module of one constant and one function, both carrying a string with a line break.
ComPtr<ITypeInfo> LineBreakModule()
{
    ComPtr<ICreateTypeLib2> library;
    // The library stays in memory. A file of this name would be written by SaveAllChanges, which
    // isn't called.
    if (FAILED(CreateTypeLib2(SYS_WIN32, L"line_break.tlb", library.Put()))) return {};
    ComPtr<ICreateTypeInfo> module;
    if (FAILED(library->CreateTypeInfo(const_cast<LPOLESTR>(L"Texts"), TKIND_MODULE, module.Put()))) return {};

    VARIANT value{};
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(L"a\r\n\"b\"");
    VARDESC constant{};
    constant.memid = 0x10;
    constant.lpvarValue = &value;
    constant.elemdescVar.tdesc.vt = VT_BSTR;
    constant.varkind = VAR_CONST;
    // From here on each step runs if the ones before it succeeded, and there is no early return,
    // so both variants are cleared at the end in any case.
    HRESULT result = module->AddVarDesc(0, &constant);
    if (SUCCEEDED(result)) result = module->SetVarName(0, const_cast<LPOLESTR>(L"Pair"));

    PARAMDESCEX fallback{sizeof(PARAMDESCEX), {}};
    // A copy, so that the default and the constant each own a string and each can be cleared once.
    VariantCopy(&fallback.varDefaultValue, &value);
    ELEMDESC parameter{};
    parameter.tdesc.vt = VT_BSTR;
    // The parameter is optional through its own flags and default value, not through cParamsOpt,
    // which stays 0.
    parameter.paramdesc.wParamFlags = PARAMFLAG_FIN | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT;
    parameter.paramdesc.pparamdescex = &fallback;
    FUNCDESC function{};
    function.memid = 0x20;
    function.funckind = FUNC_STATIC;
    function.invkind = INVOKE_FUNC;
    function.callconv = CC_STDCALL;
    function.cParams = 2;
    function.cParamsOpt = 0;
    ELEMDESC parameters[2] = {parameter, {}};
    parameters[1].tdesc.vt = VT_I4;
    parameters[1].paramdesc.wParamFlags = PARAMFLAG_FIN;
    function.lprgelemdescParam = parameters;
    function.elemdescFunc.tdesc.vt = VT_I4;
    if (SUCCEEDED(result)) result = module->AddFuncDesc(0, &function);
    // The function's own name comes first and its parameters follow in order, so two parameters
    // make three names.
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"Join"), const_cast<LPOLESTR>(L"separator"),
                        const_cast<LPOLESTR>(L"count")};
    if (SUCCEEDED(result)) result = module->SetFuncAndParamNames(0, names, 3);
    if (SUCCEEDED(result)) result = module->LayOut();
    VariantClear(&fallback.varDefaultValue);
    VariantClear(&value);
    return SUCCEEDED(result) ? kvb::Query<ITypeInfo>(module.Get()) : ComPtr<ITypeInfo>();
}

} // namespace

TEST_CASE("a string constant shows as the code that makes it, a default keeps its parameter list readable")
{
    const ComPtr<ITypeInfo> module = LineBreakModule();
    REQUIRE(module);
    const std::string lines = Describe(module.Get());
    CAPTURE(lines);
    // The default stays one quoted literal, so the ')' that ends the list is the first one outside quotes.
    CHECK(lines.find(":_[Static]Join(Optional ByVal separator As String : \"a??\"\"b\"\"\", ByVal count As Long)") !=
          std::string::npos);
    // The constant is split at its line break into quoted parts and Chr$ calls, with inner quotes
    // doubled. In the default above, the same two characters show as question marks.
    CHECK(lines.find(":Pair As String=[Const]\"a\" & Chr$(13) & Chr$(10) & \"\"\"b\"\"\"") != std::string::npos);
}
