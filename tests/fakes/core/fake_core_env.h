// What both stand-in cores (Linux and Windows) read from their environment.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace fake_core {

inline std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// "\r", "\n", "\\" and "\xHH" become the bytes they name.
inline std::string unescape(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out.push_back(text[i]);
            continue;
        }
        const char c = text[++i];
        if (c == 'r') {
            out.push_back('\r');
        } else if (c == 'n') {
            out.push_back('\n');
        } else if (c == 'x' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The scenarios that never talk to the client, run the same way by both cores;
// each core says how it writes its error output and how it stays running.
// Gives the exit code when the scenario ends the program here, none when the
// core goes on to the scenarios it serves itself.
template <class WriteErr, class Stay>
std::optional<int> runLocalScenario(const std::string& scenario, WriteErr writeErr, Stay stay)
{
    if (scenario == "stay")
        stay();
    if (scenario == "exit") {
        const std::string code = env("TOVRA_FAKE_CORE_EXIT_CODE");
        return code.empty() ? 0 : std::atoi(code.c_str());
    }
    if (scenario == "stderr" || scenario == "stderr-stay") {
        writeErr(unescape(env("TOVRA_FAKE_CORE_STDERR")));
        if (scenario == "stderr-stay")
            stay();
        return 0;
    }
    if (scenario == "flood") {
        const std::string count = env("TOVRA_FAKE_CORE_LINES");
        const int lines = count.empty() ? 10000 : std::atoi(count.c_str());
        for (int i = 0; i < lines; ++i)
            writeErr("line " + std::to_string(i) + "\n");
        return 0;
    }
    return std::nullopt;
}

} // namespace fake_core
