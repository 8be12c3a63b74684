#pragma once
// The window's stack of pages as the global state sees it, over the shell's
// place in the frame. The shell is one page with no pages above it, so there
// is never anything to pop. It is the global state's navigator while the
// shell's item is mounted: the run ends at the first frame when it is not.
#include "platform/desktop/route_navigator.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace tovra {

class ShellNavigator final : public QObject, public platform::RouteNavigator {
    Q_OBJECT
public:
    // Registers itself while `shell` lives; a null shell registers nothing.
    explicit ShellNavigator(QQuickItem* shell, QObject* parent = nullptr);
    ~ShellNavigator() override;

    bool canPop() const override { return false; }
    void popToFirst() override {}

    bool mounted() const { return !shell_.isNull(); }

private:
    void unregister();

    QPointer<QQuickItem> shell_;
};

} // namespace tovra
