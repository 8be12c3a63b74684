/*
 * Splits the optional address into a flag and a text, so an unknown address differs from an empty
 * one.
 */
#include "views/dashboard/intranet_ip_model.h"

#include "providers/app_state_cells.h"

namespace tovra {

IntranetIpModel::IntranetIpModel(QObject* parent) : CardModel(parent)
{
    mirror(localIpProvider(), [this](const std::optional<QString>& address) {
        known_ = address.has_value();
        address_ = address.value_or(QString());
        Q_EMIT changed();
    });
}

} // namespace tovra
