/*
 * Finds processes by walking the numeric entries of /proc and comparing each executable's file
 * name with the wanted one. image_of() supplies the name, and rss_of() runs only for a match. A
 * process can end during the walk: its name then reads as empty and it is skipped, or its memory
 * size reads as 0.
 */
#include "wintools/process_table.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tovra::platform {
namespace {

std::string base_name(std::string path)
{
    constexpr std::string_view DELETED = " (deleted)";
    // Linux adds this suffix to the link target once the executable's file is removed or replaced,
    // so "/opt/core (deleted)" must still give "core".
    if (path.size() > DELETED.size() && path.compare(path.size() - DELETED.size(), DELETED.size(), DELETED) == 0)
        path.resize(path.size() - DELETED.size());
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string image_of(const std::string& proc)
{
    char target[4096];
    const ssize_t n = ::readlink((proc + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0)
        return base_name(std::string(target, static_cast<std::size_t>(n)));
    // Another user's process: its first argument is the best we can read.
    std::ifstream cmdline(proc + "/cmdline", std::ios::binary);
    std::string argv0;
    // Arguments in cmdline are separated by null bytes, so this reads just the first. Kernel
    // threads have an empty cmdline and end up without a name.
    std::getline(cmdline, argv0, '\0');
    return argv0.empty() ? std::string() : base_name(argv0);
}

long rss_of(const std::string& proc)
{
    std::ifstream status(proc + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // Skips the 6 characters of the label; atol() then passes over the blanks and stops at the
        // unit, so "VmRSS:  5120 kB" gives 5120. Kernel threads have no such line and get 0.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

std::vector<ProcessEntry> find_processes(std::string_view image_name)
{
    std::vector<ProcessEntry> found;
    DIR* dir = ::opendir("/proc");
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Keeps names that are numbers throughout: "self" converts to 0, and "12ab" leaves `end`
        // at the 'a'.
        if (pid <= 0 || *end != '\0')
            continue;
        const std::string proc = std::string("/proc/") + entry->d_name;
        std::string image = image_of(proc);
        if (image.empty() || !same_ignoring_case(image, image_name))
            continue;
        found.push_back(ProcessEntry{static_cast<pid_t>(pid), std::move(image), rss_of(proc)});
    }
    ::closedir(dir);
    return found;
}

} // namespace tovra::platform
