/*
 * Joins and splits command lines, and finds a known program beside the running executable. A line
 * goes through split_sequence() first and each step's text then through split_words(), because
 * split_words() removes the quotes that keep an '&' from being an operator.
 */
#include "wintools/command_line.h"

#include <unistd.h>

#include <climits>

namespace tovra::platform {

std::string join_command_line(const std::vector<std::string>& args)
{
    std::string line;
    for (const auto& arg : args) {
        if (!line.empty())
            line.push_back(' ');
        // An argument that already holds a quote goes in unchanged, since an added outer pair
        // would be closed by the inner quote.
        const bool quote =
            arg.empty() || (arg.find_first_of(" \t") != std::string::npos && arg.find('"') == std::string::npos);
        line += quote ? "\"" + arg + "\"" : arg;
    }
    return line;
}

std::vector<std::string> split_words(std::string_view command)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    bool quoted = false;
    for (char c : command) {
        if (c == '"') {
            quoted = !quoted;
            // A quote alone starts a word, so "" gives an empty word, and a"b c"d gives the single
            // word ab cd.
            in_word = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (in_word)
                words.push_back(std::move(word));
            // The word may have been moved from, so it is cleared before it is filled again.
            word.clear();
            in_word = false;
        } else {
            word.push_back(c);
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(std::move(word));
    return words;
}

std::vector<CommandStep> split_sequence(std::string_view line)
{
    // Starting with one step means back() is always valid; an empty line gives one step with empty
    // text.
    std::vector<CommandStep> steps(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"')
            quoted = !quoted;
        if (c == '&' && !quoted) {
            // For a&&b the second '&' is skipped here, giving the steps a and b, with
            // only_after_success set on b.
            const bool twice = i + 1 < line.size() && line[i + 1] == '&';
            i += twice ? 1 : 0;
            steps.push_back(CommandStep{{}, twice});
            continue;
        }
        steps.back().text.push_back(c);
    }
    return steps;
}

std::string own_dir()
{
    char path[PATH_MAX];
    // readlink() adds no terminating null, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string dir(path, static_cast<std::size_t>(n));
    return dir.substr(0, dir.rfind('/'));
}

std::string stand_in_path(std::string_view name, const std::vector<std::string_view>& known)
{
    std::string lower;
    for (char c : name)
        lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    // "SC.EXE" has become "sc.exe" and is now cut to "sc"; a bare ".exe" is too short to be cut.
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0)
        lower.resize(lower.size() - 4);
    for (std::string_view k : known) {
        // Only an exact match counts, so a name with a folder in front finds nothing unless
        // `known` lists it that way.
        if (lower == k)
            return own_dir() + "/" + std::string(k);
    }
    return {};
}

} // namespace tovra::platform
