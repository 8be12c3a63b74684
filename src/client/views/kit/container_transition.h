#pragma once
// The moving surface of an open container: its animation (0 closed, 1 open),
// and what the surface shows at each moment of it. The rectangle grows from
// the closed view's rectangle (`beginRect`) to the navigator's (`endRect`)
// along the standard easing; the closed view stays opaque while the page fades
// in during the second fifth of the opening. Closing plays the fades with their
// weights reversed and the easing flipped, so the page is gone early while the
// surface shrinks back. After a running transition is turned around, the
// standard curve and the sequences as they are serve both ways, so an opening
// that is closed half-way shrinks back from where it is:
//
//   OpenContainerTransition { id: t; beginRect: ...; endRect: ... }
//   Rectangle { x: t.rect.x; width: t.rect.width; ... opacity: t.openOpacity }
//   t.forward()   // open
//   t.reverse()   // close
#include "tween_sequence.h"

#include <QColor>
#include <QEasingCurve>
#include <QObject>
#include <QRectF>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

namespace tovra {

class OpenContainerTransition : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(QRectF beginRect READ beginRect WRITE setBeginRect NOTIFY geometryChanged)
    Q_PROPERTY(QRectF endRect READ endRect WRITE setEndRect NOTIFY geometryChanged)
    Q_PROPERTY(QColor closedColor READ closedColor WRITE setClosedColor NOTIFY geometryChanged)
    Q_PROPERTY(QColor openColor READ openColor WRITE setOpenColor NOTIFY geometryChanged)
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool interrupted READ interrupted NOTIFY statusChanged)
    Q_PROPERTY(bool running READ running NOTIFY statusChanged)
    Q_PROPERTY(QRectF rect READ rect NOTIFY valueChanged)
    Q_PROPERTY(QColor color READ color NOTIFY valueChanged)
    Q_PROPERTY(double closedOpacity READ closedOpacity NOTIFY valueChanged)
    Q_PROPERTY(double openOpacity READ openOpacity NOTIFY valueChanged)

public:
    enum class Status { dismissed, forward, reverse, completed };
    Q_ENUM(Status)

    explicit OpenContainerTransition(QObject* parent = nullptr);

    int duration() const { return duration_; }
    void setDuration(int ms);
    QRectF beginRect() const { return begin_; }
    void setBeginRect(const QRectF& rect);
    QRectF endRect() const { return end_; }
    void setEndRect(const QRectF& rect);
    QColor closedColor() const { return closedColor_; }
    void setClosedColor(const QColor& colour);
    QColor openColor() const { return openColor_; }
    void setOpenColor(const QColor& colour);

    // The raw animation value. Setting it stops a running animation (tests and
    // callers that drive the surface themselves).
    double value() const { return value_; }
    void setValue(double value);
    Status status() const { return current_; }
    Status lastStatus() const { return last_; }
    // A running transition was turned around.
    bool interrupted() const;
    bool running() const { return current_ == Status::forward || current_ == Status::reverse; }

    // Runs to 1 (open) or to 0 (closed) from the current value, taking the
    // share of the duration that is left.
    Q_INVOKABLE void forward();
    Q_INVOKABLE void reverse();

    // The value along the easing in force: the standard curve opening, its
    // flipped form closing, the standard one both ways after a turn-around.
    double curvedValue() const;
    QRectF rect() const;
    QColor color() const;
    double closedOpacity() const;
    double openOpacity() const;

Q_SIGNALS:
    void durationChanged();
    void geometryChanged();
    void valueChanged();
    void statusChanged();

private:
    // A rectangle or colour the surface is drawn from.
    template <class T>
    void setInput(T& field, const T& value);
    void runTo(double target);
    void setStatus(Status status);
    // The sequences as they are, or flipped while closing (not after a
    // turn-around).
    bool useFlipped() const;

    int duration_ = 300;
    QRectF begin_;
    QRectF end_;
    QColor closedColor_;
    QColor openColor_;
    double value_ = 0;
    Status last_ = Status::dismissed;
    Status current_ = Status::dismissed;
    bool anyStatus_ = false;
    QEasingCurve curve_;
    QVariantAnimation animation_;
    FlippableTweenSequence<double> closedOpacity_;
    FlippableTweenSequence<double> openOpacity_;
};

// The Material standard easing (cubic-bezier 0.4, 0, 0.2, 1), and its flipped
// form 1 - f(1 - t).
double standardEasing(double t);
double flippedStandardEasing(double t);

} // namespace tovra
