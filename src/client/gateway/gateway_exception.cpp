#include "gateway/gateway_exception.h"

namespace tovra {

GatewayException::GatewayException(QString message, std::optional<int> statusCode, std::optional<QString> code)
    : std::runtime_error(message.toStdString()), message_(std::move(message)), statusCode_(statusCode),
      code_(std::move(code))
{}

} // namespace tovra
