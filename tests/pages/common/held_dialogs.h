#pragma once
// A dialog presenter whose dialogs stay open until the test closes them; each
// then answers `answer`.
#include "core/wake_list.h"
#include "platform/desktop/dialog_presenter.h"

#include <QList>
#include <QVariant>

#include <chrono>
#include <optional>

namespace tovra::test {

class HeldDialogs final : public platform::DialogPresenter {
public:
    QCoro::Task<std::optional<QVariant>> show(platform::DialogRequest request) override
    {
        shown.append(request);
        co_await open.wait(std::chrono::milliseconds(-1));
        co_return answer;
    }
    void close() { open.wakeAll(); }
    QList<platform::DialogRequest> shown;
    std::optional<QVariant> answer;
    WakeList open;
};

} // namespace tovra::test
