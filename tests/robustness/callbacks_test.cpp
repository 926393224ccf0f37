// A host that pulls things away from under a macro, at every point at which it gets control.
#include "tests/support/host.h"
#include "tests/support/memory.h"

#include <doctest.h>

namespace test {
namespace {

// Runs one macro again and again while the host does something disruptive from inside a callback,
// one callback later on each run, until a run ends before that callback is reached. The test case
// holds the sabotages and the growing turn number; RunWithSabotage does a single run with a host
// of its own. The callbacks, except DoEvents, share one countdown that decides when to act.
// References and library objects are checked after each run, and the heaps after each sabotage.
const std::string kHelper = R"(VERSION 1.0 CLASS
Attribute VB_Name = "Helper"
Public Event Changed(text As String)
Private Sub Class_Initialize()
    App.Poke
End Sub
Private Sub Class_Terminate()
    App.Poke
End Sub
Public Function Work(text As String)
    RaiseEvent Changed(text)
    Work = text & App.Poke(text)
End Function
)";

// The call to Poke stands between two uses of text, so the host acts while the expression is half
// evaluated. Texts is public so that a sabotage can erase it by name from outside.
const std::string kLibrary = R"(
Public Texts() As String
Function Twice(text)
    Twice = text & App.Poke & text
End Function
)";

// The elements of Texts are passed without ByVal, so erasing the array in a callback hits a
// procedure that still refers to one. With likewise keeps using the object after Watched is set to
// Nothing. Texts(0) is never filled, so a run that gets to the last line ends in a division by
// zero.
const std::string kMain = R"('#Uses "Helper.cls"
'#Uses "library"
Dim WithEvents Watched As Helper
Sub Watched_Changed(text As String)
    Debug.Print text
End Sub
Sub Main
    ReDim Texts(2)
    Set Watched = New Helper
    With Watched
        Debug.Print Twice(Texts(1)) & .Work(Texts(2)) & CallByName(Watched, "Work", vbMethod, "a") & Eval("Twice(1) + Empty")
    End With
    MacroRun "inner"
    DoEvents
    Debug.Print 1 / Len(Texts(0))
End Sub
)";

struct Sabotage {
    const char* name;
    std::function<void(Host&)> act;
};

/// Acts the `turn`th time that the host is called. False when there were not so many.
bool RunWithSabotage(const Sabotage& sabotage, int turn)
{
    // Made outside the host's block, so that its references can be counted once the host is gone.
    const auto application = kvb::MakeCom<ScriptedObject>();
    {
        Host host;
        host.modules = {{"Helper.cls", kHelper}, {"library", kLibrary}, {"inner", "Sub Main\nApp.Poke\nEnd Sub\n"}};
        const auto called = [&] {
            // The countdown drops before the sabotage acts, so callbacks that the sabotage itself
            // causes see a negative turn and do not act again. With turn 2, the calls see 2, 1 and
            // 0, and the third one acts.
            if (turn-- == 0) sabotage.act(host);
        };
        application->Define(L"Poke", [&](ScriptedObject::Call& call) {
            called();
            call.result = call.arguments.cArgs ? Variant(L"text") : Variant();
        });
        host.callback->Define(L"DebugPrint", [&](ScriptedObject::Call&) { called(); });
        // A call that is paused waits for the host.
        host.callback->Define(L"DoEvents", [&](ScriptedObject::Call&) {
            // Halting ends the wait of a macro that a sabotage has paused. This callback is not
            // counted as a turn.
            if (CU_IsStopped(host)) CU_HaltAll(host);
        });
        host.callback->Define(L"MapMacroName", [&](ScriptedObject::Call& call) {
            call.result.CopyFrom(call[1]);
            called();
        });
        host.onNotify = [&](int) { called(); };
        CU_AddExtensionW(host, L"-App.", application.Get());
        CU_LoadW(host, L"library");
        host.Run(kMain);
        if (CU_IsStopped(host) && CU_Continue(host)) CU_Run(host, 0);
        CU_HaltAll(host);
        // The old handler refers to locals of this block, while Class_Terminate may still call
        // Poke as the host is destroyed.
        application->Define(L"Poke", [](ScriptedObject::Call&) {});
    }
    // Only the local pointer may be left; a higher count means that a reference was not released.
    CHECK(ReferenceCountOf(application.Get()) == 1);
    CHECK(CU_FreeLibraryOkay());
    return turn < 0;
}

TEST_CASE("whatever a host does in a callback, the engine stays whole")
{
    StopCachingStrings();
    const Sabotage sabotages[] = {
        {"release the code unit", [](Host& host) { host.unit.Reset(); }},
        {"halt", [](Host& host) { CU_Halt(host); }},
        {"halt all", [](Host& host) { CU_HaltAll(host); }},
        {"shut down", [](Host& host) { CU_Shutdown(host); }},
        {"pause", [](Host& host) { CU_Stop(host); }},
        {"step", [](Host& host) { CU_Step(host); }},
        {"run on", [](Host& host) { CU_Run(host, 0); }},
        {"abandon procedures", [](Host& host) { CU_StackDepthPut(host, 1); }},
        {"jump", [](Host& host) { CU_LineNumPut(host, 8); }},
        {"unload",
         [](Host& host) {
             for (const wchar_t* name : {L"inner", L"main", L"library", L"Helper.cls"}) CU_UnloadW(host, name);
         }},
        {"load",
         [](Host& host) {
             for (const wchar_t* name : {L"library", L"Helper.cls", L"main"}) CU_LoadW(host, name);
         }},
        {"rename", [](Host& host) { CU_RenameW(host, L"library", L"other"); }},
        {"check", [](Host& host) { CU_SyntaxCheckW(host, L"main"); }},
        {"run again", [](Host& host) { CU_RunFileW(host, L"main"); }},
        {"end", [](Host& host) { CU_RunThisW(host, L"End"); }},
        {"erase", [](Host& host) { Take(CU_EvaluateW(host, L"Erase Texts", 0)); }},
        {"drop the object", [](Host& host) { Take(CU_EvaluateW(host, L"Set Watched = Nothing", 0)); }},
        {"remove the extensions", [](Host& host) { CU_RemoveExtensionsW(host, L""); }},
        {"change the callback", [](Host& host) { CU_SetCallBack(host, kvb::MakeCom<ScriptedObject>().Get()); }},
    };
    for (const Sabotage& sabotage : sabotages) {
        int turn = 0;
        for (bool acted = true; acted; ++turn) {
            INFO(std::string(sabotage.name), " at call ", turn);
            acted = RunWithSabotage(sabotage, turn);
        }
        // The last run, which did not act, also raised the turn, so this asks for at least 20 runs
        // that did act.
        CHECK(turn > 20);
        REQUIRE(HeapsAreIntact());
    }
}

} // namespace
} // namespace test
