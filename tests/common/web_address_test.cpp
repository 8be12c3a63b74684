/*
 * Checks that isWebAddress accepts http and https in either letter case, and only with a host.
 */
#include "common/web_address.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

TEST(WebAddress, OnlyHttpAndHttpsWithAHostPass)
{
    struct Case {
        const char* address;
        bool web;
    };
    const Case cases[] = {
        {"https://a.test/p?q=1", true},     {"HTTP://A.test", true},
        {"http://127.0.0.1:8080/", true},   {"https:///no-host", false},
        {"file:///etc/passwd", false},      {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false}, {"ftp://a.test/", false},
        {"a.test/no-scheme", false},        {"", false},
        {"https://a b.test/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWebAddress(QUrl(QString::fromUtf8(c.address), QUrl::StrictMode)), c.web) << c.address;
}

} // namespace
} // namespace tovra
