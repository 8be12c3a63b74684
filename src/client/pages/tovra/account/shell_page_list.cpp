/*
 * Lets QML fill and read the list of pages: the static callbacks cast the property's object back
 * to the list and call its ordinary members. A page's number is its position from 0. The property
 * has no clear callback.
 */
#include "pages/tovra/account/shell_page_list.h"

namespace tovra::pages::account {

QQmlListProperty<ShellPage> ShellPageList::pages()
{
    return QQmlListProperty<ShellPage>(this, nullptr, &ShellPageList::append, &ShellPageList::countOf,
                                       &ShellPageList::atOf, nullptr);
}

ShellPage* ShellPageList::at(int number) const
{
    return number >= 0 && number < pages_.size() ? pages_.at(number).data() : nullptr;
}

int ShellPageList::numberOf(ShellPage* page) const
{
    // A null page ends the loop at once, so it gives -1 and cannot match an entry that holds null.
    for (qsizetype i = 0; page && i < pages_.size(); ++i)
        if (pages_.at(i) == page)
            return int(i);
    return -1;
}

void ShellPageList::add(ShellPage* page)
{
    if (!page)
        return;
    // A page without a parent is adopted and destroyed with this list; one that has a parent keeps
    // it.
    if (!page->parent())
        page->setParent(this);
    pages_.append(page);
    Q_EMIT pagesChanged();
}

void ShellPageList::append(QQmlListProperty<ShellPage>* list, ShellPage* page)
{
    static_cast<ShellPageList*>(list->object)->add(page);
}

qsizetype ShellPageList::countOf(QQmlListProperty<ShellPage>* list)
{
    return static_cast<ShellPageList*>(list->object)->count();
}

ShellPage* ShellPageList::atOf(QQmlListProperty<ShellPage>* list, qsizetype index)
{
    return static_cast<ShellPageList*>(list->object)->at(int(index));
}

} // namespace tovra::pages::account
