#include "managers/theme_manager.h"

#include "models/setting_props.h"
#include "providers/settings_cells.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace tovra {

double effectiveTextScale(const TextScale& setting, double platformFactor)
{
    const double scale = setting.enable ? setting.scale : platformFactor;
    if (std::isnan(scale))
        return 1.0;
    return std::clamp(scale, minimumTextScale, maximumTextScale);
}

ThemeManager::ThemeManager(StateContainer& cells, PlatformFactor platformFactor, QObject* parent)
    : QObject(parent), cells_(cells), readPlatformFactor_(std::move(platformFactor))
{
    if (!readPlatformFactor_) {
        readPlatformFactor_ = [] {
            const QScreen* screen = QGuiApplication::primaryScreen();
            return screen ? screen->logicalDotsPerInch() / 96.0 : 1.0;
        };
    }
    refresh();
    cells_.listen(themeSettingProvider(), this, [this](const ThemeProps&) { refresh(); });
}

double ThemeManager::platformFactor()
{
    if (!platformFactor_)
        platformFactor_ = readPlatformFactor_();
    return *platformFactor_;
}

void ThemeManager::refresh()
{
    const TextScale setting = cells_.read(themeSettingProvider()).textScale;
    const double scale = effectiveTextScale(setting, setting.enable ? 1.0 : platformFactor());
    if (scale == textScale_)
        return;
    textScale_ = scale;
    Q_EMIT textScaleChanged();
}

} // namespace tovra
