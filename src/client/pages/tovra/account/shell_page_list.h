#pragma once
// The shell's list of pages, in the sidebar's order: the sidebar's entries
// and the frame's page stack are built from it, and the shell state takes a
// page's number (its place here) only when the list has a page there. The
// shell declares it with its pages as children:
//
//   ShellPageList {
//       ShellPage { icon: "power_settings_new"; label: ...; component: Component { HomePage {} } }
//       StoreShellPage { icon: "storefront"; label: ...; component: ... }
//   }
#include "pages/tovra/account/shell_page.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QtQml/qqmlregistration.h>

namespace tovra::pages::account {

class ShellPageList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_CLASSINFO("DefaultProperty", "pages")
    Q_PROPERTY(QQmlListProperty<tovra::pages::account::ShellPage> pages READ pages NOTIFY pagesChanged)
    Q_PROPERTY(int count READ count NOTIFY pagesChanged)

public:
    using QObject::QObject;

    QQmlListProperty<ShellPage> pages();
    int count() const { return int(pages_.size()); }
    // The page at `number`; none out of range.
    ShellPage* at(int number) const;
    // The number of `page`, for the code that leads to a page of the list
    // by its entry; -1 when the list does not hold it.
    Q_INVOKABLE int numberOf(tovra::pages::account::ShellPage* page) const;
    // Adds a page after the others; it becomes this list's child when it
    // has no parent.
    void add(ShellPage* page);

Q_SIGNALS:
    void pagesChanged();

private:
    static void append(QQmlListProperty<ShellPage>* list, ShellPage* page);
    static qsizetype countOf(QQmlListProperty<ShellPage>* list);
    static ShellPage* atOf(QQmlListProperty<ShellPage>* list, qsizetype index);

    // A page that went leaves its place empty: the numbers after it stay.
    QList<QPointer<ShellPage>> pages_;
};

} // namespace tovra::pages::account
