// Stand-in for Windows' "taskkill": /IM <image name> with /F (forced end).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "wintools/process_table.h"

// Signals each process that carries the image name. Exit status is 1 for bad arguments or a failed
// signal and 128 when nothing matches.
int main(int argc, char** argv)
{
    std::string image;
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "/F" || arg == "/f") {
            // Selects SIGKILL, which a process cannot catch; without it SIGTERM is sent, which it
            // can handle or ignore.
            force = true;
        } else if ((arg == "/IM" || arg == "/im") && i + 1 < argc) {
            // A trailing /IM without a name fails the condition above and is reported as an
            // invalid argument. The last /IM given wins.
            image = argv[++i];
        } else {
            std::fprintf(stderr, "ERROR: Invalid argument/option - '%s'.\n", arg.c_str());
            return 1;
        }
    }
    if (image.empty()) {
        std::fprintf(stderr, "ERROR: Invalid syntax.\n");
        return 1;
    }
    const auto found = tovra::platform::find_processes(image);
    if (found.empty()) {
        std::fprintf(stderr, "ERROR: The process \"%s\" not found.\n", image.c_str());
        return 128;
    }
    int result = 0;
    for (const auto& p : found) {
        // The given name may match this program too, which must live to finish the loop.
        if (p.pid == ::getpid())
            continue;
        if (::kill(p.pid, force ? SIGKILL : SIGTERM) == 0) {
            std::printf("SUCCESS: The process \"%s\" with PID %d has been terminated.\n", p.image_name.c_str(),
                        static_cast<int>(p.pid));
        } else {
            std::fprintf(stderr,
                         "ERROR: The process \"%s\" with PID %d could not be terminated.\nReason: Access is denied.\n",
                         p.image_name.c_str(), static_cast<int>(p.pid));
            // One failure sets the exit status, but the remaining processes are still signalled.
            result = 1;
        }
    }
    return result;
}
