// Stand-in for "cmd.exe /c": runs a line of our stand-in tools (sc, tasklist,
// taskkill) joined with "&" (next one whatever the previous gave) and "&&"
// (next one only after success). Nothing else is interpreted or run.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "wintools/command_line.h"

namespace {

using namespace tovra::platform;

constexpr int NOT_RECOGNIZED = 9009;

int run(const std::vector<std::string>& words)
{
    const std::string path = stand_in_path(words[0], {"sc", "tasklist", "taskkill"});
    if (path.empty()) {
        std::fprintf(stderr,
                     "'%s' is not recognized as an internal or external command,\noperable program or batch file.\n",
                     words[0].c_str());
        return NOT_RECOGNIZED;
    }
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        std::vector<std::string> copy = words;
        copy[0] = path;
        for (auto& w : copy)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) < 0)
        return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // ShellExecute hands the whole argument text over as one string, taken as
    // it is; a caller with an argument list gets the same line by joining.
    const std::string line =
        argc == 2 ? std::string(argv[1]) : join_command_line(std::vector<std::string>(argv + 1, argv + argc));
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.size() < start + 2 || line[start] != '/'
        || (line[start + 1] != 'c' && line[start + 1] != 'C')) {
        std::fprintf(stderr, "Only \"cmd /c <command line>\" is supported.\n");
        return 1;
    }
    int result = 0;
    bool first = true;
    for (const auto& step : split_sequence(line.substr(start + 2))) {
        if (!first && step.only_after_success && result != 0)
            break;
        first = false;
        const auto words = split_words(step.text);
        if (!words.empty())
            result = run(words);
    }
    return result;
}
