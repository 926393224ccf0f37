// What compiled declarations hold: the layout of records, the ids of types, and their own source text.
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/unit_scope.h"
#include "engine/declarations/types/imported_type.h"
#include "engine/declarations/types/record_type.h"
#include "tests/support/host.h"

#include <doctest.h>

namespace {

using namespace kvb;

/// A code unit that stays selected.
struct SelectedHost : test::Host {
    KV_Macro& Load(const std::string& name, const std::string& source)
    {
        modules[name] = source;
        CU_LoadW(*this, test::Wide(name).c_str());
        REQUIRE(LastError() == 0);
        return *code.FindProjectMacro(test::Wide(name));
    }

    KV_CodeImp& code = static_cast<KV_Code*>(unit.Get())->Imp();
    CodeUnitScope scope{code};
};

TEST_CASE("the two layouts of a record")
{
    const struct {
        const char* fields;
        uint32_t lastOffset, lastAnsiOffset, size, ansiSize;
        bool holdsText;
    } cases[] = {
        {"b As Byte\nlast As Long", 4, 4, 8, 8, false},
        {"b As Byte\nlast As Double", 4, 4, 12, 12, false},
        {"b As Byte\nlast As String * 3", 2, 2, 8, 5, true},
        {"b As Byte\nlast(2) As Byte", 4, 4, 8, 8, false},
        {"a(2) As String * 3\nlast As Integer", 18, 10, 20, 12, true},
        {"a() As Double\nlast As Byte", 4, 4, 8, 8, false},
    };
    for (const auto& expected : cases) {
        CAPTURE(expected.fields);
        SelectedHost host;
        KV_Macro& macro = host.Load("m", "Type T\n" + std::string(expected.fields) + "\nEnd Type\n");
        const KV_RecDefType& record = *macro.FindPublicType(L"T")->AsRecDefType();
        CHECK(record.FindField(L"last")->GetOffset() == expected.lastOffset);
        CHECK(record.FindField(L"last")->GetAnsiOffset() == expected.lastAnsiOffset);
        CHECK(record.GetSize() == expected.size);
        CHECK(record.GetAnsiSize() == expected.ansiSize);
        CHECK(record.HasStringFields() == expected.holdsText);
    }
}

TEST_CASE("an imported record keeps the offsets of its library")
{
    ComPtr<ITypeLib> library;
    ComPtr<ITypeInfo> description;
    MEMBERID unused;
    USHORT count = 1;
    wchar_t name[] = L"EXCEPINFO";
    REQUIRE(LoadTypeLib(L"stdole2.tlb", library.Put()) == S_OK);
    REQUIRE(library->FindName(name, 0, description.Put(), &unused, &count) == S_OK);

    SelectedHost host;
    const auto type = NewExtType(host.code, name, nullptr, description.Get(), {}, ImportedKind::Record);
    const KV_RecDefType& record = *type->AsRecDefType();
    CHECK(record.GetSize() == sizeof(EXCEPINFO));
    CHECK(record.FindField(L"bstrHelpFile")->GetOffset() == offsetof(EXCEPINFO, bstrHelpFile));
    CHECK(record.FindField(L"scode")->GetOffset() == offsetof(EXCEPINFO, scode));
}

TEST_CASE("the id of a type is free again when its module has gone")
{
    SelectedHost host;
    const int id = host.Load("first", "Type A\nn As Long\nEnd Type\n").FindPublicType(L"A")->Id();
    CHECK(host.Load("second", "Type B\nn As Long\nEnd Type\n").FindPublicType(L"B")->Id() > id);
    REQUIRE(CU_UnloadW(host, L"first"));
    CHECK(host.Load("third", "Enum C\nD\nEnd Enum\n").FindPublicType(L"C")->Id() == id);
}

TEST_CASE("a module writes itself back as source that means the same")
{
    const std::string normal =
        "' heading\r\n"
        "Option Explicit ' strict\r\n"
        "DefInt A-C, X\r\n"
        "#Region \"a \"\"b\"\"\"\r\n"
        "Private Const K As Long = 2&\r\n"
        "Dim a(1 To 3, 0 To 1) As Integer, d() As String, s As String * 4 ' three\r\n"
        "#End Region\r\n"
        "Private Enum E\r\nFirst = 0\r\n' between\r\nSecond = 1 ' next\r\nEnd Enum\r\n"
        "Type T\r\ncells(1 To 3, 1) As String * 2\r\nmore() As E\r\nEnd Type\r\n"
        "Public Function F(ByVal n As Long, v() As T, Optional o As String = \"x\") As Long()\r\n"
        "End Function\r\n"
        "Property Let P(i As Variant, ByVal v As Variant) ' setter\r\nEnd Property\r\n";
    SelectedHost host;
    TextBuffer source;
    host.Load("m", normal).WriteSource(source);
    CHECK(test::Narrow(source.View()) == normal);
}

} // namespace
