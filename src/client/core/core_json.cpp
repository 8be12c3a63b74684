#include "core/core_json.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace tovra {

QCoro::Task<Json> decodeCoreJson(QByteArray utf8, qsizetype characters)
{
    if (characters < backgroundDecodeThreshold)
        co_return Json::parse(utf8.constData(), utf8.constData() + utf8.size());
    co_return co_await QtConcurrent::run(
        [bytes = std::move(utf8)] { return Json::parse(bytes.constData(), bytes.constData() + bytes.size()); });
}

} // namespace tovra
