// The node picker over the mounted shell's home page: while it is open,
// presses on a grid over its whole area, the pointer moving over it and Tab
// through the window reach nothing of the page under it (its TUN and chain
// switches, the announcement button, the check-in), at the sizes a user's
// window has.
#include "pages/shell/shell_view_fixture.h"

#include "actions/app_container.h"
#include "pages/tovra/home/home_page_model.h"
#include "providers/app_state_cells.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

class NodePickerOverlayTest : public ShellViewFixture, public ::testing::WithParamInterface<QSize> {
protected:
    void TearDown() override
    {
        ShellViewFixture::TearDown();
        if (nodes)
            globalState().setContainer(nullptr);
        nodes.reset();
    }
    // Signed in with an active plan, a group of two nodes in the core's cells.
    void signInWithNodes()
    {
        nodes = createStateContainer(AppState{}, Config{}, {});
        Group group;
        group.name = u"Proxy"_s;
        group.hidden = false;
        for (const char* n : {"n1", "n2"})
            group.all.append(Proxy{QString::fromLatin1(n), u"Shadowsocks"_s, std::nullopt});
        nodes->set(groupsProvider(), QList<Group>{group});
        globalState().setContainer(nodes.get());
        gateway(0).setData("/client/account", R"({"email":"acc@b.c","transferEnable":100,"planName":"季卡"})");
        gateway(0).setData("/client/store/plans", R"({"plans":[{"id":7,"name":"Pro","monthPrice":1500}]})");
        storeSession(3600);
    }
    QQuickItem* shownItem(const QString& name) const
    {
        QQuickItem* item = windowItem(name);
        return item && item->isVisible() ? item : nullptr;
    }
    static bool within(const QQuickItem* item, const QQuickItem* ancestor)
    {
        for (; item; item = item->parentItem())
            if (item == ancestor)
                return true;
        return false;
    }
    // The deepest visible item of `root` at a point of the window. (From the
    // window's root, an empty item laid over the frame, such as the stage the
    // pulse is drawn on, would hide what takes the press.)
    static QQuickItem* itemAt(QQuickItem* root, QPointF scenePoint)
    {
        QQuickItem* top = root;
        for (QQuickItem* next = top; next;) {
            top = next;
            const QPointF at = top->mapFromScene(scenePoint);
            next = top->childAt(at.x(), at.y());
        }
        return top;
    }
    // A control of the picker itself (a node row or a header button): its
    // press is the picker's, and may close it.
    static bool onPickerControl(QQuickItem* item, QQuickItem* picker, QPointF point)
    {
        for (QQuickItem* up = item; up && up != picker; up = up->parentItem())
            if (up->inherits("QQuickAbstractButton"))
                return true;
        return onNodeRow(picker, point);
    }
    static bool onNodeRow(QQuickItem* item, QPointF point)
    {
        if (item->objectName().startsWith(u"node-"_s) && item->isVisible()
            && item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).contains(point))
            return true;
        for (QQuickItem* child : item->childItems())
            if (onNodeRow(child, point))
                return true;
        return false;
    }
    // The page's items under the pointer or with the keyboard now.
    static QStringList hoveredIn(QQuickItem* item)
    {
        QStringList found;
        if ((item->property("hovered").toBool() || item->property("containsMouse").toBool()))
            found.append(item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                      : item->objectName());
        for (QQuickItem* child : item->childItems())
            found += hoveredIn(child);
        return found;
    }

    std::unique_ptr<StateContainer> nodes;
};

TEST_P(NodePickerOverlayTest, NothingOfThePageUnderTheOpenPickerCanBeReached)
{
    const QSize size = GetParam();
    signInWithNodes();
    load(size.width(), size.height());
    QQuickItem* nodeRow = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        nodeRow = shownItem(u"nodeRow"_s);
        return shown->accountState()->current() && nodeRow && nodeRow->isEnabled() && shownItem(u"tunTile"_s)
               && shownItem(u"checkIn"_s);
    }));
    // The page's entrance ends first.
    waitUntil([] { return false; }, std::chrono::milliseconds(400));
    clickItem(nodeRow);
    QQuickItem* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = shownItem(u"nodePicker"_s)) != nullptr; }));
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    QQuickItem* header = windowItem(u"homeHeader"_s);
    QQuickItem* body = windowItem(u"homeBody"_s);
    ASSERT_TRUE(header && body);

    QStringList reached;
    QObject::connect(shown, &TovraShellState::operationRequested,
                     [&](const QString& op, const QVariantList&) { reached.append(op); });
    auto* home = windowItem(u"homePage"_s)->property("model").value<pages::home::HomePageModel*>();
    ASSERT_TRUE(home);
    QObject::connect(home, &pages::home::HomePageModel::operationRequested,
                     [&](const QString& op, const QVariantList&) { reached.append(u"home:"_s + op); });
    QSignalSpy announcement(windowItem(u"homePage"_s), SIGNAL(showAnnouncement()));

    // Every 20 pixels over the picker, but its own controls.
    const QRectF area = picker->mapRectToScene(QRectF(0, 0, picker->width(), picker->height()));
    int pressed = 0;
    QStringList hovered;
    for (qreal y = area.top() + 4; y < area.bottom(); y += 20) {
        for (qreal x = area.left() + 4; x < area.right(); x += 20) {
            const QPointF point(x, y);
            if (onPickerControl(itemAt(picker, point), picker, point))
                continue;
            QTest::mouseMove(&window, point.toPoint());
            for (QQuickItem* part : {header, body})
                for (const QString& name : hoveredIn(part))
                    hovered.append(name + u" at "_s + QString::number(x) + u","_s + QString::number(y));
            QTest::mouseClick(&window, Qt::LeftButton, {}, point.toPoint());
            ++pressed;
        }
    }
    ASSERT_GT(pressed, 100);
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(reached.isEmpty()) << reached.join(u", "_s).toStdString();
    EXPECT_EQ(announcement.size(), 0);
    EXPECT_TRUE(hovered.isEmpty()) << hovered.mid(0, 5).join(u"; "_s).toStdString();
    EXPECT_TRUE(shownItem(u"nodePicker"_s)) << "the picker stays open";

    // Tab through the window: the keyboard never lands on the page under it.
    QStringList focused;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(&window, Qt::Key_Tab);
        QQuickItem* focus = window.activeFocusItem();
        if (focus && (within(focus, header) || within(focus, body)))
            focused.append(focus->objectName().isEmpty() ? QString::fromLatin1(focus->metaObject()->className())
                                                         : focus->objectName());
    }
    EXPECT_TRUE(focused.isEmpty()) << focused.join(u", "_s).toStdString();
    EXPECT_TRUE(reached.isEmpty()) << reached.join(u", "_s).toStdString();
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, NodePickerOverlayTest, ::testing::Values(QSize(840, 680), QSize(1100, 800)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

} // namespace
