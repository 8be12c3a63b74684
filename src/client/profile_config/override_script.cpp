#include "profile_config/override_script.h"

#include "profile_config/config_errors.h"
#include "profile_config/json_room.h"

#include <QDateTime>
#include <QJSEngine>
#include <QJSValueIterator>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace tovra {

namespace {

using namespace Qt::Literals::StringLiterals;

// A result deeper than any configuration is a cycle or a mistake.
constexpr int maxDepth = 256;
// About a hundred times the nodes of a very large profile; bounds the memory
// a result can take (sparse arrays claim any length).
constexpr std::size_t maxNodes = 20'000'000;

// What the binding offers besides the console. They exist so a script that
// calls them runs; none of them can affect the value `main` returns.
const QString binding = uR"((function (g) {
    var none = function () { return 0; };
    g.setTimeout = none;
    g.setInterval = none;
    g.clearTimeout = function () {};
    g.clearInterval = function () {};
    g.fetch = function () { return new Promise(function () {}); };
})(this);)"_s;

const QString timedOutText = u"Override script timed out after 10 s"_s;

struct Run {
    QMutex mutex;
    QJSEngine* engine = nullptr; // set while the engine lives
    std::atomic<bool> stop{false};

    std::optional<Json> result;
    std::exception_ptr error;
};

struct Stopped {};

class Converter {
public:
    explicit Converter(const Run& run) : run_(run) {}

    Json convert(const QJSValue& v, int depth)
    {
        if (run_.stop.load(std::memory_order_relaxed))
            throw Stopped{};
        if (++nodes_ > maxNodes)
            throw ConfigTypeError(u"The override script returned a value that is too large"_s);
        if (depth > maxDepth)
            throw ConfigTypeError(u"The override script returned a value nested too deeply (or holding itself)"_s);
        if (v.isBool())
            return v.toBool();
        if (v.isNumber())
            return number(v.toNumber());
        if (v.isString())
            return v.toString().toStdString();
        if (v.isNull() || v.isUndefined() || v.isCallable())
            return nullptr;
        if (v.isDate())
            return v.toDateTime().toUTC().toString(Qt::ISODateWithMs).toStdString();
        if (v.isArray()) {
            Json out = Json::array();
            const quint32 length = v.property(u"length"_s).toUInt();
            // Every element is a node: a longer array cannot fit, so it fails
            // now rather than after walking billions of holes.
            if (length > maxNodes - nodes_)
                throw ConfigTypeError(u"The override script returned a value that is too large"_s);
            for (quint32 i = 0; i < length; ++i)
                out.push_back(convert(v.property(i), depth + 1));
            return out;
        }
        if (v.isObject()) {
            // Property names are unique: no look-up per name. Collected first
            // so the object is made at its final size (see makeRoom).
            std::vector<std::pair<std::string, Json>> entries;
            QJSValueIterator it(v);
            while (it.hasNext()) {
                it.next();
                entries.emplace_back(it.name().toStdString(), convert(it.value(), depth + 1));
            }
            Json out = Json::object();
            auto& object = out.get_ref<Json::object_t&>();
            object.reserve(entries.size());
            for (auto& [name, value] : entries)
                object.emplace_back(std::move(name), std::move(value));
            return out;
        }
        return v.toString().toStdString();
    }

private:
    // Whole numbers stay integers, so a port is written as 7890, not 7890.0.
    static Json number(double d)
    {
        constexpr double exact = 9007199254740992.0; // 2^53
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= exact)
            return static_cast<std::int64_t>(d);
        return d;
    }

    const Run& run_;
    std::size_t nodes_ = 0;
};

QString exceptionText(const QJSValue& thrown, const QStringList& trace)
{
    QString text = thrown.toString();
    QString stack;
    if (thrown.isObject())
        stack = thrown.property(u"stack"_s).toString();
    if (stack.isEmpty() || thrown.property(u"stack"_s).isUndefined())
        stack = trace.join(u'\n');
    if (!stack.isEmpty())
        text += u'\n' + stack;
    return text;
}

void evaluate(Run& run, const QString& program)
{
    QJSEngine engine;
    engine.installExtensions(QJSEngine::ConsoleExtension);
    engine.evaluate(binding);
    {
        QMutexLocker lock(&run.mutex);
        if (run.stop)
            return;
        run.engine = &engine;
    }
    struct Detach {
        Run& run;
        ~Detach()
        {
            QMutexLocker lock(&run.mutex);
            run.engine = nullptr;
        }
    } detach{run};

    QStringList trace;
    const QJSValue value = engine.evaluate(program, QString(), 1, &trace);
    if (run.stop)
        return;
    // Whatever was thrown, an Error or any other value, fails the run.
    if (!trace.isEmpty() || value.isError())
        throw ProfileConfigError(exceptionText(value, trace));
    if (value.isObject() && value.property(u"then"_s).isCallable())
        throw ConfigTypeError(u"The override script's main returned a promise; it must return the configuration"_s);
    if (!value.isObject() || value.isArray() || value.isCallable())
        throw ConfigTypeError(u"The override script's main must return an object, not "_s
                              + (value.isUndefined() ? u"undefined"_s
                                 : value.isArray()   ? u"an array"_s
                                                     : value.toString()));
    Converter converter(run);
    Json out = converter.convert(value, 0);
    QMutexLocker lock(&run.mutex);
    run.result = std::move(out);
}

// The configuration as a JavaScript object literal: compact JSON, with the
// line and paragraph separators escaped (this engine reads them as line ends
// inside strings).
std::string literal(const Json& config)
{
    std::string text;
    try {
        text = config.dump();
    } catch (const Json::exception&) {
        throw ConfigTypeError(u"The configuration holds a text that is not UTF-8"_s);
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80'
            && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

struct Outcome {
    std::optional<Json> value;
    std::exception_ptr error;
};

// Never throws: g++ 12 destroys an awaiter twice when a coroutine throws after
// awaiting, and the timer's awaiter holds a guarded pointer.
QCoro::Task<Outcome> runScript(QString script, Json config)
{
    auto run = std::make_shared<Run>();
    // The program text is made on the worker too: for a large profile it is
    // a few megabytes of JSON.
    QThread* thread = QThread::create([run, script = std::move(script), config = std::move(config)] {
        try {
            const std::string json = literal(config);
            const QString program = u"      "_s + script + u"\n      main("_s
                                    + QString::fromUtf8(json.data(), qsizetype(json.size())) + u")\n    "_s;
            evaluate(*run, program);
        } catch (const Stopped&) {
        } catch (...) {
            QMutexLocker lock(&run->mutex);
            run->error = std::current_exception();
        }
    });
    // One timer wakes the run: first as the watchdog, then for the grace
    // after an interrupt; the end of the thread makes it fire at once. It is
    // precise: a coarse timer may fire early. (Awaiting the timer itself, not
    // its signal: the signal's private argument does not survive a queued
    // delivery.)
    bool ended = false;
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    QObject::connect(thread, &QThread::finished, &wake, [&] {
        ended = true;
        wake.start(0);
    });
    thread->start();
    wake.start(overrideScriptTimeLimit);
    co_await wake;
    if (!ended) {
        {
            QMutexLocker lock(&run->mutex);
            run->stop = true;
            if (run->engine)
                run->engine->setInterrupted(true);
        }
        // An interrupted engine stops at once; give it a moment so the thread
        // can be cleaned up here. Whatever still runs after that is left to
        // end on its own: the thread goes when it ends.
        wake.start(std::chrono::milliseconds(500));
        co_await wake;
        if (!ended) {
            QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            if (thread->isFinished())
                thread->deleteLater();
            co_return Outcome{std::nullopt, std::make_exception_ptr(ProfileConfigError(timedOutText))};
        }
    }
    thread->wait();
    delete thread;
    QMutexLocker lock(&run->mutex);
    if (run->error)
        co_return Outcome{std::nullopt, run->error};
    if (!run->result)
        co_return Outcome{std::nullopt, std::make_exception_ptr(ProfileConfigError(timedOutText))};
    co_return Outcome{std::move(run->result), nullptr};
}

QCoro::Task<Json> evaluateScript(QString script, Json config)
{
    auto running = runScript(std::move(script), std::move(config));
    Outcome outcome = co_await running;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

QCoro::Task<Json> failed(std::exception_ptr error)
{
    std::rethrow_exception(error);
    co_return Json();
}

} // namespace

QCoro::Task<Json> handleEvaluate(QString script, Json& config)
{
    // The caller's map changes here, before the first suspension; the run
    // itself works on a copy.
    if (!config.is_object())
        return failed(std::make_exception_ptr(ConfigTypeError(u"The configuration must be a map"_s)));
    auto providers = config.find("proxy-providers");
    if (providers == config.end()) {
        makeRoom(config, 1);
        config["proxy-providers"] = Json::object();
    } else if (providers->is_null()) {
        *providers = Json::object();
    }
    return evaluateScript(std::move(script), config);
}

} // namespace tovra
