// What a host lends to the engine, it gets back: memory, handles and references.
#include "tests/support/host.h"
#include "tests/support/memory.h"

#include <doctest.h>

#include <memory>
#include <optional>
#include <vector>

namespace test {
namespace {

/// Kernel handles are small multiples of four. Wine has no count of them, nor of the others.
long CountKernelHandles()
{
    long count = 0;
    DWORD flags;
    // The loop probes 1023 values, 4 to 4092. A handle numbered 4096 or higher is outside the
    // count, which serves for comparing two moments and not as a total.
    for (uintptr_t handle = 4; handle < 4096; handle += 4)
        count += GetHandleInformation(reinterpret_cast<HANDLE>(handle), &flags) != FALSE;
    return count;
}

/// The low word of a GDI handle is an index, and serves as a short form of it.
long CountGdiObjects()
{
    long count = 0;
    for (uintptr_t index = 1; index < 0x4000; ++index) count += GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0;
    return count;
}

/// Top-level and message-only ones. The Enum functions take a snapshot, which other programs' windows cannot upset.
long CountWindows()
{
    long count = 0;
    // Counts the windows that the calling thread created; those of other threads, even in this
    // process, are passed over. Returning FALSE would end the enumeration at the first window.
    const WNDENUMPROC countOurs = [](HWND window, LPARAM total) __stdcall->BOOL
    {
        *reinterpret_cast<long*>(total) += GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
        return TRUE;
    };
    // A message-only window has a hidden system window as its parent, and asking the probe for it
    // gives a root under which to enumerate the others. The probe adds one to each count, so it
    // cancels out when two counts are compared.
    const kvb::WindowHandle probe(
        CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
    EnumChildWindows(GetAncestor(probe.Get(), GA_PARENT), countOurs, reinterpret_cast<LPARAM>(&count));
    // Tested before EnumWindows adds to the same total, for a top-level window could otherwise
    // hide that the first enumeration had found nothing.
    REQUIRE(count > 0); // the probe itself
    EnumWindows(countOurs, reinterpret_cast<LPARAM>(&count));
    return count;
}

// Constructing a Usage is the measurement: the initialisers run in the order of the members, so
// the heap is read before the other counts make their calls.
struct Usage {
    long bytes = HeapBytesInUse();
    long kernelHandles = CountKernelHandles();
    long gdiObjects = CountGdiObjects();
    long windows = CountWindows();
};

/// The system's timer threads come and go, with a little memory and a few handles.
void CheckFlatSince(const Usage& before)
{
    const Usage after;
    INFO("growth: ", after.bytes - before.bytes, " bytes, ", after.kernelHandles - before.kernelHandles, " handles");
    // The bound is tight for the long tests: over a thousand cycles, a loss of one byte in each,
    // or of five bytes in one ending out of five, already makes 1000 and fails.
    CHECK(after.bytes - before.bytes < 1000);
    CHECK(after.kernelHandles - before.kernelHandles < 5);
    // Fonts, pictures and windows get no allowance, unlike bytes and handles. A fall is accepted,
    // a rise by one is not.
    CHECK(after.gdiObjects <= before.gdiObjects);
    CHECK(after.windows <= before.windows);
}

ComPtr<ScriptedObject> MakeApplication()
{
    auto application = kvb::MakeCom<ScriptedObject>();
    // The handler keeps a plain pointer. The object owns its handlers, so a ComPtr captured here
    // would make it hold a reference to itself, and its count could not come back to 1.
    IDispatch* self = application.Get();
    application->Define(L"Self", [=](ScriptedObject::Call& call) { call.result = Variant(self); });
    application->Define(L"Name", [](ScriptedObject::Call& call) { call.result = Variant(L"the application"); });
    return application;
}

// `Other` lets two instances refer to each other, and a zero `divisor` makes `Share` fail inside
// the class while it holds its arguments, with the surplus ones in `rest`.
const std::string kPartClass = R"(VERSION 1.0 CLASS
Attribute VB_Name = "Part"
Public Other As Object
Public Label As String
Public Function Share(ByVal text As String, divisor, ParamArray rest())
    Share = Len(text) / divisor
End Function
)";

TEST_CASE("a thousand code units leave nothing behind, however their runs end")
{
    // When the ending statement is reached, much is still held: two Parts in a reference cycle,
    // the application in a module variable and in an array within a record, an open file and an
    // unfinished With block.
    const std::string beginning = R"('#Uses "Part.cls"
        Type Entry
            Key As String
            Values() As Variant
        End Type
        Dim Kept As Object, Entries(3) As Entry
        Sub Main
            Dim first As New Part, second As New Part
            Set first.Other = second
            Set second.Other = first
            Set Kept = App.Self
            Entries(1).Values = Array(App.Name, App.Self, first)
            Open Environ("WINDIR") & "\win.ini" For Input Shared As #1
            With App.Self
    )";
    struct {
        const char* statement;
        long error;
    } const endings[] = {
        {"Debug.Print .Name", 0}, {"End", 0}, {"Stop", 0}, {"x = .Name & 1 / Len(x)", 10061}, {"x = (", 10539}};

    StopCachingStrings();
    const auto application = MakeApplication();
    const auto cycles = [&](size_t count) {
        for (size_t cycle = 0; cycle < count; ++cycle) {
            // The endings take turns, so 20 cycles run each of the five 4 times and 1000 cycles
            // run each 200 times. Both counts are multiples of five, which keeps the shares equal.
            const auto& [statement, error] = endings[cycle % std::size(endings)];
            Host host;
            host.modules["Part.cls"] = kPartClass;
            CU_AddExtensionW(host, L"-App.", application.Get());
            host.Run(beginning + statement + "\nEnd With\nEnd Sub\n");
            // This makes sure that a cycle ended in the way its entry names; otherwise the memory
            // check could pass without having tested that ending.
            REQUIRE(host.LastError() == error);
        }
    };
    // Whatever is set up once and then kept exists after these cycles, so that it does not count
    // as growth.
    cycles(20);
    const Usage before;
    cycles(1000);
    CheckFlatSince(before);
    // The one reference left is the local `application`; those taken by Kept, the arrays and the
    // With blocks must have gone with their hosts.
    CHECK(ReferenceCountOf(application.Get()) == 1);
    CHECK(CU_FreeLibraryOkay());
}

TEST_CASE("a hundred thousand trapped errors leave nothing behind")
{
    StopCachingStrings();
    Host host;
    const auto application = MakeApplication();
    // Filled in the middle of the run, when the macro calls App.Begin, and so empty until then.
    std::optional<Usage> before;
    ULONG references = 0;
    // The reference count is noted here because the running macro and the host hold references of
    // their own, so that 1 would be the wrong number to expect in App.Finish. Both handlers
    // capture `application` by reference, which adds none.
    application->Define(L"Begin", [&](ScriptedObject::Call&) {
        before.emplace();
        references = ReferenceCountOf(application.Get());
    });
    // Measured while the same run goes on: what would be released only at the end of the run still
    // shows as growth.
    application->Define(L"Finish", [&](ScriptedObject::Call&) {
        CheckFlatSince(*before);
        CHECK(ReferenceCountOf(application.Get()) == references);
    });
    CU_AddExtensionW(host, L"-App.", application.Get());
    host.modules["Part.cls"] = kPartClass;
    // Each round traps ten errors. Eight go to Trap: two divisions by Zero, a Thrower among
    // arguments, Texts(i + 2) past its bound of 2, Mid from 0, an unknown member, a Thrower in a
    // Case and CLng of a name. Two go to Leave: a Thrower within With, For Each and Select, whose
    // Resume Left1 abandons all three blocks, and the failing Eval, which resumes at Left2. Ten
    // rounds warm up before Trapped is reset, so 10000 rounds give 100000. A statement added to
    // Rounds that fails changes that number.
    CHECK(host.Run(R"('#Uses "Part.cls"
        Dim Trapped As Long, Zero As Long, Texts(2) As String
        Function Thrower(held)
            With held
                Err.Raise 1000, "thrower", "with a text of its own"
            End With
        End Function
        Sub Rounds(count)
            Dim late As Object, early As New Part
            Set late = early
            For i = 1 To count
                On Error GoTo Trap
                x = App.Name & Texts(1) & Array(App.Self, "a" & i)(1) & 1 / Zero
                x = early.Share("a" & i, Zero, App.Self, Texts(1))
                x = late.Share(App.Name, Thrower(App.Self))
                x = App.Name(App.Self, Texts(1), "b" & i, Texts(i + 2))
                x = Mid(App.Name & i, Zero)
                With App.Self
                    x = .Name & .Unknown(.Self)
                    Select Case .Name & i
                    Case "a" & Thrower(.Self)
                        x = 1
                    End Select
                End With
                Select Case App.Name
                Case Is > "a"
                    x = CLng(App.Name)
                End Select
                On Error GoTo Leave
                With App.Self
                    For Each item In Array(.Self, .Name)
                        Select Case .Name
                        Case Else
                            x = .Name & Thrower(New Part)
                        End Select
                    Next
                End With
        Left1:  With New Part
                    .Label = .Label & Eval("App.Name & 1 / Zero")
                End With
        Left2:
            Next
            Exit Sub
        Trap:
            Trapped = Trapped + 1
            Resume Next
        Leave:
            Trapped = Trapped + 1
            If Err.Number = 1000 Then Resume Left1
            Resume Left2
        End Sub
        Sub Main
            Rounds 10
            App.Begin
            Trapped = 0
            Rounds 10000
            App.Finish
            Debug.Print CStr(Trapped)
        End Sub)") == "100000\n");
    CHECK(host.LastError() == 0);
}

TEST_CASE("an idle code unit takes less than 64 KB, also once it has run typed procedures")
{
    constexpr int kUnits = 20;
    constexpr size_t kMostBytes = 64 * 1024;
    // The expected output is 2.5 times the sum of 1 to 1000: 2.5 * 500500 = 1251250.
    const std::string typed = "Function Scaled(ByVal n As Long) As Double\nScaled = n * 2.5\nEnd Function\n"
                              "Sub Main\nDim i As Long, total As Double\nFor i = 1 To 1000\n"
                              "total = total + Scaled(i)\nNext\nDebug.Print CStr(total)\nEnd Sub\n";
    StopCachingStrings();
    CHECK(Host().Run(typed) == "1251250\n"); // fills the caches that every code unit shares
    const auto bytesPerUnit = [&](bool runs) {
        const size_t before = HeapBytesInUse();
        // The hosts stay alive until the function returns, after the heap has been read again, so
        // the difference covers all twenty at once.
        std::vector<std::unique_ptr<Host>> hosts;
        for (int unit = 0; unit < kUnits; ++unit) {
            hosts.push_back(std::make_unique<Host>());
            if (runs) hosts.back()->Run(typed);
        }
        return (HeapBytesInUse() - before) / kUnits;
    };
    const size_t fresh = bytesPerUnit(false), afterRun = bytesPerUnit(true);
    CAPTURE(fresh);
    CAPTURE(afterRun);
    CHECK(fresh < kMostBytes);
    CHECK(afterRun < kMostBytes);
}

TEST_CASE("dialogs give back their windows, fonts and pictures, and take damaged picture files calmly")
{
    StopCachingStrings();
    const auto show = [] {
        Host host;
        OA_IgnoreDialogsSet(FALSE);
        // Driver does its work at action 1. The file has 58 bytes, at positions 0 to 57, but
        // `spoilt` runs to 58: the last of the 59 files matches no position and is written
        // undamaged. As each pass writes all 58 bytes, nothing of the pass before remains. The 7
        // printed is what DlgEnd was given. A CHECK, unlike a REQUIRE, goes on after a failure, so
        // the dialog setting below is still put back.
        CHECK(host.Run(R"(
            Function Driver(item$, action%, supplement&) As Boolean
                If action <> 1 Then Exit Function
                ' A bitmap of one pixel; then each of its bytes in turn is spoilt.
                Dim good, spoilt As Long, position As Long, value As Byte
                good = Array(66,77,58,0,0,0,0,0,0,0,54,0,0,0,40,0,0,0,1,0,0,0,1,0,0,0,1,0,24,0,0,0,0,0,4,0,0,0, _
                             0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,2,3,0)
                For spoilt = 0 To 58
                    Open PicturePath For Binary As #1
                    For position = 0 To 57
                        value = IIf(position = spoilt, 255, good(position))
                        Put #1, , value
                    Next
                    Close #1
                    DlgSetPicture "Art", PicturePath, 0
                Next
                Kill PicturePath
                DlgEnd 7
            End Function
            Function PicturePath()
                PicturePath = Environ("TEMP") & "\kvb-picture.bmp"
            End Function
            Sub Main
                Dim names$(1)
                Begin Dialog UserDialog 200, 100, "Title", "10:Arial", .Driver
                    Picture 0, 0, 50, 50, "no such file", 0, .Art
                    ListBox 50, 0, 50, 50, names(), .List
                    OKButton 0, 60, 50, 20
                End Dialog
                Dim values As UserDialog
                Debug.Print CStr(Dialog(values))
            End Sub)") == "7\n");
        OA_IgnoreDialogsSet(TRUE);
        CHECK(host.LastError() == 0);
    };
    show();
    show();
    const Usage before;
    // Without this, a count that found nothing at all would pass the comparison as 0 against 0.
    REQUIRE(before.gdiObjects > 0);
    // Five rounds suffice, since one handle lost in each makes 5, which the limit of less than 5
    // refuses.
    for (int i = 0; i < 5; ++i) show();
    CheckFlatSince(before);
}

} // namespace
} // namespace test
