#include "profile_config/config_errors.h"
#include "profile_config/override_script.h"

#include "support/run_task.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace tovra {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::runTask;

Json run(const QString& script, Json& config) { return runTask(handleEvaluate(script, config)); }

TEST(OverrideScript, MainSeesProxyProvidersAndTheCallerKeepsIt)
{
    Json config = {{"mixed-port", 7890}};
    const Json out =
        run(u"function main(c) { return { seen: c['proxy-providers'], keys: Object.keys(c) }; }"_s, config);
    EXPECT_EQ(out, Json::parse(R"({"seen": {}, "keys": ["mixed-port", "proxy-providers"]})"));
    EXPECT_EQ(config, Json::parse(R"({"mixed-port": 7890, "proxy-providers": {}})"));

    Json withNull = {{"proxy-providers", nullptr}};
    run(u"function main(c) { return c; }"_s, withNull);
    EXPECT_EQ(withNull["proxy-providers"], Json::object());
}

TEST(OverrideScript, IdentityGivesBackTheSameConfiguration)
{
    Json config = Json::parse(R"({
        "mixed-port": 7890, "ratio": 0.5, "big": 9007199254740991, "neg": -3, "ipv6": false, "none": null,
        "proxies": [{"name": "a\u2028b\u2029c \"q\" \\ </script>", "port": 443, "udp": true}],
        "rules": ["MATCH,DIRECT"], "empty": {}, "list": []
    })");
    const Json out = run(u"function main(config) {\n  return config;\n}"_s, config);
    EXPECT_EQ(out, config);
    EXPECT_EQ(out["proxies"][0]["name"], "a\u2028b\u2029c \"q\" \\ </script>");
    EXPECT_TRUE(out["mixed-port"].is_number_integer());
    EXPECT_EQ(out["mixed-port"], 7890);
    EXPECT_TRUE(out["ratio"].is_number_float());
}

TEST(OverrideScript, ScriptsMayChangeTheConfigurationAndCallTheBinding)
{
    Json config = {{"proxies", Json::array({{{"name", "a"}}})}};
    const Json out = run(uR"(
        function main(c) {
            console.log("override runs");
            setTimeout(function () { c.late = true; }, 0);
            var t = setInterval(function () {}, 10); clearInterval(t); clearTimeout(t);
            fetch("http://127.0.0.1:9/").then(function () { c.fetched = true; });
            c.proxies.push({ name: "b", when: new Date(0) });
            c.mode = "global";
            delete c["proxy-providers"];
            return c;
        })"_s,
                         config);
    EXPECT_EQ(out, Json::parse(R"({"proxies": [{"name": "a"}, {"name": "b", "when": "1970-01-01T00:00:00.000Z"}],
                                   "mode": "global"})"));
}

TEST(OverrideScript, FailuresAndTheirTexts)
{
    struct Case {
        const char* script;
        bool typeError;
        const char* textStart; // null: any text
    };
    const Case cases[] = {
        {"var x = 1;", false, "ReferenceError: main is not defined"},
        {"   \n\t  ", false, "ReferenceError: main is not defined"},
        {"function main(c) { return c", false, "SyntaxError"},
        {"async function main(c) { return c; }", false, nullptr},
        {"function main(c) { throw { reason: 'plain object' }; }", false, "[object Object]"},
        {"function main(c) { throw 'x'; }", false, "x"},
        {"function main(c) { throw new TypeError('bad node'); }", false, "TypeError: bad node\n"},
        {"function main(c) { return Promise.resolve(c); }", true, nullptr},
        {"function main(c) { return { then: function (r) { r(c); } }; }", true, nullptr},
        {"function main(c) { return [c]; }", true, nullptr},
        {"function main(c) { return 'text'; }", true, nullptr},
        {"function main(c) { }", true, nullptr},
        {"function main(c) { return null; }", true, nullptr},
        {"function main(c) { c.self = c; return c; }", true, nullptr},
        {"function main(c) { var a = []; a.length = 4294967295; c.huge = a; return c; }", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Json config = {{"a", 1}};
        try {
            run(QString::fromUtf8(c.script), config);
            ADD_FAILURE() << "no failure";
        } catch (const ConfigTypeError& e) {
            EXPECT_TRUE(c.typeError) << e.message().toStdString();
        } catch (const ProfileConfigError& e) {
            EXPECT_FALSE(c.typeError) << e.message().toStdString();
            if (c.textStart) {
                EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.textStart))) << e.message().toStdString();
            }
        }
    }
}

TEST(OverrideScript, ConfigurationsThatCannotBeHandedToTheScript)
{
    for (Json config : {Json{{"name", "\xff\xfe"}}, Json::array({1}), Json(nullptr)}) {
        SCOPED_TRACE(config.dump(-1, ' ', false, Json::error_handler_t::replace));
        EXPECT_THROW(run(u"function main(c) { return c; }"_s, config), ConfigTypeError);
    }
}

TEST(OverrideScript, EndlessScriptTimesOutWhileTheEventLoopTurns)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(100);
    QElapsedTimer clock;
    clock.start();
    Json config = Json::object();
    try {
        run(u"function main(c) { while (true) {} }"_s, config);
        ADD_FAILURE() << "no failure";
    } catch (const ProfileConfigError& e) {
        EXPECT_EQ(e.message(), u"Override script timed out after 10 s"_s);
    }
    EXPECT_GE(clock.elapsed(), 9'900);
    EXPECT_LT(clock.elapsed(), 11'000);
    EXPECT_GE(ticks, 80); // the UI thread never waited on the script
}

} // namespace
} // namespace tovra
