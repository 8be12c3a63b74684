/*
 * Turns one node's stored delay into pill text and a tone. Each setter that changes an input calls
 * rewatch(), which drops the old subscription, picks the cells and the test address, and
 * subscribes again. show() formats what arrives, and the tone is computed from that text.
 */
#include "pages/tovra/home/node_delay_watch.h"

#include "pages/tovra/home/delay_pill.h"
#include "pages/tovra/account/shell_formatters.h"
#include "providers/derived_cells.h"
#include "providers/state_container.h"

namespace tovra::pages::home {

NodeDelayWatch::NodeDelayWatch(QObject* parent) : QObject(parent) {}

void NodeDelayWatch::setPicker(NodePickerModel* picker)
{
    if (picker == picker_.data())
        return;
    picker_ = picker;
    rewatch();
    Q_EMIT pickerChanged();
}

void NodeDelayWatch::setHome(HomePageModel* home)
{
    if (home == home_.data())
        return;
    home_ = home;
    rewatch();
    Q_EMIT homeChanged();
}

void NodeDelayWatch::setProxyName(const QString& name)
{
    if (name == proxyName_)
        return;
    proxyName_ = name;
    rewatch();
    Q_EMIT proxyNameChanged();
}

QString NodeDelayWatch::tone() const { return delayToneName(delayPillTone(text_)); }

void NodeDelayWatch::rewatch()
{
    // The old subscription goes first, so a late value of the former node cannot overwrite the new
    // node's text.
    delete watch_;
    watch_ = nullptr;
    StateContainer* cells = picker_ ? picker_->cells() : home_ ? home_->cells() : nullptr;
    if (!cells || proxyName_.isEmpty()) {
        show(std::nullopt);
        return;
    }
    std::optional<QString> testUrl;
    // The picker wins over the home page. Without a picker, cells can only have come from home_,
    // so home_ is not null in the second branch.
    if (picker_)
        testUrl = picker_->testUrl();
    else if (home_->group())
        testUrl = home_->group()->testUrl;
    watch_ = new QObject(this);
    const auto cell = delayProvider()(DelayArgs{proxyName_, testUrl});
    cells->listen(cell, watch_, [this](const std::optional<qint64>& delay) { show(delay); });
    show(cells->read(cell));
}

void NodeDelayWatch::show(const std::optional<qint64>& delay)
{
    const double multiplier = picker_ ? picker_->delayMultiplier()
                              : home_ ? home_->clientConfig().normalizedDelayMultiplier()
                                      : 1.0;
    const QString next = account::delayText(delay, multiplier);
    // The tone depends on text_ alone, so an unchanged text needs no signal for either property.
    if (next == text_)
        return;
    text_ = next;
    Q_EMIT delayChanged();
}

} // namespace tovra::pages::home
