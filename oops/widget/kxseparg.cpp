// The separator kxseparg (1465): a window of the window library that draws
// an etched line, a rectangle outline in the window's two shadow pens, and
// stretches along its orientation in a packer.  Its class may carry a
// colour scheme of its own, kept in the registry, that replaces the window
// class's scheme for separators when switched on.
#include "kxseparg.h"
#include "kxdc.h"
#include "kxregister.h"
#include "kxroot.h"
#include "kxtypids.h"
#include "kxwidget_int.h"

#include <cstring>

// The window library binds at load time: without it there is no separator.
#pragma weak KxRegisterWindowClass

namespace {

using kxw::as_tags;
using kxw::class_attr;
using kxw::put;

// Shared by the registering function at the end, which creates the class through it once, and by
// the dispatcher, which asks it whether a record being freed is its own.
kx::ClassRegistration registration;

// The order indexes the pens array of Separator, and PENS, last, is its length; a new pen goes
// before it.
enum Pen { BACKGROUND, FOREGROUND, TOPSHADOW, BOTTOMSHADOW, PENS };

// The data of one separator. A null dc makes redraw fetch the context and the pens together, so
// whatever clears dc also has the pens read anew.
struct Separator {
    KxLONG orientation; // 41546
    KxOBJ dc;           // the window's draw context, fetched at the first redraw
    KxTAGDATA pens[PENS];
    KxLONG width, height; // as the window last reported them
};

// The class's own scheme: background, foreground, top and bottom shadow.
struct Scheme {
    // One row of three doubles for each colour, indexed by the attribute's distance from
    // KxWNCA_BackgroundColor, so the row order has to follow the order of those identifiers.
    double colors[4][3] = {};
    KxLONG color_set = 0;
};
// One scheme for the whole class, not for each object; the dispatcher puts it back to its defaults
// when the class is freed.
Scheme scheme;

const KxTAGNAME class_tags[] = {
    class_attr("DefineColorScheme", KxSPCA_DefineColorScheme, KxTID_BOOLEAN),
    class_attr("BackgroundColor", KxWNCA_BackgroundColor, KxTID_COLOR_RGB),
    class_attr("ForegroundColor", KxWNCA_ForegroundColor, KxTID_COLOR_RGB),
    class_attr("TopShadowColor", KxWNCA_TopShadowColor, KxTID_COLOR_RGB),
    class_attr("BottomShadowColor", KxWNCA_BottomShadowColor, KxTID_COLOR_RGB),
    KxTAGNAME{},
};

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

Separator *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Separator *>(KxInstData(cl, obj));
}

// The range test and the row index in KxSeparatorClassAttrs both need the four colour identifiers
// to stay consecutive, from background to bottom shadow.
bool is_color(KxULONG ident) {
    return ident >= KxWNCA_BackgroundColor && ident <= KxWNCA_BottomShadowColor;
}

void read_pens(KxOBJ obj, Separator *s) {
    KxGetAttrs(obj, KxWNA_BackgroundPen, &s->pens[BACKGROUND], KxWNA_ForegroundPen,
               &s->pens[FOREGROUND], KxWNA_TopShadowPen, &s->pens[TOPSHADOW],
               KxWNA_BottomShadowPen, &s->pens[BOTTOMSHADOW], KxTAG_END);
}

// The pen travels in the place of the tag list; it is a plain value, not a list to walk.
void pen(KxOBJ dc, KxTAGDATA p) {
    KxSendMsgA(dc, KxDCM_SETPEN, 0, 0, as_tags(p));
}

// Six words are three x, y pairs, hence the count of 3: two joined lines, which is half of the
// outline.
void polyline(KxOBJ dc, const KxWORD (&points)[6]) {
    KxSendMsgA(dc, KxDCM_POLYLINE, 3, 0, as_tags(points));
}

// A rectangle outline: the bottom shadow along the left and top edges, the
// top shadow along the bottom and right edges.  Both orientations draw the
// same figure, from different corners.
KX_HANDLER void redraw(KxOBJ obj, Separator *s) {
    if (!s->dc) {
        KxGetAttrs(obj, KxWNA_DrawContext, &s->dc, KxTAG_END);
        read_pens(obj, s);
    }
    // With no context yet nothing is drawn, and dc stays null, so the next redraw asks again.
    if (!s->dc) return;
    // Coordinates start at 0, so the last column and row are one less than the size. At 100 by 3,
    // r is 99 and b is 2: with orientation 1 the first line runs (0,2), (0,0), (99,0) and the
    // second (0,2), (99,2), (99,0).
    const auto r = static_cast<KxWORD>(s->width - 1);
    const auto b = static_cast<KxWORD>(s->height - 1);
    // The fill comes first, since it would cover lines already drawn.
    KxSendMsgA(s->dc, KxDCM_FILL, 0, 0, as_tags(s->pens[BACKGROUND]));
    pen(s->dc, s->pens[BOTTOMSHADOW]);
    if (s->orientation == 1) {
        polyline(s->dc, {0, b, 0, 0, r, 0});
        pen(s->dc, s->pens[TOPSHADOW]);
        polyline(s->dc, {0, b, r, b, r, 0});
    } else {
        polyline(s->dc, {r, 0, 0, 0, 0, b});
        pen(s->dc, s->pens[TOPSHADOW]);
        polyline(s->dc, {r, 0, r, b, 0, b});
    }
    // The context is left with the foreground pen selected, not a shadow pen.
    pen(s->dc, s->pens[FOREGROUND]);
}

KX_HANDLER KxTAGDATA KxSeparatorCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2,
                                       KxTAG *tags) {
    // The separator's own settings stand in front and the caller's list is chained on behind them
    // by KxTAG_MORE.
    KxTAG front[] = {{KxWNA_Style, 2},     {KxWNA_Plain, 1},       {KxWNA_Kind, 15},
                     {KxWGA_MinWidth, 3},  {KxWGA_MinHeight, 3},   {KxWGA_Orientation, 1},
                     {KxTAG_MORE, w(tags)}};
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, front));
    if (!obj) return 0;
    Separator *s = own(cl, obj);
    s->orientation = 1;
    // Only the caller's list is searched, so without an orientation there the 1 set above stays.
    if (KxTAG *t = KxTagFind(KxWGA_Orientation, tags))
        s->orientation = static_cast<KxLONG>(t->value);
    // The starting size is taken from the window, so that a redraw arriving before any
    // KxWNM_NEWSIZE has edges to work with.
    KxTAGDATA width = 0, height = 0;
    KxGetAttrs(obj, KxWGA_Width, &width, KxWGA_Height, &height, KxTAG_END);
    s->width = static_cast<KxLONG>(width);
    s->height = static_cast<KxLONG>(height);
    return w(obj);
}

// The copy fetches a draw context of its own at its first redraw.
KX_HANDLER KxTAGDATA KxSeparatorCopy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                     KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (copy) own(cl, copy)->dc = nullptr;
    return w(copy);
}

// Serves both set and get; an attribute for which the function given to walk_attrs answers false
// is left to the window class.
KX_HANDLER KxTAGDATA KxSeparatorClassAttrs(KxCLASS *cl, KxOBJ rec, KxULONG msg, KxTAG *tags) {
    const bool set = msg == KxRM_SETCLATTR;
    return kx::walk_attrs(cl, rec, msg, tags, [set](KxTAG *t) {
        if (t->ident == KxSPCA_DefineColorScheme) {
            if (set)
                scheme.color_set = t->value ? 1 : 0;
            else
                put(t, w(scheme.color_set));
            return true;
        }
        // Colours can be stored while the scheme is off, but a get then goes on to the window
        // class. After setting a background with color_set at 0, a get still answers the window's
        // colour until KxSPCA_DefineColorScheme is set to nonzero.
        if (!is_color(t->ident) || (!set && !scheme.color_set)) return false;
        double *color = scheme.colors[t->ident - KxWNCA_BackgroundColor];
        // The value is the address of three doubles, read on set and written on get; a null
        // address copies nothing, yet the attribute counts as handled.
        if (t->value) {
            if (set)
                std::memcpy(color, reinterpret_cast<const void *>(t->value), 3 * sizeof(double));
            else
                std::memcpy(reinterpret_cast<void *>(t->value), color, 3 * sizeof(double));
        }
        return true;
    });
}

KX_HANDLER KxTAGDATA KxSeparatorSet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Separator *s = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_SET, tags, [&](KxTAG *t) {
        if (t->ident == KxWGA_Orientation && static_cast<KxLONG>(t->value) != s->orientation) {
            s->orientation = static_cast<KxLONG>(t->value);
            redraw(obj, s);
        }
        // False even for the orientation: it is kept here for drawing and still passed on to the
        // window class.
        return false;
    });
}

KX_HANDLER KxTAGDATA KxSeparatorGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    const Separator *s = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [s](KxTAG *t) {
        switch (t->ident) {
        case KxWGA_MinWidth:
        case KxWGA_MinHeight:
            put(t, 3);
            return true;
        // Orientation 0 answers 1 for width and 0 for height, orientation 1 the reverse, and any
        // other value 1 for both.
        case KxWGA_ExpandWidth:
            put(t, s->orientation != 1 ? 1 : 0);
            return true;
        case KxWGA_ExpandHeight:
            put(t, s->orientation != 0 ? 1 : 0);
            return true;
        default:
            return false;
        }
    });
}

KX_HANDLER KxTAGDATA KxNewSize(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    Separator *s = own(cl, obj);
    // The size structure comes in the place of the tags; when it is null the old size stays and
    // the separator is still redrawn.
    if (const auto *size = reinterpret_cast<const KxWNSIZE *>(tags)) {
        s->width = size->width;
        s->height = size->height;
    }
    redraw(obj, s);
    return KxInheritA(cl, obj, KxWNM_NEWSIZE, p1, p2, tags);
}

KxTAGDATA KxSeparatorDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                              KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE:
        return KxSeparatorCreate(cl, obj, p1, p2, tags);
    case KxRM_SETCLATTR:
    case KxRM_GETCLATTR:
        return KxSeparatorClassAttrs(cl, obj, msg, tags);
    case KxRCM_FREECLASS:
        // The freeing of another class's record, such as a subclass's, leaves the scheme alone.
        if (registration.owns(obj)) scheme = Scheme{};
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        break;
    }
    // Class records stop here, because the cases below work on the instance data of an object.
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_COPY:
        return KxSeparatorCopy(cl, obj, p1, p2, tags);
    case KxRM_SET:
        return KxSeparatorSet(cl, obj, tags);
    case KxRM_GET:
        return KxSeparatorGet(cl, obj, tags);
    case KxWNM_NEWSIZE:
        return KxNewSize(cl, obj, p1, p2, tags);
    case KxWNM_REDRAW:
        redraw(obj, own(cl, obj));
        return 1;
    case KxGetExpandFlags: {
        // The orientation asked about is the argument itself, not this object's: 1 gives 2, 0
        // gives 1, anything else 0.
        const auto v = reinterpret_cast<KxTAGDATA>(tags);
        return v == 1 ? 2 : v == 0 ? 1 : 0;
    }
    case KxPaletteChanged: {
        // The window class handles the change first, so that the pens read afterwards are those it
        // has then.
        KxTAGDATA r = KxInheritA(cl, obj, msg, p1, p2, tags);
        Separator *s = own(cl, obj);
        read_pens(obj, s);
        redraw(obj, s);
        return r;
    }
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterSeparatorGadgetClass(KxAPP *app) {
    if (registration.registered()) return 1;
    // A weak function that was not bound has a null address, so it is tested before the call. The
    // window class must be registered first, being the superclass named below.
    if (!KxRegisterWindowClass || !KxRegisterWindowClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(
                                       KxWINDOW_CLID, KxSEPARATOR_CLID, KxSeparatorDispatch,
                                       sizeof(Separator), KxRCA_Organization, "Tarnwell",
                                       KxRCA_Library, "kxkernel", KxRCA_Description, "Separator",
                                       KxRCA_ClassAttrs, class_tags, KxRCA_Name, "kxseparg",
                                       KxTAG_END);
                               })
               ? 1
               : 0;
}
