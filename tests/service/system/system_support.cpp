/*
 * Runs shell commands for the system tests and captures what they print. curl() is built on the
 * other two: run() executes its command line, where quote() protects the URL but the options reach
 * the shell as given.
 */
#include "system_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tovra::helper::testing {

Result run(const std::string& command)
{
    Result result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, n);
    const int status = ::pclose(pipe);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string quote(const std::string& s)
{
    std::string q = "'";
    // A single quote cannot stand inside single quotes, so it closes the string, adds an escaped
    // quote and reopens: a'b becomes 'a'\''b'.
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

Http curl(const std::string& options, const std::string& path)
{
    const auto r =
        run("curl -s --max-time 10 -w '\\n%{http_code}' " + options + " " + quote("http://127.0.0.1:47890" + path));
    Http http;
    // The -w format puts the status on its own line after the body, so the last newline separates
    // them, even when the body has newlines itself.
    const auto split = r.out.rfind('\n');
    if (split == std::string::npos)
        return http;
    http.body = r.out.substr(0, split);
    http.status = std::atoi(r.out.c_str() + split + 1);
    return http;
}

std::string make_temp_dir(const std::string& prefix)
{
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return ::mkdtemp(name.data());
}

} // namespace tovra::helper::testing
