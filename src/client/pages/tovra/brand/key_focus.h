#pragma once
// Where the keys put the focus, for one window: the one place that knows
// whether the focus came by Tab (the ring shows) or by the pointer (it does
// not), and that keeps the keys to what the user sees.
//
// - A Tab or Backtab shows the ring around the item it lands on; a press of
//   the pointer anywhere in the window takes it away.
// - What a Tab lands on is brought into view: every list or page that
//   scrolls it moves until the item lies inside it.
// - A Tab never rests on what is not seen (hidden, transparent, without
//   size, or a row a list keeps aside for reuse): it goes on to the next.
// - Enter on a focused button that nothing else took presses it, as Space
//   does.
//
// The ring itself is drawn once, over the whole window (KeyFocusRing), so no
// list's clip cuts it and every focusable control has one. A control whose
// focus lies on an inner item (a text field's editor) names the item the ring
// goes around with a `focusRingTarget` property; one whose shape is rounded
// gives `radius` (or its background does).
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::brand {

class KeyFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    // The focus came by Tab and no press followed.
    Q_PROPERTY(bool byKeys READ byKeys NOTIFY changed)
    // The item the ring goes around (null: no ring), its rectangle and the
    // ring's corner radius in window coordinates, and the part of the window
    // the ring may be drawn in (what clips the item, widened by the ring).
    Q_PROPERTY(QQuickItem* target READ target NOTIFY changed)
    Q_PROPERTY(QRectF targetRect READ targetRect NOTIFY changed)
    Q_PROPERTY(double targetRadius READ targetRadius NOTIFY changed)
    Q_PROPERTY(QRectF clipRect READ clipRect NOTIFY changed)
    Q_PROPERTY(double ringGap READ gap CONSTANT)
    // The window's root item, which the ring lies in over everything.
    Q_PROPERTY(QQuickItem* layer READ layer NOTIFY windowChanged)

public:
    // How far the ring lies outside the item, and its width.
    static constexpr double ringGap = 3;
    static constexpr double ringWidth = 2;

    explicit KeyFocus(QObject* parent = nullptr);
    ~KeyFocus() override;

    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);
    bool byKeys() const { return byKeys_; }
    QQuickItem* target() const { return byKeys_ ? target_.data() : nullptr; }
    QRectF targetRect() const { return targetRect_; }
    double targetRadius() const { return targetRadius_; }
    QRectF clipRect() const { return clipRect_; }
    double gap() const { return ringGap; }
    QQuickItem* layer() const { return window_ ? window_->contentItem() : nullptr; }

    // Whether the user can see the item: shown, not transparent, of some
    // size, and not a row a view keeps aside for reuse.
    static bool seen(const QQuickItem* item);
    // Scrolls every scrolling ancestor of the item until the item lies in it.
    static void bringIntoView(QQuickItem* item);

Q_SIGNALS:
    void windowChanged();
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool stepRows(bool forward);
    void deliverTab(QEvent* event, bool forward);
    // The ring shows on where the Tab landed, brought into view.
    void landed();
    void deliverEnter(QEvent* event);
    void setByKeys(bool byKeys);
    void focusChanged();
    void follow();

    QPointer<QQuickWindow> window_;
    QPointer<QQuickItem> target_;
    QRectF targetRect_;
    double targetRadius_ = 0;
    QRectF clipRect_;
    bool byKeys_ = false;
    bool delivering_ = false;
    // An arrow, Home or End is being delivered: the focus it moves came by
    // the keys (a list or a picker walked row by row).
    bool stepping_ = false;
};

} // namespace tovra::pages::brand
