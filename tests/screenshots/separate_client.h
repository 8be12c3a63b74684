#pragma once
// The client executable started on its own, as a person starts it, in a home
// of its own and on the harness's X display; ended by its process id when
// this object goes.
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace tovra::screenshots {

// A fresh home under `home` for a client: its data, configuration, cache and
// (private) runtime folders, made, as NAME=value pairs of the environment.
QStringList homeEnvironment(const QString& home);

class SeparateClient {
public:
    // `home` becomes the process's data, configuration, cache and runtime
    // folders; `environment` adds NAME=value pairs.
    SeparateClient(const QString& program, const QString& home, const QStringList& environment);
    ~SeparateClient();
    SeparateClient(const SeparateClient&) = delete;
    SeparateClient& operator=(const SeparateClient&) = delete;

    // The area of its mapped top-level window with the title, once it shows;
    // none when it does not within the limit or the process ends first.
    std::optional<QRect> waitForWindow(const QString& title, std::chrono::milliseconds limit);
    // What it wrote so far and how it ended, for a failure's report.
    QString report();

private:
    QProcess process_;
    QString output_;
};

} // namespace tovra::screenshots
