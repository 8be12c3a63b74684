// tovraScriptRunner: runs one override script for the client, in a process of
// its own so that the client can end a script that runs too long for certain
// (it kills this process) and a script's memory is bounded.
//
// Standard input: the program text (UTF-8) up to its end. Standard output:
// one JSON object describing the outcome (see script_run.h). The exit status
// is 0 whenever an outcome was written.
#include "script_run.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

namespace {

// Memory for data (the engine's heap, strings, our copies of the program and
// the result): about ten times what a very large profile needs. Address space
// that the engine only reserves does not count.
constexpr rlim_t dataLimit = rlim_t(1) << 30;
// The thread that runs the script; the engine keeps its recursion within it.
constexpr std::size_t stackBytes = std::size_t(16) << 20;

void limitResources()
{
    const rlimit data{dataLimit, dataLimit};
    setrlimit(RLIMIT_DATA, &data);
    // A crash (out of memory in a place that cannot fail softly) leaves no
    // image of the script's data on disk.
    const rlimit core{0, 0};
    setrlimit(RLIMIT_CORE, &core);
}

// Read straight into the text, which doubles as it fills.
bool readAll(int fd, std::string& out)
{
    std::size_t used = 0;
    out.resize(std::size_t(1) << 20);
    for (;;) {
        if (used == out.size())
            out.resize(out.size() * 2);
        const ssize_t n = read(fd, out.data() + used, out.size() - used);
        if (n == 0) {
            out.resize(used);
            return true;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        used += std::size_t(n);
    }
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
    std::string program;
    std::string outcome;
};

void* run(void* arg)
{
    auto* job = static_cast<Job*>(arg);
    try {
        job->outcome = tovra::script_runner::runProgram(job->program, stackBytes);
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
    try {
        if (!readAll(STDIN_FILENO, job.program))
            return 2;
    } catch (const std::bad_alloc&) {
        return 3;
    }
    pthread_attr_t attributes;
    pthread_t thread;
    if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, stackBytes) != 0
        || pthread_create(&thread, &attributes, run, &job) != 0 || pthread_join(thread, nullptr) != 0)
        return 4;
    if (!writeAll(STDOUT_FILENO, job.outcome))
        return 5;
    // Ending at once: tearing down the engine and its heap would only cost
    // time, and the engine's own threads need no goodbye.
    _exit(0);
}
