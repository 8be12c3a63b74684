/*
 * Draws the pipe's number on the first call; later calls return the same string.
 */
#include "core/pipe_name.h"

#include <QRandomGenerator>

namespace tovra {

const QString& windowsPipeName()
{
    static const QString name = u"\\\\.\\pipe\\tovraCore_"_qs + QString::number(QRandomGenerator::system()->bounded(10000));
    return name;
}

} // namespace tovra
