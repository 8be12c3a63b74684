// While it lives, every animation of the process moves on by one frame's
// time at each frame, however late the frame comes: a test that looks at an
// animation's frames sees them all on a loaded machine too, where the wall
// clock would jump from the first frame past the last.
#pragma once

// The private header still says `emit`, which this build's no-keywords
// setting takes away: it is given back for that header alone.
#ifndef emit
#define emit Q_EMIT
#define TOVRA_GAVE_EMIT
#endif
#include <QtCore/private/qabstractanimation_p.h>
#ifdef TOVRA_GAVE_EMIT
#undef emit
#undef TOVRA_GAVE_EMIT
#endif

namespace tovra::test {

class ConsistentAnimationSteps {
public:
    ConsistentAnimationSteps() { QUnifiedTimer::instance(true)->setConsistentTiming(true); }
    ~ConsistentAnimationSteps() { QUnifiedTimer::instance(true)->setConsistentTiming(false); }
    ConsistentAnimationSteps(const ConsistentAnimationSteps&) = delete;
    ConsistentAnimationSteps& operator=(const ConsistentAnimationSteps&) = delete;
};

} // namespace tovra::test
