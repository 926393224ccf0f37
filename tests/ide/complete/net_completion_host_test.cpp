// Completion in a KVB.NET module, where the managed bridge names what the code can reach: namespaces on an Imports
// line, the types an operator takes, a constructor's parameters after New, a generic type's after "(Of", and the
// members of a generic type. Without a bridge each of these simply offers nothing.
#include <doctest.h>

#include "tests/ide/complete/completion_host.h"
#include "tests/ide/fake_bridge.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace completion_host;

namespace {

constexpr long kNetUtility = 25; // the kind of CU_Special that answers the bridge's services
constexpr wchar_t kNetHeader[] = L"'#Language \"KVB.NET\"\r\n";

// The bridge's questions, by their flags.
constexpr long kNamespaces = 1, kTypes = 2, kMembers = 3, kMember = 4, kTypeName = 5, kCreatable = 256,
               kPrototype = 1024, kQualified = 4096;

constexpr wchar_t kDictionary[] = L"Dictionary`2[[System.String],[System.Int32]]";

std::wstring Answer(long flags, const std::wstring& prefix)
{
    if (flags == kNamespaces) {
        if (prefix.empty()) return L"Microsoft O\r\nSystem O\r\n";
        if (prefix == L"System") return L"Collections O\r\nText O\r\n";
        return {};
    }
    if (flags == kTypes && prefix.empty()) return L"ArrayList H\r\nList(Of T) H\r\n";
    if (flags == (kTypes | kCreatable) && prefix.empty()) return L"ArrayList H\r\n";
    if (flags == kTypeName) {
        if (prefix == L"Object") return L"System.Object H\r\n";
        if (prefix == L"ArrayList" || prefix == L"System.Collections.ArrayList")
            return L"System.Collections.ArrayList H\r\n";
        if (prefix == L"List*") return L"System.Collections.Generic.List(Of T) H\r\n";
        if (prefix == kDictionary) return L"System.Collections.Generic." + std::wstring(kDictionary) + L" H\r\n";
        return {};
    }
    if (flags == (kTypeName | kQualified)) {
        if (prefix == L"String") return L"System.String H\r\n";
        if (prefix == L"Integer") return L"System.Int32 H\r\n";
        return {};
    }
    if (flags == (kMember | kPrototype) && prefix == L"System.Collections.ArrayList|")
        return L"New(capacity As Integer)\r\n";
    if (flags == kMembers && prefix == L"System.Collections.ArrayList") return L"Clear A\r\nCount B\r\n";
    if (flags == kMembers && prefix == L"System.Collections.Generic." + std::wstring(kDictionary))
        return L"Count B\r\nAdd A\r\n";
    return {};
}

/// The editor's answer to a question about its popups, as a front end hears it.
std::wstring heard;
void __stdcall Hear(HWND, LPCWSTR text, long) { heard = text ? text : L""; }

/// The prototype the parameter tip shows, or empty when none is open.
std::wstring TipText(Editor& editor)
{
    heard.clear();
    SendMessageW(editor.window, JMM_CALLBACK, JM_CALLBACK_DEBUGGERTEXT, reinterpret_cast<LPARAM>(Hear));
    SendMessageW(editor.window, JMM_ACTION, static_cast<WPARAM>(-3), reinterpret_cast<LPARAM>(L">ParameterInfo"));
    const size_t data = heard.find(L"\r\nData=");
    if (data == std::wstring::npos) return {};
    const size_t start = data + 7;
    return heard.substr(start, heard.find(L"\r\n", start) - start);
}

bool Has(const std::vector<std::wstring>& items, const wchar_t* item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

/// A line typed at the end of a KVB.NET module, and what the popups show afterwards.
struct Typed {
    const wchar_t* text; // the module's lines after the header; the caret ends it
    const wchar_t* keys; // empty: the list is asked for, as Ctrl+Space does
};

struct Shown {
    std::vector<std::wstring> items; // of the open list; empty when none is open
    std::wstring tip;
};

Shown TypeInNetModule(const Typed& typed)
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(std::wstring(kNetHeader) + typed.text);
    constexpr UINT kRequestPopup = 0x492;
    if (*typed.keys)
        editor.Type(typed.keys);
    else
        SendMessageW(editor.pane, kRequestPopup, 0, 0);
    Settle(300);
    Shown shown;
    if (HWND list = OpenList()) shown.items = Items(list);
    shown.tip = TipText(editor);
    return shown;
}

} // namespace

TEST_CASE("an Imports line of a KVB.NET module offers the bridge's namespaces")
{
    CoInitialize(nullptr);
    {
        test_bridge::FakeBridge bridge;
        bridge.knowledge.names = Answer;
        struct Case {
            Typed typed;
            std::vector<std::wstring> items;
        };
        for (const Case& c : {Case{{L"Imports", L" "}, {L"Microsoft O", L"System O"}},
                              Case{{L"Imports System", L"."}, {L"Collections O", L"Text O"}},
                              // An alias stands for a namespace, which the list offers after its '='.
                              Case{{L"Imports Col", L"="}, {L"Microsoft O", L"System O"}},
                              Case{{L"Imports Col = ", L""}, {L"Microsoft O", L"System O"}},
                              Case{{L"Imports Col = System", L"."}, {L"Collections O", L"Text O"}}}) {
            CAPTURE(Narrow(std::wstring(c.typed.text) + c.typed.keys));
            CHECK(Narrow(TypeInNetModule(c.typed).items) == Narrow(c.items));
        }
        CHECK(bridge.WasAsked(kNamespaces, L"System"));
    }
    CoUninitialize();
}

TEST_CASE("an operator's type argument in KVB.NET offers the type names, object types only for the casts")
{
    CoInitialize(nullptr);
    {
        test_bridge::FakeBridge bridge;
        bridge.knowledge.names = Answer;
        struct Case {
            Typed typed;
            bool builtins; // the built-in type names, which are no object types
        };
        for (const Case& c :
             {Case{{L"Sub Main()\r\n  t = GetType", L"("}, true}, Case{{L"Sub Main()\r\n  n = CType", L"(x,"}, true},
              Case{{L"Sub Main()\r\n  a = DirectCast", L"(x,"}, false},
              Case{{L"Sub Main()\r\n  a = TryCast", L"(x,"}, false}}) {
            CAPTURE(Narrow(std::wstring(c.typed.text) + c.typed.keys));
            const Shown shown = TypeInNetModule(c.typed);
            CHECK_FALSE(shown.tip.empty());
            CHECK(Has(shown.items, L"ArrayList H"));
            CHECK(Has(shown.items, L"Integer G") == c.builtins);
        }
        // The value of the cast itself is no type.
        CHECK(TypeInNetModule({L"Sub Main()\r\n  n = CType", L"("}).items.empty());
    }
    CoUninitialize();
}

TEST_CASE("after New the tip shows the constructor's parameters, after \"(Of\" the generic type's")
{
    CoInitialize(nullptr);
    {
        test_bridge::FakeBridge bridge;
        bridge.knowledge.names = Answer;
        const Shown constructed = TypeInNetModule({L"Sub Main()\r\n  Dim a As New ArrayList", L"("});
        CHECK(constructed.tip == L"New(capacity As Integer)");
        CHECK(bridge.WasAsked(kMember | kPrototype, L"System.Collections.ArrayList|"));

        // The type argument is a type name: the list offers the object types.
        const Shown generic = TypeInNetModule({L"Sub Main()\r\n  Dim l As List", L"(Of "});
        CHECK(generic.tip == L"List(Of T)");
        CHECK(Has(generic.items, L"ArrayList H"));
        CHECK_FALSE(Has(generic.items, L"Integer G"));

        // Chosen, a generic type goes in up to its "(Of", so that typing goes on with the type argument.
        Editor editor;
        REQUIRE(editor.window);
        editor.SetText(std::wstring(kNetHeader) + L"Sub Main()\r\n  Dim l As");
        editor.Type(L" Li\t");
        CHECK(editor.Line(2) == L"  Dim l As List(Of");
    }
    CoUninitialize();
}

TEST_CASE("a dotted name through a namespace or an alias, or a variable of a generic type, offers the type's members")
{
    CoInitialize(nullptr);
    {
        test_bridge::FakeBridge bridge;
        bridge.knowledge.names = Answer;
        struct Case {
            const wchar_t* text;
            const char* items;
        };
        for (const Case& c :
             {Case{L"Sub Main()\r\n  System.Collections.ArrayList", "Clear A;Count B;"},
              Case{L"Imports Col = System.Collections\r\nSub Main()\r\n  Col.ArrayList", "Clear A;Count B;"},
              Case{L"Sub Main()\r\n  Dim d As Dictionary(Of String, Integer)\r\n  d", "Add A;Count B;"},
              Case{L"Private d As Dictionary(Of String, Integer)\r\nSub Main()\r\n  d", "Add A;Count B;"}}) {
            CAPTURE(Narrow(c.text));
            CHECK(Narrow(TypeInNetModule({c.text, L"."}).items) == c.items);
        }
        std::string asked;
        for (const auto& question : bridge.knowledge.asked)
            asked += std::to_string(question.flags) + ":" + Narrow(question.prefix) + " ";
        CAPTURE(asked);
        // A generic type's arguments are asked for their qualified names, and make the name the bridge knows.
        CHECK(bridge.WasAsked(kTypeName | kQualified, L"String"));
        CHECK(bridge.WasAsked(kTypeName | kQualified, L"Integer"));
        CHECK(bridge.WasAsked(kTypeName, kDictionary));
    }
    CoUninitialize();
}

TEST_CASE("in KVB.NET an enumeration's members are offered for a parameter under the enumeration's name")
{
    CoInitialize(nullptr);
    test_bridge::FakeBridge bridge;
    const Shown shown = TypeInNetModule({L"Enum Colour\r\n  Red\r\n  Green\r\nEnd Enum\r\n"
                                         L"Sub Paint(n As Long, c As Colour)\r\nEnd Sub\r\nSub Main()\r\n  Paint",
                                         L" 1,"});
    CHECK(Narrow(shown.items) == "Colour.Green E;Colour.Red E;");
    CoUninitialize();
}

// Without a bridge the engine offers no .NET dialect: the module keeps the COM dialect. With a bridge that knows no
// names the module is a KVB.NET one and asks, but hears nothing. Either way the lines that the bridge would complete
// open nothing.
TEST_CASE("without a bridge, or with one that knows nothing, the lines the bridge completes offer nothing")
{
    CoInitialize(nullptr);
    for (const bool silentBridge : {false, true}) {
        CAPTURE(silentBridge);
        std::unique_ptr<test_bridge::FakeBridge> bridge;
        if (silentBridge) bridge = std::make_unique<test_bridge::FakeBridge>();
        {
            Editor editor;
            REQUIRE(editor.window);
            auto* unit = reinterpret_cast<_CodeUnit*>(SendMessageW(editor.window, JMM_CODEUNIT, 0, 0));
            REQUIRE(unit);
            CHECK((CU_Special(unit, kNetUtility, 0) != 0) == silentBridge);
            unit->Release();
        }
        for (const Typed& typed :
             {Typed{L"Imports", L" "}, Typed{L"Imports System", L"."}, Typed{L"Imports Col = ", L""},
              Typed{L"Sub Main()\r\n  t = GetType", L"("}, Typed{L"Sub Main()\r\n  a = DirectCast", L"(x,"},
              Typed{L"Sub Main()\r\n  Dim a As New ArrayList", L"("},
              Typed{L"Sub Main()\r\n  Dim d As Dictionary(Of String, Integer)\r\n  d", L"."}}) {
            CAPTURE(Narrow(std::wstring(typed.text) + typed.keys));
            CHECK(TypeInNetModule(typed).items.empty());
        }
        CHECK(TypeInNetModule({L"Sub Main()\r\n  Dim a As New ArrayList", L"("}).tip.empty());
        CHECK(TypeInNetModule({L"Sub Main()\r\n  Dim l As List", L"(Of "}).tip.empty());
        if (bridge) CHECK_FALSE(bridge->knowledge.asked.empty());
    }
    CoUninitialize();
}
