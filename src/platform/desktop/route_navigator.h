#pragma once
// The window's stack of pages. The view that shows the pages registers itself
// while it is mounted.

namespace tovra::platform {

class RouteNavigator {
public:
    virtual ~RouteNavigator() = default;
    // True when a page sits above the first one.
    virtual bool canPop() const = 0;
    // Closes pages until the first one is on top.
    virtual void popToFirst() = 0;
};

} // namespace tovra::platform
