#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovra::helper {

// A core file that passed verification, held open so that the file that was
// hashed is the file that is started.
class VerifiedCore {
public:
    virtual ~VerifiedCore() = default;
};

// The one core child the helper supervises. The platform layer implements it;
// the routes only call it.
class CoreControl {
public:
    virtual ~CoreControl() = default;

    // Null unless `path` is the helper's own core file and its digest matches.
    virtual std::unique_ptr<VerifiedCore> verify_core(std::string_view path) = 0;
    // Ends the tracked core and starts the verified one with `arg`, holding the
    // core slot across both steps. Gives the error text when the start fails.
    virtual std::optional<std::string> restart_core(VerifiedCore& core, std::string_view arg) = 0;
    virtual void stop_core() = 0;
    // The tracked core's process id while it runs.
    virtual std::optional<std::uint32_t> poll_core() = 0;
};

} // namespace tovra::helper
