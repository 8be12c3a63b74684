/*
 * Animates and draws one segment's label. Flags are translated into targets for four independent
 * numbers (opacity, highlight, disabledness and scale), whose steps call the repaint function.
 * Painting reads their current values and changes none of them, so it can run at any moment of an
 * effect.
 */
#include "views/kit/segment_label.h"

#include "views/kit/spring_simulation.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

namespace tovra {

using namespace segmented;

namespace {

// The alpha comes first in a QRgb: 0x73 is 115 of 255, about 45 percent opaque.
constexpr QRgb kDisabledLabelColour = 0x737A7A7A;

// The weight part way through its change: the nearer of the two.
int labelWeight(double highlightedness) { return highlightedness < 0.5 ? kLabelWeight : kHighlightedLabelWeight; }

// Alpha is blended along with the colour channels, so a translucent end colour fades in smoothly.
QColor mix(const QColor& a, const QColor& b, double t)
{
    const auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(float(lerp(a.redF(), b.redF())), float(lerp(a.greenF(), b.greenF())),
                            float(lerp(a.blueF(), b.blueF())), float(lerp(a.alphaF(), b.alphaF())));
}

} // namespace

SegmentLabel::SegmentLabel(QVariant value, QString text, SegmentFlags flags, const std::function<void()>& repaint)
    : value_(std::move(value)), text_(std::move(text)),
      opacity_(flags.shouldFadeContent() ? kPressedOpacity : 1, repaint),
      highlightedness_(flags.highlighted ? 1 : 0, repaint), disabledness_(flags.enabled ? 0 : 1, repaint),
      scale_(flags.shouldScaleContent() ? kPressedScale : 1, repaint), scaling_(flags.shouldScaleContent())
{}

void SegmentLabel::follow(SegmentFlags flags)
{
    const QEasingCurve ease = cssEaseCurve();
    opacity_.animateTo(flags.shouldFadeContent() ? kPressedOpacity : 1, kLabelFadeMs, ease);
    highlightedness_.animateTo(flags.highlighted ? 1 : 0, kLabelStyleMs, ease);
    disabledness_.animateTo(flags.enabled ? 0 : 1, kLabelStyleMs, ease);
    // The spring is restarted only when the wanted scale flips. Repeated calls with the same
    // answer leave a running spring alone, and a flip part way starts from the scale reached so
    // far.
    if (flags.shouldScaleContent() != scaling_) {
        scaling_ = flags.shouldScaleContent();
        scale_.restart(scale_.value(), scaling_ ? kPressedScale : 1, thumbSpringMilliseconds(), thumbSpringCurve());
    }
}

void SegmentLabel::paint(QPainter& painter, QRectF segment, SegmentLocation location, const QColor& colour) const
{
    const QFont labelFont = font(labelWeight(highlightedness_.value()));
    const QFontMetricsF metrics(labelFont);
    const QString shown = metrics.elidedText(text_, Qt::ElideRight, segment.width());
    QRectF box(0, 0, std::min(metrics.horizontalAdvance(shown), segment.width()), metrics.height());
    box.moveCenter(segment.center());
    // The point that stays put while the label scales: the outer edge of the text at either end of
    // the control, its centre elsewhere.
    QPointF anchor = box.center();
    if (location == SegmentLocation::leftmost)
        anchor.setX(box.left());
    else if (location == SegmentLocation::rightmost)
        anchor.setX(box.right());

    painter.save();
    painter.setOpacity(opacity_.value());
    // Moving the anchor to the origin, scaling and moving back scales about the anchor; without
    // the pair of translations the label would drift toward the painter's origin.
    painter.translate(anchor);
    painter.scale(scale_.value(), scale_.value());
    painter.translate(-anchor);
    painter.setFont(labelFont);
    // fromRgba keeps the alpha of the disabled colour, which the QColor constructor taking a QRgb
    // would ignore.
    painter.setPen(mix(colour, QColor::fromRgba(kDisabledLabelColour), disabledness_.value()));
    painter.drawText(box, Qt::AlignCenter, shown);
    painter.restore();
}

QFont SegmentLabel::font(int weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(int(kLabelSize));
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace tovra
