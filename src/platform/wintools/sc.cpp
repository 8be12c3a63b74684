// Stand-in for Windows' "sc": create, start, stop, query, delete, interrogate
// and control of own-process services, with Windows' output lines and exit
// codes. Service records live under TOVRA_SCM_DIR.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "wintools/scm_channel.h"
#include "wintools/scm_store.h"
#include "wintools/service_supervisor.h"
#include "wintools/win_error.h"

namespace {

using namespace tovra::platform;

// Hands the code back after printing it, so a caller can report an error and return in one
// statement.
int fail(const char* call, unsigned code)
{
    std::printf("[SC] %s FAILED %u:\n\n%s\n\n", call, code, win_error_message(code).c_str());
    return static_cast<int>(code);
}

// The number may come from a stored record, so a value outside 1 to 7 still gets a printable name.
const char* state_name(unsigned state)
{
    switch (state) {
    case 1:
        return "STOPPED";
    case 2:
        return "START_PENDING";
    case 3:
        return "STOP_PENDING";
    case 4:
        return "RUNNING";
    case 5:
        return "CONTINUE_PENDING";
    case 6:
        return "PAUSE_PENDING";
    case 7:
        return "PAUSED";
    default:
        return "UNKNOWN";
    }
}

// What the manager knows: a stale record whose supervisor is gone counts as
// a process that ended unexpectedly.
ServiceState current_state(const ScmStore& store)
{
    // A service without a state record is reported with the default ServiceState.
    auto state = store.read_state().value_or(ServiceState{});
    // The record alone cannot be believed: a supervisor that was killed leaves its last state
    // behind. Only the returned value is changed, keeping the recorded process_exit; nothing is
    // written back here.
    if (state.state != scm::SERVICE_STOPPED && !store.supervisor_alive())
        state = ServiceState{scm::SERVICE_STOPPED, 0, 1067, 0, 0, state.process_exit};
    return state;
}

void print_status(const std::string& name, const ServiceState& s, bool with_pid)
{
    std::printf("\nSERVICE_NAME: %s\n", name.c_str());
    std::printf("        TYPE               : 10  WIN32_OWN_PROCESS\n");
    std::printf("        STATE              : %u  %s\n", s.state, state_name(s.state));
    std::printf("                                (%s, NOT_PAUSABLE, IGNORES_SHUTDOWN)\n",
                (s.controls & scm::SERVICE_ACCEPT_STOP) ? "STOPPABLE" : "NOT_STOPPABLE");
    std::printf("        WIN32_EXIT_CODE    : %u  (0x%x)\n", s.win32_exit, s.win32_exit);
    std::printf("        SERVICE_EXIT_CODE  : %u  (0x%x)\n", s.service_exit, s.service_exit);
    std::printf("        CHECKPOINT         : 0x0\n");
    std::printf("        WAIT_HINT          : 0x0\n");
    if (with_pid) {
        // A stopped service shows 0, whatever pid its record still carries.
        std::printf("        PID                : %d\n", s.state == scm::SERVICE_STOPPED ? 0 : static_cast<int>(s.pid));
        std::printf("        FLAGS              :\n");
    }
}

int usage()
{
    std::printf("DESCRIPTION:\n        SC is a command line program used for communicating with the\n"
                "        Service Control Manager and services.\n"
                "USAGE:\n        sc <command> [service name] <option1> <option2>...\n"
                "        commands: create start stop query delete interrogate control\n");
    return 1639;
}

// Reads all options before touching the store, so a malformed call changes nothing. An existing
// config is never overwritten: the call ends with 1073 instead.
int create(const ScmStore& store, const std::vector<std::string>& options)
{
    // A service created without "start=" gets "demand".
    ServiceConfig config{{}, "demand"};
    // Options come as "name=" followed by the value as its own word.
    for (std::size_t i = 0; i < options.size(); i += 2) {
        // Each pass takes a name and its value. A trailing "start=" has no value, and "start=auto"
        // as one word does not end in '=', so both end in the usage text.
        if (i + 1 >= options.size() || options[i].empty() || options[i].back() != '=')
            return usage();
        std::string key;
        // Lowercased so that "binPath=" matches the names below.
        for (char c : options[i])
            key.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        // The names "type=", "displayname=" and "error=" are accepted, but their values are not
        // kept. If a name is repeated, the last value wins.
        if (key == "binpath=")
            config.bin_path = options[i + 1];
        else if (key == "start=")
            config.start = options[i + 1];
        else if (key != "type=" && key != "displayname=" && key != "error=")
            return usage();
    }
    if (config.bin_path.empty())
        return usage();
    if (store.read_config())
        return fail("CreateService", 1073);
    if (!store.write_config(config))
        return fail("CreateService", 5);
    std::printf("[SC] CreateService SUCCESS\n");
    return 0;
}

// Shared by stop, interrogate and control, which differ only in the code they send. The supervisor
// is what answers, so without a live one the call ends with 1062 and nothing is sent.
int control(const std::string& name, const ScmStore& store, unsigned code)
{
    if (!store.supervisor_alive())
        return fail("ControlService", 1062);
    // Zero means the control was accepted; any other answer is printed and returned as the error
    // code.
    const unsigned answer = send_control(store, code);
    if (answer != 0)
        return fail("ControlService", answer);
    // The state is read after the answer, so the printout can show what the control changed.
    print_status(name, current_state(store), false);
    return 0;
}

} // namespace

// Opens the store for the named service and runs one verb on it. Verbs are compared exactly, in
// lower case, and both a verb and a service name are required. Each branch returns the value that
// becomes the exit code.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
        return usage();
    const std::string verb = args[0];
    const std::string name = args[1];
    const auto store = ScmStore::open(name);
    if (!store)
        return fail("OpenService", 123);
    // Handled before the config is looked up, because create is the one verb that needs the
    // service not to exist.
    if (verb == "create")
        return create(*store, std::vector<std::string>(args.begin() + 2, args.end()));

    const auto config = store->read_config();
    // From here on the service must exist, so even an unknown verb gives 1060 rather than the
    // usage text when there is no config.
    if (!config)
        return fail("OpenService", 1060);
    if (verb == "query") {
        print_status(name, current_state(*store), false);
        return 0;
    }
    if (verb == "start") {
        // Asks for a live supervisor instead of reading the recorded state, so a stale "running"
        // record does not block a new start.
        if (store->supervisor_alive())
            return fail("StartService", 1056);
        // A nonzero result is the error code; zero means the service was started and its status,
        // this time with the pid, can be printed.
        if (const unsigned error = start_supervised(*store, name, *config))
            return fail("StartService", error);
        print_status(name, current_state(*store), true);
        return 0;
    }
    if (verb == "stop")
        return control(name, *store, scm::SERVICE_CONTROL_STOP);
    if (verb == "interrogate")
        return control(name, *store, scm::SERVICE_CONTROL_INTERROGATE);
    // With any other number of arguments, "control" falls through to the usage text.
    if (verb == "control" && args.size() == 3)
        return control(name, *store, static_cast<unsigned>(std::strtoul(args[2].c_str(), nullptr, 10)));
    if (verb == "delete") {
        // Without its config the service no longer exists for later commands, even if its process
        // still runs; they end with 1060 until it is created again. The folder is removed here
        // only when no supervisor is alive.
        store->remove_config();
        if (!store->supervisor_alive())
            store->remove_folder();
        std::printf("[SC] DeleteService SUCCESS\n");
        return 0;
    }
    return usage();
}
