/*
 * Default hooks for running without a window: afterNextFrame puts the work on a zero timer, so it
 * runs from the event loop and not inside the call.
 */
#include "pages/tovra/account/frame_hooks.h"

#include <QDateTime>
#include <QTimer>

namespace tovra::pages::account {

qint64 FrameHooks::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

void FrameHooks::afterNextFrame(std::function<void()> work) { QTimer::singleShot(0, std::move(work)); }

brand::TextContext FrameHooks::textContext() const { return brand::TextContext{}; }

bool FrameHooks::updatePromptShown() const { return false; }

void FrameHooks::openUpdatePrompt(const Json&) {}

} // namespace tovra::pages::account
