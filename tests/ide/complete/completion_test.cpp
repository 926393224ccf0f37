// The completion texts and the completion list popup, driven as the text area drives them.
#include <doctest.h>

#include "ide/dialogs/browse_model/browse_model.h"
#include "ide/editor/completion/completion_search.h"
#include "ide/editor/popups/auto_fill.h"
#include "ide/editor/popups/auto_parm.h"
#include "tests/support/processor_time.h"
#include <korvane/automation.h>

#include <string>
#include <vector>

using namespace kvb;
using namespace kvb::ide;

namespace {

std::wstring Text(const WString& text) { return text.Text(); }

long ShowList(IDispatch* list, HWND owner, const wchar_t* data)
{
    BSTR text = SysAllocString(data);
    OA_ArgBlock args;
    OA_ArgStart(6, &args);
    OA_ArgAddI4(&args, static_cast<long>(reinterpret_cast<LONG_PTR>(owner)));
    OA_ArgAddI4(&args, 0);
    OA_ArgAddI4(&args, 10);
    OA_ArgAddI4(&args, 10);
    OA_ArgAddI4(&args, 16);
    OA_ArgAddBSTRRef(&args, &text);
    const long window = OA_InvokeI4(list, 3, &args, nullptr);
    SysFreeString(text);
    return window;
}

std::wstring Selected(IDispatch* list)
{
    BSTR text = OA_InvokeBSTRW(list, 2, nullptr, nullptr);
    std::wstring result = text ? text : L"";
    SysFreeString(text);
    return result;
}

/// What a property get of the list answers, for the failures that the texts above cannot show.
HRESULT GetResult(IDispatch* list, DISPID member)
{
    DISPPARAMS none{};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO failure{};
    const HRESULT answer =
        list->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, &failure, nullptr);
    VariantClear(&result);
    SysFreeString(failure.bstrSource);
    SysFreeString(failure.bstrDescription);
    SysFreeString(failure.bstrHelpFile);
    return answer == DISP_E_EXCEPTION ? failure.scode : answer; // the dispatch layer wraps the member's failure
}

void Select(IDispatch* list, const wchar_t* prefix)
{
    OA_ArgBlock put;
    OA_ArgStart(1, &put);
    OA_ArgAddStringW(&put, prefix);
    OA_InvokePut(list, 2, &put, nullptr);
}

} // namespace

TEST_CASE("completion lines read back as named items")
{
    const struct {
        const wchar_t* line;
        const wchar_t* name;
        BrowseKind kind;
    } cases[] = {
        {L"Point J", L"Point", BrowseKind::kRecord}, {L"Colors F", L"Colors", BrowseKind::kEnum},
        {L"Form H", L"Form", BrowseKind::kClass},    {L"App M", L"App", BrowseKind::kPredeclared},
        {L"Odd Q", L"Odd", BrowseKind::kOther},      {L"ab", L"ab", BrowseKind::kOther},
    };
    for (const auto& c : cases) {
        BrowseItem item;
        item.InitFromCompletionText(c.line);
        CHECK(Text(item.name) == c.name);
        CHECK(item.kind == c.kind);
    }
}

TEST_CASE("joined names and the call texts the browser pastes")
{
    CHECK(Text(JoinQualifiedName(L"", L"b")) == L"b");
    CHECK(Text(JoinQualifiedName(L"a", L"")) == L"a");
    CHECK(Text(JoinQualifiedName(L"a", L"b")) == L"a.b");
    CHECK(Text(JoinQualifiedName(L"a.", L"b")) == L"a.b");
    CHECK(Text(JoinQualifiedName(L"a", L"(1)")) == L"a(1)");

    const WString parameters[] = {WString(L"ByVal a As Long"), WString(L"Optional b As String")};
    CHECK(Text(MemberPrototypeText(L"Function:", parameters, 2, L"Long", false)) == L"(a_, b:=_)");
    CHECK(Text(MemberPrototypeText(L"Property Let:", nullptr, 0, L"Long", false)) == L" = _Long");
    CHECK(Text(MemberPrototypeText(L"Const:", parameters, 2, L"Long", true)).empty());
    const WString many[] = {WString(L"x"), WString(L"ParamArray rest()")};
    CHECK(Text(MemberPrototypeText(L"Sub:", many, 2, L"", false)) == L"(x_, ...)");
}

TEST_CASE("the common prefix of completion lines stops at the last dot they share")
{
    CHECK(Text(CommonCompletionPrefix(L"Sys.IO.File H\r\nSys.IO.Path H\r\n")) == L"Sys.IO.");
    CHECK(Text(CommonCompletionPrefix(L"Sys.IO.File H\r\nSys.Net H\r\n")) == L"Sys.");
    CHECK(Text(CommonCompletionPrefix(L"Print A\r\nPrivate A\r\n")).empty());
}

TEST_CASE("the completion list sorts, drops duplicates and selects by the letters typed")
{
    HWND owner =
        CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    REQUIRE(owner);
    ComPtr<IDispatch> list = Adopt(CreateAutoFill());
    REQUIRE(list);
    const UINT closed = RegisterWindowMessageW(kAutoFillEventMessage);
    CHECK(closed != 0);

    CHECK(ShowList(list.Get(), owner, L"Beta A\r\nalpha B\r\nALPHA B\r\ngamma") != 0);
    CHECK(OA_InvokeI4(list.Get(), 6, nullptr, nullptr) == 2);
    Select(list.Get(), L"al");
    CHECK(Selected(list.Get()) == L"alpha");
    Select(list.Get(), L"Bet");
    CHECK(Selected(list.Get()) == L"Beta");
    Select(list.Get(), L"x");
    CHECK(Selected(list.Get()).empty());

    // The arrow keys move the list's own selection, and Selected follows it.
    const HWND box =
        reinterpret_cast<HWND>(static_cast<LONG_PTR>(ShowList(list.Get(), owner, L"Beta A\r\nalpha B\r\n")));
    REQUIRE(box);
    Select(list.Get(), L"al");
    SendMessageW(box, WM_KEYDOWN, VK_DOWN, 0);
    CHECK(Selected(list.Get()) == L"Beta");
    CHECK(OA_InvokeI4(list.Get(), 1, nullptr, nullptr) == 1);

    // Once the list is gone there is nothing selected to read; a second Hide does nothing.
    OA_Invoke(list.Get(), 4, nullptr, nullptr);
    CHECK(GetResult(list.Get(), 2) == E_INVALIDARG);
    CHECK(GetResult(list.Get(), 1) == E_INVALIDARG);
    OA_Invoke(list.Get(), 4, nullptr, nullptr);

    // A thousand members open and re-select quickly.
    std::wstring many;
    for (int i = 0; i < 1000; ++i) many += L"Member" + std::to_wstring(1000 - i) + L" A\r\n";
    const uint64_t start = test::ProcessorMilliseconds();
    CHECK(ShowList(list.Get(), owner, many.c_str()) != 0);
    for (int i = 0; i < 50; ++i) Select(list.Get(), L"Member5");
    const uint64_t elapsed = test::ProcessorMilliseconds() - start;
    MESSAGE("1000 members: open and 50 re-selections in ", elapsed, " ms");
    CHECK(elapsed < 1000);
    CHECK(OA_InvokeI4(list.Get(), 6, nullptr, nullptr) == 1000);
    OA_Invoke(list.Get(), 4, nullptr, nullptr);
    DestroyWindow(owner);
}

TEST_CASE("a library type's member lines are built once: methods, properties and the default property")
{
    std::wstring definition = L"=Big\n0:Value&=NewValue&\n";
    for (int i = 0; i < 1000; ++i) definition += L"Member" + std::to_wstring(i) + L" Times%\n";
    definition += L"Count&\n";
    ComPtr<ITypeInfo> type = Adopt(OA_CreateTypeW(definition.c_str()));
    REQUIRE(type);
    BrowseContext context(nullptr, nullptr, nullptr);
    REQUIRE(context.AddRootLibrary());
    BrowseType* big = context.firstLibrary->AddType(L"Big", nullptr, type.Get(), true, false);
    REQUIRE(big);

    const uint64_t start = test::ProcessorMilliseconds();
    WStringBuilder all;
    big->AppendMemberList(all, 0);
    const uint64_t first = test::ProcessorMilliseconds() - start;
    WStringBuilder again, methods;
    big->AppendMemberList(again, 0);
    big->AppendMemberList(methods, kMethodsOnly);
    const uint64_t elapsed = test::ProcessorMilliseconds() - start;
    MESSAGE("member lines of 1002 members: built in ", first, " ms, with two cached reads ", elapsed, " ms");
    CHECK(elapsed < 1000);

    const std::wstring lines = all.Text();
    CHECK(lines.find(L"Member999 A\r\n") != std::wstring::npos);
    CHECK(lines.find(L"Value C\r\n") != std::wstring::npos);
    CHECK(std::wstring(again.Text()) == lines);
    // Methods only is a filter of the cache: a later full list still has the properties.
    CHECK(std::wstring(methods.Text()).find(L"Value C") == std::wstring::npos);
    CHECK(std::wstring(methods.Text()).find(L"Member0 A") != std::wstring::npos);
    WStringBuilder later;
    big->AppendMemberList(later, 0);
    CHECK(std::wstring(later.Text()).find(L"Value C") != std::wstring::npos);
}

namespace {

/// An object that answers no interface and fails every call.
struct Refusing final : IUnknown {
    STDMETHODIMP QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
};

/// The engine's answer: zero-terminated names, and the (0 To 1, 0 To n-1) array of type and library objects.
void LoadPairs(BrowseContext& context, const std::wstring& names, const std::vector<IUnknown*>& types)
{
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {static_cast<ULONG>(types.size()), 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_UNKNOWN, 2, bounds);
    IUnknown** data = nullptr;
    SafeArrayAccessData(array, reinterpret_cast<void**>(&data));
    for (size_t n = 0; n < types.size(); ++n) {
        data[2 * n] = types[n];
        types[n]->AddRef();
    }
    SafeArrayUnaccessData(array);
    VARIANT answer;
    VariantInit(&answer);
    V_VT(&answer) = VT_ARRAY | VT_UNKNOWN;
    V_ARRAY(&answer) = array;
    context.LoadAnswer(SysAllocStringLen(names.data(), static_cast<UINT>(names.size())), answer);
    VariantClear(&answer);
}

} // namespace

TEST_CASE("an answer's objects that are no type information still use up their names")
{
    ComPtr<ITypeInfo> shapes = Adopt(OA_CreateTypeW(L"=Shapes\nArea#\n"));
    ComPtr<ITypeInfo> app = Adopt(OA_CreateTypeW(L"=App\nQuit\n"));
    REQUIRE(shapes);
    REQUIRE(app);
    Refusing refusing;
    BrowseContext context(nullptr, nullptr, nullptr);
    LoadPairs(context, std::wstring(L"Broken\0$~Shapes\0Ext!\0", 22), {&refusing, shapes.Get(), app.Get()});
    REQUIRE(context.firstLibrary);
    std::vector<std::wstring> names;
    for (BrowseType* type = context.firstLibrary->firstType; type; type = type->nextType)
        names.push_back(type->name.Text());
    CHECK(names == std::vector<std::wstring>{L"Shapes", L"Ext "});
    BrowseType* first = context.firstLibrary->firstType;
    CHECK(first->isSystem);
    CHECK_FALSE(first->instanceBound);
    // A global special type carries its name in front of its members.
    BrowseType* ext = first->nextType;
    CHECK(ext->isGlobal);
    WStringBuilder lines;
    ext->AppendMemberList(lines, 0);
    CHECK(std::wstring(lines.Text()) == L"ExtQuit A\r\n");
    CHECK(context.FindType(nullptr, L"Shapes", false).type == first);
    CHECK(context.FindType(nullptr, L"Nope.Shapes", false).IsEmpty());
}

namespace {

/// Counts the Closed events it gets and remembers the last one's argument.
struct ClosedSink final : IDispatch {
    int closed = 0;
    bool chosen = false;
    IDispatch* list = nullptr;
    std::wstring selected; ///< what the list answered while its Closed event ran
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown || iid == IID_IDispatch ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*, UINT*) override
    {
        if (member != 1) return DISP_E_MEMBERNOTFOUND;
        ++closed;
        chosen = parameters && parameters->cArgs == 1 && V_BOOL(&parameters->rgvarg[0]) == VARIANT_TRUE;
        if (list) selected = Selected(list);
        return S_OK;
    }
};

constexpr GUID kAutoFillEvents = {0xB20ABCF1, 0x3858, 0x11D6, {0x8F, 0x7F, 0x00, 0x00, 0x86, 0x1E, 0xF0, 0x1D}};

} // namespace

TEST_CASE("a double-clicked list closes once: one Closed event, with the clicked entry selected while it runs")
{
    HWND owner =
        CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    REQUIRE(owner);
    ComPtr<IDispatch> list = Adopt(CreateAutoFill());
    REQUIRE(list);
    ComPtr<IConnectionPointContainer> container = Query<IConnectionPointContainer>(list.Get());
    REQUIRE(container);
    ComPtr<IConnectionPoint> point;
    REQUIRE(SUCCEEDED(container->FindConnectionPoint(kAutoFillEvents, point.Put())));
    ClosedSink sink;
    sink.list = list.Get();
    DWORD cookie = 0;
    REQUIRE(SUCCEEDED(point->Advise(&sink, &cookie)));

    const HWND box =
        reinterpret_cast<HWND>(static_cast<LONG_PTR>(ShowList(list.Get(), owner, L"Alpha A\r\nBeta B\r\n")));
    REQUIRE(box);
    RECT item{};
    SendMessageW(box, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    const LPARAM at = MAKELPARAM(item.left + 30, (item.top + item.bottom) / 2);
    SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(box, WM_LBUTTONUP, 0, at);
    SendMessageW(box, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    OA_Invoke(list.Get(), 4, nullptr, nullptr); // Hide after the close: nothing more
    CHECK(sink.closed == 1);
    CHECK(sink.chosen);
    CHECK(sink.selected == L"Beta");
    CHECK(SUCCEEDED(point->Unadvise(cookie)));
    DestroyWindow(owner);
}

TEST_CASE("the parameter tip finds the current argument, or says it has none")
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT regular = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    std::wstring many = L"Many(";
    for (int i = 0; i < 64; ++i) many += (i ? L", p" : L"p") + std::to_wstring(i) + L" As Long";
    many += L")";
    const struct {
        const wchar_t* prototype;
        long index;
        bool found;
    } cases[] = {
        {L"Foo(a, b)", -1, true},
        {L"Foo(a, b)", 1, true},
        {L"Foo(a, b)", 2, false},
        {L"Foo(a, ParamArray b())", 5, true},
        // A Sub's parameters follow its name without parentheses.
        {L"Paint n As Long, c As Colour", 0, true},
        {L"Paint n As Long, c As Colour", 1, true},
        {L"Paint n As Long, c As Colour", 2, false},
        {L"Foo(s = \"x, y\", t)", 1, true},
        {L"Foo(s = \"x, y\", t)", 2, false},
        {many.c_str(), 63, true},
        {many.c_str(), 64, false},
    };
    for (const auto& c : cases) {
        CAPTURE(c.index);
        RECT rect{0, 0, 400, 300};
        CHECK(RenderPrototype(dc, rect, c.prototype, c.index, regular, regular, false) == c.found);
        CHECK(rect.right > 0);
    }
    DeleteDC(dc);
}
