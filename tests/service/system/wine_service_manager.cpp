// The Windows build of the helper under Wine's service control manager, in a
// fresh WINEPREFIX of its own that is created once per test program (wineboot
// takes seconds) and whose processes all end with it (wineserver -k).
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "service_manager.h"

namespace tovra::helper::testing {
namespace {

namespace fs = std::filesystem;

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string sha256_hex_of_file(const std::string& path)
{
    const std::string data = read_file(path);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(HEX[digest[i] >> 4]);
        hex.push_back(HEX[digest[i] & 0xF]);
    }
    return hex;
}

class WineServiceManager final : public ServiceManager {
public:
    std::optional<std::string> unavailable() const override
    {
#ifndef TOVRA_WIN_DIR
        return std::string("the Windows build is off (configure with -DTOVRA_BUILD_WINDOWS=ON)");
#else
        if (run("command -v wine && command -v wineserver").code != 0)
            return std::string("wine is not installed");
        return std::nullopt;
#endif
    }

    void set_up() override
    {
#ifdef TOVRA_WIN_DIR
        win_dir_ = TOVRA_WIN_DIR;
#endif
        prefix_ = make_temp_dir("tovra-wine");
        ::setenv("WINEPREFIX", prefix_.c_str(), 1);
        ::setenv("WINEDEBUG", "-all", 1);
        ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1); // no runtime installers
        const auto begin = std::chrono::steady_clock::now();
        // The prefix is complete only once its first wineserver has ended;
        // then one persistent server keeps the service manager for the run.
        wine("wine wineboot --init");
        wine("wineserver -w");
        wine("wineserver -p");
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
        std::cout << "Wine prefix created in " << took.count() << " ms\n";
    }

    void tear_down() override
    {
        wine("wineserver -k");
        wine("wineserver -w");
        fs::remove_all(prefix_);
    }

    void clean_up() override
    {
        sc("stop tovraHelperService");
        // Wine's manager reports stopped a moment after the stop answer and
        // keeps a deleted service until its process is gone: wait for both, or
        // the next install in the same test finds the name still taken.
        eventually([&] {
            const Result q = sc("query tovraHelperService");
            return q.code != 0 || q.out.find("STOPPED") != std::string::npos;
        });
        wine("wine taskkill /F /IM tovraCore.exe");
        sc("delete tovraHelperService");
        eventually([&] { return sc("query tovraHelperService").code != 0; }, std::chrono::seconds(15));
        env_.clear();
    }

    std::string token() const override { return sha256_hex_of_file(win_dir_ + "/tovraCore.exe"); }
    bool serves_http2() const override { return false; }
    bool sends_any_control() const override { return false; } // Wine's sc has no "control" verb

    void set_core_env(const std::map<std::string, std::string>& env) override
    {
        // A service's children see the manager's environment, not ours: the
        // stand-in core reads tovraCore.env beside itself instead.
        for (const auto& [name, value] : env)
            env_[name] = value;
    }

    Result install(bool tamper) override
    {
        // A fresh folder each time: a core left running keeps its file.
        folder_ = "tovra-" + std::to_string(++installs_);
        const std::string dir = prefix_ + "/drive_c/" + folder_;
        fs::create_directories(dir);
        fs::copy_file(win_dir_ + "/tovraHelperService.exe", dir + "/tovraHelperService.exe");
        fs::copy_file(win_dir_ + "/tovraCore.exe", dir + "/tovraCore.exe");
        if (tamper) {
            std::fstream core(dir + "/tovraCore.exe", std::ios::in | std::ios::out | std::ios::binary);
            core.seekp(1000);
            core.put('\x7f');
        }
        if (!env_.empty()) {
            std::ofstream file(dir + "/tovraCore.env");
            for (const auto& [name, value] : env_)
                file << name << '=' << value << '\n';
        }
        // Under load Wine's manager can still hold the last test's deleted
        // service for a moment after its query already fails: a refused
        // create is tried again for a while before it counts.
        Result created;
        eventually(
            [&] {
                created = sc("create tovraHelperService binPath= "
                             + quote("C:\\" + folder_ + "\\tovraHelperService.exe") + " start= auto");
                return created.code == 0;
            },
            std::chrono::seconds(15));
        if (created.code != 0)
            return created;
        Result started = sc("start tovraHelperService");
        started.out = created.out + started.out;
        return started;
    }

    std::string core_path() const override { return "C:\\" + folder_ + "\\tovraCore.exe"; }
    Result sc(const std::string& arguments) override { return wine("wine sc " + arguments); }
    Result run_helper_from_console() override
    {
        // Under heavy load Wine has been seen to end a console program's run
        // with nothing printed and status 0 before the program ran at all:
        // such a run says nothing about the helper and is tried again.
        Result result;
        for (int attempt = 0; attempt < 3; ++attempt) {
            result = wine("wine " + quote(win_dir_ + "/tovraHelperService.exe"));
            if (!(result.code == 0 && result.out.empty()))
                break;
        }
        return result;
    }

    // Wine's process ids are not the host's: any stand-in core of this prefix
    // that still runs counts.
    bool core_alive(unsigned) override
    {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string dir = entry.path().string();
            const std::string cmdline = read_file(dir + "/cmdline");
            if (cmdline.find("tovraCore.exe") == std::string::npos)
                continue;
            const std::string environ = read_file(dir + "/environ");
            if (environ.find("WINEPREFIX=" + prefix_ + '\0') == std::string::npos)
                continue;
            std::ifstream stat(dir + "/stat");
            std::string pid, name, state;
            stat >> pid >> name >> state;
            if (stat && state != "Z")
                return true;
        }
        return false;
    }

    std::optional<std::string> helper_stderr() override { return std::nullopt; }

private:
    // Wine's servers outlive the command that started them and would hold a
    // pipe open: their output goes to a file.
    Result wine(const std::string& command)
    {
        const std::string out = prefix_ + "/command.out";
        Result result;
        const int status = std::system(("cd /tmp && " + command + " >" + quote(out) + " 2>&1 </dev/null").c_str());
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = read_file(out);
        return result;
    }

    std::string win_dir_;
    std::string prefix_;
    std::string folder_;
    int installs_ = 0;
    std::map<std::string, std::string> env_;
};

} // namespace

std::unique_ptr<ServiceManager> make_wine_service_manager() { return std::make_unique<WineServiceManager>(); }

} // namespace tovra::helper::testing
