#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "system_support.h"

namespace tovra::helper::testing {

// What the acceptance cases need of a service control manager and of the
// helper build it runs: the Linux build under our `sc` stand-in, or the
// Windows build under Wine's own service control manager.
class ServiceManager {
public:
    virtual ~ServiceManager() = default;

    // Why this manager cannot run here, if it cannot.
    virtual std::optional<std::string> unavailable() const = 0;
    virtual void set_up() = 0;    // once per test program
    virtual void tear_down() = 0; // ends every process the manager started
    virtual void clean_up() = 0;  // after each case: service gone, our cores ended

    virtual std::string token() const = 0;
    virtual bool serves_http2() const = 0;
    // Controls other than stop (interrogate, user codes), and a second start.
    virtual bool sends_any_control() const = 0;

    // The stand-in core's scenario for the next install (see tests/fakes/core).
    virtual void set_core_env(const std::map<std::string, std::string>& env) = 0;
    // Copies the helper and the core into a fresh install folder (one byte of
    // the core changed when `tamper`), creates the service with automatic
    // start and starts it. Gives the output of the service tools.
    virtual Result install(bool tamper = false) = 0;
    // The core's path as the helper sees it, for the last install.
    virtual std::string core_path() const = 0;
    virtual Result sc(const std::string& arguments) = 0;
    virtual Result run_helper_from_console() = 0;
    // Whether the core with this process id (as the helper reports it) runs.
    virtual bool core_alive(unsigned pid) = 0;
    // What the helper wrote to its error output under the manager, if kept.
    virtual std::optional<std::string> helper_stderr() = 0;
};

std::unique_ptr<ServiceManager> make_linux_service_manager();
std::unique_ptr<ServiceManager> make_wine_service_manager();

} // namespace tovra::helper::testing
