#pragma once
// Stands in for the core's configuration check: gives a fixed verdict (or no
// answer) and records what it was asked to check.

#include "common/config_validator.h"

#include <QByteArray>
#include <QFile>
#include <QList>

namespace tovra::test {

class FakeConfigValidator : public ConfigValidator {
public:
    explicit FakeConfigValidator(std::optional<QString> verdict) : verdict_(std::move(verdict)) {}

    QCoro::Task<std::optional<QString>> validateConfig(QString path) override
    {
        QFile f(path);
        seen.append(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>"));
        paths.append(path);
        co_return verdict_;
    }

    QList<QString> paths;
    QList<QByteArray> seen; // the file's content at the time of the check

private:
    std::optional<QString> verdict_;
};

} // namespace tovra::test
