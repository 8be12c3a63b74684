// The chain proxy panel in an offscreen window, typed into and clicked as a
// user would: its layout by width, the form's life across rebuilds, what a
// save hands on and what it refuses.
#include "pages/tovra/account/chain_settings_object.h"
#include "pages/common/pages_scene.h"
#include "pages/common/test_page_context.h"
#include "providers/global_state.h"
#include "support/fake_desktop.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tovra;
using namespace tovra::pages::account;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

// Loads the QML panel into a window and works it with real key and mouse events, while settings
// and suggestions are set as properties from outside. Typed text goes through the fields into the
// panel's form; the save button then either puts a message in `queue` or emits a signal that the
// root item records in `saved` and `saves`. Tests call loadPanel() first, since the other helpers
// search below `panel`, and layOut() before they compare geometry after a change.
struct ChainPanelTest : PagesScene {
    ChainPanelTest() { globalState().setStatusQueue(&queue); }
    // The engine's page context, with the run's frame: the panel's messages
    // reach `queue`.
    TestPageContext context{frame::runFrame(), &engine};
    // The global pointer is cleared in the destructor body, while `queue` still exists.
    ~ChainPanelTest() override { globalState().setStatusQueue(nullptr); }

    // The root item stands in for the page: it counts saves and closes and keeps the last settings
    // handed on, but never passes them back as `initial`. `%1` takes the panel's width; the window
    // stays 720 by 720, so widths up to that fit.
    void loadPanel(int width)
    {
        loadScene(uR"(import QtQuick
import Tovra.Pages
Item {
    id: root
    property var saved: null
    property int saves: 0
    property int closes: 0
    TovraTheme {
        anchors.fill: parent
        ChainPanel {
            objectName: "panel"
            width: %1
            onSave: (settings) => { root.saved = settings; root.saves++ }
            onClose: root.closes++
        }
    }
})"_s.arg(width)
                      .toUtf8(),
                  720, 720);
        panel = item(u"panel"_s);
        ASSERT_TRUE(panel);
    }
    // Leaving out the entry, server or port gives incomplete settings; username and password are
    // always filled. The trailing space in the password shows whether the field displays it
    // unchanged. The caller must keep the object alive for as long as the panel should have it as
    // `initial`.
    static std::unique_ptr<ChainSettingsObject> settings(bool enabled, std::optional<QString> entry,
                                                         std::optional<QString> server, std::optional<qint64> port,
                                                         TovraChainState effect = TovraChainState::applied)
    {
        TovraChainSettings s;
        s.enabled = enabled;
        s.entry = std::move(entry);
        s.server = std::move(server);
        s.port = port;
        s.username = u"alice"_s;
        s.password = u"pw "_s;
        return std::make_unique<ChainSettingsObject>(s, nullptr, effect);
    }
    // The column places its rows when the scene is next polished; the
    // geometry is read right away.
    void layOut() { QMetaObject::invokeMethod(findItem(panel, u"chainContent"_s), "forceLayout"); }
    void setInitial(ChainSettingsObject* s) { panel->setProperty("initial", QVariant::fromValue(s)); }

    // The inner inputs share one object name, so the search starts at the named field around them.
    QQuickItem* field(const char* name) const
    {
        return findItem(findItem(panel, QString::fromLatin1(name)), u"inputField"_s);
    }
    QString text(const char* name) const { return field(name)->property("text").toString(); }
    // Mapped into the panel's coordinates, so that items at different nesting depths can be
    // compared.
    QRectF box(const char* name) const
    {
        QQuickItem* it = findItem(panel, QString::fromLatin1(name));
        return it->mapRectToItem(panel, QRectF(0, 0, it->width(), it->height()));
    }
    QString shown(const char* name) const
    {
        return findItem(panel, QString::fromLatin1(name))->property("text").toString();
    }
    // Clicks the item's centre through the window, so the click lands on whatever lies on top
    // there.
    void click(const QString& name)
    {
        QQuickItem* it = findItem(panel, name);
        ASSERT_TRUE(it) << name.toStdString();
        QTest::mouseClick(&window, Qt::LeftButton, {},
                          it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
    }
    // Key events are sent to the window, which passes them to the item with active focus; without
    // this, typed text would go elsewhere.
    void focus(const char* name)
    {
        field(name)->forceActiveFocus();
        ASSERT_TRUE(field(name)->hasActiveFocus());
    }
    // Edits by keys as a user does: select all, delete, type. An empty `text` just leaves the
    // field empty.
    void replaceWith(const char* name, const QString& text)
    {
        focus(name);
        QTest::keySequence(&window, QKeySequence::SelectAll);
        QTest::keyClick(&window, Qt::Key_Backspace);
        type(text);
    }
    // Null until the first save.
    ChainSettingsObject* saved() const { return root->property("saved").value<ChainSettingsObject*>(); }

    FakeStatusQueue queue;
    QQuickItem* panel = nullptr;
};

TEST_F(ChainPanelTest, FieldsStandSideBySideFrom520WideElseOneUnderTheOther)
{
    loadPanel(640);
    layOut();
    QRectF server = box("serverField"), port = box("portField");
    EXPECT_DOUBLE_EQ(server.top(), port.top());
    // Half a pixel of tolerance leaves room for rounding when the row is divided.
    EXPECT_NEAR(server.width(), 3 * port.width(), 0.5) << "the server field is three times as wide";
    EXPECT_GT(port.left(), server.right());
    QRectF user = box("usernameField"), password = box("passwordField");
    EXPECT_DOUBLE_EQ(user.top(), password.top());
    EXPECT_DOUBLE_EQ(user.width(), password.width());
    EXPECT_GT(user.top(), server.bottom());

    // The two sides of the breakpoint: 520 is still wide, 519 is stacked. The same panel is
    // resized, so this also covers the change of layout while it is shown.
    for (const int width : {520, 519}) {
        panel->setWidth(width);
        layOut();
        const bool wide = width >= 520;
        server = box("serverField"), port = box("portField");
        user = box("usernameField"), password = box("passwordField");
        EXPECT_EQ(server.top() == port.top(), wide) << width;
        EXPECT_EQ(user.top() == password.top(), wide) << width;
        if (!wide) {
            EXPECT_DOUBLE_EQ(server.width(), port.width());
            EXPECT_DOUBLE_EQ(server.left(), port.left());
            EXPECT_GT(port.top(), server.bottom());
            EXPECT_GT(user.top(), port.bottom());
            EXPECT_GT(password.top(), user.bottom());
        }
        EXPECT_LE(password.right(), panel->width()) << width;
        EXPECT_GT(box("saveButton").top(), password.bottom()) << width;
    }
    // The loop ended at 519, so this measures the stacked form, the taller of the two.
    EXPECT_GT(panel->height(), box("saveButton").bottom()) << "the panel grows with its stacked fields";
}

TEST_F(ChainPanelTest, TypedTextSurvivesRebuildsUntilADifferentSettingsObjectArrives)
{
    loadPanel(640);
    auto first = settings(false, u"HK 01"_s, u"proxy.example"_s, 1080);
    setInitial(first.get());
    EXPECT_EQ(text("serverField"), u"proxy.example"_s);
    EXPECT_EQ(text("portField"), u"1080"_s);
    EXPECT_EQ(text("usernameField"), u"alice"_s);
    EXPECT_EQ(text("passwordField"), u"pw "_s);
    EXPECT_EQ(field("passwordField")->property("echoMode").toInt(), 2) << "TextInput.Password";
    EXPECT_EQ(field("passwordField")->property("passwordCharacter").toString(), u"\u2022"_s);
    // The property arrives as a plain int and is turned back into flags so that single hints can
    // be tested.
    const auto hints = [&](const char* name) {
        return Qt::InputMethodHints(field(name)->property("inputMethodHints").toInt());
    };
    EXPECT_TRUE(hints("passwordField").testFlags(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText));
    EXPECT_TRUE(hints("portField").testFlag(Qt::ImhDigitsOnly)) << "the port asks for a numeric keyboard";
    EXPECT_FALSE(hints("serverField").testFlag(Qt::ImhDigitsOnly));

    // Typing in the middle keeps the cursor where the user put it.
    focus("serverField");
    // Position 5 is right after "proxy", so two typed characters move the cursor to 7. If the form
    // wrote the text back into the field on each key, the cursor would jump to the end, at 15.
    field("serverField")->setProperty("cursorPosition", 5);
    type(u"-x"_s);
    EXPECT_EQ(text("serverField"), u"proxy-x.example"_s);
    EXPECT_EQ(field("serverField")->property("cursorPosition").toInt(), 7);

    // Handing over the same object again, as a rebuild does, must not count as new settings.
    setInitial(first.get());
    EXPECT_EQ(text("serverField"), u"proxy-x.example"_s);

    auto equal = settings(false, u"HK 01"_s, u"proxy.example"_s, 1080);
    setInitial(equal.get());
    EXPECT_EQ(text("serverField"), u"proxy.example"_s) << "a new object replaces what was typed";

    // Typed again after the reset: the fields still follow the form.
    replaceWith("portField", u"2080"_s);
    // Read from the form, not the field: a field that lost its link in the reset would still show
    // 2080 while the form kept 1080.
    EXPECT_EQ(panel->property("form").value<QObject*>()->property("port").toString(), u"2080"_s);
    // A missing port shows as empty text, not as 0, and no text from the earlier object remains.
    auto other = settings(false, std::nullopt, std::nullopt, std::nullopt);
    setInitial(other.get());
    EXPECT_EQ(text("portField"), QString());
    EXPECT_EQ(text("serverField"), QString());
}

TEST_F(ChainPanelTest, SaveRefusesAnIncompleteFormAndHandsOnWhatWasTyped)
{
    loadPanel(640);
    // Enabled, but with no entry, server or port. The test fills these in one after another, so
    // each refusal has one known cause.
    auto on = settings(true, std::nullopt, std::nullopt, std::nullopt);
    setInitial(on.get());
    EXPECT_EQ(shown("statusPillText"), u"待配置"_s);
    EXPECT_EQ(shown("entryLabel"), u"未选择，回到首页选择一个节点"_s);

    replaceWith("serverField", u"proxy.example"_s);
    replaceWith("portField", u"1080"_s);
    click(u"saveButton"_s);
    EXPECT_EQ(queue.shown, QStringList{u"请先在首页节点选择入口节点"_s});
    EXPECT_EQ(root->property("saves").toInt(), 0);

    // The suggestion supplies the missing entry, so the next save gets past that check and fails
    // on the port instead.
    panel->setProperty("suggestedEntry", u"🇯🇵 日本东京02"_s);
    EXPECT_EQ(shown("entryLabel"), u"JP 日本东京 02"_s);
    // The spaces are allowed, the number is not: trimmed, this is port 0. The later " 1080 "
    // passes with the same spaces.
    replaceWith("portField", u" 0 "_s);
    click(u"saveButton"_s);
    EXPECT_EQ(queue.shown.last(), u"落地代理端口不正确"_s);
    EXPECT_EQ(text("portField"), u" 0 "_s) << "what was typed stays";

    replaceWith("portField", u" 1080 "_s);
    replaceWith("usernameField", u" bob "_s);
    replaceWith("passwordField", u" s e c "_s);
    click(u"protocol_http"_s);
    // A segment that toggled would be switched off by this second click.
    click(u"protocol_http"_s); // the chosen segment stays chosen
    EXPECT_TRUE(findItem(panel, u"protocol_http"_s)->property("highlighted").toBool());
    EXPECT_FALSE(findItem(panel, u"protocol_socks5"_s)->property("highlighted").toBool());
    click(u"saveButton"_s);
    ASSERT_EQ(root->property("saves").toInt(), 1);
    // Still the two refusals; a successful save adds no message.
    EXPECT_EQ(queue.shown.size(), 2);
    ASSERT_TRUE(saved());
    const TovraChainSettings& s = saved()->settings();
    EXPECT_TRUE(s.enabled);
    // The node's own name is handed on with its flag, not the label "JP 日本东京 02" that the panel
    // shows.
    EXPECT_EQ(s.entry, u"🇯🇵 日本东京02"_s);
    EXPECT_EQ(s.protocol, TovraChainProtocol::http);
    EXPECT_EQ(s.server, u"proxy.example"_s);
    EXPECT_EQ(s.port, 1080);
    EXPECT_EQ(s.username, u"bob"_s);
    EXPECT_EQ(s.password, u" s e c "_s);
    // `on` is still the panel's `initial` and has no server or port, so the status stays 待配置 even
    // with an entry suggested.
    EXPECT_EQ(shown("statusPillText"), u"待配置"_s) << "the panel shows the saved settings until handed new ones";

    click(u"closeButton"_s);
    EXPECT_EQ(root->property("closes").toInt(), 1);
    // Closing does not save: the count is still 1.
    EXPECT_EQ(root->property("saves").toInt(), 1);
}

TEST_F(ChainPanelTest, StatusPillTakesOneColourByStatus)
{
    loadPanel(640);
    struct Case {
        std::unique_ptr<ChainSettingsObject> settings;
        QString text;
        bool positive;
        // The line under the pill; none when empty.
        QString reason;
    };
    // The order matters: positive and negative cases alternate, so the pill has to change both
    // ways, and the fourth case has to hide the reason the third one showed. The last case is
    // enabled and marked as applied, but port 0 makes it incomplete, and that comes before the
    // effect.
    Case cases[] = {
        {settings(true, u"HK 01"_s, u"proxy.example"_s, 1080), u"已生效"_s, true, {}},
        {settings(true, u"自动选择"_s, u"proxy.example"_s, 1080, TovraChainState::entryIsGroup), u"未生效"_s, false,
         u"链式代理未生效：入口「自动选择」是节点组，请在节点选择中选择一个节点"_s},
        {settings(true, u"HK 01"_s, u"proxy.example"_s, 1080, TovraChainState::globalMode), u"未生效"_s, false,
         u"链式代理未生效：全局模式不经过规则"_s},
        {settings(false, u"HK 01"_s, u"proxy.example"_s, 1080), u"已配置"_s, true, {}},
        {settings(true, u"HK 01"_s, u"proxy.example"_s, 0), u"待配置"_s, false, {}},
    };
    QQuickItem* pill = findItem(panel, u"statusPill"_s);
    ASSERT_TRUE(pill);
    QQuickItem* reason = findItem(panel, u"statusReason"_s);
    ASSERT_TRUE(reason);
    for (const Case& c : cases) {
        setInitial(c.settings.get());
        // The reason line appears and disappears between cases, so the rows must be placed again
        // before their boxes are compared.
        layOut();
        EXPECT_EQ(reason->isVisible(), !c.reason.isEmpty()) << c.text.toStdString();
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(shown("statusReason"), c.reason);
            EXPECT_GE(box("statusReason").top(), box("statusPill").bottom()) << "under the pill";
        }
        EXPECT_EQ(shown("statusPillText"), c.text);
        EXPECT_EQ(pill->property("positive").toBool(), c.positive) << c.text.toStdString();
        const QColor tone = pill->property("tone").value<QColor>();
        EXPECT_EQ(findItem(panel, u"statusPillText"_s)->property("color").value<QColor>(), tone);
        // rgb() leaves out the alpha, so border and fill may be fainter shades of the tone; the
        // text must match it in full.
        EXPECT_EQ(pill->property("border").value<QObject*>()->property("color").value<QColor>().rgb(), tone.rgb());
        EXPECT_EQ(pill->property("color").value<QColor>().rgb(), tone.rgb());
        EXPECT_EQ(tone == QColor(0xFF17C48B), c.positive) << "brand green only when positive";
    }
}

TEST_F(ChainPanelTest, PastedJunkAndOversizedTextStayBoundedAndAreJudgedAsTyped)
{
    loadPanel(640);
    focus("serverField");
    // Far longer than any host name. The limit is read from the field, so the test holds whatever
    // its value, and the text must be cut to it, not refused.
    QGuiApplication::clipboard()->setText(QString(200000, u'a'));
    QTest::keySequence(&window, QKeySequence::Paste);
    const int limit = field("serverField")->property("maximumLength").toInt();
    EXPECT_LE(text("serverField").size(), limit) << "a field holds a bounded text";
    EXPECT_GT(text("serverField").size(), 0);

    // Empties the field, then pastes a space, a tab and the wide space U+3000. A server made only
    // of these counts as missing.
    replaceWith("serverField", QString());
    QGuiApplication::clipboard()->setText(u" \t\u3000 "_s);
    QTest::keySequence(&window, QKeySequence::Paste);
    // A valid port, so that the message can only be about the server.
    replaceWith("portField", u"1080"_s);
    click(u"saveButton"_s);
    EXPECT_EQ(queue.shown.last(), u"请填写落地代理服务器"_s);

    // Full-width digits, a number too large for 64 bits, a negative one and one with a space
    // inside. Only outer spaces are forgiven, so none of these may be read as 1080 or cut down to
    // a valid port.
    for (const QString& port : {u"１０８０"_s, u"99999999999999999999"_s, u"-1080"_s, u"10 80"_s}) {
        // A valid server each round, so that the port alone is to blame.
        replaceWith("serverField", u"::1"_s);
        focus("portField");
        QTest::keySequence(&window, QKeySequence::SelectAll);
        // Pasted over the selection rather than typed, so the whole text arrives in one step.
        QGuiApplication::clipboard()->setText(port);
        QTest::keySequence(&window, QKeySequence::Paste);
        click(u"saveButton"_s);
        EXPECT_EQ(queue.shown.last(), u"落地代理端口不正确"_s) << port.toStdString();
    }
    // Each round expects the same message, so a save that slipped through would leave the last one
    // standing; the count rules that out.
    EXPECT_EQ(root->property("saves").toInt(), 0);
}

TEST_F(ChainPanelTest, SoftChipShowsItsIconAndLabelInTheAccentBlue)
{
    // The chip is loaded by itself, without the panel, so `panel` stays null in this test.
    loadScene(uR"(import QtQuick
import Tovra.Pages
Item { SoftChip { objectName: "chip"; icon: "event_repeat"; label: "每月 15 日重置" } })"_s.toUtf8(),
              400, 300);
    QQuickItem* chip = item(u"chip"_s);
    ASSERT_TRUE(chip);
    QQuickItem* label = findItem(chip, u"softChipLabel"_s);
    QQuickItem* icon = findItem(chip, u"softChipIcon"_s);
    EXPECT_EQ(label->property("text").toString(), u"每月 15 日重置"_s);
    // The icon is a text item whose text is the icon's name.
    EXPECT_EQ(icon->property("text").toString(), u"event_repeat"_s);
    const QColor blue(0xFF2563EB);
    EXPECT_EQ(label->property("color").value<QColor>(), blue);
    EXPECT_EQ(icon->property("color").value<QColor>(), blue);
    // The chip must be wide enough for icon and label together, so neither is squeezed.
    EXPECT_GE(chip->width(), label->width() + icon->width());
    EXPECT_EQ(label->property("font").value<QFont>().weight(), QFont::Bold);
}

} // namespace
