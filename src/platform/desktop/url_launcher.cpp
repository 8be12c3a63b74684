/*
 * Hands a URL to the desktop through QDesktopServices; the result tells whether it was handed
 * over, not whether a page loaded.
 */
#include "platform/desktop/url_launcher.h"

#include <QDesktopServices>

namespace tovra::platform {

namespace {
class QtUrlLauncher final : public UrlLauncher {
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};
} // namespace

UrlLauncher& qtUrlLauncher()
{
    static QtUrlLauncher launcher;
    return launcher;
}

} // namespace tovra::platform
