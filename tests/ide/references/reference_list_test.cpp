// The references dialog's lists as data: module lines placed on candidates, the host's libraries, the priority
// order and the block written back; registered libraries of the sample type library; assemblies through a bridge.
#include <windows.h>

#include "ide/dialogs/references/reference_list.h"
#include "library/ide_services.h"
#include "tests/ide/references/reference_support.h"
#include "tests/ide/references/sample_library.h"
#include "tests/support/fake_net_bridge.h"

#include <doctest.h>

#include <string>

using namespace kvb::ide;
using test_refs::kSampleGuid;
using test_refs::Narrow;
using test_refs::SamplePath;

namespace {

std::unique_ptr<Reference> Candidate(const wchar_t* description, const wchar_t* guid, const wchar_t* version, int major,
                                     int minor)
{
    return std::make_unique<ComReference>(description, guid, version, L"0", L"C:\\lib.tlb", L"", major, minor, false);
}

WString Block(const ReferenceList& list)
{
    WString block;
    list.AppendBlock(block);
    return block;
}

std::string Order(ReferenceList& list)
{
    std::string order;
    for (int i = 0; i < list.Count(); ++i) {
        if (i) order += ", ";
        order += Narrow(list.At(i)->GetName());
        if (list.At(i)->fixed)
            order += " (fixed)";
        else if (list.At(i)->checked)
            order += " (checked)";
    }
    return order;
}

/// A list of three registered libraries, A, B and C, in their sorted order.
void AddThree(ReferenceList& list)
{
    list.AddCandidate(Candidate(L"Charlie", L"{C}", L"1.0", 1, 0), true);
    list.AddCandidate(Candidate(L"Alpha", L"{A}", L"1.0", 1, 0), true);
    list.AddCandidate(Candidate(L"Bravo", L"{B}", L"1.0", 1, 0), true);
}

} // namespace

TEST_CASE("A module's lines go to the top in their order, and OK writes them back unchanged")
{
    test_refs::Environment env;
    ReferenceList list(env, false);
    AddThree(list);
    CHECK(Order(list) == "Alpha, Bravo, Charlie");
    const wchar_t* module = L"'#Reference {A}#1.0#0#C:\\lib.tlb#Alpha\r\n"
                            L"'#Reference {B}#1.0#0#C:\\lib.tlb#Bravo\r\n"
                            L"'#Reference Tools>\r\n"; // not for this list
    list.Finish(module, {});
    CHECK(Order(list) == "Bravo (checked), Alpha (checked), Charlie");
    CHECK(Narrow(Block(list)) ==
          "'#Reference {A}#1.0#0#C:\\lib.tlb#Alpha\r\n'#Reference {B}#1.0#0#C:\\lib.tlb#Bravo\r\n");

    // A third one moved above them and checked is written last: it has the highest priority.
    list.Swap(1);
    list.Swap(0);
    CHECK(Block(list).Find(L"Charlie") < 0); // moving does not check it
    list.At(0)->checked = true;
    CHECK(Narrow(Block(list)) ==
          "'#Reference {A}#1.0#0#C:\\lib.tlb#Alpha\r\n'#Reference {B}#1.0#0#C:\\lib.tlb#Bravo\r\n"
          "'#Reference {C}#1.0#0#C:\\lib.tlb#Charlie\r\n");
}

TEST_CASE("The host's libraries are fixed at the top and never written; the module's own ones stay the module's")
{
    test_refs::Environment env;
    ReferenceList list(env, false);
    AddThree(list);
    // The engine's context of the sheet also holds Alpha, because the module's line gave it to the code unit.
    list.Finish(L"'#Reference {A}#1.0#0#C:\\lib.tlb#Alpha\r\n",
                {{WString(L"'#Reference {C}#1.0#0#"), WString(L"CharlieLib")},
                 {WString(L"'#Reference {A}#1.0#0#"), WString(L"AlphaLib")},
                 {WString(L"'#Reference {D}#1.0#0#"), WString(L"Delta")}});
    CHECK(Order(list) == "Delta (fixed), Charlie (fixed), Alpha (checked), Bravo");
    CHECK(list.FirstFreeIndex() == 2);
    CHECK(Narrow(Block(list)) == "'#Reference {A}#1.0#0#C:\\lib.tlb#Alpha\r\n");
    // A library picked from a file afterwards comes last, below the fixed ones, and is written.
    auto picked = Candidate(L"Aardvark", L"{P}", L"1.0", 1, 0);
    picked->checked = true;
    CHECK(list.AddCandidate(std::move(picked), true) == 4);
    CHECK(Narrow(Block(list)) ==
          "'#Reference {P}#1.0#0#C:\\lib.tlb#Aardvark\r\n'#Reference {A}#1.0#0#C:\\lib.tlb#Alpha\r\n");

    // Entries above the lowest fixed one are fixed too, and a list of fixed entries only selects its last.
    ReferenceList hosts(env, false);
    hosts.AddCandidate(Candidate(L"Alpha", L"{A}", L"1.0", 1, 0), true);
    hosts.Finish(L"", {{WString(L"'#Reference {D}#1.0#0#"), WString(L"Delta")}});
    hosts.AddCandidate(Candidate(L"Echo", L"{E}", L"1.0", 1, 0), false);
    CHECK(Order(hosts) == "Delta (fixed), Echo, Alpha");
}

TEST_CASE("Damaged and unknown lines stay in the list and come back unchanged")
{
    test_refs::Environment env;
    ReferenceList list(env, false);
    AddThree(list);
    const std::wstring huge(1 << 20, L'x');
    const std::wstring module =
        L"'#Reference {not-a-guid}#1.0#0#C:\\nowhere.tlb#Broken\r\n"
        L"'#Reference {5E0B7A12-0000-0000-0000-00000000DEAD}#ffffffff.ffffffff#0#C:\\gone.tlb#Gone#\r\n"
        L"'#Reference {}C:\\lib\\by file.tlb\r\n"
        L"'#Reference {H}#1.0#0#" +
        huge + L"#Huge\r\n";
    list.Finish(module.c_str(), {});
    CHECK(list.Count() == 7);
    CHECK(Block(list).Equals(module.c_str())); // compared, not shown: the line is a megabyte long
    for (int i = 0; i < list.Count(); ++i) list.At(i)->Resolve(env);
    CHECK(list.At(2)->bad); // not registered
    CHECK(Narrow(list.At(2)->GetDisplayText(env)) == "Bad reference: Gone");
    CHECK_FALSE(list.At(3)->bad); // a damaged GUID is never looked up
    CHECK(Block(list).Equals(module.c_str()));
}

// ---- The sample type library in two versions ----

namespace {

/// The registered candidates of the sample library only.
void AddSampleCandidates(ReferenceList& list)
{
    std::vector<std::unique_ptr<Reference>> found;
    REQUIRE(EnumRegisteredTypeLibs(found));
    for (auto& reference : found)
        if (static_cast<ComReference&>(*reference).guid.Equals(kSampleGuid))
            list.AddCandidate(std::move(reference), true);
}

} // namespace

TEST_CASE("Registered versions of a library: a line names the same version, else the next higher one")
{
    CoInitialize(nullptr);
    {
        test_refs::RegisteredSamples samples;
        HRESULT failure = S_OK;
        const auto read = ReadTypeLibFile(SamplePath("2_0").c_str(), failure);
        REQUIRE(read);
        CHECK(read->checked);
        CHECK(Narrow(read->GetText()) ==
              Narrow((std::wstring(kSampleGuid) + L"#2.0#0#" + SamplePath("2_0") + L"#ReferenceSample").c_str()));
        test_refs::Environment env;
        ReferenceList list(env, false);
        AddSampleCandidates(list);
        REQUIRE(list.Count() == 2);
        CHECK(Narrow(list.At(0)->GetDisplayText(env)) == "Korvane reference sample (1.0)");
        CHECK(Narrow(list.At(1)->GetDisplayText(env)) == "Korvane reference sample (2.0)");
        CHECK(Narrow(list.At(1)->GetLocation()) == Narrow(SamplePath("2_0").c_str()));

        const std::wstring line = std::wstring(L"'#Reference ") + kSampleGuid + L"#1.5#0#C:\\old.tlb#Old sample";
        list.Finish((line + L"\r\n").c_str(), {});
        CHECK(Order(list) == "Korvane reference sample (checked), Korvane reference sample");
        auto& chosen = static_cast<ComReference&>(*list.At(0));
        CHECK(chosen.major == 2);
        CHECK(Narrow(Block(list)) == Narrow((std::wstring(L"'#Reference ") + kSampleGuid + L"#2.0#0#" +
                                             SamplePath("2_0") + L"#Korvane reference sample\r\n")
                                                .c_str()));

        // A version too large for a library, or one that overflows, takes no registered version: it stays itself.
        for (const wchar_t* version : {L"10000.0", L"ffffffff.ffffffff"}) {
            ReferenceList huge(env, false);
            AddSampleCandidates(huge);
            const std::wstring hugeLine =
                std::wstring(L"'#Reference ") + kSampleGuid + L"#" + version + L"#0#C:\\x.tlb#Huge#\r\n";
            huge.Finish(hugeLine.c_str(), {});
            CHECK(huge.Count() == 3);
            CHECK(Narrow(Block(huge)) == Narrow(hugeLine.c_str()));
        }

        // The same version is taken at once, and resolving names the library.
        ReferenceList exact(env, false);
        AddSampleCandidates(exact);
        exact.Finish((std::wstring(L"'#Reference ") + kSampleGuid + L"#1.0#0#p#d#Alias\r\n").c_str(), {});
        auto& one = static_cast<ComReference&>(*exact.At(0));
        CHECK(one.major == 1);
        CHECK(Narrow(one.name) == "Alias"); // an unchecked entry takes the line's alias
        ComReference unnamed(L"", kSampleGuid, L"2.0", L"0", L"", L"", 2, 0, true);
        unnamed.Resolve(env);
        CHECK(unnamed.resolved);
        CHECK(Narrow(unnamed.name) == "ReferenceSample");
        CHECK(Narrow(unnamed.description) == "Korvane reference sample");

        // The line that the editor writes for a library it has loaded.
        GUID guid{};
        IIDFromString(kSampleGuid, &guid);
        ITypeLib* loaded = nullptr;
        REQUIRE(LoadTypeLibFromRegistry(guid, 2, 0, 0, &loaded) == S_OK);
        CHECK(Narrow(WriteComReferenceLine(loaded)) ==
              Narrow((std::wstring(L"'#Reference ") + kSampleGuid + L"#2.0#0#").c_str()));
        loaded->Release();
    }
    // A library picked from its file is registered, so that the module's line finds it later.
    GUID guid{};
    IIDFromString(kSampleGuid, &guid);
    ITypeLib* registered = nullptr;
    REQUIRE(FAILED(LoadRegTypeLib(guid, 2, 0, 0, &registered)));
    HRESULT failure = S_OK;
    CHECK(ReadTypeLibFile(SamplePath("2_0").c_str(), failure));
    REQUIRE(SUCCEEDED(LoadRegTypeLib(guid, 2, 0, 0, &registered)));
    registered->Release();
    UnRegisterTypeLib(guid, 2, 0, 0, SYS_WIN32);
    CHECK_FALSE(ReadTypeLibFile(L"C:\\windows\\win.ini", failure)); // not a type library: passed over
    CHECK(failure == S_FALSE);
    CoUninitialize();
}

// ---- Assemblies through the managed bridge ----

namespace {

std::vector<test::FakeNetBridge::Assembly> SomeAssemblies()
{
    return {{L"System, Version=2.0.0.0, Culture=neutral, processorArchitecture=MSIL", L""},
            {L"System, Version=4.0.0.0, Culture=neutral, processorArchitecture=MSIL", L""},
            {L"Native, Version=1.0.0.0, processorArchitecture=AMD64", L""},
            {L"Tools, Version=3.0.0.0, processorArchitecture=MSIL", L"C:\\bin\\Tools.dll"}};
}

} // namespace

TEST_CASE("Assemblies: the cache for this processor, a module line on its best match, a file, the bridge's answers")
{
    const auto bridge = kvb::MakeCom<test::FakeNetBridge>(SomeAssemblies());
    test_refs::Environment env;
    env.bridge = bridge.Get();
    std::vector<std::unique_ptr<Reference>> found;
    EnumGacAssemblies(bridge.Get(), found);
    REQUIRE(found.size() == 2); // the AMD64 assembly is left out

    ReferenceList list(env, true);
    for (auto& reference : found) list.AddCandidate(std::move(reference), true);
    list.Finish(L"'#Reference {A}#1.0#0#p#d\r\n" // not for this list
                L"'#Reference #System, Version=1.0.0.0\r\n"
                L"'#Reference #Missing, Version=1.0.0.0\r\n",
                {{WString(L"mscorlib, Version=4.0.0.0"), WString()}});
    REQUIRE(list.Count() == 4);
    CHECK(Narrow(list.At(0)->GetText()) == "#mscorlib, Version=4.0.0.0");
    CHECK(list.At(0)->fixed);
    CHECK(Narrow(static_cast<NetReference&>(*list.At(2)).displayName) ==
          "System, Version=4.0.0.0, Culture=neutral, processorArchitecture=MSIL"); // the better of the two
    CHECK(list.At(2)->checked);
    CHECK(list.At(1)->checked); // a line found nowhere is checked itself
    list.At(1)->Resolve(env);
    CHECK(list.At(1)->bad);
    list.At(2)->Resolve(env);
    CHECK(list.At(2)->resolved);
    CHECK(Narrow(Block(list)) == "'#Reference #System, Version=4.0.0.0, Culture=neutral, processorArchitecture=MSIL\r\n"
                                 "'#Reference #Missing, Version=1.0.0.0\r\n");

    auto picked = ReadAssemblyFile(bridge.Get(), L"C:\\bin\\Tools.dll");
    REQUIRE(picked);
    CHECK(Narrow(picked->GetText()) == "#Tools, Version=3.0.0.0, processorArchitecture=MSIL, Path=C:\\bin\\Tools.dll");
    picked->Resolve(env);
    CHECK(picked->resolved);
    CHECK_FALSE(ReadAssemblyFile(bridge.Get(), L"C:\\bin\\Other.dll"));
    CHECK(bridge->LiveAssemblies() == 0); // every loaded assembly was let go
}

TEST_CASE("Without .NET the bridge is null: assembly lines match nothing, do not resolve, and are written back")
{
    test_refs::Environment env; // no bridge
    std::vector<std::unique_ptr<Reference>> found;
    EnumGacAssemblies(env.NetBridge(), found);
    CHECK(found.empty());
    ReferenceList list(env, true);
    list.Finish(L"'#Reference #System, Version=4.0.0.0\r\n'#Reference #System, Version=2.0.0.0\r\n", {});
    REQUIRE(list.Count() == 2);
    list.At(0)->Resolve(env);
    CHECK(list.At(0)->bad);
    CHECK(Narrow(Block(list)) == "'#Reference #System, Version=4.0.0.0\r\n'#Reference #System, Version=2.0.0.0\r\n");
    CHECK_FALSE(ReadAssemblyFile(nullptr, L"C:\\bin\\Tools.dll"));
}
