#pragma once
#include <QString>

namespace tovra {
class PageFrame;
} // namespace tovra

namespace tovra::pages::brand {

// Hands `address` to the system browser through `frame` without waiting; a
// failure (an address that is not http or https with a host, no browser to
// hand it to) is reported by that frame, in the words of `failedText` when
// the page has its own (what to do there instead), else the frame's own.
// `title` names the work in the log; `frame` must outlive the opening (a
// frame lives for the run).
void openOutside(PageFrame& frame, const QString& address, const QString& title, const QString& failedText = {});

} // namespace tovra::pages::brand
