#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>

#include "hub/core_control.h"
#include "hub/last_error_slot.h"
#include "hub/log_ring.h"

namespace tovra::helper {

// The core child on Linux. Verification opens the core file once without
// following symlinks, hashes that descriptor and later starts the same
// descriptor, so the file cannot be swapped between check and start.
class LinuxCoreControl final : public CoreControl {
public:
    LinuxCoreControl(std::string core_path, std::string expected_digest, LogRing& logs, LastErrorSlot& last_error);

    // The canonical path of the core file beside the running executable.
    static std::string own_core_path();

    std::unique_ptr<VerifiedCore> verify_core(std::string_view path) override;
    std::optional<std::string> restart_core(VerifiedCore& core, std::string_view arg) override;
    void stop_core() override;
    std::optional<std::uint32_t> poll_core() override;

private:
    void stop_locked();
    std::optional<std::string> spawn_locked(int exe_fd, std::string_view arg);

    const std::string core_path_;
    const std::string expected_digest_;
    LogRing& logs_;
    LastErrorSlot& last_error_;
    std::mutex slot_mutex_;
    pid_t pid_ = 0;
};

// The system's message for an error number, in the helper's error-text form.
std::string os_error_text(int error);

} // namespace tovra::helper
