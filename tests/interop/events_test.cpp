// The events of host objects.
#include "tests/interop/gadget.h"

#include <doctest.h>

namespace test {
namespace {

// Raises events on a host's COM object and checks which macro code receives them, when it runs and
// what it hands back. The tests connect a gadget to a Host through an extension prefix, a
// WithEvents variable or a handler collection; those that fire it do so through PingOf or from a
// macro. This handler prints the number and doubles it into Reply, so output text and reply
// together show whether it ran. The gadget outlives the connection in several tests, so that its
// listener count can be read afterwards.
const std::string kPingHandler = R"(
Sub G_Pinged(ByVal Number As Long, Reply As Long)
    Debug.Print "pinged " & Number
    Reply = Number * 2
End Sub
)";

// The reply starts at -1, so a Ping that never wrote it would not pass for the 0 expected when no
// handler answers.
LONG PingOf(TestGadget& gadget, LONG number)
{
    LONG reply = -1;
    gadget.Ping(number, &reply);
    return reply;
}

TEST_CASE("an event inside a macro's call runs at once and returns its changes")
{
    const auto gadget = kvb::MakeCom<TestGadget>();
    {
        // The inner block destroys the host before the gadget, so the two checks after it see what
        // the host left behind.
        Host host;
        REQUIRE(CU_AddExtensionW(host, L"{WithEvents}G", gadget.Get()));
        host.modules["events"] = kPingHandler;
        REQUIRE(CU_LoadW(host, L"events"));
        // The handler gets 4 and replies 8. Its line stands before "got 8" because the event runs
        // inside the call.
        CHECK(host.Run("Sub Main\nDebug.Print \"got \" & G.Ping(4)\nEnd Sub\n") == "pinged 4\ngot 8\n");
        CHECK(PingOf(*gadget, 5) == 10);

        // With this setting at 1 the same handler no longer answers: 6 would have given 12, but
        // the reply is 0.
        CU_Special(host, 11, 1);
        CHECK(PingOf(*gadget, 6) == 0);
    }
    CHECK(gadget->ListenerCount() == 0);
    CHECK(ReferenceCountOf(gadget->AsDispatch()) == 1);
}

TEST_CASE("events of a worker thread run later, in order, on the owner's")
{
    const auto gadget = kvb::MakeCom<TestGadget>();
    Host host;
    host.modules["events"] = kPingHandler;
    REQUIRE(CU_AddExtensionW(host, L"events|G:G.", gadget.Get()));
    REQUIRE(CU_LoadW(host, L"events"));

    // Both pings run on the worker, and the sum of their replies becomes its exit code.
    const auto work = [](void* source) __stdcall->DWORD
    {
        return PingOf(*static_cast<TestGadget*>(source), 1) + PingOf(*static_cast<TestGadget*>(source), 2);
    };
    const kvb::KernelHandle worker(CreateThread(nullptr, 0, work, gadget.Get(), 0, nullptr));
    // This wait dispatches no posted messages, so the handlers cannot run before both pings have
    // returned with 0.
    WaitForSingleObject(worker.Get(), INFINITE);
    DWORD replies = 1;
    GetExitCodeThread(worker.Get(), &replies);
    CHECK(replies == 0);
    CHECK(host.output.empty());
    // Only the second handler prints a 2, so finding one means that both have run.
    CHECK(PumpUntil([&] { return host.output.find('2') != host.output.npos; }));
    CHECK(host.TakeOutput() == "pinged 1\npinged 2\n");
}

TEST_CASE("a WithEvents variable listens for as long as it holds the object")
{
    const auto gadget = kvb::MakeCom<TestGadget>();
    Host host;
    REQUIRE(CU_AddExtensionW(host, L"-Source.", gadget.Get()));
    // While G holds the object, Ping(1) is answered with 2; after Set G = Nothing, Ping(2) gets 0.
    // The last Set leaves G connected when the macro ends, which the listener count below needs.
    CHECK(host.Run(GadgetReference() + "Dim WithEvents G As Gadget\n" + kPingHandler + R"(
        Sub Main
            Set G = Source
            Debug.Print "got " & Source.Ping(1)
            Set G = Nothing
            Debug.Print "got " & Source.Ping(2)
            Set G = Source
        End Sub)") == "pinged 1\ngot 2\ngot 0\n");
    CHECK(gadget->ListenerCount() == 0);
}

TEST_CASE("an event without a procedure may open the host's editor")
{
    const auto gadget = kvb::MakeCom<TestGadget>();
    Host host;
    std::string edited;
    host.callback->Define(L"EditEventCode", [&](ScriptedObject::Call& call) { edited = call.Text(1); });
    REQUIRE(CU_AddExtensionW(host, L"{WithEvents}form|G_*", gadget.Get()));
    // No module has a G_Pinged, so the callback is asked for it, by the name made of the prefix's
    // G_ and the event.
    PingOf(*gadget, 1);
    CHECK(edited == "G_Pinged");
}

TEST_CASE("a collection has a handler for each event")
{
    Host host;
    const auto gadget = kvb::MakeCom<TestGadget>();
    REQUIRE(CU_AddExtensionW(host, L"{}", gadget.Get()));
    // Walks the indexes from 0 until no handler comes back, and adopts each one so that it is
    // released.
    const auto prototypes = [](const ComPtr<_Handlers>& handlers) {
        std::string text;
        for (short index = 0; const auto handler = Adopt(CU_HandlersIndex(handlers.Get(), index)); ++index)
            text += Take(CU_HandlerPrototypeW(handler.Get())) + "\n";
        return text;
    };

    const auto first = Adopt(CU_CreateHandlersW(host, L"{Gadget}A_", gadget.Get()));
    const auto second = Adopt(CU_CreateHandlersW(host, L"{Gadget}B_", gadget.Get()));
    REQUIRE(first);
    REQUIRE(second);
    CHECK(prototypes(second) == "Public Sub B_Pinged(ByVal Number As Long, ByRef Reply As Long)\n"
                                "Public Sub B_Closed()\n"
                                "Public Function B_Asked(ByVal Question As String) As Long\n");
    // Names match without regard to case, and index 1 gives the very same handler object, not an
    // equal one.
    CHECK(Adopt(CU_HandlersItem(first.Get(), L"CLOSED")) == Adopt(CU_HandlersIndex(first.Get(), 1)));
    CHECK_FALSE(CU_HandlersItem(first.Get(), L"Opened"));

    // Event lines in the prefix replace the gadget's own events, and a line that does not parse is
    // left out.
    const auto fromLines = Adopt(CU_CreateHandlersW(host, L"C_\r\nGo(ByVal n As Long)\r\nnot an event(", gadget.Get()));
    REQUIRE(fromLines);
    CHECK(prototypes(fromLines) == "Public Sub C_Go(ByVal n As Long)\n");

    // Without an object, the prefix's event lines or the type that it names are the source.
    const auto linesAlone = Adopt(CU_CreateHandlersW(host, L"D_\r\nStop()", nullptr));
    REQUIRE(linesAlone);
    CHECK(prototypes(linesAlone) == "Public Sub D_Stop()\n");
    const auto namedAlone = Adopt(CU_CreateHandlersW(host, L"{Gadget}E_", nullptr));
    REQUIRE(namedAlone);
    CHECK(Adopt(CU_HandlersItem(namedAlone.Get(), L"Closed")));
    CHECK_FALSE(CU_CreateHandlersW(host, L"F_", nullptr));
}

} // namespace
} // namespace test
