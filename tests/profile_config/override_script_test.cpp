/*
 * Runs configuration scripts through handleEvaluate and compares what comes back: the value main
 * returned, the caller's changed configuration, or the type and text of the error. One helper
 * drives the task to its end, another turns a thrown configuration error into a plain value that
 * tables of cases can compare. The script runs in a separate runner process found through the
 * installed AppPath, so that path must be set before a run; some tests lay another path over the
 * suite's. The time limit is shared state as well, and a scope object puts it back.
 */
#include "common/app_path.h"
#include "profile_config/config_errors.h"
#include "profile_config/override_script.h"

#include "support/child_processes.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

namespace tovra {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace std::string_literals;
using test::runTask;

// Takes the configuration by reference because evaluation edits the caller's object as well as
// returning main's result; errors thrown by the task come out of this call.
Json run(const QString& script, Json& config) { return runTask(handleEvaluate(script, config)); }

QString binDir()
{
    // A non-empty environment variable wins. Otherwise the directory is a sibling of the test's
    // own: a test in /b/tests looks in /b/tests/../bin.
    const QString fromTest = qEnvironmentVariable("TOVRA_BIN_DIR");
    return fromTest.isEmpty() ? QCoreApplication::applicationDirPath() + u"/../bin"_s : fromTest;
}

// The runner is found beside the client's executable: here, the build's.
class OverrideScript : public ::testing::Test {
protected:
    // The third path is the one that decides which runner is started. It is installed once for the
    // suite, and tests that need another runner nest their own ScopedAppPath inside it.
    static void SetUpTestSuite() { paths = std::make_unique<ScopedAppPath>(AppPath(home(), home(), binDir())); }
    static void TearDownTestSuite() { paths.reset(); }
    static QString home() { return QDir::tempPath(); }

    // Static because the suite's set-up and tear-down have no fixture object; a pointer so that
    // the path starts and ends with the suite, not with the program.
    static inline std::unique_ptr<ScopedAppPath> paths;
};

// Changes the shared time limit for one scope and restores the former value on exit, also when an
// ASSERT leaves the test early. Nested scopes unwind in reverse: 300 ms gives way to 1500 ms, then
// to the 10 s default.
class ScopedTimeLimit {
public:
    // The old limit must be read in the initializer, before the body overwrites it, or the
    // destructor would restore the new one.
    explicit ScopedTimeLimit(std::chrono::milliseconds limit) : previous_(overrideScriptTimeLimit())
    {
        setOverrideScriptTimeLimit(limit);
    }
    ~ScopedTimeLimit() { setOverrideScriptTimeLimit(previous_); }

private:
    std::chrono::milliseconds previous_;
};

// Runs `script` and gives the failure's type and text (no failure: "").
struct Failure {
    // Also false when nothing failed, so a test that expects false has to look at the text too.
    bool typeError = false;
    QString text;
};
// The configuration is a copy: what the run adds to it does not reach the caller or the next case.
Failure failureOf(const QString& script, Json config = {{"a", 1}})
{
    // Handlers are tried in order, so a ConfigTypeError is always reported as a type error. An
    // exception that neither handler matches passes through and fails the test.
    try {
        run(script, config);
    } catch (const ConfigTypeError& e) {
        return {true, e.message()};
    } catch (const ProfileConfigError& e) {
        return {false, e.message()};
    }
    return {};
}

TEST_F(OverrideScript, MainSeesProxyProvidersAndTheCallerKeepsIt)
{
    Json config = {{"mixed-port", 7890}};
    const Json out =
        run(u"function main(c) { return { seen: c['proxy-providers'], keys: Object.keys(c) }; }"_s, config);
    // The key list is an array, so its order counts: the added key must come after the caller's
    // own.
    EXPECT_EQ(out, Json::parse(R"({"seen": {}, "keys": ["mixed-port", "proxy-providers"]})"));
    EXPECT_EQ(config, Json::parse(R"({"mixed-port": 7890, "proxy-providers": {}})"));

    // A null section counts as absent: main must see an empty object there, and the caller's null
    // is replaced by it.
    Json withNull = {{"proxy-providers", nullptr}};
    run(u"function main(c) { return c; }"_s, withNull);
    EXPECT_EQ(withNull["proxy-providers"], Json::object());
}

TEST_F(OverrideScript, IdentityGivesBackTheSameConfiguration)
{
    // Values that are easily damaged on the way: 9007199254740991 is 2^53 - 1, the last integer of
    // JavaScript's exact range; U+2028, U+2029 and the NUL are awkward inside script text; and
    // "__proto__" must stay an ordinary key, though in an object literal it would set the
    // prototype.
    Json config = Json::parse(R"({
        "mixed-port": 7890, "ratio": 0.5, "big": 9007199254740991, "neg": -3, "ipv6": false, "none": null,
        "proxies": [{"name": "a\u2028b\u2029c \"q\" \\ </script> \u0000 日本 🇭🇰", "port": 443, "udp": true}],
        "rules": ["MATCH,DIRECT"], "empty": {}, "list": [], "__proto__": {"x": 1}
    })");
    const Json out = run(u"function main(config) {\n  return config;\n}"_s, config);
    // The right side already holds the "proxy-providers" object that the run added, so the two
    // match only if main returned that as well.
    EXPECT_EQ(out, config);
    // The s suffix keeps the length: as a plain C string the expected name would end at its NUL.
    EXPECT_EQ(out["proxies"][0]["name"].get<std::string>(), "a\u2028b\u2029c \"q\" \\ </script> \0 日本 🇭🇰"s);
    // The JSON library compares 7890 and 7890.0 as equal, so the kind of number needs its own
    // check.
    EXPECT_TRUE(out["mixed-port"].is_number_integer());
    EXPECT_EQ(out["mixed-port"], 7890);
    EXPECT_TRUE(out["ratio"].is_number_float());
}

TEST_F(OverrideScript, ScriptsMayChangeTheConfigurationAndCallTheBinding)
{
    Json config = {{"proxies", Json::array({{{"name", "a"}}})}};
    // The timer, the fetch and the resolved promise each try to set a key after main has returned.
    // None of the three may appear in the result, which holds only what main did before returning.
    const Json out = run(uR"(
        function main(c) {
            console.log("override runs");
            setTimeout(function () { c.late = true; }, 0);
            var t = setInterval(function () {}, 10); clearInterval(t); clearTimeout(t);
            fetch("http://127.0.0.1:9/").then(function () { c.fetched = true; });
            Promise.resolve().then(function () { c.later = true; });
            c.proxies.push({ name: "b", when: new Date(0), never: new Date(NaN), big: 2n ** 63n, skip: undefined });
            c.mode = "global";
            delete c["proxy-providers"];
            return c;
        })"_s,
                         config);
    // Conversions to keep: a date becomes ISO text, an invalid date null, and an undefined member
    // null, where JSON.stringify would drop it. 2n ** 63n is one above the signed 64-bit maximum
    // and must arrive exact. The deleted "proxy-providers" is not put back.
    EXPECT_EQ(out, Json::parse(R"({"proxies": [{"name": "a"}, {"name": "b", "when": "1970-01-01T00:00:00.000Z",
                                   "never": null, "big": 9223372036854775808, "skip": null}],
                                   "mode": "global"})"));
}

// Today's language, each feature with the answer it must give (a wrong
// answer without an error would build the configuration wrong).
TEST_F(OverrideScript, TodaysLanguageGivesItsRightResults)
{
    struct Case {
        const char* expression;
        const char* expected;
    };
    // Each expression is pasted behind "v:" in an object literal, so it must be a single
    // expression; statements are wrapped in a function called at once. The backslash in ?\?= keeps
    // C++ from seeing a trigraph, and JavaScript's own backslashes are doubled.
    const Case cases[] = {
        {"{...c, b: 3}", R"({"a": 1, "proxy-providers": {}, "b": 3})"},
        {"(() => { let v = null; v ?\?= 'set'; let w = 'kept'; w ?\?= 'no'; return [v, w]; })()", R"(["set", "kept"])"},
        {"(() => { async function f() { return 1; } return [typeof f, f() instanceof Promise]; })()",
         R"(["function", true])"},
        {"(() => { class A { x = 5; static y = 6; #z = 7; z() { return this.#z; } } return [new A().x, A.y, "
         "new A().z()]; })()",
         "[5, 6, 7]"},
        {"[(2n ** 64n).toString(), typeof 1n]", R"(["18446744073709551616", "bigint"])"},
        {"[/a.b/s.test('a\\nb'), /a.b/.test('a\\nb')]", "[true, false]"},
        {"typeof globalThis === 'object' && globalThis.Math === Math", "true"},
        {"'a-b-c'.replaceAll('-', '+')", R"("a+b+c")"},
        {"[[1, 2, 3].at(-1), 'xyz'.at(0)]", R"([3, "x"])"},
        {"[/(?<=a)b/.test('ab'), /(?<=a)b/.test('cb'), 'ab cb'.replace(/(?<!a)b/, 'B')]", R"([true, false, "ab cB"])"},
        {"'2024-05'.match(/(?<y>\\d+)-(?<m>\\d+)/).groups", R"({"y": "2024", "m": "05"})"},
        {"[/^\\p{L}+$/u.test('日本abc'), /^\\p{L}+$/u.test('a1'), '香港 01'.replace(/\\p{L}/gu, '*')]",
         R"([true, false, "** 01"])"},
        {"Object.fromEntries(Object.entries({p: 1}).map(([k, v]) => [k, v + 1]))", R"({"p": 2})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // A new object for each case, since the run adds "proxy-providers" to it; the first case
        // counts on exactly these two keys.
        Json config = {{"a", 1}};
        // An error in one expression is noted as a failure and the loop goes on, so one run shows
        // every feature that is lacking.
        try {
            const Json out =
                run(u"function main(c) { return { v: "_s + QString::fromUtf8(c.expression) + u" }; }"_s, config);
            EXPECT_EQ(out["v"], Json::parse(c.expected));
        } catch (const ProfileConfigError& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

TEST_F(OverrideScript, FailuresAndTheirTexts)
{
    // False stands for a script that does not compile or that throws, true for one that ends
    // normally with something that cannot be a configuration, such as a list, a promise, a cycle
    // or no value.
    struct Case {
        const char* script;
        bool typeError;
        const char* textStart; // null: any text
    };
    const Case cases[] = {
        {"var x = 1;", false, "ReferenceError: main is not defined\n@:2:7"},
        {"   \n\t  ", false, "ReferenceError: main is not defined"},
        {"function main(c) { return c", false, "SyntaxError"},
        {"import fs from 'fs'; function main(c) { return c; }", false, "SyntaxError"},
        {"async function main(c) { return c; }", true, nullptr},
        {"function main(c) { throw { reason: 'plain object' }; }", false, "[object Object]\nmain@:1:"},
        {"function main(c) { throw 'x'; }", false, "x"},
        {"function main(c) { throw new TypeError('bad node'); }", false, "TypeError: bad node\nmain@:1:"},
        {"function main(c) { return c.x.y; }", false, "TypeError: c.x is undefined\nmain@"},
        {"function main(c) { return main(c); }", false, "InternalError: too much recursion\n"},
        {"function main(c) { return { get p() { throw new Error('getter'); } }; }", false, "Error: getter\n"},
        {"function main(c) { return Promise.resolve(c); }", true, nullptr},
        {"function main(c) { return { then: function (r) { r(c); } }; }", true, nullptr},
        {"function main(c) { return [c]; }", true, nullptr},
        {"function main(c) { return 'text'; }", true, nullptr},
        {"function main(c) { }", true, nullptr},
        {"function main(c) { return null; }", true, nullptr},
        {"function main(c) { c.self = c; return c; }", true, nullptr},
        {"function main(c) { var a = []; a.length = 4294967295; c.huge = a; return c; }", true, nullptr},
        {"function main(c) { c.big = 2n ** 64n; return c; }", true, nullptr},
#if !defined(__SANITIZE_ADDRESS__)
        // Memory is bounded: the run fails instead of taking the machine's
        // (not in sanitizer builds, whose runner has no data limit).
        {"function main(c) { var a = []; a.length = 4294967295; c.huge = a.join(','); return c; }", false,
         "out of memory"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Failure failure = failureOf(QString::fromUtf8(c.script));
        // Needed beside the type check: a script that ran without failure also gives typeError
        // false and would pass for many of the cases.
        EXPECT_FALSE(failure.text.isEmpty()) << "no failure";
        EXPECT_EQ(failure.typeError, c.typeError) << failure.text.toStdString();
        // Only the start is compared, because stack lines may follow the message.
        if (c.textStart) {
            EXPECT_TRUE(failure.text.startsWith(QString::fromUtf8(c.textStart))) << failure.text.toStdString();
        }
    }
}

TEST_F(OverrideScript, ConfigurationsThatCannotBeHandedToTheScript)
{
    // Invalid UTF-8, a list and null at the top. The loop copies each one because list elements
    // are const and the run needs an object it may change.
    for (Json config : {Json{{"name", "\xff\xfe"}}, Json::array({1}), Json(nullptr)}) {
        // The default dump throws on invalid UTF-8, so the trace text replaces the bad bytes.
        SCOPED_TRACE(config.dump(-1, ' ', false, Json::error_handler_t::replace));
        EXPECT_THROW(run(u"function main(c) { return c; }"_s, config), ConfigTypeError);
    }
}

// Nothing outside the process: no file or process functions, no module
// loader, and fetch opens no socket.
TEST_F(OverrideScript, ScriptsReachNothingOutside)
{
    // The system completes a connection to a listening socket before anyone accepts it, so even a
    // brief attempt would still be queued at the end.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    QFile module(dir.filePath(u"m.mjs"_s));
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    module.write("export default 1;\n");
    module.close();
    Json config = Json::object();
    // The port goes in first and the path last, so a percent sign in the path is not taken for
    // another place marker. import() must still give a promise; its outcome is not looked at.
    const Json out = run(uR"(
        function main(c) {
            const hostNames = ["print", "printErr", "read", "readline", "readbuffer", "snarf", "load", "os",
                "require", "process", "module", "XMLHttpRequest", "WebSocket", "Deno", "importScripts", "quit"];
            fetch("http://127.0.0.1:%1/");
            const loading = import("file://%2");
            return { host: hostNames.filter((n) => typeof globalThis[n] !== "undefined"),
                     loading: loading instanceof Promise };
        })"_s.arg(listener.serverPort())
                             .arg(module.fileName()),
                         config);
    EXPECT_EQ(out, Json::parse(R"({"host": [], "loading": true})"));
    // The runner has ended: a connection it opened would be waiting.
    EXPECT_FALSE(listener.waitForNewConnection(0));
}

TEST_F(OverrideScript, RunnerThatCannotStart)
{
    // Declared before the path that names it, so the directory outlives that path. It exists but
    // holds no runner.
    QTemporaryDir empty;
    ScopedAppPath nowhere(AppPath(home(), home(), empty.path()));
    const Failure failure = failureOf(u"function main(c) { return c; }"_s);
    EXPECT_FALSE(failure.typeError);
    EXPECT_EQ(failure.text, u"The override script's runner could not be started"_s);
}

// Whatever the runner writes, the client fails cleanly: stand-ins in its
// place answer garbage, the wrong shape, too much or nothing.
TEST_F(OverrideScript, AnswersThatAreNotOutcomes)
{
    struct Case {
        const char* name;
        const char* body;
        bool typeError;
        const char* text; // null: unreadable
        std::chrono::milliseconds limit = 5s;
    };
    const QString unreadable = u"The override script's runner gave an answer that cannot be read"_s;
    // Most bodies first drain the request with cat, so that the answer alone decides the outcome.
    // The endless one must hit the size bound, so its limit is a generous 60 s. The silent one
    // uses exec, which makes the sleep itself the process to be ended and leaves no child of a
    // shell behind.
    const Case cases[] = {
        {"garbage", "cat >/dev/null; printf 'not json'", false, nullptr},
        {"a list", R"(cat >/dev/null; printf '{"value": [1]}')", false, nullptr},
        {"two keys", R"(cat >/dev/null; printf '{"value": {}, "exception": "x"}')", false, nullptr},
        {"bad text", R"(cat >/dev/null; printf '{"exception": "\377"}')", false, nullptr},
        {"deeply nested", R"(cat >/dev/null; head -c 1000000 /dev/zero | tr '\0' '[')", false, nullptr},
        {"endless", "cat >/dev/null; yes '[1,2,3,4,5,6,7,8,9]'", true,
         "The override script returned a value that is too large", 60s},
        // It leaves before reading a request larger than a pipe holds.
        {"no reader", "exit 0", false, nullptr},
        {"crash", "cat >/dev/null; kill -SEGV $$", false,
         "The override script's run ended abnormally (out of memory?)"},
        {"failure", "cat >/dev/null; exit 3", false, "The override script's run ended abnormally (out of memory?)"},
        {"silence", "cat >/dev/null; exec sleep 60", false, "Override script timed out after 0.5 s", 500ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTimeLimit limit(c.limit);
        QTemporaryDir dir;
        QFile runner(dir.filePath(u"tovraScriptRunner"_s));
        ASSERT_TRUE(runner.open(QIODevice::WriteOnly));
        runner.write("#!/bin/sh\n");
        runner.write(c.body);
        runner.write("\n");
        // Closed before the run, so the whole text is written out; Linux can also refuse to
        // execute a file that is open for writing.
        runner.close();
        runner.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ScopedAppPath standIn(AppPath(home(), home(), dir.path()));
        // 1 << 20 is 1,048,576 bytes, well over the usual 65,536 of a Linux pipe, so the request
        // cannot simply vanish into the buffer when nobody reads.
        const Failure failure = failureOf(u"function main(c) { return c; }"_s, {{"filler", std::string(1 << 20, 'x')}});
        EXPECT_EQ(failure.typeError, c.typeError) << failure.text.toStdString();
        EXPECT_EQ(failure.text, c.text ? QString::fromUtf8(c.text) : unreadable);
        EXPECT_EQ(test::allChildProcesses(::getpid()), 0);
    }
}

// A script that runs too long is ended with its process: nothing of it runs
// on, and ten in a row leave nothing behind. The user interface turns all
// the while. The script spends its time inside native sorts of one array
// made once: it never grows, so the memory bound cannot end it first, and a
// call the engine cannot interrupt is ended all the same.
TEST_F(OverrideScript, TimeOutEndsTheScriptForCertain)
{
    // Read before any change here, so it holds the default and also shows that earlier scopes
    // restored it.
    EXPECT_EQ(overrideScriptTimeLimit(), 10s);

    // 1 << 22 doubles of 8 bytes take 32 MiB, once. The reversal gives each sort an array in
    // descending order to work on.
    const QString sort = uR"(function main(c) {
        const items = new Float64Array(1 << 22);
        for (let i = 0; i < items.length; ++i)
            items[i] = (i * 7919) % 1000003;
        for (;;) {
            items.sort();
            items.reverse();
        }
    })"_s;
    // Canonical because binDir may contain "..". The result is empty when the file does not exist,
    // hence the assertion.
    const QString runner = QFileInfo(QDir(binDir()).filePath(u"tovraScriptRunner"_s)).canonicalFilePath();
    ASSERT_FALSE(runner.isEmpty());
    // The System flag is needed to list links to pipes and sockets, whose targets are not real
    // files. A descriptor used for the listing itself counts in both readings and cancels out.
    const auto openFiles = [] {
        return QDir(u"/proc/self/fd"_s).entryList(QDir::NoDotAndDotDot | QDir::System).size();
    };

    ScopedTimeLimit limit(1500ms);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A tick every 100 ms gives about 15 in 1.5 s; asking for 10 leaves room for a busy machine.
    // Ticks come only if this thread's event loop runs during the wait.
    timer.start(100);
    QElapsedTimer clock;
    clock.start();
    const Failure first = failureOf(sort);
    EXPECT_FALSE(first.typeError);
    EXPECT_EQ(first.text, u"Override script timed out after 1.5 s"_s);
    EXPECT_GE(clock.elapsed(), 1'450);
    EXPECT_LT(clock.elapsed(), 4'000);
    EXPECT_GE(ticks, 10); // the UI thread never waited on the script
    EXPECT_EQ(test::childProcesses(runner, ::getpid()), 0);
    EXPECT_EQ(test::allChildProcesses(::getpid()), 0);

    // Counted after the first run, so that descriptors opened once and kept do not look like a
    // leak in the ten that follow.
    const qsizetype filesBefore = openFiles();
    ScopedTimeLimit shorter(300ms);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(failureOf(sort).text, u"Override script timed out after 0.3 s"_s);
    EXPECT_EQ(test::allChildProcesses(::getpid()), 0);
    EXPECT_EQ(openFiles(), filesBefore);
}

} // namespace
} // namespace tovra
