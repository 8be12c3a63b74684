#pragma once
// Records the platform's brightness and the size of the view, each once the
// next frame has been drawn: a layout pass must not change what it lays out.

#include "actions/action_cell.h"

#include <QSizeF>

namespace tovra {

class ThemeAction : public ActionNotifier {
public:
    // After the next frame: the brightness the platform reports then.
    void updateBrightness();
    // After the next frame: this size. Several calls within one frame each
    // register their own callback, so the last size wins.
    void updateViewSize(QSizeF size);
};

const CellDef<ThemeAction>& themeActionProvider();

} // namespace tovra
