#pragma once
// The values of the shell state that the views show, as one record the
// state replaces whole on each update, and the frame's pages and layout.
#include "gateway/gateway_client_config.h"
#include "gateway/gateway_records.h"
#include "profile_config/tovra_chain.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tovra::pages::account {

// The frame's pages, in the sidebar's order.
namespace shell_page {
Q_NAMESPACE
QML_NAMED_ELEMENT(TovraPage)
enum class Page { home, store, account, settings };
Q_ENUM_NS(Page)
} // namespace shell_page
using TovraPage = shell_page::Page;

// The fields the views show, as one value.
struct TovraShellFields {
    TovraPage page = TovraPage::home;
    std::optional<GatewaySession> session;
    std::optional<GatewayAccount> account;
    GatewayAuthConfig authConfig{true, false};
    GatewayClientConfig clientConfig;
    QList<GatewayNotice> notices;
    std::optional<QString> email;
    bool booting = true;
    bool loginBusy = false;
    bool accountLoading = false;
    bool clientDataRefreshing = false;
    bool resetNoticeDismissed = false;
    bool tunChanging = false;
    bool tunTarget = false;
    TovraChainSettings chainSettings;
};

// The frame's layout by the width it has: wide from 700 logical pixels on,
// with 44-pixel side margins around the page (20 when narrow).
bool isWideShellLayout(double width);
double shellPageSideMargin(double width);

} // namespace tovra::pages::account
