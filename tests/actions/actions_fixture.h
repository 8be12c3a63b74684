#pragma once
// A container made as start-up makes it, from an initial AppState and loaded
// settings, with the preferences in a temporary folder and the window's
// services faked.
#include "actions/app_container.h"
#include "platform/protected_storage/protected_storage.h"
#include "preferences/preferences.h"
#include "common/preferences_store.h"
#include "providers/service_cells.h"
#include "support/fake_desktop.h"

#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovra::test {

// Protected storage that counts removals: a save of settings without WebDAV
// settings removes the WebDAV password once, so the count is the number of saves.
class CountingStorage final : public platform::ProtectedStorage {
public:
    bool put(const QString& name, const QByteArray& value) override
    {
        values.insert(name, value);
        return true;
    }
    std::optional<QByteArray> get(const QString& name) const override
    {
        auto it = values.constFind(name);
        return it == values.cend() ? std::nullopt : std::optional<QByteArray>(*it);
    }
    bool remove(const QString& name) override
    {
        values.remove(name);
        ++removals;
        return true;
    }
    QHash<QString, QByteArray> values;
    int removals = 0;
};

class ActionsFixture : public ::testing::Test {
protected:
    static AppState initialState()
    {
        AppState s;
        s.version = 10;
        return s;
    }
    static Config loadedConfig()
    {
        Config c;
        c.currentProfileId = 3;
        c.patchClashConfig.mode = Mode::direct;
        c.patchClashConfig.mixedPort = 7899;
        return c;
    }

    void SetUp() override
    {
        store = PreferencesStore::open(dir.filePath(QStringLiteral("shared_preferences.json")));
        prefs = std::make_unique<Preferences>(store.get(), secrets);
        container = createStateContainer(initialState(), loadedConfig(), extraOverrides());
    }

    QList<CellOverride> extraOverrides()
    {
        return {CellOverride::value(preferencesProvider(), prefs.get()),
                CellOverride::value(frameHookProvider(), static_cast<platform::FrameHook*>(&frames)),
                CellOverride::value(colourSourceProvider(), static_cast<platform::ColourSource*>(&colours))};
    }

    std::optional<Config> savedConfig() const
    {
        const auto j = prefs->getConfigMap();
        if (!j)
            return std::nullopt;
        return Config::realFromJson(j, secrets);
    }

    QTemporaryDir dir;
    CountingStorage secrets;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<Preferences> prefs;
    FakeFrameHook frames;
    FakeColourSource colours;
    std::unique_ptr<StateContainer> container;
};

} // namespace tovra::test
