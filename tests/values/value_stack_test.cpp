// The operand stack, and the lifetime of what its values refer to.
#include "engine/core/values/array_values.h"
#include "engine/core/values/storage.h"
#include "engine/core/values/string_values.h"
#include "engine/core/values/value_stack.h"
#include "tests/support/memory.h"

#include <doctest.h>

using namespace kvb;

namespace {

/// Runs code on its way out, as an object with a Terminate event does.
class BusyValue final : public KV_StrValue {
public:
    explicit BusyValue(ValueStack& stack) : KV_StrValue(Bstr(L"mine")), stack_(stack) {}
    ~BusyValue() override
    {
        for (int i = 0; i < 1000; ++i) stack_.PushNumber<VT_R8>(i);
        stack_.PopN(1000);
        CHECK(text_.View() == L"mine");
    }

private:
    ValueStack& stack_;
};

} // namespace

TEST_CASE("temporaries survive the growth of the stack, and give their memory back")
{
    ValueStack stack;
    const auto fillAndEmpty = [&] {
        for (int i = 0; i < 3000; ++i) {
            stack.PushNumber<VT_I4>(i);
            stack.Emplace<KV_StrValue>(Bstr(L"text"));
        }
        int misplaced = 0;
        for (int i = 3000; i-- > 0; stack.PopN(2)) misplaced += stack.FromTop(1).GetInt32() != i;
        return misplaced;
    };
    CHECK(fillAndEmpty() == 0);
    const size_t settled = test::HeapBytesInUse();
    CHECK(fillAndEmpty() == 0);
    CHECK(test::HeapBytesInUse() <= settled);
    CHECK(stack.Count() == 0);
}

TEST_CASE("a pop leaves a lent value alone, and a dying value may use the stack")
{
    ValueStack stack;
    KV_VarStrValue variable;
    variable.SetText(L"kept");
    stack.Push(variable);
    stack.Emplace<BusyValue>(stack);
    stack.PopTo(0);
    CHECK(variable.ToOwnedWString(TextMode::Locale) == L"kept");
}

TEST_CASE("nothing is popped below the floor")
{
    ValueStack stack;
    stack.Pop();
    CHECK(stack.Top().IsEmpty());
    stack.PushNumber<VT_I2>(1);
    stack.PushNumber<VT_I2>(2);
    stack.SetCrashLimit(1);
    stack.PopN(2);
    CHECK(stack.Count() == 2);
    stack.Pop();
    stack.Pop();
    CHECK(stack.Count() == 1);
}

TEST_CASE("a storage unlocks its array once, however often it moves")
{
    const SafeArray array(SafeArrayCreateVector(VT_I4, 0, 3));
    SAFEARRAY* slot = array.Get();
    KV_RefArrayValue holder(ArrayRef(&slot, KV_INT32), -1);
    {
        KV_Storage first(holder.Array(), holder);
        const KV_Storage second = std::move(first);
        CHECK(array->cLocks == 1);
        CHECK_FALSE(second.IsTemporary());
    }
    CHECK(array->cLocks == 0);
    CHECK(slot == array.Get());
}
