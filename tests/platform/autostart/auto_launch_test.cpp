/*
 * Checks that launch at login is governed by two stored values named "tovra": a run value holding
 * the program's path, and an approval value that can switch it off. The tests drive AutoLaunch
 * over a fake store, then read the two values back from that store directly. The fake also counts
 * writes and can be told to fail, which shows when an update is skipped and whether errors come
 * through.
 */
#include "platform/autostart/auto_launch.h"
#include "support/fake_key_store.h"

#include <gtest/gtest.h>

namespace tovra::platform {
namespace {

const QString appPath = "/opt/tovra/tovra";

class AutoLaunchTest : public ::testing::Test {
protected:
    // Comes before launch, which is built on it and sees later changes to its contents.
    test::FakeKeyStore store;
    AutoLaunch launch{store, "tovra", appPath};

    std::optional<KeyValue> run() const { return store.value(AutoLaunch::runKeyPath(), "tovra"); }
    std::optional<KeyValue> approved() const { return store.value(AutoLaunch::approvedKeyPath(), "tovra"); }
};

TEST_F(AutoLaunchTest, OnWritesRunAndApprovalOffRemovesBoth)
{
    EXPECT_FALSE(launch.isEnable());
    EXPECT_TRUE(launch.updateStatus(true));
    EXPECT_EQ(run(), KeyValue::text(appPath));
    // The length 12 is given because the bytes after the first are zeros; without it the array
    // would end after one byte.
    EXPECT_EQ(approved(), KeyValue::binary(QByteArray("\x02\0\0\0\0\0\0\0\0\0\0\0", 12)));
    EXPECT_TRUE(launch.isEnable());

    EXPECT_TRUE(launch.updateStatus(false));
    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(approved(), std::nullopt);
    EXPECT_FALSE(launch.isEnable());
}

TEST_F(AutoLaunchTest, UpdateWritesOnlyWhenTheStateDiffers)
{
    launch.enable();
    // Taken after turning on, so the test does not depend on how many writes that needs.
    const int writes = store.writes;
    EXPECT_TRUE(launch.updateStatus(true));
    EXPECT_EQ(store.writes, writes);
    launch.disable();
    const int afterOff = store.writes;
    EXPECT_TRUE(launch.updateStatus(false));
    EXPECT_EQ(store.writes, afterOff);
}

// What the registry may hold, and whether that reads as on.
TEST_F(AutoLaunchTest, ReadsTheRunValueAndTheApprovalByte)
{
    struct Case {
        const char* what;
        std::optional<KeyValue> run;
        std::optional<KeyValue> approved;
        bool enabled;
    };
    // The run value must equal the path exactly. An approval value counts from two bytes on: 01 00
    // reads as off although the path matches, while a lone 03 is ignored.
    const QList<Case> cases{
        {"no approval value", KeyValue::text(appPath), std::nullopt, true},
        {"approved 02", KeyValue::text(appPath), KeyValue::binary(QByteArray("\x02\0\0\0\0\0\0\0\0\0\0\0", 12)), true},
        {"turned off, 03", KeyValue::text(appPath), KeyValue::binary(QByteArray("\x03\0\0\0\0\0\0\0\0\0\0\0", 12)),
         false},
        {"one byte 03 is too short to count", KeyValue::text(appPath), KeyValue::binary(QByteArray("\x03", 1)), true},
        {"two bytes 01 00", KeyValue::text(appPath), KeyValue::binary(QByteArray("\x01\0", 2)), false},
        {"another path (moved)", KeyValue::text("/old/tovra"), std::nullopt, false},
        {"path with arguments", KeyValue::text(appPath + " --hidden"), std::nullopt, false},
        {"run value of another kind", KeyValue::dword(1), std::nullopt, false},
        {"only approval", std::nullopt, KeyValue::binary(QByteArray("\x02\0", 2)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case ended turned on, so its values must go before this one is set up.
        store.values.clear();
        if (c.run)
            store.setValue(AutoLaunch::runKeyPath(), "tovra", *c.run);
        if (c.approved)
            store.setValue(AutoLaunch::approvedKeyPath(), "tovra", *c.approved);
        EXPECT_EQ(launch.isEnable(), c.enabled);
        // Turning it on always ends with the entry on, and for this path.
        EXPECT_TRUE(launch.updateStatus(true));
        // In the 03 case the run value was right all along, so this holds only if the update also
        // dealt with the approval value.
        EXPECT_TRUE(launch.isEnable());
        EXPECT_EQ(run(), KeyValue::text(appPath));
    }
}

TEST_F(AutoLaunchTest, StoreFailuresReachTheCaller)
{
    // Reads still work here, so the update finds the entry off and the error comes from the write.
    store.failWrites = true;
    EXPECT_THROW(launch.updateStatus(true), KeyStoreError);
    store.failReads = true;
    EXPECT_THROW(launch.isEnable(), KeyStoreError);
}

} // namespace
} // namespace tovra::platform
