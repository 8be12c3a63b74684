// The Linux build of the helper under our `sc` stand-in, which keeps its
// records in a temporary TOVRA_SCM_DIR.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "service_manager.h"
#include "tovra_core_digest.h"

namespace tovra::helper::testing {
namespace {

namespace fs = std::filesystem;

class LinuxServiceManager final : public ServiceManager {
public:
    std::optional<std::string> unavailable() const override { return std::nullopt; }

    void set_up() override
    {
        scm_dir_ = make_temp_dir("tovra-scm");
        ::setenv("TOVRA_SCM_DIR", scm_dir_.c_str(), 1);
        const char* bin = std::getenv("TOVRA_BIN_DIR");
        bin_ = bin ? bin : "";
    }
    void tear_down() override { fs::remove_all(scm_dir_); }

    void clean_up() override
    {
        sc("stop tovraHelperService");
        sc("delete tovraHelperService");
        // Only our own cores: other tests may run stand-in cores beside us.
        for (unsigned pid : cores_)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        cores_.clear();
        for (const auto& [name, value] : env_)
            ::unsetenv(name.c_str());
        env_.clear();
        if (!install_dir_.empty())
            fs::remove_all(install_dir_);
        install_dir_.clear();
    }

    std::string token() const override { return TOVRA_CORE_SHA256; }
    bool serves_http2() const override { return true; }
    bool sends_any_control() const override { return true; }

    void set_core_env(const std::map<std::string, std::string>& env) override
    {
        // The service inherits the environment of `sc start`, the core the service's.
        for (const auto& [name, value] : env) {
            ::setenv(name.c_str(), value.c_str(), 1);
            env_[name] = value;
        }
    }

    Result install(bool tamper) override
    {
        if (!install_dir_.empty())
            fs::remove_all(install_dir_);
        install_dir_ = make_temp_dir("tovra-install");
        fs::copy_file(bin_ + "/tovraHelperService.exe", install_dir_ + "/tovraHelperService.exe");
        fs::copy_file(bin_ + "/tovraCore.exe", install_dir_ + "/tovraCore.exe");
        if (tamper) {
            std::fstream core(install_dir_ + "/tovraCore.exe", std::ios::in | std::ios::out | std::ios::binary);
            core.seekp(1000);
            core.put('\x7f');
        }
        // As the client does it: through "cmd /c".
        return run(tool("cmd") + " /c sc create tovraHelperService binPath= "
                   + quote("\"" + install_dir_ + "/tovraHelperService.exe\"")
                   + " start= auto '&&' sc start tovraHelperService");
    }

    std::string core_path() const override { return install_dir_ + "/tovraCore.exe"; }
    Result sc(const std::string& arguments) override { return run(tool("sc") + " " + arguments); }
    Result run_helper_from_console() override { return run(tool("tovraHelperService.exe")); }

    bool core_alive(unsigned pid) override
    {
        if (pid > 1)
            cores_.push_back(pid); // ended at clean-up, should the test fail first
        // A zombie counts as ended: its parent (the stopped helper) is gone.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pid_text, name, state;
        stat >> pid_text >> name >> state;
        return stat && state != "Z";
    }

    std::optional<std::string> helper_stderr() override
    {
        std::ifstream log(scm_dir_ + "/tovrahelperservice/stderr.log");
        return std::string(std::istreambuf_iterator<char>(log), {});
    }

private:
    std::string tool(const std::string& name) const { return quote(bin_ + "/" + name); }

    std::string scm_dir_;
    std::string bin_;
    std::string install_dir_;
    std::vector<unsigned> cores_;
    std::map<std::string, std::string> env_;
};

} // namespace

std::unique_ptr<ServiceManager> make_linux_service_manager() { return std::make_unique<LinuxServiceManager>(); }

} // namespace tovra::helper::testing
