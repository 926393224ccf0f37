// Pools and lists.
#include "engine/core/containers.h"

#include <doctest.h>

#include <deque>

using namespace kvb;

namespace {

struct Named : KV_ {
    explicit Named(OwnedWString text) : name(std::move(text)) {}
    WideText GetName() const override { return name; }
    OwnedWString name;
};

struct Witness {
    ~Witness() { log += id; }
    std::string& log;
    char id;
};

template <size_t Size>
struct Frame : KV_, PooledFrame {
    char bytes[Size];
};

} // namespace

TEST_CASE("a pool destroys its nodes newest first, across chunks")
{
    std::string log;
    {
        NodePool pool;
        pool.Make<Witness>(log, 'a');
        CHECK(pool.CopyText(OwnedWString(5000, L'x')).size() == 5000);
        pool.Alloc(3);
        CHECK(reinterpret_cast<uintptr_t>(pool.Make<Witness>(log, 'b')) % 8 == 0);
        CHECK(log.empty());
    }
    CHECK(log == "ba");
}

TEST_CASE("frames may end in any order, and their memory is used again")
{
    FramePool pool;
    KV_* first = new (pool) Frame<40>;
    KV_* second = new (pool) Frame<40>;
    KV_* huge = new (pool) Frame<100000>;
    const void* address = first;
    first->Destroy();
    huge->Destroy();
    KV_* third = new (pool) Frame<40>;
    CHECK(third == address);
    second->Destroy();
    third->Destroy();
}

TEST_CASE("a list finds the first of a name however it has grown and shrunk")
{
    std::deque<Named> items;
    NamedObjectList<Named> list;
    for (int i = 0; i < 200; ++i) {
        list.Append(&items.emplace_back(L"item" + std::to_wstring(i / 2)));
        REQUIRE(list.IndexOfName(L"ITEM" + std::to_wstring(i / 2)) == i / 2 * 2);
        REQUIRE(list.FindByName(L"item") == nullptr);
    }
    list.RemoveAt(0);
    CHECK(list.FindByName(L"item0") == &items[1]);

    Named replacement(L"Item7");
    list.AddOrReplace(&replacement);
    CHECK(list.Count() == 199);
    CHECK(list.FindByName(L"item7") == &replacement);
}
