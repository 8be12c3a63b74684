#pragma once
// Runs work once right after the window's next frame has been drawn: what a
// layout pass hands over (the view size, the brightness) takes effect only
// after the frame it was measured for.

#include <functional>

namespace tovra::platform {

class FrameHook {
public:
    virtual ~FrameHook() = default;
    // `work` runs once, after the next swapped frame of the main window; with
    // no window, on the next turn of the event loop.
    virtual void afterNextFrame(std::function<void()> work) = 0;
};

// The Qt Quick window's frameSwapped signal, else a zero timer.
FrameHook& qtFrameHook();

} // namespace tovra::platform
