// The Windows stand-in core, for the Windows helper's tests: started as the
// real core is, with the pipe name as its one argument. It knows the
// scenarios the helper needs (see main.cpp for their meaning):
//   (unset)      open the named pipe (trying for 30 s), read until it closes
//   stay, exit, stderr, stderr-stay, flood
// A service's children do not see the environment of whoever started the
// service, so the TOVRA_FAKE_CORE_* variables may also come from
// "tovraCore.env" beside the executable (NAME=VALUE lines).
#include <windows.h>

#include "fake_core_env.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace {

using fake_core::env;
using fake_core::unescape;

void load_env_file()
{
    char exe[MAX_PATH];
    const DWORD n = ::GetModuleFileNameA(nullptr, exe, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    std::string path(exe, n);
    path.resize(path.find_last_of('.'));
    FILE* file = std::fopen((path + ".env").c_str(), "rb");
    if (!file)
        return;
    char line[4096];
    while (std::fgets(line, sizeof line, file)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const std::size_t eq = text.find('=');
        if (eq != std::string::npos && text.rfind("TOVRA_FAKE_CORE_", 0) == 0)
            ::_putenv_s(text.substr(0, eq).c_str(), text.substr(eq + 1).c_str());
    }
    std::fclose(file);
}

// "\r", "\n", "\\" and "\xHH" become the bytes they name.
void write_err(std::string_view bytes)
{
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    while (!bytes.empty()) {
        DWORD n = 0;
        if (!::WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) || n == 0)
            return;
        bytes.remove_prefix(n);
    }
}

[[noreturn]] void stay()
{
    for (;;)
        ::Sleep(INFINITE);
}

int wait_for_client(const char* arg)
{
    const std::string pipe = arg ? arg : "";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        const HANDLE h =
            ::CreateFileA(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            char buffer[4096];
            DWORD n = 0;
            while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) {
            }
            ::CloseHandle(h);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    load_env_file();
    const char* arg = argc > 1 ? argv[1] : nullptr;
    const std::string scenario = env("TOVRA_FAKE_CORE_SCENARIO");
    if (const auto code = fake_core::runLocalScenario(scenario, write_err, stay))
        return *code;
    return wait_for_client(arg);
}
