#include "providers/global_state.h"

namespace tovra {

GlobalState& globalState()
{
    static GlobalState instance;
    return instance;
}

} // namespace tovra
