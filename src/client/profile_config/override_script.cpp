#include "profile_config/override_script.h"

#include "common/app_path.h"
#include "profile_config/config_errors.h"
#include "profile_config/json_room.h"

#include <QDir>
#include <QProcess>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

namespace tovra {

namespace {

using namespace Qt::Literals::StringLiterals;

std::atomic<std::chrono::milliseconds::rep> timeLimitMs{10'000};

// The runner's answer is at most this long: ten times a very large profile.
constexpr qsizetype maxOutputBytes = qsizetype(64) << 20;
// The runner nests a result no deeper than 256 levels, inside its answer.
constexpr std::size_t maxOutputDepth = 260;
// A killed runner is reaped within this.
constexpr std::chrono::seconds killGrace{2};

const QString tooLargeText = u"The override script returned a value that is too large"_s;

QString timedOutText(std::chrono::milliseconds limit)
{
    return u"Override script timed out after %1 s"_s.arg(QString::number(double(limit.count()) / 1000.0));
}

QString runnerPath() { return QDir(appPath().executableDirPath()).filePath(u"tovraScriptRunner"_s); }

struct Outcome {
    std::optional<Json> value;
    std::exception_ptr error;
};

template <class Error>
Outcome failure(const QString& text)
{
    return Outcome{std::nullopt, std::make_exception_ptr(Error(text))};
}

// What the runner reads: the script's length in bytes and a line feed, the
// script, then the configuration as compact JSON. The runner runs them as the
// program of six blanks, the script, a line feed, six blanks, "main(", the
// JSON, ")", a line feed and four blanks.
Outcome request(const QString& script, const Json& config, QByteArray& out)
{
    std::string json;
    try {
        json = config.dump();
    } catch (const Json::exception&) {
        return failure<ConfigTypeError>(u"The configuration holds a text that is not UTF-8"_s);
    }
    const QByteArray text = script.toUtf8();
    out.reserve(text.size() + qsizetype(json.size()) + 24);
    out.append(QByteArray::number(text.size())).append('\n').append(text);
    out.append(json.data(), qsizetype(json.size()));
    return {};
}

// Builds the runner's answer in one pass: an insertion-ordered map would
// compare every key with all before it, and the runner's maps come from
// script objects, whose keys are unique. Refuses more depth than a result
// can have.
class AnswerBuilder {
public:
    Json root;

    bool null() { return add(nullptr) != nullptr; }
    bool boolean(bool v) { return add(v) != nullptr; }
    bool number_integer(Json::number_integer_t v) { return add(v) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t v) { return add(v) != nullptr; }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return add(v) != nullptr; }
    bool string(Json::string_t& v) { return add(std::move(v)) != nullptr; }
    bool binary(Json::binary_t&) { return false; }
    bool key(Json::string_t& k)
    {
        key_ = std::move(k);
        return true;
    }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Only the innermost open container grows, so the pointers to the open
    // ones stay valid.
    Json* add(Json value)
    {
        if (open_.empty()) {
            root = std::move(value);
            return &root;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            auto& items = parent.get_ref<Json::array_t&>();
            items.push_back(std::move(value));
            return &items.back();
        }
        auto& entries = parent.get_ref<Json::object_t&>();
        entries.emplace_back(std::move(key_), std::move(value));
        return &entries.back().second;
    }
    bool open(Json container)
    {
        if (open_.size() >= maxOutputDepth)
            return false;
        open_.push_back(add(std::move(container)));
        return true;
    }
    bool close()
    {
        open_.pop_back();
        return true;
    }

    std::vector<Json*> open_;
    std::string key_;
};

// The runner's answer: {"value": map}, {"exception": text} or
// {"typeError": text}; anything else means the runner went wrong.
Outcome readAnswer(const QByteArray& bytes)
{
    const QString unreadable = u"The override script's runner gave an answer that cannot be read"_s;
    AnswerBuilder builder;
    if (!Json::sax_parse(bytes.constBegin(), bytes.constEnd(), &builder) || !builder.root.is_object()
        || builder.root.size() != 1)
        return failure<ProfileConfigError>(unreadable);
    auto& [kind, content] = builder.root.get_ref<Json::object_t&>().front();
    if (kind == "value" && content.is_object())
        return Outcome{std::move(content), nullptr};
    if (kind == "exception" && content.is_string())
        return failure<ProfileConfigError>(QString::fromStdString(content.get_ref<const std::string&>()));
    if (kind == "typeError" && content.is_string())
        return failure<ConfigTypeError>(QString::fromStdString(content.get_ref<const std::string&>()));
    return failure<ProfileConfigError>(unreadable);
}

// The runner and anything it started: it leads a process group of its own.
void killRunner(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    if (const qint64 pid = process.processId(); pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
}

// A runner that ends with its owner: killed and reaped when still running.
struct RunnerDeleter {
    void operator()(QProcess* process) const
    {
        if (process->state() != QProcess::NotRunning) {
            killRunner(*process);
            process->waitForFinished(1000);
        }
        delete process;
    }
};

QProcess* makeRunner()
{
    auto* process = new QProcess;
    process->setProgram(runnerPath());
    process->setStandardErrorFile(QProcess::nullDevice());
    // A fresh process touches every page of its heap for the first time, and
    // a large profile's run fills tens of megabytes: the C library's heap on
    // huge pages (where the system offers them) takes a fifth off its time.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString tunables = environment.value(u"GLIBC_TUNABLES"_s);
    environment.insert(u"GLIBC_TUNABLES"_s,
                       (tunables.isEmpty() ? QString() : tunables + u':') + u"glibc.malloc.hugetlb=1"_s);
    process->setProcessEnvironment(environment);
    const pid_t parent = ::getpid();
    process->setChildProcessModifier([parent] {
        // Its own process group, so a kill reaches all of it; and it ends
        // with the client, whatever ends the client.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    return process;
}

// Never throws: g++ 12 destroys an awaiter twice when a coroutine throws after
// awaiting, and the timer's awaiter holds a guarded pointer.
QCoro::Task<Outcome> runScript(QString script, Json config)
{
    const std::chrono::milliseconds limit = overrideScriptTimeLimit();
    std::unique_ptr<QProcess, RunnerDeleter> process(makeRunner());
    QByteArray output;
    bool overflow = false;
    bool ended = false;
    // One timer wakes the run: first as the watchdog, then for the reaping
    // of a killed runner; the end of the process makes it fire at once. It
    // is precise: a coarse timer may fire early.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    const auto end = [&] {
        ended = true;
        wake.start(0);
    };
    const auto read = [&] {
        output += process->readAllStandardOutput();
        if (output.size() > maxOutputBytes && !overflow) {
            overflow = true;
            killRunner(*process);
        }
    };
    QObject::connect(process.get(), &QProcess::finished, &wake, end);
    QObject::connect(process.get(), &QProcess::errorOccurred, &wake, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end();
    });
    QObject::connect(process.get(), &QProcess::readyReadStandardOutput, &wake, read);
    // The runner starts its engine while the request is made, on a worker:
    // for a large profile it is a few megabytes of JSON.
    process->start();
    QByteArray input;
    auto making = QtConcurrent::run([&script, &config, &input] { return request(script, config, input); });
    Outcome made = co_await making;
    if (made.error)
        co_return made;
    // A runner that could not start, or ended already, has said so.
    if (!ended) {
        process->write(input);
        process->closeWriteChannel();
        input.clear();
        wake.start(limit);
    }
    co_await wake;
    const bool timedOut = !ended;
    if (timedOut) {
        killRunner(*process);
        wake.start(killGrace);
        co_await wake;
    }
    read();
    if (timedOut)
        co_return failure<ProfileConfigError>(timedOutText(limit));
    if (overflow)
        co_return failure<ConfigTypeError>(tooLargeText);
    if (process->error() == QProcess::FailedToStart)
        co_return failure<ProfileConfigError>(u"The override script's runner could not be started"_s);
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        co_return failure<ProfileConfigError>(u"The override script's run ended abnormally (out of memory?)"_s);
    process.reset();

    // Read on a worker too: a large profile's answer is a few megabytes.
    auto reading = QtConcurrent::run([&output] { return readAnswer(output); });
    Outcome answer = co_await reading;
    co_return answer;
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

std::chrono::milliseconds overrideScriptTimeLimit() { return std::chrono::milliseconds(timeLimitMs.load()); }

void setOverrideScriptTimeLimit(std::chrono::milliseconds limit) { timeLimitMs.store(limit.count()); }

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
