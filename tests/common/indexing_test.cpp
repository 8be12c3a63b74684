/*
 * Checks the string keys that indexing() makes for ordering items: a new key must sort strictly
 * between two optional neighbours under plain QString comparison. A table of neighbours fixes
 * exact results, a bulk run and a chain of prepends check order over many keys, and a last table
 * fixes the text of the OrderKeyError thrown for bad bounds.
 */
#include "common/indexing.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tovra {
namespace {

TEST(Indexing, KeysAfterAndBefore)
{
    // An empty a or b leaves that side open.
    struct Case {
        std::optional<QString> a, b;
        QString expected;
    };
    // Digits run 0-9, A-Z, a-z, as their character codes do, so "aZ" steps to "aa". When the last
    // digit is used up the head changes, and the length may change with it: "az" is followed by
    // "b00". Neighbours with no room between them get a longer key, as "a0V" between "a0" and
    // "a1".
    const Case cases[] = {
        {std::nullopt, std::nullopt, "a0"},
        {"a9", std::nullopt, "aA"},
        {"aZ", std::nullopt, "aa"},
        {"az", std::nullopt, "b00"},
        {"Zz", std::nullopt, "a0"},
        {"Yzz", std::nullopt, "Z0"},
        {"a1V", std::nullopt, "a2"},
        {QString(27, u'z'), std::nullopt, QString(27, u'z') + "V"},
        {std::nullopt, "a0", "Zz"},
        {std::nullopt, "a5", "a4"},
        {std::nullopt, "a1V", "a1"},
        {std::nullopt, "b00", "az"},
        {std::nullopt, "Z0", "Yzz"},
        {"a0", "a1", "a0V"},
        {"a0", "a2", "a1"},
    };
    for (const auto& c : cases) {
        const QString got = indexing().generateKeyBetween(c.a, c.b);
        EXPECT_EQ(got, c.expected) << c.a.value_or("-").toStdString() << " / " << c.b.value_or("-").toStdString();
        if (c.a) {
            EXPECT_LT(*c.a, got);
        }
        if (c.b) {
            EXPECT_LT(got, *c.b);
        }
    }
}

TEST(Indexing, NKeysAscendFromTheFirstKey)
{
    EXPECT_EQ(indexing().generateNKeysBetween(5), QStringList({"a0", "a1", "a2", "a3", "a4"}));
    EXPECT_EQ(indexing().generateNKeysBetween(1), QStringList({"a0"}));
    EXPECT_TRUE(indexing().generateNKeysBetween(0).isEmpty());
    EXPECT_TRUE(indexing().generateNKeysBetween(-1).isEmpty());

    const QStringList many = indexing().generateNKeysBetween(5000);
    ASSERT_EQ(many.size(), 5000);
    EXPECT_TRUE(std::is_sorted(many.begin(), many.end()));
    // is_sorted accepts equal neighbours, so duplicates need this separate check.
    EXPECT_EQ(std::adjacent_find(many.begin(), many.end()), many.end());
}

TEST(Indexing, RepeatedKeysBeforeTheFirstStayOrdered)
{
    QString key = indexing().generateKeyBetween(std::nullopt, std::nullopt);
    for (int i = 0; i < 200; ++i) {
        const QString before = indexing().generateKeyBetween(std::nullopt, key);
        ASSERT_LT(before, key);
        key = before;
    }
}

TEST(Indexing, InvalidKeysFailWithTheirMessage)
{
    struct Case {
        std::optional<QString> a, b;
        const char* message;
    };
    // The head fixes the length: "b00" is a key, so "b0" is too short, and "a10" is too long for
    // head a.
    const Case cases[] = {
        {std::nullopt, "a10", "Invalid order key: a10"},
        {std::nullopt, "0a", "Invalid order key head: 0"},
        {std::nullopt, "b0", "Invalid order key: b0"},
        {std::nullopt, "A" + QString(26, u'0'), "Invalid order key: A00000000000000000000000000"},
        {"a10", std::nullopt, "Invalid order key: a10"},
        {"a2", "a1", "Second order key must be greater than the first: a2, a1"},
    };
    for (const auto& c : cases) {
        try {
            indexing().generateKeyBetween(c.a, c.b);
            // ADD_FAILURE, unlike FAIL, lets the remaining rows run.
            ADD_FAILURE() << "no failure for " << c.message;
        } catch (const OrderKeyError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

} // namespace
} // namespace tovra
