/*
 * Checks that enumeration values cross between C++ and QML unchanged. One test has QML name values
 * from several enumerations and compares the numbers with the C++ ones; the other converts single
 * values directly, including numbers that have no enumerator.
 */
#include "views/qml_enums.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

// Links in and registers the views module when it is built as a static plugin, so that the import
// below can be resolved. The macro has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(Tovra_ViewsPlugin)

using namespace tovra;
using namespace Qt::StringLiterals;

namespace {

// QML names a value through its enumeration, with the value's own spelling,
// and gets the number C++ uses for it.
TEST(QmlEnums, QmlNamesEveryValueAsCppDoes)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import Tovra.Views
        QtObject {
            property var values: [Enums.Mode.rule, Enums.Mode.global, Enums.Mode.direct,
                                  Enums.DnsMode.fakeIp, Enums.SupportPlatform.linux,
                                  Enums.ChipType.delete_, Enums.GroupType.URLTest,
                                  Enums.RuleAction.MATCH, Enums.DynamicSchemeVariant.fruitSalad]
        }
    )",
                      QUrl(u"qrc:/enums_test.qml"_s));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();

    const QVariantList values = object->property("values").toList();
    const QList<int> expected{
        int(Mode::rule),         int(Mode::global),           int(Mode::direct),
        int(DnsMode::fakeIp),    int(SupportPlatform::linux), int(ChipType::delete_),
        int(GroupType::URLTest), int(RuleAction::MATCH),      int(DynamicSchemeVariant::fruitSalad)};
    ASSERT_EQ(values.size(), expected.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Checked before the number, because an invalid variant converts to 0 and could pass for
        // an enumerator whose value is 0.
        ASSERT_TRUE(values[i].isValid()) << "value " << i << " is unknown to QML";
        EXPECT_EQ(values[i].toInt(), expected[i]) << "value " << i;
    }
}

TEST(QmlEnums, NumbersFromQmlOutsideTheEnumerationAreRefused)
{
    EXPECT_EQ(fromQml<Mode>(1), Mode::global);
    // Neither 3 nor -1 belongs to a Mode, so the result is empty instead of a cast to a value no
    // switch expects.
    EXPECT_EQ(fromQml<Mode>(3), std::nullopt);
    EXPECT_EQ(fromQml<Mode>(-1), std::nullopt);
    EXPECT_EQ(toQml(DnsMode::redirHost), qmlenums::DnsMode::redirHost);
}

} // namespace
