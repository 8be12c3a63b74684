/*
 * Works out the text scale and top inset and rebuilds the global theme when their sources change.
 * Settings changes lead straight to a build; screen changes do so only when the cached platform
 * factor turns out different. Theme builds made elsewhere reach this object through a listener,
 * which compares colours before it signals.
 */
#include "managers/theme_manager.h"

#include "actions/theme_action.h"
#include "display/display_kit.h"
#include "models/setting_props.h"
#include "providers/global_state.h"
#include "providers/settings_cells.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace tovra {

double effectiveTextScale(const TextScale& setting, double platformFactor)
{
    const double scale = setting.enable ? setting.scale : platformFactor;
    // Clamping would let NaN through, since every comparison with it is false. Otherwise 2.0
    // becomes 1.4 and 0.5 becomes 0.8.
    if (std::isnan(scale))
        return 1.0;
    return std::clamp(scale, minimumTextScale, maximumTextScale);
}

double effectiveTopInset(double systemTopInset, double viewHeight)
{
    // For a height of 600 the limit is 180: an inset of 200 becomes 20, while 180 itself is kept.
    return systemTopInset > viewHeight * 0.3 ? 20.0 : systemTopInset;
}

ThemeManager::ThemeManager(StateContainer& cells, PlatformFactor platformFactor, QObject* parent)
    : QObject(parent), cells_(cells), readPlatformFactor_(std::move(platformFactor))
{
    if (!readPlatformFactor_)
        readPlatformFactor_ = [this] {
            return screenTextScaleFactor(view_ && view_->screen() ? view_->screen() : QGuiApplication::primaryScreen());
        };
    // Takes the colours already in use as the baseline before listening for later builds.
    takeScheme();
    globalState().addThemeListener(this, [this] {
        if (takeScheme())
            Q_EMIT schemeChanged();
    });
    build();
    cells_.listen(themeSettingProvider(), this, [this](const ThemeProps&) { build(); });
}

bool ThemeManager::takeScheme()
{
    const DisplayScheme& scheme = globalState().theme().scheme();
    if (scheme.dark == dark_ && scheme.primary == primary_ && scheme.surface == surface_)
        return false;
    dark_ = scheme.dark;
    primary_ = scheme.primary;
    surface_ = scheme.surface;
    return true;
}

double ThemeManager::platformFactor()
{
    if (!platformFactor_)
        platformFactor_ = readPlatformFactor_();
    return *platformFactor_;
}

void ThemeManager::build()
{
    const TextScale setting = cells_.read(themeSettingProvider()).textScale;
    // With the setting enabled the platform factor is not asked for, so 1.0 is only a filler the
    // result ignores.
    const double scale = effectiveTextScale(setting, setting.enable ? 1.0 : platformFactor());
    GlobalState& state = globalState();
    state.buildTheme(state.theme().scheme(), scale);
    const bool scaleChanged = scale != textScale_;
    // Stored before the signal, so a binding that reads the property in response gets the new
    // scale.
    textScale_ = scale;
    if (scaleChanged)
        Q_EMIT textScaleChanged();
    Q_EMIT measureChanged();
}

double ThemeManager::bodyMediumHeight() const { return globalState().measure().bodyMediumHeight(); }
double ThemeManager::titleMediumHeight() const { return globalState().measure().titleMediumHeight(); }

void ThemeManager::followView(QWindow* view)
{
    // Drops the filter and connection of the previous view first, so its events no longer arrive
    // here.
    if (view_)
        view_->removeEventFilter(this);
    QObject::disconnect(viewScreen_);
    view_ = view;
    if (!view_) {
        followScreen(nullptr);
        return;
    }
    view_->installEventFilter(this);
    viewScreen_ = connect(view_, &QWindow::screenChanged, this, [this](QScreen* screen) {
        followScreen(screen);
        platformScaleChanged();
    });
    followScreen(view_->screen());
    // The cached factor may come from the primary screen or the previous view, so it is compared
    // again.
    platformScaleChanged();
    viewResized(view_->size());
}

void ThemeManager::followScreen(QScreen* screen)
{
    QObject::disconnect(screenScale_);
    if (screen)
        screenScale_ = connect(screen, &QScreen::logicalDotsPerInchChanged, this, &ThemeManager::platformScaleChanged);
}

void ThemeManager::platformScaleChanged()
{
    // Only a scale in use that is now another asks for a new build.
    if (!platformFactor_)
        return;
    // The unclamped factors are compared: going from 1.5 to 2.0 builds again although both end at
    // 1.4, and then only measureChanged is emitted.
    const double before = *platformFactor_;
    platformFactor_.reset();
    if (platformFactor() != before)
        build();
}

void ThemeManager::setSystemTopInset(double inset)
{
    // Negative, infinite and NaN insets count as 0.
    systemTopInset_ = std::isfinite(inset) ? std::max(0.0, inset) : 0.0;
    updateTopInset();
}

bool ThemeManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::Resize)
        viewResized(static_cast<QResizeEvent*>(event)->size());
    // The resize is only observed; the view still receives the event.
    return QObject::eventFilter(watched, event);
}

void ThemeManager::viewResized(QSize size)
{
    viewHeight_ = size.height();
    cells_.notifier(themeActionProvider()).updateViewSize(QSizeF(size));
    // The limit moves with the height: an inset of 100 is kept at height 400 but becomes 20 at
    // height 300.
    updateTopInset();
}

void ThemeManager::updateTopInset()
{
    // With no view yet there is no height to weigh the inset against.
    const double inset = viewHeight_ ? effectiveTopInset(systemTopInset_, *viewHeight_) : systemTopInset_;
    if (inset == topInset_)
        return;
    topInset_ = inset;
    Q_EMIT topInsetChanged();
}

} // namespace tovra
