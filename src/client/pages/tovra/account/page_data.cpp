#include "pages/tovra/account/page_data.h"

#include "pages/tovra/account/tovra_shell_state.h"

namespace tovra::shell {

void ShellPageData::setShellState(TovraShellState* state)
{
    if (state_ || !state)
        return;
    state_ = state;
    registerWith(*state);
    Q_EMIT shellStateChanged();
}

} // namespace tovra::shell
