/*
 * Checks that the translated texts follow the locale held in a state cell, and that they stay in
 * step for C++ and for QML. Each test writes a locale into the cell and then reads the result
 * through the text map, the message facility or a QML binding. No call in between tells the texts
 * to reload, so the change travels through the state container alone.
 */
#include "views/localized_texts.h"

#include "support/test_locale_cell.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

using namespace tovra;
using namespace Qt::StringLiterals;

namespace {

struct LocalizedTextsTest : testing::Test {
    StateContainer state;
    MessageFacility facility; // the process-wide one stays untouched
    // Members are built in declaration order and destroyed in reverse, so the state and the
    // facility must stay declared above the object that is constructed from them.
    LocalizedTexts texts{state, test::testLocaleCell(), facility};

    QString text(const QString& key) const { return texts.texts().value(key).toString(); }
};

TEST_F(LocalizedTextsTest, FollowsTheLocaleCell)
{
    struct Case {
        Locale locale;
        QString canonical;
        QString confirm;
    };
    const Case cases[] = {
        {{u"en"_s, {}, {}}, u"en"_s, u"Confirm"_s},
        {{u"ru"_s, {}, {}}, u"ru"_s, u"Подтвердить"_s},
        {{u"zh"_s, {}, u"CN"_s}, u"zh_CN"_s, u"确定"_s},
        // No catalogue: every text is the English one.
        {{u"de"_s, {}, {}}, u"de"_s, u"Confirm"_s},
    };
    EXPECT_EQ(text(u"confirm"_s), u"确定"_s) << "the cell's start-up value is loaded at once";
    for (const Case& c : cases) {
        int changes = 0;
        QObject::connect(&texts, &LocalizedTexts::textsChanged, [&] { ++changes; });
        state.set(test::testLocaleCell(), c.locale);
        EXPECT_EQ(changes, 1) << c.canonical.toStdString();
        EXPECT_EQ(texts.locale(), c.canonical);
        EXPECT_EQ(text(u"confirm"_s), c.confirm) << c.canonical.toStdString();
        EXPECT_EQ(*facility.currentLocale(), c.canonical) << "C++ texts speak the same language";
        // The slot captures the loop's local counter by reference, so it must be disconnected
        // before the counter goes out of scope. Left connected, the next write to the cell would
        // call it with a dangling reference.
        QObject::disconnect(&texts, &LocalizedTexts::textsChanged, nullptr, nullptr);
    }
}

TEST_F(LocalizedTextsTest, HoldsEveryPlainTextAndNoTextThatTakesAnArgument)
{
    state.set(test::testLocaleCell(), Locale{u"ru"_s, {}, {}});
    EXPECT_FALSE(texts.texts().contains(u"deleteTip"_s)) << "a text with an argument cannot be a plain property";
    for (auto it = texts.texts().cbegin(); it != texts.texts().cend(); ++it)
        EXPECT_FALSE(it.value().toString().isEmpty()) << it.key().toStdString();
}

TEST_F(LocalizedTextsTest, QmlSeesTheProvidedInstanceAndItsChanges)
{
    QQmlEngine engine;
    // The instance is provided before the component is created, because the title binding looks up
    // L10n as soon as the object is built.
    provideSingleton(engine, texts);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import Tovra.Views
        QtObject { property string title: L10n.texts.outboundMode }
    )",
                      QUrl(u"qrc:/texts_test.qml"_s));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("title").toString(), u"出站模式"_s);
    // The object is not created again: its title can only change if the binding is told of the new
    // texts and evaluates a second time.
    state.set(test::testLocaleCell(), Locale{u"en"_s, {}, {}});
    EXPECT_EQ(object->property("title").toString(), u"Outbound mode"_s);
}

} // namespace
