// Host objects as extensions, called early and late.
#include "tests/interop/gadget.h"

#include <doctest.h>

namespace test {
namespace {

// Adds objects, type libraries and projects to a Host under prefix strings, then runs small macros
// to see which names they bring and how calls reach them. Most tests go through RunMain, which
// first clears the errors of earlier runs, so that LastError and errors speak of the newest macro
// alone. Its head goes above Sub Main and can carry options or references. Later tests cover when
// extensions may be added or removed, what the host must get back, and numbered settings.
// Reference counts of 1 at the end show that the engine holds nothing more.
std::string RunMain(Host& host, const std::string& body, const std::string& head = "")
{
    host.errors.clear();
    return host.Run(head + "Sub Main\n" + body + "\nEnd Sub\n");
}

TEST_CASE("a dual object answers alike through its table and through Invoke")
{
    const auto gadget = kvb::MakeCom<TestGadget>();
    for (const bool early : {true, false}) {
        CAPTURE(early);
        Host host;
        REQUIRE(CU_AddExtensionW(host, early ? L"$Feature EarlyBindingAllowed On" : L"$Feature EarlyBindingAllowed Off",
                                 nullptr));
        REQUIRE(CU_AddExtensionW(host, L"=G.", gadget.Get()));
        // Twice turns 4 and "ab" into 8 and "abab". Add(1) gives 11, so the omitted second
        // argument counts as 10, and "72" is G's default value 7 followed by gadgetLoud, 2. The
        // assignment typed = 9 goes to the default member, not the variable. G is its own partner
        // for a while; setting Partner to Nothing ends that cycle, without which the last
        // reference count would stay above 1. An application's error code arrives unchanged, but
        // &H8002000A becomes the engine's own 10062.
        CHECK(RunMain(host, R"(
            Dim n As Long, s As String, small As Integer, typed As Gadget
            n = 4 : s = "ab" : small = 7
            G.Twice n, s
            G.Value = small
            Debug.Print n & s & " " & G.Add(1) & " " & G.Add(1, 2) & " " & G.Sum(3.5, n) & " " & G & gadgetLoud
            Set G.Partner = G
            Set typed = G.Partner
            typed = 9
            Debug.Print typed & typed.Add(Second:=1, First:=2) & (typed Is G)
            Set typed.Partner = Nothing
            On Error Resume Next
            G.Fail &H80040123, "broken"
            Debug.Print Hex(Err.Number) & " " & Err.Source & " " & Err.Description
            G.Fail &H8002000A, "ignored"
            Debug.Print "" & Err.Number)") == "8abab 11 3 11.5 72\n93True\n80040123 Gadget broken\n10062\n");
        // On Error Resume Next handled both failures, so none reaches the host.
        CHECK(host.LastError() == 0);

        gadget->invokeCount = 0;
        RunMain(host, "Dim typed As Gadget\nSet typed = G\ntyped.Value = G.Add(1)");
        // Late binding takes two Invoke calls, one for Add and one to put Value; early binding
        // takes none.
        CHECK(gadget->invokeCount == (early ? 0 : 2));
    }
    CHECK(ReferenceCountOf(gadget->AsDispatch()) == 1);
}

TEST_CASE("late-bound calls write back, name the bad argument, and assign through default members")
{
    const auto gadget = kvb::MakeCom<TestGadget>();
    const auto partner = kvb::MakeCom<TestGadget>();
    gadget->putref_Partner(partner.Get());
    Host host;
    REQUIRE(CU_AddExtensionW(host, L"-G.", gadget.Get()));
    const std::string start = "Dim o As Object\nSet o = G\n";

    // The array element and the string are both changed through an Object variable: 3 becomes 6
    // and "x" becomes "xx". At(1) yields the partner, so assigning 42 to it sets the partner's
    // default member.
    CHECK(RunMain(host, start + R"(
        Dim numbers(1) As Long, s As String
        numbers(1) = 3 : s = "x"
        o.Twice numbers(1), s
        o.At(1) = 42
        Debug.Print numbers(1) & s)") == "6xx\n");
    CHECK(partner->value == 42);

    // Makes the gadget itself reject an argument at run time, which must end in the same error
    // number as a wrong type found by the compiler in the next test.
    gadget->refusedArgument = 1;
    RunMain(host, start + "o.Sum 1, 2, 3");
    CHECK(host.LastError() == 10082);
}

TEST_CASE("uses of a described member are checked while compiling")
{
    // In order: an unknown member, by object and by typed variable, a property used as a
    // statement, a missing argument, one too many, an unknown argument name, First given twice,
    // and an array where one value is wanted.
    const std::pair<const char*, long> cases[] = {
        {"G.Nonsense", 10550},  {"o.Nonsense", 10550},        {"o.Value", 10559},           {"o.Ping", 10627},
        {"o.Ping 1, 2", 10019}, {"o.Add 1, Third:=2", 10628}, {"o.Add 1, First:=2", 10629}, {"o.Add 1, numbers", 10082},
    };
    Host host;
    // The checks must hold with early binding off too, since they depend on the described type and
    // not on how the call is made.
    CU_AddExtensionW(host, L"$Feature EarlyBindingAllowed False", nullptr);
    REQUIRE(CU_AddExtensionW(host, L"=G.", kvb::MakeCom<TestGadget>().Get()));
    for (const auto& [line, error] : cases) {
        INFO(std::string(line));
        RunMain(host, std::string("Dim o As Gadget, numbers(1) As Long\n") + line);
        CHECK(host.LastError() == error);
    }
}

TEST_CASE("the prefix decides which names an extension brings")
{
    struct Case {
        const wchar_t* prefix;
        const char* statement;
        bool compiles;
    };
    // An empty prefix makes the members global, a bare word is put before their names, and a word
    // with a dot names the object instead. The main| and other| pair shows that a module name
    // limits who sees the extension; RunMain's code counts as main.
    const Case cases[] = {
        {L"", "x = Add(1)", true},
        {L"My", "x = MyAdd(1)", true},
        {L"My", "x = My", false},
        {L"G.", "x = Add(1)", false},
        {L"G.", "x = gadgetLoud", true},
        {L"-G.", "x = gadgetLoud", false},
        {L"G.", "Dim o As GadgetEvents", false},
        {L".G.", "Dim o As Gadget", true},
        {L"+G.", "Dim o As IGadget", true},
        {L"~G.", "x = G", false},
        {L"{}", "Dim o As GadgetLib.IGadget", true},
        {L"!{}", "Dim o As IGadget", false},
        {L"main|G.", "x = G", true},
        {L"other|G.", "x = G", false},
        {L"(Gadget{}@)G.", "x = G.Add(1)", true},
    };
    for (const Case& each : cases) {
        INFO(Narrow(each.prefix), " ", std::string(each.statement));
        // A fresh host for each case, so that names from an earlier prefix cannot make a later
        // statement compile.
        Host host;
        REQUIRE(CU_AddExtensionW(host, each.prefix, kvb::MakeCom<TestGadget>().Get()));
        // Without Option Explicit an unknown name would simply be a new empty variable, and the
        // cases expected to fail would compile.
        RunMain(host, std::string("Dim x\n") + each.statement, "Option Explicit\n");
        CHECK(host.errors.empty() == each.compiles);
    }
}

TEST_CASE("a class named in the prefix is created on first use, and again after a release")
{
    Host host;
    REQUIRE(CU_AddExtensionW(host, L"(Dictionary{420B2830-E718-11CF-893D-00A0C9054228}#1.0#0)Store.", nullptr));
    // The key is the current count, so no key repeats: the first run adds key 0 and prints 1, the
    // second adds key 1 and prints 2, which shows that the object lives on between runs.
    const std::string body = "Store.Add Store.Count, 1\nDebug.Print \"\" & Store.Count";
    CHECK(RunMain(host, body) == "1\n");
    CHECK(RunMain(host, body) == "2\n");
    // Releases the object but keeps the extension, so the next run starts again with an empty
    // dictionary and prints 1.
    CHECK(CU_RemoveExtensionsW(host, L"{}"));
    CHECK(RunMain(host, body) == "1\n");
    // A class that the library does not have is refused when the extension is added, not on first
    // use.
    CHECK_FALSE(CU_AddExtensionW(host, L"(Missing{420B2830-E718-11CF-893D-00A0C9054228}#1.0#0)X.", nullptr));
}

TEST_CASE("a reference falls back on another version, and a bad one can be ignored")
{
    Host host;
    const std::string body = "Debug.Print \"\" & ForAppending";
    // Asks for a version other than the 1.0 used elsewhere here; ForAppending printing 8 proves
    // that a library was found all the same.
    const std::string otherVersion = "'#Reference {420B2830-E718-11CF-893D-00A0C9054228}#7.3#409##\n";
    const std::string bad = "'#Reference {not a guid}\n";
    CHECK(RunMain(host, body, otherVersion) == "8\n");
    // One bad reference keeps the whole macro from running, even beside a usable one.
    CHECK(RunMain(host, body, bad + otherVersion) == "");
    CHECK(host.LastError() == 10642);
    CU_AddExtensionW(host, L"$Feature IgnoreBadRefError Yes", nullptr);
    CHECK(RunMain(host, body, bad + otherVersion) == "8\n");
}

TEST_CASE("a library file whose full path is too long for the system is a reference that cannot be added")
{
    Host host;
    // The first path is relative and grows too long only once a directory is put before it; the
    // second is too long as written.
    for (const std::string& path : {std::string(250, 'r'), "C:\\" + std::string(1000, 'a')}) {
        CAPTURE(path.size());
        const std::string reference = "'#Reference {}" + path + "\n";
        CHECK(RunMain(host, "Debug.Print 1", reference) == "");
        CHECK(host.LastError() == 10642);
        // The syntax check resolves references as well, so it has to refuse the same path.
        host.modules["checked"] = reference + "Sub Main\nEnd Sub\n";
        CHECK_FALSE(CU_SyntaxCheckW(host, L"checked"));
    }
    CHECK(RunMain(host, "Debug.Print \"ok\"") == "ok\n");
}

TEST_CASE("extensions are removed only when no code can use them, and the engine's own stay")
{
    const auto gadget = kvb::MakeCom<TestGadget>();
    Host host;
    host.modules["lib"] = "Sub Idle\nEnd Sub\n";
    REQUIRE(CU_AddExtensionW(host, L"G.", gadget.Get()));
    REQUIRE(CU_AddExtensionW(host, L"lib|Own.", gadget.Get()));
    REQUIRE(CU_LoadW(host, L"lib"));
    // Once lib is loaded, its set of extensions is fixed: nothing can be added for it or removed
    // until it is unloaded.
    CHECK_FALSE(CU_AddExtensionW(host, L"lib|Late.", gadget.Get()));
    CHECK_FALSE(CU_RemoveExtensionsW(host, L""));
    CHECK_FALSE(CU_RemoveExtensionsW(host, L"lib"));

    REQUIRE(CU_UnloadW(host, L"lib"));
    CHECK(CU_RemoveExtensionsW(host, L""));
    CHECK(ReferenceCountOf(gadget->AsDispatch()) == 1);
    // Err and vbYes come from the engine and survive the removal, giving 0 and 6. G is by now just
    // an undeclared variable, hence empty.
    CHECK(RunMain(host, "Debug.Print Err.Number & vbYes & IsEmpty(G)") == "06True\n");
}

TEST_CASE("a macro survives the host's disconnecting under it")
{
    Host host;
    const auto object = kvb::MakeCom<ScriptedObject>();
    // Disconnects the host while the macro is still inside App.Cut. The first call must return
    // normally, and the second one then fails with 10092.
    object->Define(L"Cut", [&](ScriptedObject::Call&) { CU_RemoveExtensionsW(host, L"{Disconnect}"); });
    REQUIRE(CU_AddExtensionW(host, L"App.", object.Get()));
    RunMain(host, "App.Cut\nApp.Cut");
    CHECK(host.LastError() == 10092);
    CHECK(ReferenceCountOf(object.Get()) == 1);
}

TEST_CASE("one project sees another, but never itself")
{
    Host host;
    // The entry ending in > lists the project's modules, and each module's text is stored under
    // the project's name followed by its own.
    host.modules["Tools>"] = "helpers\n";
    host.modules["Tools>helpers"] = "Function Answer()\nAnswer = 42\nEnd Function\n";
    REQUIRE(CU_LoadW(host, L"Tools>"));
    REQUIRE(CU_AddExtensionW(host, L"Tools>", nullptr));
    CHECK(RunMain(host, "Debug.Print \"\" & Answer()") == "42\n");
    // Both strings would make a project an extension of itself, so both are refused.
    CHECK_FALSE(CU_AddExtensionW(host, L"Tools>Tools>", nullptr));
    CHECK_FALSE(CU_AddExtensionW(host, L"Tools>>", nullptr));
}

TEST_CASE("the list of extension types pairs each with its library")
{
    Host host;
    REQUIRE(CU_AddExtensionW(host, L"lib|{420B2830-E718-11CF-893D-00A0C9054228}#1.0#0###Scr", nullptr));
    REQUIRE(CU_AddExtensionW(host, L"lib|.G.", kvb::MakeCom<TestGadget>().Get()));

    Variant table;
    const Bstr answer = Bstr::Adopt(CU_ExtensionTypesW(host, L"lib", &table));
    REQUIRE(table.vt == (VT_ARRAY | VT_UNKNOWN));
    std::map<std::wstring, bool> hasLibrary;
    auto* pair = static_cast<IUnknown**>(table.parray->pvData);
    // The names lie one after another, each ended by a null, and an empty name ends the list. The
    // table has two slots per name, the type and then its library, so pair moves by two.
    for (const wchar_t* name = answer.Get(); *name; name += wcslen(name) + 1, pair += 2) {
        CHECK(kvb::Query<ITypeInfo>(pair[0]));
        hasLibrary[name] = static_cast<bool>(kvb::Query<ITypeLib>(pair[1]));
    }
    CHECK(hasLibrary.at(L"Scr.Dictionary"));
    CHECK(hasLibrary.at(L"Scr.IOMode"));
    // Reading with at() makes a missing name fail the test; the [] operator would add it as false
    // and let this check pass.
    CHECK_FALSE(hasLibrary.at(L"~Gadget"));
    CHECK_FALSE(hasLibrary.at(L"~G."));

    CHECK(Take(CU_ExtensionTypeNameExW(host, L"lib", 1)) == "Gadget");
    CHECK(Take(CU_ExtensionTypeNameExW(host, L"lib", 2)).starts_with("Scr."));
    // The number of names is one past the last index, so no type comes back.
    CHECK_FALSE(CU_ExtensionTypeExW(host, L"lib", hasLibrary.size()));
}

TEST_CASE("each instance of a designed module may have an object of its own behind an extension")
{
    const ComPtr<TestGadget> gadgets[] = {kvb::MakeCom<TestGadget>(), kvb::MakeCom<TestGadget>()};
    Host host;
    host.modules["form"] = R"(VERSION 5.00
        Begin Form
        End
        Attribute VB_Name = "Panel"
        Attribute VB_PredeclaredId = True
        Public Factor As Long
        Sub Store()
            G.Value = Factor
        End Sub
        Private Sub G_Pinged(ByVal Number As Long, Reply As Long)
            Reply = Number * Factor
        End Sub)";
    // This gadget only declares the extension for the form; the callback below puts another in its
    // place for each instance.
    REQUIRE(CU_AddExtensionW(host, L"{WithEvents}form|G", kvb::MakeCom<TestGadget>().Get()));
    size_t made = 0;
    host.callback->Define(L"NewMacroInstance", [&](ScriptedObject::Call& call) {
        call.result = Variant(static_cast<IDispatch*>(kvb::MakeCom<ScriptedObject>().Get()));
        // While an instance is being made, a new extension or a removal is refused. Only the one
        // already declared under the same prefix may be given another object.
        CHECK_FALSE(CU_AddExtensionW(host, L"Other.", gadgets[made].Get()));
        CHECK_FALSE(CU_RemoveExtensionsW(host, L"form"));
        // Advancing made here pairs the first form with gadgets[0] and the second with gadgets[1],
        // which the loops below rely on.
        CHECK(CU_AddExtensionW(host, L"{WithEvents}form|G", gadgets[made++].Get()));
    });

    ComPtr<IDispatch> forms[2];
    for (const long index : {0, 1}) {
        forms[index] = Adopt(CU_MacroW(host, L"form", VARIANT_TRUE));
        REQUIRE(forms[index]);
        // The factors are 2 and 3, so a value or event that reached the wrong instance would show.
        Call(forms[index].Get(), L"Factor", {Variant(index + 2)}, DISPATCH_PROPERTYPUT);
    }
    for (const long index : {0, 1}) {
        Call(forms[index].Get(), L"Store", {}, DISPATCH_METHOD, false);
        CHECK(gadgets[index]->value == index + 2);
        // A ping of 10 is answered with 20 by the first form and 30 by the second.
        CHECK(Call(gadgets[index].Get(), L"Ping", {Variant(10)}).value.lVal == 10 * (index + 2));
        // Letting go of the form must disconnect its handler and release its gadget, leaving the
        // array's reference alone.
        forms[index].Reset();
        CHECK(gadgets[index]->ListenerCount() == 0);
        CHECK(ReferenceCountOf(gadgets[index]->AsDispatch()) == 1);
    }
}

TEST_CASE("a host may prepare the new objects of a class, and say what else a type implements")
{
    Host host;
    const auto preparer = kvb::MakeCom<ScriptedObject>();
    // Adds one entry to every new dictionary, so the macro sees a count of 1 although it added
    // nothing itself.
    preparer->Define(L"Prepare", [](auto& call) { Call(call[0].pdispVal, L"Add", {Variant(1), Variant(2)}); });
    REQUIRE(CU_AddExtensionW(host, L"{420B2830-E718-11CF-893D-00A0C9054228}#1.0#0", nullptr));
    REQUIRE(CU_AddExtensionW(host, L"^Scripting.Dictionary.1", preparer.Get()));
    CHECK(RunMain(host, "Dim d As New Dictionary\nDebug.Print d.Count") == " 1\n");

    // The variable d is never set, so the error concerns the declared types and not an object.
    // After the Implements line the same text runs without error.
    const std::string assignment = "Dim d As Dictionary, f As Folder\nSet f = d";
    RunMain(host, assignment);
    CHECK(host.LastError() == 10080);
    REQUIRE(CU_AddExtensionW(host, L"!Dictionary Implements Folder", nullptr));
    RunMain(host, assignment);
    CHECK(host.LastError() == 0);
}

TEST_CASE("the engine keeps its own copies of icons")
{
    constexpr long kSetTrayFlags = 6, kGetTrayFlags = 5, kSetTrayIcon = 4;
    Host host;
    // A shared system icon, which must not be destroyed; the engine therefore has to work on a
    // copy.
    const auto icon = reinterpret_cast<long>(LoadIconW(nullptr, IDI_APPLICATION));
    CU_Special(host, kSetTrayIcon, icon);
    CU_Special(host, kSetTrayFlags, 3);
    CHECK((CU_Special(host, kGetTrayFlags, 0) & 0xF) == 3);

    for (const long setting : {kSetTrayIcon, 8L, 10L}) {
        CU_Special(host, setting, icon);
        // In these pairs the number below a setting reads back what the setting stored.
        const long copy = CU_Special(host, setting - 1, 0);
        CHECK((copy != 0 && copy != icon));
        CU_Special(host, setting, 0);
        CHECK(CU_Special(host, setting - 1, 0) == 0);
        // Copying the old handle fails, which shows that clearing the setting destroyed the
        // engine's copy.
        CHECK_FALSE(CopyIcon(reinterpret_cast<HICON>(copy)));
    }
}

TEST_CASE("features and special settings")
{
    Host host;
    CHECK(CU_AddExtensionW(host, L"$Feature HideInterfaces True", nullptr));
    CU_AddExtensionW(host, L"$$Feature HideInterfaces False", nullptr);
    // An unknown value is accepted for a known feature, while an unknown feature name is refused.
    CHECK(CU_AddExtensionW(host, L"$Feature HideInterfaces Perhaps", nullptr));
    CHECK_FALSE(CU_AddExtensionW(host, L"$Feature Nonsense True", nullptr));

    CHECK(CU_Special(host, 11, 0) == 0);
    CHECK(CU_Special(host, 11, 1) == 1);
    CU_Special(host, 6, static_cast<long>(0x80000003));
    CHECK(CU_Special(host, 5, 0) == 0x34);
    CU_Special(host, 23, 1);
    // The 7 does not take hold: the next call still answers 1.
    CU_Special(host, 23, 7);
    CHECK(CU_Special(host, 23, 0) == 1);
    CHECK(CU_Special(host, 32, 0) == 0);
}

} // namespace
} // namespace test
