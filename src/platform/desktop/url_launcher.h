#pragma once
// Opens an address in the user's default browser.

#include <QUrl>

namespace tovra::platform {

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // False when the platform could not hand it on.
    virtual bool open(const QUrl& url) = 0;
};

// QDesktopServices.
UrlLauncher& qtUrlLauncher();

} // namespace tovra::platform
