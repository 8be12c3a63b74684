#pragma once

#include <windows.h>

#include <mutex>
#include <string>

#include "hub/core_control.h"
#include "hub/last_error_slot.h"
#include "hub/log_ring.h"

namespace tovra::helper {

// The core child on Windows. Verification opens the core file sharing it for
// reading only (nobody may write, rename or delete it while we hold it),
// hashes it through that handle and keeps the handle until the process has
// been created, so the file that was checked is the file that is started.
class WindowsCoreControl final : public CoreControl {
public:
    WindowsCoreControl(std::wstring core_path, std::string expected_digest, LogRing& logs, LastErrorSlot& last_error);

    // The full path of the core file beside the running executable.
    static std::wstring own_core_path();

    std::unique_ptr<VerifiedCore> verify_core(std::string_view path) override;
    std::optional<std::string> restart_core(VerifiedCore& core, std::string_view arg) override;
    void stop_core() override;
    std::optional<std::uint32_t> poll_core() override;

private:
    void stop_locked();
    std::optional<std::string> spawn_locked(std::string_view arg);

    const std::wstring core_path_;
    const std::string expected_digest_;
    LogRing& logs_;
    LastErrorSlot& last_error_;
    std::mutex slot_mutex_;
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

// One argument as the Windows command-line rules read it back unchanged.
std::wstring quote_argument(std::wstring_view arg);

} // namespace tovra::helper
