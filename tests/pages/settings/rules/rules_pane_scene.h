// The rules pane as the settings page shows it, over a database, in an
// offscreen window: pressed and typed into as a user would.
#pragma once

#include "rules_scene.h"
#include "pages/common/key_focus_ring.h"
#include "pages/settings/page/settings_fake_platform.h"

#include "database/database.h"
#include "database/rules_dao.h"
#include "pages/tovra/settings/page/settings_page_model.h"
#include "pages/tovra/settings/rules/custom_rules_model.h"
#include "providers/database_cells.h"
#include "support/wait_until.h"

#include <QQmlContext>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace tovra::test {

// Builds the settings page's rules pane over a temporary SQLite database and drives it with clicks
// and keys. The platform hands the database to the settings model, the pane's QML reaches that
// model through a context property, and the rules model is read back from the loaded pane. Call
// loadPane() before shownLines(), which reads the rules model.
class RulesPaneScene : public RulesScene {
protected:
    QTemporaryDir dir;
    // Declared after the directory, so it is destroyed before the directory is removed; the
    // platform below holds only a raw pointer to it.
    std::unique_ptr<Database> db = std::make_unique<Database>(dir.filePath(QStringLiteral("database.sqlite")));
    std::shared_ptr<FakeSettingsPlatform> platform =
        std::make_shared<FakeSettingsPlatform>(QList<CellOverride>{CellOverride::value(databaseProvider(), db.get())});
    pages::settings::SettingsPageModel settings;
    // Not owned; null until loadPane() takes it from the pane.
    pages::settings::CustomRulesModel* rules = nullptr;

    RulesPaneScene() { settings.setPlatform(platform); }
    ~RulesPaneScene() override
    {
        // Members of this class die before those of the base, so the items go here, while the
        // models they are bound to still live.
        ring.reset();
        root.reset();
        component.reset();
    }

    void loadPane()
    {
        using namespace Qt::StringLiterals;
        // Set before loading, since the QML below looks the name up.
        engine.rootContext()->setContextProperty(u"paneOwner"_s, &settings);
        loadRules(u"CustomRulesPage { platformOwner: paneOwner }"_s);
        rules = root->property("model").value<pages::settings::CustomRulesModel*>();
        ASSERT_TRUE(rules);
        ASSERT_TRUE(waitUntil([this] { return !rules->loading(); }));
        rules->setAdvanced(true);
        // The window's ring of the keys, as the shell places it.
        ring = addFocusRing(engine, window);
        ASSERT_TRUE(ring);
    }
    std::unique_ptr<QQuickItem> ring;

    // Clicks the item named so once its list has scrolled it into view.
    void press(const QString& name)
    {
        using namespace Qt::StringLiterals;
        QQuickItem* item = shown(name);
        ASSERT_TRUE(item) << name.toStdString();
        QQuickItem* list = shown(u"ruleList"_s);
        const qreal top = item->mapToItem(list, QPointF(0, 0)).y();
        if (top < 0 || top + item->height() > list->height()) {
            // Within the list's bounds, so it does not move back.
            const qreal minY = list->property("originY").toReal();
            // With content shorter than the list the bound would fall below minY, which std::clamp
            // does not allow.
            const qreal maxY = std::max(minY, minY + list->property("contentHeight").toReal() - list->height());
            // Centres the item: at contentY 100, top 600, list height 400 and item height 40, this
            // gives 100 + 600 - 180 = 520.
            const qreal wanted = list->property("contentY").toReal() + top - (list->height() - item->height()) / 2;
            list->setProperty("contentY", std::clamp(wanted, minY, maxY));
        }
        ASSERT_TRUE(waitUntil([&] {
            const qreal at = item->mapToItem(list, QPointF(0, 0)).y();
            return !list->property("moving").toBool() && at + item->height() / 2 >= 0
                   && at + item->height() / 2 <= list->height();
        })) << name.toStdString()
            << " out of view";
        click(item);
    }
    void typeKeys(const QString& text)
    {
        // toLatin1() gives 0 for a character outside Latin-1, so pass only Latin-1 text.
        for (const QChar c : text)
            QTest::keyClick(&window, c.toLatin1());
    }
    QStringList shownLines() const
    {
        QStringList lines;
        for (const Rule& rule : rules->shownRules())
            lines.append(rule.rawValue());
        return lines;
    }
};

} // namespace tovra::test
