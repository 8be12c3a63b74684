#include "platform/key_store/file_key_store.h"
#include "platform/url_scheme/protocol.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovra::platform {
namespace {

class ProtocolTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    FileKeyStore store{root.path() + "/registry.json"};

    void expectRegistered(const QString& scheme, const QString& executable)
    {
        SCOPED_TRACE(scheme.toStdString());
        EXPECT_EQ(store.value("Software\\Classes\\" + scheme, "URL Protocol"), KeyValue::text(""));
        EXPECT_EQ(store.value("Software\\Classes\\" + scheme + "\\shell\\open\\command", ""),
                  KeyValue::text("\"" + executable + "\" \"%1\""));
    }
};

TEST_F(ProtocolTest, BothSchemesNameTheExecutableThatRanLast)
{
    Protocol first(store, "/opt/tovra/tovra");
    first.registerScheme("tovra");
    first.registerScheme("tovrameta");
    expectRegistered("tovra", "/opt/tovra/tovra");
    expectRegistered("tovrameta", "/opt/tovra/tovra");

    // The installation moved: the next start rewrites both commands.
    Protocol moved(store, "/home/u/apps/tovra 2/tovra");
    moved.registerScheme("tovra");
    moved.registerScheme("tovrameta");
    expectRegistered("tovra", "/home/u/apps/tovra 2/tovra");
    expectRegistered("tovrameta", "/home/u/apps/tovra 2/tovra");
}

TEST_F(ProtocolTest, RefusesNamesThatAreNoSchemeAndThrowsWhenUnwritable)
{
    Protocol protocol(store, "/opt/tovra/tovra");
    for (const QString& bad : QStringList{"", "tovra\\shell", "..", "1tovra", "to vra", QString(65, u'a')})
        EXPECT_THROW(protocol.registerScheme(bad), KeyStoreError) << bad.toStdString();
    EXPECT_FALSE(QFile::exists(root.path() + "/registry.json"));

    QFile blocker(root.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FileKeyStore unwritable(root.path() + "/file/registry.json");
    Protocol failing(unwritable, "/opt/tovra/tovra");
    EXPECT_THROW(failing.registerScheme("tovra"), KeyStoreError);
}

} // namespace
} // namespace tovra::platform
