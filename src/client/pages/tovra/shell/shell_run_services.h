#pragma once
// The run fills the shell's services with hooks on its cells: the steps of a
// sign-out, the runtime profile, the TUN switch and the chained exit proxy,
// and the start-up data. The run calls connectToRun once, before the frame
// loads; a test connects only the part it needs.
namespace tovra {
class StateContainer;
}

namespace tovra::shell {

class TovraShellServices;

// Every hook, on the run's cells and the process-wide runtime configuration;
// `cells` must outlive `services`.
void connectToRun(TovraShellServices& services, StateContainer& cells);
// Only the hooks on the profile list, the current profile and the core's
// set-up (the runtime configuration holder left as it is).
void connectProfilesToRun(TovraShellServices& services, StateContainer& cells);
// Only the hooks of the TUN switch and the chained exit proxy.
void connectTunToRun(TovraShellServices& services, StateContainer& cells);
// Only the hooks of the start-up data: frames, texts, the update prompt and
// the automatic node delay test.
void connectStartupToRun(TovraShellServices& services, StateContainer& cells);

} // namespace tovra::shell
