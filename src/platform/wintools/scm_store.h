#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tovra::platform {

// The service records of our `sc` stand-in: one folder per service under
// TOVRA_SCM_DIR (default: a private folder in the user's runtime directory)
// with the files "config" (binPath, start), "status" (what the supervisor
// last saw), "control" (the supervisor's socket) and "stderr.log" (the
// service's error output, which under a real manager leads nowhere).
struct ServiceConfig {
    std::string bin_path;
    std::string start;
};

struct ServiceState {
    unsigned state = 1; // SERVICE_STOPPED
    unsigned controls = 0;
    unsigned win32_exit = 1077;
    unsigned service_exit = 0;
    pid_t pid = 0;
    std::optional<int> process_exit;
};

class ScmStore {
public:
    // Empty when the name cannot be a service name (empty, too long, or with
    // a character that could leave the folder).
    static std::optional<ScmStore> open(std::string_view name);

    const std::string& folder() const { return folder_; }
    std::string control_path() const { return folder_ + "/control"; }
    std::string stderr_path() const { return folder_ + "/stderr.log"; }

    std::optional<ServiceConfig> read_config() const;
    bool write_config(const ServiceConfig& config) const;
    void remove_config() const;
    // Removes the folder when nothing runs in it any more.
    void remove_folder() const;

    std::optional<ServiceState> read_state() const;
    void write_state(const ServiceState& state) const;

    // True when a supervisor answers on the control socket.
    bool supervisor_alive() const;

private:
    explicit ScmStore(std::string folder) : folder_(std::move(folder)) {}
    std::string folder_;
};

} // namespace tovra::platform
