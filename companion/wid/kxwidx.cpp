// The surface a draw context draws on: its window's X window and a backing
// pixmap of the same size, so that an expose is repaired by copying.  Pens
// 1 to 6 (the window's background, foreground, top and bottom shadow,
// highlight and highlight text) are pixels allocated from the colour scheme
// that the window's own class answers; any other pen value is a pixel
// itself.  Rectangles include their right and bottom edges.
#include "kxwidx.h"
#include "kxwindow.h"

#include <cstring>
#include <new>
#include <vector>

extern "C" void XMutexLock(void);
extern "C" void XMutexUnlock(void);

namespace kxwid {

XLocked::XLocked() {
    XMutexLock();
}
XLocked::~XLocked() {
    XMutexUnlock();
}

namespace {

unsigned long pixel(Display *d, const double rgb[3]) {
    XColor c{};
    auto channel = [](double v) {
        if (!(v > 0)) return static_cast<unsigned short>(0);
        if (v >= 1) return static_cast<unsigned short>(65535);
        return static_cast<unsigned short>(v * 65535.0 + 0.5);
    };
    c.red = channel(rgb[0]);
    c.green = channel(rgb[1]);
    c.blue = channel(rgb[2]);
    c.flags = DoRed | DoGreen | DoBlue;
    if (!XAllocColor(d, DefaultColormap(d, DefaultScreen(d)), &c))
        return BlackPixel(d, DefaultScreen(d));
    return c.pixel;
}

// The scheme of owner's class: a window class answers it (its own, or the
// window class's when it has none); any other object takes the window
// class's.
void scheme(KxOBJ owner, double colors[4][3]) {
    const KxCLID clid =
        owner && KxObjectIsOfKind(owner, KxWINDOW_CLID) ? owner->clid : KxWINDOW_CLID;
    KxGetClassAttrs(clid, KxWNCA_BackgroundColor, colors[0], KxWNCA_ForegroundColor, colors[1],
                    KxWNCA_TopShadowColor, colors[2], KxWNCA_BottomShadowColor, colors[3],
                    KxTAG_END);
}

unsigned long pen_pixel(const Surface *s, KxTAGDATA pen) {
    return pen >= 1 && pen <= 6 ? s->pens[pen - 1] : static_cast<unsigned long>(pen);
}

// Both drawables: what is drawn shows at once and survives an expose.
template <class Draw> void both(Surface *s, Draw draw) {
    draw(s->backing);
    draw(s->window);
}

} // namespace

Surface *surface_make(Display *display, ::Window window, int width, int height, KxOBJ owner) {
    auto *s = new (std::nothrow) Surface{};
    if (!s) return nullptr;
    s->display = display;
    s->window = window;
    s->width = width < 1 ? 1 : width;
    s->height = height < 1 ? 1 : height;
    const int screen = DefaultScreen(display);
    s->backing = XCreatePixmap(display, window, static_cast<unsigned>(s->width),
                               static_cast<unsigned>(s->height),
                               static_cast<unsigned>(DefaultDepth(display, screen)));
    s->gc = XCreateGC(display, window, 0, nullptr);
    s->font = XLoadQueryFont(display, "fixed");
    if (s->font) XSetFont(display, s->gc, s->font->fid);
    double colors[4][3];
    scheme(owner, colors);
    for (int i = 0; i < 4; ++i)
        s->pens[i] = pixel(display, colors[i]);
    // Highlighted: the foreground and the background change places.
    s->pens[4] = s->pens[1];
    s->pens[5] = s->pens[0];
    s->pen = s->pens[1];
    XSetForeground(display, s->gc, s->pens[0]);
    XFillRectangle(display, s->backing, s->gc, 0, 0, static_cast<unsigned>(s->width),
                   static_cast<unsigned>(s->height));
    XSetForeground(display, s->gc, s->pen);
    XSetWindowBackgroundPixmap(display, window, None);
    return s;
}

void surface_free(Surface *&s) {
    if (!s) return;
    if (s->font) XFreeFont(s->display, s->font);
    XFreeGC(s->display, s->gc);
    XFreePixmap(s->display, s->backing);
    delete s;
    s = nullptr;
}

void surface_resize(Surface *s, int width, int height) {
    if (!s) return;
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (width == s->width && height == s->height) return;
    const int screen = DefaultScreen(s->display);
    Pixmap p = XCreatePixmap(s->display, s->window, static_cast<unsigned>(width),
                             static_cast<unsigned>(height),
                             static_cast<unsigned>(DefaultDepth(s->display, screen)));
    GC gc = XCreateGC(s->display, s->window, 0, nullptr);
    XSetForeground(s->display, gc, s->pens[0]);
    XFillRectangle(s->display, p, gc, 0, 0, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
    XCopyArea(s->display, s->backing, p, gc, 0, 0, static_cast<unsigned>(s->width),
              static_cast<unsigned>(s->height), 0, 0);
    XFreeGC(s->display, gc);
    XFreePixmap(s->display, s->backing);
    s->backing = p;
    s->width = width;
    s->height = height;
}

void surface_expose(Surface *s, int x, int y, int width, int height) {
    if (!s || width < 1 || height < 1) return;
    // A GC of its own: the drawing GC may be clipped or in exclusive-or.
    GC gc = XCreateGC(s->display, s->window, 0, nullptr);
    XCopyArea(s->display, s->backing, s->window, gc, x, y, static_cast<unsigned>(width),
              static_cast<unsigned>(height), x, y);
    XFreeGC(s->display, gc);
    XFlush(s->display);
}

void surface_draw(Surface *s, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (!s) return;
    Display *d = s->display;
    GC gc = s->gc;
    const auto *words = reinterpret_cast<const KxWORD *>(tags);
    switch (msg) {
    case KxDCM_FILL:
        XSetFunction(d, gc, GXcopy);
        XSetForeground(d, gc, pen_pixel(s, reinterpret_cast<KxTAGDATA>(tags)));
        both(s, [&](Drawable to) {
            XFillRectangle(d, to, gc, 0, 0, static_cast<unsigned>(s->width),
                           static_cast<unsigned>(s->height));
        });
        XSetFunction(d, gc, s->xor_mode ? GXxor : GXcopy);
        XSetForeground(d, gc, s->xor_mode ? s->pen ^ s->pens[0] : s->pen);
        break;
    case KxDCM_SETPEN:
        s->pen = pen_pixel(s, reinterpret_cast<KxTAGDATA>(tags));
        XSetForeground(d, gc, s->xor_mode ? s->pen ^ s->pens[0] : s->pen);
        break;
    case KxDCM_SETMODE:
        // Exclusive-or with the pen and the background together: on the
        // background the pen shows in its own colour.
        s->xor_mode = reinterpret_cast<KxTAGDATA>(tags) == KxDCMODE_XOR;
        XSetFunction(d, gc, s->xor_mode ? GXxor : GXcopy);
        XSetForeground(d, gc, s->xor_mode ? s->pen ^ s->pens[0] : s->pen);
        break;
    case KxDCM_RECTFILL: {
        if (!words) break;
        const int l = words[0], t = words[1], r = words[2], b = words[3];
        if (r < l || b < t) break;
        both(s, [&](Drawable to) {
            XFillRectangle(d, to, gc, l, t, static_cast<unsigned>(r - l + 1),
                           static_cast<unsigned>(b - t + 1));
        });
        break;
    }
    case KxDCM_TEXT: {
        const auto *text = reinterpret_cast<const char *>(tags);
        if (!text) break;
        const int n = static_cast<int>(std::strlen(text));
        both(s, [&](Drawable to) {
            XDrawString(d, to, gc, static_cast<int>(static_cast<KxLONG>(p1)),
                        static_cast<int>(static_cast<KxLONG>(p2)), text, n);
        });
        break;
    }
    case KxDCM_POLYLINE: {
        const KxTAGDATA n = p1;
        if (!words || n < 2 || n > 65535) break;
        std::vector<XPoint> points(n);
        for (KxTAGDATA i = 0; i < n; ++i)
            points[i] = {words[2 * i], words[2 * i + 1]};
        both(s, [&](Drawable to) {
            XDrawLines(d, to, gc, points.data(), static_cast<int>(n), CoordModeOrigin);
        });
        break;
    }
    case KxDCM_CLIP: {
        KxTAGDATA r[4] = {0, 0, 0, 0};
        KxTagGet(tags, KxDCA_ClipLeft, &r[0], KxDCA_ClipTop, &r[1], KxDCA_ClipRight, &r[2],
                 KxDCA_ClipBottom, &r[3], KxTAG_END);
        const auto l = static_cast<KxLONG>(r[0]), t = static_cast<KxLONG>(r[1]),
                   rt = static_cast<KxLONG>(r[2]), b = static_cast<KxLONG>(r[3]);
        if (rt < l || b < t) {
            XSetClipMask(d, gc, None); // an empty rectangle ends clipping
        } else {
            XRectangle rect{static_cast<short>(l), static_cast<short>(t),
                            static_cast<unsigned short>(rt - l + 1),
                            static_cast<unsigned short>(b - t + 1)};
            XSetClipRectangles(d, gc, 0, 0, &rect, 1, Unsorted);
        }
        break;
    }
    default:
        return;
    }
    XFlush(d);
}

} // namespace kxwid
