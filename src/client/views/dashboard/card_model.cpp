/*
 * Binds a model to the container present at its construction and keeps exceptions of user actions
 * out of QML.
 */
#include "views/dashboard/card_model.h"

#include "common/print.h"
#include "providers/global_state.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace tovra {

// Read once, so a later container is not picked up; the QPointer turns null if this one is
// destroyed.
CardModel::CardModel(QObject* parent) : QObject(parent), cells_(globalState().container()) {}

void CardModel::act(const QString& what, const std::function<void(StateContainer&)>& action)
{
    if (!cells_)
        return;
    try {
        action(*cells_);
    } catch (const std::exception& e) {
        commonPrint().log(what + u" failed: "_s + QString::fromUtf8(e.what()), LogLevel::error);
    } catch (...) {
        commonPrint().log(what + u" failed"_s, LogLevel::error);
    }
}

} // namespace tovra
