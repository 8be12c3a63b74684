/*
 * Keeps the status text and the raw JSON of an update check, and derives the badge's tag from that
 * JSON on each read. The version and the prompt come from the shell services, which are looked up
 * from this object at the time of the call.
 */
#include "pages/tovra/home/home_header.h"

#include "actions/update_prompt.h"
#include "pages/tovra/account/assign_and_notify.h"
#include "pages/tovra/account/shell_formatters.h"
#include "pages/tovra/account/tovra_shell_services.h"
#include "providers/app_state_cells.h"
#include "views/frame_services.h"

using namespace Qt::StringLiterals;

namespace tovra::pages::home {

void HomeHeader::setStatus(HomeText status)
{
    account::assignAndNotify(this, status_, std::move(status), &HomeHeader::statusChanged);
}

void HomeHeader::setUpdate(std::optional<Json> update)
{
    account::assignAndNotify(this, update_, std::move(update), &HomeHeader::updateChanged);
}

QString HomeHeader::updateTag() const
{
    // A stored result that is no JSON object has no tag to read, yet hasUpdate still reports it.
    if (!update_ || !update_->is_object())
        return {};
    const auto it = update_->find("tag_name");
    if (it == update_->end() || it->is_null())
        return {};
    // A tag that is not a string is shown as its JSON text, so the number 12 reads "12".
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

QString HomeHeader::appVersion() const
{
    return account::visibleAppVersion(account::TovraShellServices::frameOf(this));
}

void HomeHeader::openUpdate()
{
    account::TovraShellServices* services = account::TovraShellServices::of(this);
    // Without services or a stored result the tap does nothing; the check also guards the
    // dereference below.
    if (!services || !update_)
        return;
    services->frameHooks().openUpdatePrompt(*update_);
}

} // namespace tovra::pages::home
