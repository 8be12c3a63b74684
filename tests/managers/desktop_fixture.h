#pragma once
// A state container with fake desktop objects and the log routed to its
// cell, for the managers that follow state into the desktop.
#include "actions/app_container.h"
#include "l10n/app_localizations.h"
#include "models/config.h"
#include "platform/desktop/desktop_objects.h"
#include "providers/app_state_cells.h"
#include "providers/desktop_cells.h"
#include "providers/global_state.h"
#include "providers/state_container.h"
#include "support/fake_desktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace tovra::test {

class DesktopFixture : public ::testing::Test {
protected:
    void SetUp() override { AppLocalizations::load(Locale{u"zh"_qs, {}, u"CN"_qs}); }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        globalState().setContainer(nullptr);
        cells.reset();
    }
    void make(Config config = {}, AppState state = {})
    {
        cells = createStateContainer(state, config, {CellOverride::value(desktopObjectsProvider(), &objects)});
        globalState().setContainer(cells.get());
        globalState().markAttached();
    }
    // The log lines holding the text.
    QStringList logged(const QString& text)
    {
        QStringList out;
        for (const Log& log : cells->read(logsProvider()).list())
            if (log.payload.contains(text))
                out.append(log.payload);
        return out;
    }
    // Turns the event loop until the condition holds or the time is up.
    template <class F>
    bool waitFor(F condition, int ms = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    }
    void connect() { cells->set(runTimeProvider(), std::optional<qint64>(0)); }
    void disconnect() { cells->set(runTimeProvider(), std::nullopt); }

    QStringList journal;
    platform::DesktopObjects objects;
    std::unique_ptr<StateContainer> cells;
};

} // namespace tovra::test
