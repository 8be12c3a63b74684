// tovraScriptRunner: runs one override script for the client, in a process of
// its own so that the client can end a script that runs too long for certain
// (it kills this process) and a script's memory is bounded.
//
// Standard input, up to its end: the script's length in bytes (decimal) and a
// line feed, the script (UTF-8), then the configuration (JSON, an object).
// Standard output: one JSON object describing the outcome (see
// script_run.h). The exit status is 0 whenever an outcome was written.
#include "script_run.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Memory for data (the engine's heap, strings, our copies of the program and
// the result): about ten times what a very large profile needs. Address space
// that the engine only reserves does not count.
constexpr rlim_t dataLimit = rlim_t(1) << 30;
// The thread that runs the script; the engine keeps its recursion within it.
constexpr std::size_t stackBytes = std::size_t(16) << 20;

void limitResources()
{
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's shadow memory is a private writable mapping of
    // terabytes, which this limit counts: sanitizer builds run without it.
    const rlimit data{dataLimit, dataLimit};
    setrlimit(RLIMIT_DATA, &data);
#endif
    // A crash (out of memory in a place that cannot fail softly) leaves no
    // image of the script's data on disk.
    const rlimit core{0, 0};
    setrlimit(RLIMIT_CORE, &core);
}

// Standard input whole. Read straight into a buffer that grows by
// reallocation: a large profile is megabytes, and the pages are touched once.
struct Input {
    std::unique_ptr<char, decltype(&std::free)> bytes{nullptr, &std::free};
    std::size_t size = 0;
};

bool readAll(int fd, Input& in)
{
    std::size_t capacity = std::size_t(1) << 20;
    in.bytes.reset(static_cast<char*>(std::malloc(capacity)));
    for (;;) {
        if (!in.bytes)
            return false;
        if (in.size == capacity) {
            capacity *= 2;
            char* grown = static_cast<char*>(std::realloc(in.bytes.get(), capacity));
            if (!grown)
                return false;
            in.bytes.release();
            in.bytes.reset(grown);
        }
        const ssize_t n = read(fd, in.bytes.get() + in.size, capacity - in.size);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        in.size += std::size_t(n);
    }
}

// The script and the configuration, split by the length before them.
bool split(const Input& in, std::string_view& script, std::string_view& configuration)
{
    const std::string_view all(in.bytes.get(), in.size);
    const std::size_t end = all.find('\n');
    if (end == std::string_view::npos || end == 0 || end > 12)
        return false;
    std::size_t length = 0;
    for (char c : all.substr(0, end)) {
        if (c < '0' || c > '9')
            return false;
        length = length * 10 + std::size_t(c - '0');
    }
    if (length > all.size() - end - 1)
        return false;
    script = all.substr(end + 1, length);
    configuration = all.substr(end + 1 + length);
    return true;
}

bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

struct Job {
    Input input;
    std::optional<std::string> outcome;
};

void* run(void* arg)
{
    auto* job = static_cast<Job*>(arg);
    const auto read = [job](std::string_view& script, std::string_view& configuration) {
        return readAll(STDIN_FILENO, job->input) && split(job->input, script, configuration);
    };
    try {
        job->outcome = tovra::script_runner::runScript(read, stackBytes);
    } catch (const std::bad_alloc&) {
        job->outcome = R"({"exception":"The override script ran out of memory"})";
    }
    return nullptr;
}

} // namespace

int main()
{
    limitResources();
    Job job;
    pthread_attr_t attributes;
    pthread_t thread;
    int status = 0;
    if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, stackBytes) != 0
        || pthread_create(&thread, &attributes, run, &job) != 0 || pthread_join(thread, nullptr) != 0)
        status = 4;
    else if (!job.outcome)
        status = 2;
    else if (!writeAll(STDOUT_FILENO, *job.outcome))
        status = 5;
    // Ending at once, past the engine's teardown: it would only cost time
    // (and the engine's own threads need no goodbye).
    _exit(status);
}
