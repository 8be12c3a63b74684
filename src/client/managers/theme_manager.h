#pragma once
// The text scale the client renders at: the theme setting's scale when it is
// enabled, else the platform's own text scale factor, kept within
// [0.8, 1.4] either way. Every theme-settings change is a new theme build on
// the global state: a new text measure and new derived colours at that scale,
// caches empty. It also hands the view's size to the view-size cell (after
// the frame it was laid out for) and keeps the top inset sane: a system top
// inset over 30 % of the view's height counts as 20.
//
// QML binds to its properties: textScale, the measure's line heights,
// topInset, and the current theme build's brightness and colours (dark,
// primary, surface), whoever made that build.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWindow>

class QScreen;

#include <functional>
#include <optional>

namespace tovra {

class StateContainer;
struct TextScale;

inline constexpr double minimumTextScale = 0.8;
inline constexpr double maximumTextScale = 1.4;

double effectiveTextScale(const TextScale& setting, double platformFactor);
// The top inset the client lays out with, given the system's and the view's
// height.
double effectiveTopInset(double systemTopInset, double viewHeight);

class ThemeManager final : public QObject {
    Q_OBJECT
    Q_PROPERTY(double textScale READ textScale NOTIFY textScaleChanged)
    Q_PROPERTY(double bodyMediumHeight READ bodyMediumHeight NOTIFY measureChanged)
    Q_PROPERTY(double titleMediumHeight READ titleMediumHeight NOTIFY measureChanged)
    Q_PROPERTY(double topInset READ topInset NOTIFY topInsetChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY schemeChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY schemeChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY schemeChanged)
public:
    // The platform's text scale factor; asked once, when first needed.
    using PlatformFactor = std::function<double()>;

    // `cells` must outlive the manager. Without `platformFactor`, the text
    // scale factor of the followed view's screen (logical DPI over 96; the
    // primary screen's before there is a view), read again whenever that
    // screen's scale changes or the view moves to another screen.
    explicit ThemeManager(StateContainer& cells, PlatformFactor platformFactor = {}, QObject* parent = nullptr);

    // The view whose size the client lays out in: its size now and after
    // every resize goes to the view-size cell, each after the next frame.
    // Its screen's scale is followed as above.
    void followView(QWindow* view);
    // The system's top inset (a desktop window has none: 0 until told).
    void setSystemTopInset(double inset);

    double textScale() const { return textScale_; }
    double bodyMediumHeight() const;
    double titleMediumHeight() const;
    double topInset() const { return topInset_; }
    bool dark() const { return dark_; }
    QColor primary() const { return primary_; }
    QColor surface() const { return surface_; }

Q_SIGNALS:
    void textScaleChanged();
    // A new theme build: new measure and colours.
    void measureChanged();
    void topInsetChanged();
    // A theme build with other colours than the one before.
    void schemeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    double platformFactor();
    void followScreen(QScreen* screen);
    void platformScaleChanged();
    void viewResized(QSize size);
    void updateTopInset();
    // Takes the current theme build's colours; whether they changed.
    bool takeScheme();

    StateContainer& cells_;
    PlatformFactor readPlatformFactor_;
    std::optional<double> platformFactor_;
    double textScale_ = 1.0;
    QPointer<QWindow> view_;
    QMetaObject::Connection screenScale_;
    QMetaObject::Connection viewScreen_;
    std::optional<double> viewHeight_;
    double systemTopInset_ = 0;
    double topInset_ = 0;
    bool dark_ = false;
    QColor primary_;
    QColor surface_;
};

} // namespace tovra
