/*
 * Loads the example page's QML in a QQuickView and checks that its labels follow state cells
 * written from C++. A test writes the tray cell or the locale cell of one StateContainer. The view
 * model and the texts singleton, both built over that container, carry the change to the page, and
 * the test reads it back from a label's text or by evaluating an expression in the page's context.
 * The expectations follow the write with no event loop in between, so changes have to arrive
 * synchronously.
 */
#include "pages/example/example_view_model.h"
#include "views/localized_texts.h"

#include "support/test_locale_cell.h"

#include <QDir>
#include <QImage>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

using namespace tovra::pages::example;

Q_IMPORT_QML_PLUGIN(Tovra_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tovra_PagesPlugin)

using namespace tovra;
using namespace Qt::StringLiterals;

namespace {

const StateCellDef<TrayState>& trayCell()
{
    // The port is given here because the tests read 7890 before any write. The mode keeps the
    // default of TrayState, which they expect to be rule.
    static const StateCellDef<TrayState> def{u"testTray"_s, CellLifetime::kept, [](CellRef&) {
                                                 TrayState tray;
                                                 tray.port = 7890;
                                                 return tray;
                                             }};
    return def;
}

// The page as its owner shows it: the view model made in C++ with the cells
// it mirrors, the texts singleton handed to the engine, the page loaded by URL
// with its view model.
struct ExamplePageTest : testing::Test {
    // Members are destroyed in reverse order: the view goes first, taking the page and its engine
    // away while the view model and texts they are bound to still exist, and the container goes
    // last.
    StateContainer state;
    MessageFacility facility;
    LocalizedTexts texts{state, test::testLocaleCell(), facility};
    ExampleViewModel viewModel{state, trayCell()};
    QQuickView view;

    void SetUp() override
    {
        provideSingleton(*view.engine(), texts);
        // Initial properties reach only a root object created later, so this has to come before
        // setSource, as does handing over the singleton.
        view.setInitialProperties({{u"viewModel"_s, QVariant::fromValue(&viewModel)}});
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(420, 220);
        view.setSource(QUrl(u"qrc:/Tovra/Pages/Example/ExamplePage.qml"_s));
        QStringList errors;
        for (const QQmlError& e : view.errors())
            errors.append(e.toString());
        // A fatal failure in SetUp makes gtest skip the test body, so the helpers below never meet
        // a null root object.
        ASSERT_EQ(view.status(), QQuickView::Ready) << errors.join(u'\n').toStdString();
    }

    QString label(const char* name) const
    {
        const QObject* item = view.rootObject()->findChild<QObject*>(QString::fromLatin1(name));
        return item ? item->property("text").toString() : u"<no %1>"_s.arg(QString::fromLatin1(name));
    }

    // Runs in the root object's own context, so names resolve as in the page's file. An expression
    // that throws gives an invalid QVariant, which toBool() reads as false.
    QVariant evaluate(const QString& expression)
    {
        QQmlExpression e(view.engine()->contextForObject(view.rootObject()), view.rootObject(), expression);
        return e.evaluate();
    }

    void setTray(Mode mode, qint64 port)
    {
        state.update(trayCell(), [&](TrayState tray) {
            tray.mode = mode;
            tray.port = port;
            return tray;
        });
    }
};

TEST_F(ExamplePageTest, FollowsTheCell)
{
    EXPECT_EQ(label("port"), u"端口: 7890"_s);
    setTray(Mode::rule, 7891);
    EXPECT_EQ(label("port"), u"端口: 7891"_s);
}

TEST_F(ExamplePageTest, ShowsTheEnumerationAndQmlKnowsItsValues)
{
    EXPECT_EQ(label("mode"), u"规则 (rule)"_s);
    EXPECT_TRUE(evaluate(u"viewModel.mode === Enums.Mode.rule"_s).toBool());
    setTray(Mode::global, 7890);
    EXPECT_EQ(label("mode"), u"全局 (global)"_s);
    EXPECT_TRUE(evaluate(u"viewModel.mode === Enums.Mode.global"_s).toBool());
    EXPECT_TRUE(evaluate(u"viewModel.tray.mode === Enums.Mode.global"_s).toBool()) << "the record's field too";
}

// Under a display server (QT_QPA_PLATFORM=xcb), with TOVRA_SCREENSHOT_DIR
// naming a folder, each language's page is also written there as a PNG.
TEST_F(ExamplePageTest, SpeaksTheLanguageOfTheLocaleCell)
{
    struct Case {
        Locale locale;
        QString title;
        QString mode;
        QString port;
    };
    const Case cases[] = {
        {{u"zh"_s, {}, u"CN"_s}, u"出站模式"_s, u"规则 (rule)"_s, u"端口: 7890"_s},
        {{u"en"_s, {}, {}}, u"Outbound mode"_s, u"Rule (rule)"_s, u"Port: 7890"_s},
        {{u"ru"_s, {}, {}}, u"Режим исходящего трафика"_s, u"Правило (rule)"_s, u"Порт: 7890"_s},
    };
    const QString shots = qEnvironmentVariable("TOVRA_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        view.show();
    for (const Case& c : cases) {
        // The page is already loaded, so its bindings must retranslate in place.
        state.set(test::testLocaleCell(), c.locale);
        EXPECT_EQ(label("title"), c.title);
        EXPECT_EQ(label("mode"), c.mode);
        EXPECT_EQ(label("port"), c.port);
        if (!shots.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(shots));
            const QImage shot = view.grabWindow();
            ASSERT_FALSE(shot.isNull());
            const QString file = QDir(shots).filePath(u"example-page-%1.png"_s.arg(c.locale.toString()));
            EXPECT_TRUE(shot.save(file)) << file.toStdString();
        }
    }
}

} // namespace
