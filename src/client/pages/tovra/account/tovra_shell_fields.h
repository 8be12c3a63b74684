#pragma once
// The frame's pages and layout.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::account {

// A page's number: its place in the shell's list of pages. The names are
// those of the pages the client ships with, where the list holds them, for
// the code that leads to one (a sign-out returns home, the home page opens
// the store); a page added later is a number past them.
namespace shell_page {
Q_NAMESPACE
QML_NAMED_ELEMENT(TovraPage)
enum class Page { home, store, account, settings };
Q_ENUM_NS(Page)
} // namespace shell_page
using TovraPage = shell_page::Page;

// The frame's layout by the width it has: wide from 700 logical pixels on,
// with 44-pixel side margins around the page (20 when narrow).
bool isWideShellLayout(double width);
double shellPageSideMargin(double width);

} // namespace tovra::pages::account
