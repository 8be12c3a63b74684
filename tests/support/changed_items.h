// What the scene graph draws again: the items the window marks changed
// before each frame, and a tree's items to look them up in.
#pragma once

#include <QLoggingCategory>
#include <QQuickItem>
#include <QStringList>

#include <algorithm>

namespace tovra::test {

// The items the window marks changed before each frame, as the scene
// graph's "dirty" log names them, while alive.
class ChangedItems {
public:
    ChangedItems()
    {
        lines().clear();
        previous_ = qInstallMessageHandler(&ChangedItems::take);
        QLoggingCategory::setFilterRules(QStringLiteral("qt.quick.dirty.debug=true"));
    }
    ~ChangedItems()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("qt.quick.dirty.debug=false"));
        qInstallMessageHandler(previous_);
    }
    ChangedItems(const ChangedItems&) = delete;
    ChangedItems& operator=(const ChangedItems&) = delete;
    // Whether a logged change names the item.
    static bool named(const QQuickItem* item)
    {
        const QString address = QString::asprintf("(%p", static_cast<const void*>(item));
        return std::any_of(lines().cbegin(), lines().cend(), [&](const QString& l) { return l.contains(address); });
    }

private:
    static QStringList& lines()
    {
        static QStringList all;
        return all;
    }
    static void take(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && qstrcmp(context.category, "qt.quick.dirty") == 0)
            lines().append(message);
    }
    QtMessageHandler previous_ = nullptr;
};

inline void collectTree(QQuickItem* from, QList<QQuickItem*>& out)
{
    out.append(from);
    for (QQuickItem* child : from->childItems())
        collectTree(child, out);
}

} // namespace tovra::test
