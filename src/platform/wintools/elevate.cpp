// Stand-in for elevation ("runas"): `elevate <file> [<parameters>]` launches
// one of our stand-ins (cmd, sc, tasklist, taskkill) detached and returns at
// once, as the elevation prompt does; it never waits for the command. With
// TOVRA_ELEVATION=decline it behaves as a user who declines the prompt.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "wintools/command_line.h"
#include "wintools/win_error.h"

int main(int argc, char** argv)
{
    using namespace tovra::platform;
    if (argc < 2) {
        std::fprintf(stderr, "usage: elevate <file> [<parameters>]\n");
        return 1;
    }
    if (const char* choice = std::getenv("TOVRA_ELEVATION"); choice && std::string(choice) == "decline") {
        std::fprintf(stderr, "%s\n", win_error_message(1223).c_str());
        return 1223;
    }
    const std::string path = stand_in_path(argv[1], {"cmd", "sc", "tasklist", "taskkill"});
    if (path.empty()) {
        std::fprintf(stderr, "%s\n", win_error_message(2).c_str());
        return 2;
    }
    const pid_t first = ::fork();
    if (first == 0) {
        ::setsid();
        if (::fork() != 0)
            ::_exit(0);
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd)
            ::dup2(null, fd);
        ::close_range(3, ~0U, 0);
        std::vector<char*> args{const_cast<char*>(path.c_str())};
        for (int i = 2; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execv(path.c_str(), args.data());
        ::_exit(127);
    }
    if (first < 0)
        return 1;
    while (::waitpid(first, nullptr, 0) < 0 && errno == EINTR) {
    }
    return 0;
}
