/*
 * Asks the X server, over the connection Qt already holds, for a window that belongs to a given
 * process and bears a given title. findTopLevel() walks the root's direct children and drops a
 * candidate at the first check that fails: mapped, process id, title, then position. The requests
 * are answered one by one, so a window may vanish between two of them; its missing reply just
 * moves the search on.
 */
#include "screenshots/x_top_level.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace tovra::screenshots {

namespace {

// xcb hands out replies allocated with malloc, so they must go back through free, not delete.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> own(T* reply)
{
    return Reply<T>(reply, &std::free);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The 1 means "only if it exists": a name no client has interned gives XCB_ATOM_NONE, which
    // property() turns into an empty value.
    auto reply = own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    if (name == XCB_ATOM_NONE)
        return {};
    // The length is in units of four bytes, so at most 4096 bytes of a value are read.
    auto reply = own(xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1024), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

} // namespace

std::optional<QRect> findTopLevel(qint64 pid, const QString& title)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return std::nullopt;
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    const xcb_atom_t nameAtom = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8Atom = atom(c, "UTF8_STRING");

    auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        const xcb_window_t window = children[i];
        auto attributes = own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const QByteArray pidValue = property(c, window, pidAtom, XCB_ATOM_CARDINAL);
        // A process id is one 32-bit CARDINAL; the size check must come before the cast, as an
        // absent property has no bytes to read.
        if (pidValue.size() != 4 || qint64(*reinterpret_cast<const quint32*>(pidValue.constData())) != pid)
            continue;
        QByteArray name = property(c, window, nameAtom, utf8Atom);
        // Windows without the UTF-8 title may still carry the older WM_NAME.
        if (name.isEmpty())
            name = property(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        if (QString::fromUtf8(name) != title)
            continue;
        auto geometry = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        if (!geometry)
            continue;
        // Translating the window's own (0, 0) gives its inner corner in root coordinates, which
        // leaves out a border that the geometry's x and y would count.
        auto origin =
            own(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
        if (!origin)
            continue;
        return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    }
    return std::nullopt;
}

} // namespace tovra::screenshots
