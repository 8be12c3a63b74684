#pragma once
// Shows a modal dialog in the window and gives the value it was closed with.
// The view that shows dialogs registers itself while it is mounted.

#include <QCoro/QCoroTask>
#include <QList>
#include <QMarginsF>
#include <QString>
#include <QVariant>

#include <optional>

namespace tovra::platform {

struct DialogButton {
    // danger: filled in red with a white label, for a step that cannot be
    // taken back.
    enum class Style { text, filled, danger };
    QString label;
    QVariant value; // what the dialog is closed with
    Style style = Style::text;
};

// One piece of a dialog's styled text; the presenter gives each style its
// look (the headline large, the emphasis in the error colour and extra bold,
// the muted small and faint, the link in the primary colour, underlined).
struct TextSpan {
    enum class Style { plain, headline, emphasis, muted, link };
    QString text;
    Style style = Style::plain;

    bool operator==(const TextSpan&) const = default;
};

struct DialogRequest {
    QString title;
    QString body; // selectable text in a scrolling area 340 wide, at most 260 high
    // When given, the body drawn in these styled pieces (`body` is then
    // their text run together, for a presenter that shows only plain text).
    QList<TextSpan> spans;
    QList<DialogButton> buttons;
    bool dismissible = true; // a tap outside closes it with no value
    bool useRootNavigator = false;
    // The title's badge: a "Material Icons" glyph name (empty: the plain
    // "i") in an accent colour "#RRGGBB" (empty: the frame's own).
    QString icon;
    QString accent;
    // The widest it may be (still at most the view less 40).
    int maxWidth = 430;
    // Between the frame's edge and its content (left, top, right, bottom).
    QMarginsF padding{20, 20, 20, 20};
};

class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;
    // The value of the button that closed it; none when it was dismissed.
    virtual QCoro::Task<std::optional<QVariant>> show(DialogRequest request) = 0;
};

} // namespace tovra::platform
