/*
 * Flattens an exception pointer of unknown type into text, code, status and a transport flag, so
 * that error texts need no catch chain of their own. The handlers run from the specific types to
 * the general ones.
 */
#include "gateway/gateway_exception.h"

#include "network/request.h"

using namespace Qt::StringLiterals;

namespace tovra {

GatewayException::GatewayException(QString message, std::optional<int> statusCode, std::optional<QString> code)
    : std::runtime_error(message.toStdString()), message_(std::move(message)), statusCode_(statusCode),
      code_(std::move(code))
{}

ErrorParts ErrorParts::of(std::exception_ptr error)
{
    try {
        // A null pointer skips the rethrow, which would be undefined, and ends at the
        // unknown-error text.
        if (error)
            std::rethrow_exception(error);
    } catch (const GatewayException& e) {
        return {e.message(), e.code(), e.statusCode()};
    } catch (const RequestException& e) {
        return {e.text(), std::nullopt, std::nullopt, true};
    } catch (const std::exception& e) {
        return {QString::fromUtf8(e.what()), std::nullopt};
    } catch (const QString& text) {
        return {text, std::nullopt};
    } catch (...) {
    }
    return {u"unknown error"_s, std::nullopt};
}

} // namespace tovra
