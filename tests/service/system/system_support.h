#pragma once

#include <chrono>
#include <string>
#include <thread>

namespace tovra::helper::testing {

struct Result {
    int code = -1;
    std::string out;
};

// Runs a shell command line, standard error folded into the output.
Result run(const std::string& command);
std::string quote(const std::string& s);

struct Http {
    int status = 0; // 0: no answer
    std::string body;
};

// One request to the helper's listener with curl; `options` are curl arguments.
Http curl(const std::string& options, const std::string& path);

template <typename F>
bool eventually(F condition, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

std::string make_temp_dir(const std::string& prefix);

} // namespace tovra::helper::testing
