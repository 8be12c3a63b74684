#pragma once
// One segment of the tab bar: its value, its label text and the label's
// effects. The label fades while pressed and not highlighted, turns bolder
// when highlighted, greys when disabled and shrinks while the thumb is
// dragged over it; each effect moves on its own clock from wherever it is.
#include "views/kit/animated_number.h"
#include "views/kit/segmented_control_layout.h"

#include <QColor>
#include <QFont>
#include <QVariant>

#include <functional>

class QPainter;

namespace tovra {

struct SegmentFlags {
    bool pressed = false;
    bool highlighted = false;
    bool enabled = true;
    bool dragging = false;

    bool shouldScaleContent() const { return pressed && highlighted && dragging && enabled; }
    bool shouldFadeContent() const { return pressed && !highlighted && enabled; }
};

class SegmentLabel {
public:
    // The effects start where `flags` puts them; `repaint` is called on
    // every step of one.
    SegmentLabel(QVariant value, QString text, SegmentFlags flags, const std::function<void()>& repaint);

    const QVariant& value() const { return value_; }
    const QString& text() const { return text_; }
    void setText(QString text) { text_ = std::move(text); }

    // Moves the effects toward what `flags` asks for.
    void follow(SegmentFlags flags);
    // Draws the label centred in `segment`, scaled toward the control's outer
    // edge when it is at one.
    void paint(QPainter& painter, QRectF segment, SegmentLocation location, const QColor& colour) const;

    // The label font at a weight.
    static QFont font(int weight);

private:
    QVariant value_;
    QString text_;
    AnimatedNumber opacity_;
    AnimatedNumber highlightedness_; // drives the weight
    AnimatedNumber disabledness_;    // drives the colour
    AnimatedNumber scale_;
    bool scaling_;
};

} // namespace tovra
