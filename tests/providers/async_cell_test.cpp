#include "providers/async_cell.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tovra;

namespace {

// A watched source whose deliveries the test makes; it remembers whether the
// cell's subscription is still alive.
struct FakeSource {
    struct Channel {
        QPointer<QObject> owner;
        std::function<void(const QList<int>&)> onData;
        std::function<void(std::exception_ptr)> onError;
    };
    std::shared_ptr<Channel> channel = std::make_shared<Channel>();
    mutable int watches = 0;

    void watch(QObject* owner, std::function<void(const QList<int>&)> onData,
               std::function<void(std::exception_ptr)> onError) const
    {
        ++watches;
        *channel = Channel{owner, std::move(onData), std::move(onError)};
    }
    bool subscribed() const { return !channel->owner.isNull(); }
    void deliver(const QList<int>& v) const { channel->onData(v); }
    void fail(const char* what) const { channel->onError(std::make_exception_ptr(std::runtime_error(what))); }
};

using Numbers = AsyncNotifierMixin<QList<int>>;

} // namespace

TEST(AsyncCell, DataDrivesTheStateAndOnlyDataChangesAreTold)
{
    FakeSource source;
    CellDef<Numbers> numbers{"numbers", CellLifetime::autoDispose,
                             [&](CellRef& ref) { return watchSource<QList<int>>(ref, source); }};
    StateContainer c;
    QObject owner;
    QList<std::optional<QList<int>>> told;
    c.listen(numbers, &owner, [&](const AsyncValue<QList<int>>& v) { told.append(v.value); });
    EXPECT_EQ(c.read(numbers).state, AsyncState::loading);
    EXPECT_FALSE(c.read(numbers).value.has_value());

    source.deliver({}); // none -> an empty list is a change
    source.deliver({}); // equal: nobody told
    source.deliver({1, 2});
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[0], QList<int>{});
    EXPECT_EQ(told[1], (QList<int>{1, 2}));

    // An error keeps the data; with equal data it is stored without waking anybody.
    source.fail("query broke");
    const auto failed = c.read(numbers);
    EXPECT_EQ(failed.state, AsyncState::error);
    EXPECT_EQ(failed.value, (QList<int>{1, 2}));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(told.size(), 2);

    // The setter replaces the error state with data.
    c.notifier(numbers).setValue({1, 2});
    EXPECT_EQ(c.read(numbers).state, AsyncState::data);
    EXPECT_FALSE(c.read(numbers).error);
    EXPECT_EQ(told.size(), 2);
    c.notifier(numbers).setValue({3});
    EXPECT_EQ(told.size(), 3);

    // Built again: loading, but the last data stays until the next delivery.
    c.invalidate(numbers);
    EXPECT_EQ(c.read(numbers).state, AsyncState::loading);
    EXPECT_EQ(c.read(numbers).value, QList<int>{3});
    EXPECT_EQ(source.watches, 2);
}

TEST(AsyncCell, TheSubscriptionEndsWithTheCellAndStartsAgainWithIt)
{
    FakeSource source;
    CellDef<Numbers> numbers{"numbers", CellLifetime::autoDispose,
                             [&](CellRef& ref) { return watchSource<QList<int>>(ref, source); }};
    StateContainer c;
    auto owner = std::make_unique<QObject>();
    c.listen(numbers, owner.get(), [](const AsyncValue<QList<int>>&) {});
    source.deliver({7});
    EXPECT_TRUE(source.subscribed());

    owner.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(c.exists(numbers));
    EXPECT_FALSE(source.subscribed());

    // Watched again: a fresh cell, loading without data, subscribed anew.
    QObject again;
    c.listen(numbers, &again, [](const AsyncValue<QList<int>>&) {});
    EXPECT_TRUE(source.subscribed());
    EXPECT_EQ(source.watches, 2);
    EXPECT_EQ(c.read(numbers).state, AsyncState::loading);
    EXPECT_FALSE(c.read(numbers).value.has_value());
}
