/*
 * Checks, starts, watches and ends the single core child process. A caller first gets a verified
 * core, which holds the hashed file open, and passes it to the restart, which ends the running
 * core before creating the next one. Each new core writes its error output into a pipe that a
 * detached thread copies to the log ring. The process handle and id form one slot, guarded by one
 * mutex; the methods with the locked suffix expect the caller to hold it.
 */
#include "windows/core_process.h"

#include <cstdio>
#include <utility>
#include <thread>
#include <vector>

#include "hub/core_output.h"
#include "hub/helper_protocol.h"
#include "windows/file_digest.h"
#include "windows/win_text.h"

namespace tovra::helper {
namespace {

// Bounds how long a stop, and so a restart, can hold the slot lock while waiting for the core to
// end.
constexpr DWORD STOP_WAIT_MS = 5000;
constexpr DWORD PIPE_BUFFER = 8192;

// Sole owner of a kernel handle. CreateFileW signals failure with INVALID_HANDLE_VALUE and other
// calls with null, so the constructor folds both into null and one test covers them.
class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, nullptr); }
    void reset()
    {
        if (handle_)
            ::CloseHandle(handle_);
        handle_ = nullptr;
    }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HANDLE handle_;
};

class OpenCore final : public VerifiedCore {
public:
    explicit OpenCore(HANDLE file) : file_(file) {}

private:
    Handle file_; // held only to keep the file as it was hashed
};

// Copies the core's error output into the log ring until the stream ends; a
// thread of its own per core, so a slow reader never blocks the requests.
void pump_core_stderr(HANDLE pipe, LogRing& logs)
{
    // The thread owns the read end from here on and closes it when the loop ends.
    Handle owned(pipe);
    CoreOutputLines lines([&logs](std::string_view line) { logs.push_log(line); });
    char buffer[PIPE_BUFFER];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) || n == 0)
            break; // a broken pipe is the end of an ended core's output
        lines.feed(std::string_view(buffer, n));
    }
    lines.finish();
}

// Returns an empty string on failure. The first call asks for the buffer size, the second fills
// it; a result that no longer fits, as after a change of the current directory, counts as failure.
std::wstring full_path(const std::wstring& path)
{
    const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return {};
    std::wstring full(n, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (written == 0 || written >= n)
        return {};
    // The first call counts the terminating null and the second does not: for C:\a they give 5 and
    // 4, so the string is cut to 4.
    full.resize(written);
    return full;
}

// The child's inheritable handles are exactly the ones listed: the write end
// of its error pipe and whatever standard input and output we hold ourselves.
class InheritList {
public:
    explicit InheritList(std::vector<HANDLE> handles) : handles_(std::move(handles))
    {
        // This first call is expected to fail; it only reports how many bytes the list needs.
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        // The list keeps a pointer to the handle array instead of copying it, so handles_ must
        // stay alive and unchanged until the process has been created. That is why it is a member
        // and the class cannot be copied.
        ok_ = ::InitializeProcThreadAttributeList(list_, 1, 0, &size)
              && ::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                             handles_.size() * sizeof(HANDLE), nullptr, nullptr);
        initialised_ = true;
    }
    ~InheritList()
    {
        if (initialised_)
            ::DeleteProcThreadAttributeList(list_);
    }
    InheritList(const InheritList&) = delete;
    InheritList& operator=(const InheritList&) = delete;
    bool ok() const { return ok_; }
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

private:
    std::vector<HANDLE> handles_;
    std::vector<char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    bool ok_ = false;
    bool initialised_ = false;
};

// CreateProcessW refuses a handle list with an entry that is not inheritable, so our standard
// handles are tested before they are listed.
bool is_inheritable(HANDLE handle)
{
    DWORD flags = 0;
    return handle && handle != INVALID_HANDLE_VALUE && ::GetHandleInformation(handle, &flags)
           && (flags & HANDLE_FLAG_INHERIT);
}

} // namespace

// Text without blanks or quotation marks passes unchanged, backslashes included. An empty argument
// becomes a pair of quotation marks, as it would otherwise vanish from the command line.
std::wstring quote_argument(std::wstring_view arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
        return std::wstring(arg);
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    // Backslashes are counted and written only once the next character is known. One backslash
    // before a quotation mark becomes three: two read back as the backslash, the third escapes the
    // mark.
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quotation mark follows them.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(2 * backslashes, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

WindowsCoreControl::WindowsCoreControl(std::wstring core_path, std::string expected_digest, LogRing& logs,
                                       LastErrorSlot& last_error)
    : core_path_(std::move(core_path)), expected_digest_(std::move(expected_digest)), logs_(logs),
      last_error_(last_error)
{}

std::wstring WindowsCoreControl::own_core_path()
{
    std::wstring exe(32768, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    // A path that does not fit is cut and reported as the full buffer size, so that value means
    // failure.
    if (n == 0 || n >= exe.size())
        return {};
    exe.resize(n);
    const std::size_t slash = exe.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return {};
    exe.resize(slash + 1);
    const auto name = to_wide(CORE_FILE_NAME);
    return full_path(exe + *name);
}

std::unique_ptr<VerifiedCore> WindowsCoreControl::verify_core(std::string_view path)
{
    // Only our own core, named by its full path in any letter case, as the
    // file system compares names.
    const auto wide = to_wide(path);
    // An empty core_path_ means our own location could not be read; every request is then refused.
    if (core_path_.empty() || !wide || wide->empty())
        return nullptr;
    const std::wstring requested = full_path(*wide);
    // The comparison takes int lengths, so the size is bounded before the casts.
    if (requested.empty() || requested.size() > 0x7FFFFFFF
        || ::CompareStringOrdinal(requested.c_str(), static_cast<int>(requested.size()), core_path_.c_str(),
                                  static_cast<int>(core_path_.size()), TRUE)
               != CSTR_EQUAL)
        return nullptr;

    // Opens our own stored path, not the requested text. The open fails if someone already holds
    // the file for writing, because only read sharing is granted.
    Handle file(::CreateFileW(core_path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || ::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file.get(), &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return nullptr;
    const auto digest = sha256_hex_of(file.get());
    if (!digest || *digest != expected_digest_)
        return nullptr;
    // Ownership moves to the returned object, which keeps the file open after this function ends.
    return std::make_unique<OpenCore>(file.release());
}

std::optional<std::string> WindowsCoreControl::restart_core(VerifiedCore&, std::string_view arg)
{
    // The verified core's handle stays open in the caller's VerifiedCore until
    // this returns, so the file keeps its content until the process exists.
    std::lock_guard lock(slot_mutex_);
    // The old core is ended first, so a failed start leaves no core running. One lock spans both
    // steps, so a poll never sees the state between them.
    stop_locked();
    auto failure = spawn_locked(arg);
    if (failure) {
        last_error_.set_last_error("core start failed");
        logs_.push_log(*failure);
    }
    return failure;
}

std::optional<std::string> WindowsCoreControl::spawn_locked(std::string_view arg)
{
    const auto wide_arg = to_wide(arg);
    if (!wide_arg)
        return std::string("the core argument is not a valid command-line text");
    // The path is repeated as the first argument, which programs expect there. CreateProcessW may
    // write into this buffer, so it must be a modifiable string.
    std::wstring command_line = quote_argument(core_path_) + L" " + quote_argument(*wide_arg);

    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, nullptr, 0))
        return os_error_text(::GetLastError());
    Handle reader(read_end);
    Handle writer(write_end);
    // The pipe is created without inheritance and only the write end gains it; the read end stays
    // ours.
    if (!::SetHandleInformation(writer.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
        return os_error_text(::GetLastError());

    std::vector<HANDLE> inherited{writer.get()};
    const HANDLE std_in = ::GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE std_out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (is_inheritable(std_in))
        inherited.push_back(std_in);
    // Input and output may be the same handle, which is then listed once.
    if (is_inheritable(std_out) && std_out != std_in)
        inherited.push_back(std_out);
    InheritList list(inherited);
    if (!list.ok())
        return os_error_text(::GetLastError());

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = std_in;
    startup.StartupInfo.hStdOutput = std_out;
    startup.StartupInfo.hStdError = writer.get();
    startup.lpAttributeList = list.get();
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(core_path_.c_str(), command_line.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT,
                          nullptr, nullptr, &startup.StartupInfo, &process))
        return os_error_text(::GetLastError());
    ::CloseHandle(process.hThread);
    // While we held a write end, the reader would never see the stream end after the core exits.
    writer.reset(); // the core holds the only write end now

    last_error_.clear_last_error();
    process_ = process.hProcess;
    pid_ = process.dwProcessId;
    try {
        std::thread(pump_core_stderr, reader.get(), std::ref(logs_)).detach();
        // Released only after the thread has started, since the thread closes the handle itself.
        reader.release();
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "Error: cannot start the core output reader: %s\n", error.what());
        ::ExitProcess(1);
    }
    return std::nullopt;
}

void WindowsCoreControl::stop_core()
{
    std::lock_guard lock(slot_mutex_);
    stop_locked();
}

void WindowsCoreControl::stop_locked()
{
    if (!process_)
        return;
    // The slot is emptied before the wait, and the local owner closes the handle on return.
    Handle process(std::exchange(process_, nullptr));
    pid_ = 0;
    // A refusal means the core has already ended; either way we wait for it.
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), STOP_WAIT_MS);
}

std::optional<std::uint32_t> WindowsCoreControl::poll_core()
{
    std::lock_guard lock(slot_mutex_);
    if (!process_)
        return std::nullopt;
    // A zero timeout only asks for the state. An ended core is cleared from the slot here, so
    // later polls report none.
    const DWORD state = ::WaitForSingleObject(process_, 0);
    if (state == WAIT_OBJECT_0) {
        ::CloseHandle(std::exchange(process_, nullptr));
        pid_ = 0;
        return std::nullopt;
    }
    // A failed query does not prove that the core ended, so it is logged and the id is still
    // returned.
    if (state == WAIT_FAILED) {
        const DWORD error = ::GetLastError();
        last_error_.set_last_error("core status read failed");
        logs_.push_log(os_error_text(error));
    }
    return pid_;
}

} // namespace tovra::helper
