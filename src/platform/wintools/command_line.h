#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovra::platform {

// Joins arguments into one command line, quoting those with blanks or tabs
// (or empty ones) as Windows does; "&" and "&&" stay operators.
std::string join_command_line(const std::vector<std::string>& args);

// Splits one command of a command line into words: blanks separate, double
// quotes group and are removed.
std::vector<std::string> split_words(std::string_view command);

// One step of a "cmd /c" line: the command text and whether it runs only
// after the previous one succeeded ("&&") or whatever it gave ("&").
struct CommandStep {
    std::string text;
    bool only_after_success = false;
};
std::vector<CommandStep> split_sequence(std::string_view line);

// The directory of the running executable, where the stand-ins live.
std::string own_dir();

// A stand-in's path in own_dir() when `name` (with or without ".exe", in any
// case) is one of `known`; empty otherwise.
std::string stand_in_path(std::string_view name, const std::vector<std::string_view>& known);

} // namespace tovra::platform
