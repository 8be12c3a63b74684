/*
 * Keeps the global state's navigator pointer tied to the lifetime of the shell's item.
 */
#include "shell_navigator.h"

#include "providers/global_state.h"

namespace tovra {

ShellNavigator::ShellNavigator(QQuickItem* shell, QObject* parent) : QObject(parent), shell_(shell)
{
    if (!shell_)
        return;
    globalState().setNavigator(this);
    connect(shell_, &QObject::destroyed, this, &ShellNavigator::unregister);
}

ShellNavigator::~ShellNavigator() { unregister(); }

void ShellNavigator::unregister()
{
    // Runs on item destruction and again from the destructor; another registered navigator stays.
    if (globalState().navigator() == this)
        globalState().setNavigator(nullptr);
}

} // namespace tovra
