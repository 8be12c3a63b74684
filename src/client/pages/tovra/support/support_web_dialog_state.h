#pragma once
// The state of one opening of the support chat dialog: the chat address,
// the load progress and the error text shown in place of the page (see
// EmbeddedPageState). Destroying the state stops its timer; nothing of it
// outlives the dialog:
//
//   SupportWebDialogState { id: chat }
//   WebPageLoader { url: chat.pageAddress; ... onPage: chat.pageCreated() }
#include "pages/tovra/brand/embedded_page_state.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tovra::pages::support {

class SupportWebDialogState : public brand::EmbeddedPageState {
    Q_OBJECT
    QML_ELEMENT
    // The address from the client settings (or the default), as computed
    // when the dialog opened.
    Q_PROPERTY(QString address READ address CONSTANT)

public:
    explicit SupportWebDialogState(QObject* parent = nullptr);
    // For tests: the address, whether a browser exists and the error timer.
    SupportWebDialogState(QString address, bool browserAvailable, std::unique_ptr<brand::OneShotTimer> timer,
                          QObject* parent = nullptr);

protected:
    PageFrame& pageFrame() const override;
};

} // namespace tovra::pages::support
