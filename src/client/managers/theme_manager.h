#pragma once
// The text scale the client renders at: the theme setting's scale when it is
// enabled, else the platform's own text scale factor, kept within
// [0.8, 1.4] either way.
#include <QObject>

#include <functional>
#include <optional>

namespace tovra {

class StateContainer;
struct TextScale;

inline constexpr double minimumTextScale = 0.8;
inline constexpr double maximumTextScale = 1.4;

double effectiveTextScale(const TextScale& setting, double platformFactor);

class ThemeManager final : public QObject {
    Q_OBJECT
    Q_PROPERTY(double textScale READ textScale NOTIFY textScaleChanged)
public:
    // The platform's text scale factor; asked once, when first needed.
    using PlatformFactor = std::function<double()>;

    // `cells` must outlive the manager. Without `platformFactor`, the primary
    // display's logical DPI over 96.
    explicit ThemeManager(StateContainer& cells, PlatformFactor platformFactor = {}, QObject* parent = nullptr);

    double textScale() const { return textScale_; }

Q_SIGNALS:
    void textScaleChanged();

private:
    void refresh();
    double platformFactor();

    StateContainer& cells_;
    PlatformFactor readPlatformFactor_;
    std::optional<double> platformFactor_;
    double textScale_ = 1.0;
};

} // namespace tovra
