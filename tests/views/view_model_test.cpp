#include "views/view_model.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace tovra;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const StateCellDef<int>& counter()
{
    static const StateCellDef<int> def{u"testCounter"_s, CellLifetime::kept, [](CellRef&) { return 1; }};
    return def;
}

// A view model as pages write them: a cell mirrored into two properties that
// change together, and actions run through act().
class CounterViewModel : public ViewModel {
    Q_OBJECT
    Q_PROPERTY(int value READ value NOTIFY valueChanged BINDABLE bindableValue)
    Q_PROPERTY(int twice READ twice NOTIFY twiceChanged BINDABLE bindableTwice)
public:
    explicit CounterViewModel(StateContainer& state) : ViewModel(state)
    {
        mirror(counter(), [this](int v) {
            value_ = v;
            twice_ = 2 * v;
        });
    }
    int value() const { return value_; }
    QBindable<int> bindableValue() { return &value_; }
    int twice() const { return twice_; }
    QBindable<int> bindableTwice() { return &twice_; }

    using ViewModel::act;

Q_SIGNALS:
    void valueChanged();
    void twiceChanged();

private:
    Q_OBJECT_BINDABLE_PROPERTY(CounterViewModel, int, value_, &CounterViewModel::valueChanged)
    Q_OBJECT_BINDABLE_PROPERTY(CounterViewModel, int, twice_, &CounterViewModel::twiceChanged)
};

// Fails after a turn of the event loop; *ended tells the test it got there.
QCoro::Task<> failLater(std::shared_ptr<bool> ended)
{
    co_await QCoro::sleepFor(1ms);
    *ended = true;
    throw std::runtime_error("gateway unreachable");
}

TEST(ViewModel, MirrorsTheCellWhileItLivesAndNeverShowsHalfAChange)
{
    StateContainer state;
    auto model = std::make_unique<CounterViewModel>(state);
    EXPECT_EQ(model->value(), 1);
    EXPECT_EQ(model->twice(), 2);

    // A binding over both properties is told once per change and never sees
    // one property new and the other old.
    QProperty<int> sum;
    QList<int> seen;
    sum.setBinding([&] { return model->bindableValue().value() + model->bindableTwice().value(); });
    auto observer = sum.onValueChanged([&] { seen.append(sum.value()); });
    QSignalSpy valueChanged(model.get(), &CounterViewModel::valueChanged);

    state.set(counter(), 5);
    EXPECT_EQ(model->value(), 5);
    EXPECT_EQ(valueChanged.count(), 1);
    EXPECT_EQ(seen, QList<int>{15});

    sum.setBinding([] { return 0; });
    model.reset();
    state.set(counter(), 6); // nobody left to tell; must not touch the dead model
    EXPECT_EQ(state.read(counter()), 6);
}

TEST(ViewModel, AFailedActionIsAnnouncedAndNeverEscapes)
{
    StateContainer state;
    CounterViewModel model(state);
    QSignalSpy failed(&model, &ViewModel::failed);

    model.act(u"save"_s, [] { throw std::runtime_error("disk full"); });
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.takeFirst().at(0).toString(), u"disk full"_s);

    model.act(u"refresh"_s, failLater(std::make_shared<bool>()));
    ASSERT_TRUE(failed.wait(2000));
    EXPECT_EQ(failed.takeFirst().at(0).toString(), u"gateway unreachable"_s);
}

TEST(ViewModel, AnActionEndingAfterItsViewModelIsGoneTellsNobody)
{
    StateContainer state;
    auto model = std::make_unique<CounterViewModel>(state);
    auto ended = std::make_shared<bool>(false);
    model->act(u"refresh"_s, failLater(ended));
    model.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return *ended; }, 20000)); // and finds nobody to tell
}

} // namespace

#include "view_model_test.moc"
