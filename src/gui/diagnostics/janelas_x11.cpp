// The visible top-level windows of the desktop, as the X server tells them (the window
// manager's client list and each window's title). Without X (Wayland, offscreen) only the
// program's own windows are known.
#include "gui/diagnostics/janelas_x11.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef KEMST_COM_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <cstdlib>
#endif

namespace kemst {

namespace {

// Fallback list: the titles of this program's own visible top-level windows. Untitled ones are
// left out.
QStringList janelasProprias()
{
    QStringList r;
    const auto janelas = QGuiApplication::topLevelWindows();
    for (const QWindow *w : janelas)
        if (w->isVisible() && !w->title().isEmpty())
            r << w->title();
    return r;
}

#ifdef KEMST_COM_XCB
xcb_atom_t atomo(xcb_connection_t *c, const char *nome)
{
    // only_if_exists is 1, so an unknown name yields XCB_ATOM_NONE instead of creating the atom. A
    // failed reply gives XCB_ATOM_NONE too.
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(nome)), nome), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// A property's bytes (up to 64 KiB).
QByteArray propriedade(xcb_connection_t *c, xcb_window_t w, xcb_atom_t nome, xcb_atom_t tipo)
{
    // long_length counts 32-bit units, so 16384 reads at most 64 KiB, and delete is 0 so the
    // property is kept. A failed reply or an absent property (type NONE) gives an empty array.
    xcb_get_property_reply_t *r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, nome, tipo, 0, 16384), nullptr);
    QByteArray d;
    if (r && r->type != XCB_ATOM_NONE)
        d = QByteArray(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    std::free(r);
    return d;
}
#endif

} // namespace

QStringList janelasVisiveis()
{
#ifdef KEMST_COM_XCB
    // Only the X11 platform exposes this interface. Elsewhere c stays null and only the program's
    // own windows are returned.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (c) {
        const xcb_setup_t *setup = xcb_get_setup(c);
        const xcb_window_t raiz = xcb_setup_roots_iterator(setup).data->root;
        const xcb_atom_t lista = atomo(c, "_NET_CLIENT_LIST");
        const xcb_atom_t nomeUtf8 = atomo(c, "_NET_WM_NAME");
        const xcb_atom_t utf8 = atomo(c, "UTF8_STRING");
        // The window manager's client list on the first screen's root. When it is absent or empty,
        // the function falls through to the program's own windows.
        const QByteArray ids = propriedade(c, raiz, lista, XCB_ATOM_WINDOW);
        if (!ids.isEmpty()) {
            QStringList r;
            const auto *w = reinterpret_cast<const xcb_window_t *>(ids.constData());
            // The bytes are read as consecutive window ids. For example, 12 bytes with 4-byte ids
            // give 3 windows.
            for (qsizetype k = 0; k < ids.size() / qsizetype(sizeof(xcb_window_t)); ++k) {
                xcb_get_window_attributes_reply_t *a =
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w[k]), nullptr);
                // Only windows whose map state is viewable count. A failed attribute query counts
                // as not visible.
                const bool visivel = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(a);
                if (!visivel)
                    continue;
                // The UTF-8 _NET_WM_NAME is preferred. The WM_NAME STRING, read as Latin-1, is the
                // fallback, and windows with neither title are skipped.
                QString titulo = QString::fromUtf8(propriedade(c, w[k], nomeUtf8, utf8));
                if (titulo.isEmpty())
                    titulo = QString::fromLatin1(propriedade(c, w[k], XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
                if (!titulo.isEmpty())
                    r << titulo;
            }
            // A non-empty client list is answered as is, even when no window had a title and the
            // result is empty.
            return r;
        }
    }
#endif
    return janelasProprias();
}

} // namespace kemst
