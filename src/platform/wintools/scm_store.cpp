/*
 * Keeps each service's records as small key=value text files in a folder of its own, and probes
 * that folder's control socket. open() turns a name into a folder path, which is the object's sole
 * state. Reads go back to disk each time, so separate processes share the records through the
 * files. write_config() creates the folder and write_state() does not, so the configuration has to
 * be written first.
 */
#include "wintools/scm_store.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

namespace tovra::platform {
namespace {

// An empty variable counts as unset. The user id keeps users apart in the shared fallback: uid
// 1000 without a runtime directory gets /tmp/tovra-scm-1000.
std::string scm_root()
{
    if (const char* dir = std::getenv("TOVRA_SCM_DIR"); dir && *dir)
        return dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return std::string(runtime && *runtime ? runtime : "/tmp") + "/tovra-scm-" + std::to_string(::getuid());
}

std::map<std::string, std::string> read_pairs(const std::string& path)
{
    std::map<std::string, std::string> pairs;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first '=', so a value may hold more of them: "binPath=/opt/a=b" gives
        // "/opt/a=b". A missing file gives an empty map.
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            pairs[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return pairs;
}

// Written beside and renamed over, so a reader never sees half a file.
bool write_file(const std::string& path, const std::string& content)
{
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::trunc);
        out << content;
        // Flushing here brings a full disk to light before the rename, so the old file stays in
        // place.
        if (!out.flush())
            return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

} // namespace

std::optional<ScmStore> ScmStore::open(std::string_view name)
{
    if (name.empty() || name.size() > 256 || name == "." || name == "..")
        return std::nullopt;
    std::string lower;
    for (char c : name) {
        // Without the cast, UTF-8 bytes would be negative where char is signed and would be
        // refused as control characters.
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return std::nullopt;
        // Folds ASCII letters only, so "MySvc" and "mysvc" share one folder.
        lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    const std::string root = scm_root();
    ::mkdir(root.c_str(), 0700);
    return ScmStore(root + "/" + lower);
}

std::optional<ServiceConfig> ScmStore::read_config() const
{
    // read_pairs() cannot tell a missing file from an empty one, hence the check.
    if (::access((folder_ + "/config").c_str(), F_OK) != 0)
        return std::nullopt;
    auto pairs = read_pairs(folder_ + "/config");
    return ServiceConfig{pairs["binPath"], pairs["start"]};
}

bool ScmStore::write_config(const ServiceConfig& config) const
{
    ::mkdir(folder_.c_str(), 0700);
    return write_file(folder_ + "/config", "binPath=" + config.bin_path + "\nstart=" + config.start + "\n");
}

// Leaves the folder to a running supervisor, which removes it at the end when it finds no
// configuration.
void ScmStore::remove_config() const { ::unlink((folder_ + "/config").c_str()); }

void ScmStore::remove_folder() const
{
    // rmdir takes only an empty folder, so this list must name each file kept there.
    for (const char* file : {"/config", "/status", "/stderr.log", "/control"})
        ::unlink((folder_ + file).c_str());
    ::rmdir(folder_.c_str());
}

std::optional<ServiceState> ScmStore::read_state() const
{
    if (::access((folder_ + "/status").c_str(), F_OK) != 0)
        return std::nullopt;
    auto pairs = read_pairs(folder_ + "/status");
    ServiceState s;
    s.state = static_cast<unsigned>(std::strtoul(pairs["state"].c_str(), nullptr, 10));
    s.controls = static_cast<unsigned>(std::strtoul(pairs["controls"].c_str(), nullptr, 10));
    s.win32_exit = static_cast<unsigned>(std::strtoul(pairs["win32_exit"].c_str(), nullptr, 10));
    s.service_exit = static_cast<unsigned>(std::strtoul(pairs["service_exit"].c_str(), nullptr, 10));
    s.pid = static_cast<pid_t>(std::strtol(pairs["pid"].c_str(), nullptr, 10));
    // An empty value means no exit was recorded, which must stay distinct from exit status 0.
    if (!pairs["process_exit"].empty())
        s.process_exit = std::atoi(pairs["process_exit"].c_str());
    return s;
}

void ScmStore::write_state(const ServiceState& s) const
{
    write_file(folder_ + "/status",
               "state=" + std::to_string(s.state) + "\ncontrols=" + std::to_string(s.controls)
                   + "\nwin32_exit=" + std::to_string(s.win32_exit) + "\nservice_exit=" + std::to_string(s.service_exit)
                   + "\npid=" + std::to_string(s.pid)
                   + "\nprocess_exit=" + (s.process_exit ? std::to_string(*s.process_exit) : "") + "\n");
}

bool ScmStore::supervisor_alive() const
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, control_path().c_str(), sizeof address.sun_path - 1);
    // A socket file left behind without a listener refuses the connection. The supervisor takes
    // this probe as a client that hangs up without a request.
    const bool alive = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return alive;
}

} // namespace tovra::platform
