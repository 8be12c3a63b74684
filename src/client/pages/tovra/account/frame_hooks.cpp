#include "pages/tovra/account/frame_hooks.h"

#include <QDateTime>
#include <QTimer>

namespace tovra::shell {

qint64 FrameHooks::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

void FrameHooks::afterNextFrame(std::function<void()> work) { QTimer::singleShot(0, std::move(work)); }

TextContext FrameHooks::textContext() const { return TextContext{}; }

bool FrameHooks::updatePromptShown() const { return false; }

} // namespace tovra::shell
