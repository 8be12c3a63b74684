#pragma once
// A frame a test hands a page context: it records the transient and modal
// messages pages ask it to show (each dismissed), opens nothing, and gives
// the cells the test sets (none unless set).
#include "views/frame_services.h"

#include <QStringList>

namespace tovra::test {

class RecordingFrame : public PageFrame {
public:
    void showNotifier(const QString& text, platform::MessageKind) override { notices.append(text); }
    QCoro::Task<std::optional<bool>> showMessage(QString text, MessageOptions) override
    {
        notices.append(text);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QVariant>> showCommonDialog(platform::DialogRequest) override { co_return std::nullopt; }
    QCoro::Task<void> openUrl(QString url) override
    {
        opened.append(url);
        co_return;
    }
    QCoro::Task<void> openUrlReported(QString url) override
    {
        opened.append(url);
        co_return;
    }
    StateContainer* cells() const override { return state; }
    QString appVersion() const override { return QStringLiteral("9.9.9"); }
    QString coreDigest() const override { return {}; }

    QStringList notices;
    QStringList opened;
    StateContainer* state = nullptr;
};

} // namespace tovra::test
