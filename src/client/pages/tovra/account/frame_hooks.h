#pragma once
// What the shell asks of the window and the run beside its pages: the clock,
// work run after the window's next frame, the locale of the shell's texts,
// whether an update prompt is on screen, and the prompt of a known update
// opened at the user's request. This base is the answer without a window (the
// system clock, the next turn of the event loop, Simplified Chinese, no
// prompt); the run's and a test's override what they have.
#include "common/json.h"
#include "pages/tovra/brand/shell_texts.h"

#include <QtGlobal>

#include <functional>

namespace tovra::pages::account {

class FrameHooks {
public:
    virtual ~FrameHooks() = default;

    // The local time in milliseconds since the epoch.
    virtual qint64 nowMs() const;
    // Runs `work` after the window's next frame.
    virtual void afterNextFrame(std::function<void()> work);
    virtual brand::TextContext textContext() const;
    // A forced update blocks the client, or the update prompt is on screen:
    // no announcement opens then.
    virtual bool updatePromptShown() const;
    // The prompt of the update `update` (the update check's record) opened
    // as the user asked for it; not waited for.
    virtual void openUpdatePrompt(const Json& update);
};

} // namespace tovra::pages::account
