#include "common/resume_soon.h"

#include <QCoreApplication>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace tovra;

namespace {

// Where a parked coroutine waits until the test wakes it.
struct Parking {
    std::coroutine_handle<> handle;
};

struct Park {
    Parking* parking;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept { parking->handle = h; }
    void await_resume() const noexcept {}
};

// Parks, then logs its name; wakes `next` (when given) once it has resumed.
QCoro::Task<void> parked(Parking& parking, QStringList& log, QString name, Parking* next = nullptr)
{
    co_await Park{&parking};
    log.append(name + u" resumed"_qs);
    if (next)
        resumeSoon(next->handle);
    log.append(name + u" done"_qs);
}

TEST(ResumeSoon, insideAScopeTheCoroutineResumesWhenTheOutermostScopeCloses)
{
    QStringList log;
    Parking a;
    auto task = parked(a, log, u"a"_qs);
    {
        ResumeAfterScope outer;
        {
            ResumeAfterScope inner;
            resumeSoon(a.handle);
            EXPECT_TRUE(log.isEmpty()) << "never from inside the waking call";
        }
        EXPECT_TRUE(log.isEmpty()) << "an inner scope does not end the step";
        log.append(u"step ends"_qs);
    }
    EXPECT_EQ(log, (QStringList{u"step ends"_qs, u"a resumed"_qs, u"a done"_qs}));
}

TEST(ResumeSoon, aResumedCoroutineIsOutsideTheScopeThatResumedIt)
{
    QStringList log;
    Parking a, b, c, d;
    auto taskB = parked(b, log, u"b"_qs);
    auto taskA = parked(a, log, u"a"_qs, &b);
    auto taskD = parked(d, log, u"d"_qs);
    // c stands for a frame handled in a nested event loop: its own scope
    // delivers what it wakes at once, not when the outer scope is done.
    auto taskC = [](Parking& self, Parking& next, QStringList& out) -> QCoro::Task<void> {
        co_await Park{&self};
        {
            ResumeAfterScope nested;
            resumeSoon(next.handle);
        }
        out.append(u"c done"_qs);
    }(c, d, log);
    {
        ResumeAfterScope scope;
        resumeSoon(a.handle);
        resumeSoon(c.handle);
    }
    // b was woken by a while a ran: it waits for the event loop.
    EXPECT_EQ(log, (QStringList{u"a resumed"_qs, u"a done"_qs, u"d resumed"_qs, u"d done"_qs, u"c done"_qs}));
    QCoreApplication::processEvents();
    EXPECT_EQ(log.mid(5), (QStringList{u"b resumed"_qs, u"b done"_qs}));
}

TEST(ResumeSoon, outsideAScopeTheCoroutineResumesFromTheEventLoop)
{
    QStringList log;
    Parking a;
    auto task = parked(a, log, u"a"_qs);
    resumeSoon(a.handle);
    EXPECT_TRUE(log.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{u"a resumed"_qs, u"a done"_qs}));
}

} // namespace
