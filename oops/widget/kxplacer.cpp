// The placer kxplacer (25): each slave at a position and size given in
// pixels or as fractions of the placer's inner area, and splitters (thin
// slaves of the window library's splitter class) between neighbours that,
// when dragged, move the border between them without letting either become
// smaller than its minimum.  Once laid out, every size calculation may shift
// the fractions of slaves next to splitters so that they keep their minimum
// without making the placer grow.  Fractions are computed in doubles.
#include "kxgmanag_int.h"
#include "kxmemory.h"
#include "kxplacer.h"
#include "kxregister.h"
#include "kxroot.h"
#include "kxtypids.h"
#include "kxwidget_int.h"
#include "kxwindow.h"

#include <algorithm>
#include <cmath>

namespace {

using kxw::attr;
using kxw::class_attr;
using kxw::long_of;
using kxw::obj_of;
using kxw::slave_of;
using kxw::Px;
using kxw::to32;

constexpr const char *kModule = "kxplacer";
constexpr KxLONG kDefaultSplitterSize = 6;

kx::ClassRegistration registration;

// Shared by every placer; kept in the registry as "Splitter Size".
KxLONG splitter_size = kDefaultSplitterSize;

const KxTAGNAME class_tags[] = {
    class_attr("Splitter Size", KxPLCA_SplitterSize, KxTID_INTEGER),
    KxTAGNAME{},
};

// Record flags.
constexpr KxULONG kVisited = 0x01; // seen by the size calculation under way
constexpr KxULONG kMapped = 0x02;  // the splitter's changes reach the placer

struct PlaceSlave {
    KxNODE node;
    KxOBJ slave; // null or referenced
    KxLONG width, height; // pixels, -1 not given
    KxLONG min_width, min_height; // the slave's, as the last size calculation read them
    KxLONG x, y;                  // pixels, -1 not given
    double rel_width, rel_height, rel_x, rel_y; // fractions of the inner area
    KxULONG width_given, height_given;
    KxULONG splitter;
    PlaceSlave *left, *right, *top, *bottom;
    KxULONG flags;
};

struct Placer {
    KxLIST slaves;
    KxULONG frozen; // 24502
    KxULONG count;
    KxLONG min_width, min_height; // of the last size calculation
    KxULONG constrain;            // 24503
    KxLONG kept_width, kept_height;
    KxLONG x, y, width, height; // copies of 41501 to 41504
    KxOBJ frame;                // 24501, referenced
    KxLONG left, top, right, bottom; // the frame's insets
    KxULONG show_splitters;     // 25517
    KxULONG laid_out;           // set by the first layout, for good
};

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

Placer *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Placer *>(KxInstData(cl, obj));
}

PlaceSlave *first(const Placer *pl) {
    KxNODE *n = pl->slaves.head;
    return n && n->next ? reinterpret_cast<PlaceSlave *>(n) : nullptr;
}
PlaceSlave *next_of(const PlaceSlave *r) {
    KxNODE *n = r->node.next;
    return n && n->next ? reinterpret_cast<PlaceSlave *>(n) : nullptr;
}

// Pixels from a double: truncated toward zero, kept inside 32 bits.
Px trunc_px(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<Px>(v);
}
// A fraction r of a length n, rounded.
Px px_of(double r, Px n) {
    return trunc_px(r * static_cast<double>(n) + 0.5);
}
KxLONG half_splitter() {
    return splitter_size / 2;
}

// The same steps run across and down: one axis names the fields.
struct Axis {
    KxLONG PlaceSlave::*pos;
    KxLONG PlaceSlave::*size;
    KxLONG PlaceSlave::*min;
    double PlaceSlave::*rel_pos;
    double PlaceSlave::*rel_size;
    PlaceSlave *PlaceSlave::*before; // left or top
    PlaceSlave *PlaceSlave::*after;  // right or bottom
    bool vertical;
};
constexpr Axis kAcross{&PlaceSlave::x,     &PlaceSlave::width,     &PlaceSlave::min_width,
                       &PlaceSlave::rel_x, &PlaceSlave::rel_width, &PlaceSlave::left,
                       &PlaceSlave::right, false};
constexpr Axis kDown{&PlaceSlave::y,     &PlaceSlave::height,     &PlaceSlave::min_height,
                     &PlaceSlave::rel_y, &PlaceSlave::rel_height, &PlaceSlave::top,
                     &PlaceSlave::bottom, true};

// ---------------------------------------------------------------------------
// Size calculation

// Shifts s's relative size (and its neighbour's across the splitter) so that
// s keeps its minimum in a placer of length n without making it grow.
void adjust_not_to_grow(const Axis &a, PlaceSlave *s, double n) {
    const double ss = splitter_size;
    double d = (s->*a.size + ss / 2.0) / n - s->*a.rel_size;
    const double e = s->*a.rel_size + d;
    // The other side's share when s's own does not leave it its minimum.
    auto shared = [&](const PlaceSlave *o) {
        const double all = static_cast<double>(s->*a.min) + o->*a.min + ss;
        return all != 0 ? s->*a.min / all - s->*a.rel_size : 0.0;
    };
    PlaceSlave *p = s->*a.after, *o;
    if (p && p->splitter && (o = p->*a.after)) {
        if (s->*a.min < e * n && o->*a.min < (o->*a.rel_size - d) * n) {
            s->*a.rel_size = e;
        } else {
            d = shared(o);
            s->*a.rel_size += d;
        }
        o->*a.rel_pos += d;
        o->*a.rel_size -= d;
        return;
    }
    p = s->*a.before;
    if (p && p->splitter && (o = p->*a.before)) {
        // Going down, a neighbour above that this calculation has not read
        // yet takes the first form too.
        const bool room =
            o->*a.min < (o->*a.rel_size - d) * n || (a.vertical && !(o->flags & kVisited));
        if (s->*a.min < e * n && room) {
            s->*a.rel_size = e;
        } else {
            d = shared(o);
            s->*a.rel_size += d;
        }
        s->*a.rel_pos -= d;
        o->*a.rel_size -= d;
    }
}

// What the record needs of the placer's length along the axis.
void count_need(const Axis &a, PlaceSlave *r, Px length, bool adjust, Px *need_max) {
    if (r->*a.rel_size > 0) {
        double need = r->*a.size / r->*a.rel_size;
        if (length < need && adjust) {
            adjust_not_to_grow(a, r, static_cast<double>(length));
            need = r->*a.rel_size > 0 ? r->*a.size / r->*a.rel_size : 0;
        }
        *need_max = std::max(*need_max, trunc_px(need));
    }
    if (r->*a.rel_pos > 0 && r->*a.rel_pos < 1) {
        double need = r->*a.size / (1 - r->*a.rel_pos);
        if (length < need && adjust) {
            adjust_not_to_grow(a, r, static_cast<double>(length));
            need = r->*a.rel_pos < 1 ? r->*a.size / (1 - r->*a.rel_pos) : 0;
        }
        *need_max = std::max(*need_max, trunc_px(need));
    }
}

void calc_size(Placer *pl) {
    const bool adjust_w = pl->laid_out && pl->min_width > 0 && pl->width > 0;
    const bool adjust_h = pl->laid_out && pl->min_height > 0 && pl->height > 0;
    pl->min_width = pl->min_height = 0;
    if (pl->frozen) return;
    for (PlaceSlave *r = first(pl); r; r = next_of(r))
        r->flags &= ~kVisited;
    Px mw = 0, mh = 0;
    for (PlaceSlave *r = first(pl); r; r = next_of(r)) {
        // A record without slave has no minimum of its own.
        KxTAGDATA v[2] = {};
        if (r->slave)
            KxGetAttrs(r->slave, KxWGA_MinWidth, &v[0], KxWGA_MinHeight, &v[1], KxTAG_END);
        r->min_width = long_of(v[0]);
        r->min_height = long_of(v[1]);
        if (!r->width_given) r->width = r->min_width;
        if (!r->height_given) r->height = r->min_height;
        mw = std::max(mw, Px{r->x} + r->width);
        mh = std::max(mh, Px{r->y} + r->height);
        count_need(kAcross, r, pl->width, adjust_w, &mw);
        count_need(kDown, r, pl->height, adjust_h, &mh);
        if (r->splitter) {
            if (r->left && r->right) mw += splitter_size;
            if (r->top && r->bottom) mh += splitter_size;
        }
        r->flags |= kVisited;
    }
    if (pl->frame) {
        const kxw::Insets in = kxw::read_insets(pl->frame);
        pl->left = in.left;
        pl->top = in.top;
        pl->right = in.right;
        pl->bottom = in.bottom;
        mh += Px{pl->top} + pl->bottom;
        mw += Px{pl->left} + pl->right;
    }
    if (pl->constrain) {
        mh = std::max<Px>(mh, pl->kept_height);
        pl->kept_height = to32(mh);
        mw = std::max<Px>(mw, pl->kept_width);
        pl->kept_width = to32(mw);
    } else {
        if (pl->kept_width == 0) pl->kept_width = to32(mw);
        if (pl->kept_height == 0) pl->kept_height = to32(mh);
    }
    if (pl->frame) {
        const Px title = long_of(attr(pl->frame, KxWGA_MinWidth));
        if (title && title > mw) mw = title;
    }
    pl->min_width = to32(mw);
    pl->min_height = to32(mh);
}

// ---------------------------------------------------------------------------
// Layout

void place(KxOBJ slave, Px x, Px y, Px width, Px height) {
    KxSetAttrs(slave, KxWGA_X, to32(x), KxWGA_Y, to32(y), KxWGA_Width,
               to32(std::max<Px>(width, 0)), KxWGA_Height, to32(std::max<Px>(height, 0)),
               KxTAG_END);
}

KX_HANDLER void KxPlacerRefresh(Placer *pl) {
    if (pl->frozen || pl->width == 0 || pl->height == 0) return;
    pl->laid_out = 1;
    if (pl->frame)
        KxSetAttrs(pl->frame, KxWGA_X, pl->x, KxWGA_Y, pl->y, KxWGA_Width, pl->width,
                   KxWGA_Height, pl->height, KxTAG_END);
    const Px iw = Px{pl->width} - pl->left - pl->right;
    const Px ih = Px{pl->height} - pl->top - pl->bottom;
    const Px ox = Px{pl->x} + pl->left, oy = Px{pl->y} + pl->top;
    const Px half = half_splitter(), ss = splitter_size;
    for (PlaceSlave *r = first(pl), *next; r; r = next) {
        next = next_of(r);
        if (r->splitter) continue;
        Px x = r->x + ox, y = r->y + oy, wd = r->width, ht = r->height;
        // 0.0, the value of a record never given a fraction, counts.
        if (r->rel_x >= 0) x = trunc_px(r->rel_x * static_cast<double>(iw) + ox + 0.5);
        if (r->rel_y >= 0) y = trunc_px(r->rel_y * static_cast<double>(ih) + oy + 0.5);
        if (r->rel_width >= 0) wd = px_of(r->rel_width, iw);
        if (r->rel_height >= 0) ht = px_of(r->rel_height, ih);
        if (!r->slave) continue;
        if (r->left) {
            x += half;
            wd -= half;
        }
        if (PlaceSlave *p = r->right) {
            wd -= half;
            if (p->slave) place(p->slave, x + wd, y, ss, ht);
        }
        if (r->top) {
            y += half;
            ht -= half;
        }
        if (PlaceSlave *p = r->bottom) {
            ht -= half;
            if (p->slave) place(p->slave, x, y + ht, wd, ss);
        }
        if (pl->frame) {
            KxTAGDATA fx = 0, fy = 0;
            KxGetAttrs(pl->frame, KxWGA_AlignX, &fx, KxWGA_AlignY, &fy, KxTAG_END);
            x -= Px{pl->x} + long_of(fx);
            y -= Px{pl->y} + long_of(fy);
        }
        place(r->slave, x, y, wd, ht);
        KxSendMsgA(r->slave, KxWGM_REFRESH, 0, 0, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Splitters

// Limits the displacement d of the border between before and after (the
// neighbours of a splitter) so that both keep their minimum, applies it and
// answers it.
Px move_border(const Axis &a, PlaceSlave *before, PlaceSlave *after, Px d, Px n) {
    const double nd = static_cast<double>(n);
    const Px half = half_splitter();
    if (before->*a.rel_size > 0) {
        const Px now = px_of(before->*a.rel_size, n);
        if (before->*a.rel_size + d / nd <= 0 || before->*a.min >= now + d - half)
            d = before->*a.min - now + half;
    } else if (before->*a.size > 0) {
        if (before->*a.min >= Px{before->*a.size} + d) d = Px{before->*a.min} - before->*a.size;
    }
    if (after->*a.rel_size > 0) {
        const Px now = px_of(after->*a.rel_size, n);
        if (after->*a.rel_size <= d / nd || after->*a.min >= now - d - half)
            d = now - half - after->*a.min;
    } else if (after->*a.size > 0) {
        if (after->*a.min >= Px{after->*a.size} - d) d = Px{after->*a.size} - after->*a.min;
    }
    if (before->*a.rel_size > 0)
        before->*a.rel_size += d / nd;
    else if (before->*a.size > 0)
        before->*a.size = to32(before->*a.size + d);
    if (after->*a.pos >= 0) after->*a.pos = to32(after->*a.pos + d);
    if (after->*a.size > 0) after->*a.size = to32(after->*a.size - d);
    if (after->*a.rel_pos >= 0) after->*a.rel_pos += d / nd;
    if (after->*a.rel_size > 0) after->*a.rel_size -= d / nd;
    return d;
}

PlaceSlave *record_of(Placer *pl, KxOBJ slave) {
    if (!slave) return nullptr;
    for (PlaceSlave *r = first(pl); r; r = next_of(r))
        if (r->slave == slave) return r;
    return nullptr;
}

Px constrain_splitter(Placer *pl, KxOBJ splitter, Px d) {
    if (pl->height == 0 || pl->width == 0) return 0;
    PlaceSlave *s = record_of(pl, splitter);
    if (!s) return d;
    if (s->left && s->right) d = move_border(kAcross, s->left, s->right, d, pl->width);
    if (s->top && s->bottom) d = move_border(kDown, s->top, s->bottom, d, pl->height);
    return d;
}

KxTAGDATA split_changed(KxOBJ obj, Placer *pl, KxTAGDATA attribute, KxOBJ splitter) {
    if (attribute != KxSPA_Displacement || !splitter) return 0;
    const Px v = long_of(attr(splitter, KxSPA_Displacement));
    const Px applied = constrain_splitter(pl, splitter, v);
    KxSetAttrs(splitter, KxSPA_Displacement, to32(v - applied), KxTAG_END);
    KxSendMsgA(obj, KxWGM_REFRESH, 0, 0, nullptr);
    return w(to32(applied));
}

// The splitter's changes reach the placer as KxSPLITCHANGED.
void map_changes(KxOBJ obj, PlaceSlave *r, bool on) {
    if (!r->slave || on == ((r->flags & kMapped) != 0)) return;
    if (on) {
        if (KxSendMsg(r->slave, KxWidgetMapChanges, KxWGA_MapTarget, obj, KxWGA_MapTargetMethod,
                      KxSPLITCHANGED, KxTAG_END))
            r->flags |= kMapped;
    } else {
        KxSendMsg(r->slave, KxWidgetUnmapChanges, KxWGA_MapTarget, obj, KxWGA_MapTargetMethod,
                  KxSPLITCHANGED, KxTAG_END);
        r->flags &= ~kMapped;
    }
}

// Links the splitter r with the neighbours named (left, right, top, bottom):
// each record holding one links back to r.
void link(Placer *pl, PlaceSlave *r, const KxOBJ named[4]) {
    for (PlaceSlave *n = first(pl); n; n = next_of(n)) {
        if (!n->slave) continue;
        if (n->slave == named[0]) r->left = n, n->right = r;
        if (n->slave == named[1]) r->right = n, n->left = r;
        if (n->slave == named[2]) r->top = n, n->bottom = r;
        if (n->slave == named[3]) r->bottom = n, n->top = r;
    }
}

// No record keeps a link to r, and r keeps none.
void unlink(Placer *pl, PlaceSlave *r) {
    for (PlaceSlave *n = first(pl); n; n = next_of(n))
        for (PlaceSlave **l : {&n->left, &n->right, &n->top, &n->bottom})
            if (*l == r) *l = nullptr;
    r->left = r->right = r->top = r->bottom = nullptr;
}

// ---------------------------------------------------------------------------
// Slaves

enum class Reading { Insert, Reset };

// Applies the geometry tags to r.  On insertion a percentage below 0 is not
// taken and a fraction wins over the percentage wherever it stands; a reset
// takes every tag in list order.  Neighbours named go to named.
void read_tags(PlaceSlave *r, KxTAG *tags, Reading how, KxOBJ named[4]) {
    double PlaceSlave::*const rel[4] = {&PlaceSlave::rel_x, &PlaceSlave::rel_y,
                                        &PlaceSlave::rel_width, &PlaceSlave::rel_height};
    KxLONG PlaceSlave::*const pixels[4] = {&PlaceSlave::x, &PlaceSlave::y, &PlaceSlave::width,
                                           &PlaceSlave::height};
    for (int pass = 0; pass < (how == Reading::Insert ? 2 : 1); ++pass)
        for (KxTAG *t : kx::Tags(tags)) {
            const KxULONG id = t->ident;
            const bool fraction = id >= KxPLA_RelX && id <= KxPLA_RelHeight;
            if (how == Reading::Insert && fraction != (pass == 1)) continue;
            if (id >= KxPLA_X && id <= KxPLA_Height) {
                r->*pixels[id - KxPLA_X] = long_of(t->value);
            } else if (id >= KxPLA_RelXPercent && id <= KxPLA_RelHeightPercent) {
                const KxLONG percent = long_of(t->value);
                if (how == Reading::Reset || percent >= 0)
                    r->*rel[id - KxPLA_RelXPercent] = percent / 100.0;
            } else if (fraction) {
                if (t->value)
                    r->*rel[id - KxPLA_RelX] = *reinterpret_cast<const double *>(t->value);
            } else if (id == KxPLA_Splitter) {
                r->splitter = t->value != 0;
            } else if (id >= KxPLA_Left && id <= KxPLA_Bottom) {
                named[id - KxPLA_Left] = obj_of(t->value);
            } else if (id == KxGMA_Slave && how == Reading::Insert) {
                r->slave = obj_of(t->value);
            }
        }
    r->width_given = r->width != -1;
    r->height_given = r->height != -1;
}

KxTAGDATA insert(KxCLASS *cl, KxOBJ obj, Placer *pl, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (kxw::manages_itself(obj, slave_of(tags))) return 0;
    auto *r = static_cast<PlaceSlave *>(KxAllocMem(sizeof(PlaceSlave), KxMEMF_CLEAR));
    if (!r) return 0;
    r->x = r->y = r->width = r->height = -1;
    KxOBJ named[4] = {};
    read_tags(r, tags, Reading::Insert, named);
    if (r->slave) KxSendMsgA(r->slave, KxRM_REF, 0, 0, nullptr);
    ++pl->count;
    KxAddTail(&pl->slaves, &r->node);
    if (r->splitter) {
        map_changes(obj, r, true);
        link(pl, r, named);
    }
    return KxInheritA(cl, obj, KxGMM_INSERT, p1, p2, tags);
}

// Walks from the head to the first record holding slave, handing msg on to
// every nested manager passed on the way; answers that record or null.
PlaceSlave *find_forwarding(Placer *pl, KxOBJ slave, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    for (PlaceSlave *r = first(pl), *next; r; r = next) {
        next = next_of(r);
        if (slave && r->slave == slave) return r;
        if (kxw::is_manager(r->slave)) KxSendMsgA(r->slave, msg, p1, p2, tags);
    }
    return nullptr;
}

void forget_minimum(Placer *pl) {
    pl->min_width = pl->min_height = 0;
}

KxTAGDATA set_insert_params(KxOBJ obj, Placer *pl, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    PlaceSlave *r = find_forwarding(pl, slave_of(tags), KxSetInsertParams, p1, p2, tags);
    if (!r) return w(obj);
    const bool was_splitter = r->splitter != 0;
    r->x = r->y = r->width = r->height = -1;
    KxOBJ named[4] = {};
    read_tags(r, tags, Reading::Reset, named);
    // Only the links to this record go: other splitters keep theirs.
    if (was_splitter || r->splitter) unlink(pl, r);
    if (r->splitter) link(pl, r, named);
    map_changes(obj, r, r->splitter != 0);
    forget_minimum(pl);
    return w(obj);
}

KxTAGDATA get_insert_params(KxOBJ obj, Placer *pl, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    PlaceSlave *r = find_forwarding(pl, slave_of(tags), KxGetInsertParams, p1, p2, tags);
    if (!r) return w(obj);
    const KxLONG pixels[4] = {r->x, r->y, r->width, r->height};
    const double rel[4] = {r->rel_x, r->rel_y, r->rel_width, r->rel_height};
    for (KxTAG *t : kx::Tags(tags)) {
        const KxULONG id = t->ident;
        if (!t->value) continue;
        if (id >= KxPLA_X && id <= KxPLA_Height)
            *reinterpret_cast<KxTAGDATA *>(t->value) = w(pixels[id - KxPLA_X]);
        else if (id >= KxPLA_RelXPercent && id <= KxPLA_RelHeightPercent)
            *reinterpret_cast<KxTAGDATA *>(t->value) =
                w(to32(trunc_px(std::floor(rel[id - KxPLA_RelXPercent] * 100 + 0.5))));
        else if (id >= KxPLA_RelX && id <= KxPLA_RelHeight)
            *reinterpret_cast<double *>(t->value) = rel[id - KxPLA_RelX];
    }
    return w(obj);
}

// Every record of the slave gets the pixel values given (or -1) and the
// relative values given; links and the splitter flag stay.
KxTAGDATA change_attrs(KxOBJ obj, Placer *pl, KxTAG *tags) {
    KxLONG pixels[4] = {-1, -1, -1, -1};
    KxLONG percent[4] = {-1, -1, -1, -1};
    const double *fraction[4] = {};
    for (KxTAG *t : kx::Tags(tags)) {
        const KxULONG id = t->ident;
        if (id >= KxPLA_X && id <= KxPLA_Height)
            pixels[id - KxPLA_X] = long_of(t->value);
        else if (id >= KxPLA_RelXPercent && id <= KxPLA_RelHeightPercent)
            percent[id - KxPLA_RelXPercent] = long_of(t->value);
        else if (id >= KxPLA_RelX && id <= KxPLA_RelHeight)
            fraction[id - KxPLA_RelX] = reinterpret_cast<const double *>(t->value);
    }
    KxOBJ slave = slave_of(tags);
    for (PlaceSlave *r = first(pl); r; r = next_of(r)) {
        if (!slave || r->slave != slave) continue;
        r->x = pixels[0];
        r->y = pixels[1];
        r->width = pixels[2];
        r->height = pixels[3];
        double *rel[4] = {&r->rel_x, &r->rel_y, &r->rel_width, &r->rel_height};
        for (int i = 0; i < 4; ++i) {
            if (percent[i] >= 0) *rel[i] = percent[i] / 100.0;
            if (fraction[i]) *rel[i] = *fraction[i];
        }
        r->width_given = r->width != -1;
        r->height_given = r->height != -1;
    }
    return w(obj);
}

// The record leaves: the splitter's changes stop reaching the placer, no
// record links to it any more, and the slave is let go.
void drop(KxOBJ obj, Placer *pl, PlaceSlave *r) {
    map_changes(obj, r, false);
    unlink(pl, r);
    KxRemove(&r->node);
    --pl->count;
    KxOBJ slave = r->slave;
    KxFreeMem(r, sizeof *r);
    kxw::release_slave(obj, slave);
}

KxTAGDATA remove(KxCLASS *cl, KxOBJ obj, Placer *pl, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxInheritA(cl, obj, KxGMM_REMOVE, p1, p2, tags);
    if (PlaceSlave *r = find_forwarding(pl, slave_of(tags), KxGMM_REMOVE, p1, p2, tags))
        drop(obj, pl, r);
    forget_minimum(pl);
    return w(obj);
}

// ---------------------------------------------------------------------------
// Attributes

// The frame and the slaves are shown or hidden with v; while shown, the
// splitters only when they are to be shown.
void apply_visibility(KxOBJ obj, Placer *pl, KxTAGDATA v) {
    v = kxw::shown(obj, pl->frozen != 0, v);
    if (pl->frame) KxSetAttrs(pl->frame, KxWGA_Visible, v, KxTAG_END);
    for (PlaceSlave *r = first(pl), *next; r; r = next) {
        next = next_of(r);
        if (!r->slave || (v && r->splitter && !pl->show_splitters)) continue;
        KxSetAttrs(r->slave, KxWGA_Visible, v, KxTAG_END);
    }
}

// In creation the levels below have seen the tags already: what the placer
// does not take is dropped.
KX_HANDLER KxTAGDATA KxPlacerSet(KxCLASS *cl, KxOBJ obj, KxTAG *tags, bool creating) {
    Placer *pl = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_SET, tags, [&](KxTAG *t) {
        const KxTAGDATA v = t->value;
        switch (t->ident) {
        case KxGMA_Frame: {
            kxw::hold(pl->frame, obj_of(v));
            const kxw::Insets in = pl->frame ? kxw::read_insets(pl->frame) : kxw::Insets{};
            pl->left = in.left;
            pl->top = in.top;
            pl->right = in.right;
            pl->bottom = in.bottom;
            return true;
        }
        case KxGMA_Frozen:
            pl->frozen = v != 0;
            apply_visibility(obj, pl, v == 0);
            return true;
        case KxGMA_Constrain:
            pl->constrain = v != 0;
            return true;
        case KxPLA_ShowSplitters:
            pl->show_splitters = v != 0;
            return true;
        case KxWGA_X:
            pl->x = long_of(v);
            return creating;
        case KxWGA_Y:
            pl->y = long_of(v);
            return creating;
        case KxWGA_Width:
            pl->width = long_of(v);
            return creating;
        case KxWGA_Height:
            pl->height = long_of(v);
            return creating;
        case KxWGA_Visible:
            apply_visibility(obj, pl, v);
            return creating;
        default:
            return creating;
        }
    });
}

// Every get lays the minimum size out first, whatever it asks.
KX_HANDLER KxTAGDATA KxPlacerGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Placer *pl = own(cl, obj);
    calc_size(pl);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [pl](KxTAG *t) {
        KxTAGDATA v;
        switch (t->ident) {
        case KxPLA_Fields:
            v = w(pl);
            break;
        case KxWGA_MinWidth:
            v = w(pl->min_width);
            break;
        case KxWGA_MinHeight:
            v = w(pl->min_height);
            break;
        default:
            return false;
        }
        kx::put(t, v);
        return true;
    });
}

// A splitter size below 1 would leave no border to drag and divide by zero:
// it is refused and the size in force stays.
KxTAGDATA class_attrs(KxCLASS *cl, KxOBJ rec, KxULONG msg, KxTAG *tags) {
    const bool set = msg == KxRM_SETCLATTR;
    return kx::walk_attrs(cl, rec, msg, tags, [set](KxTAG *t) {
        if (t->ident != KxPLCA_SplitterSize) return false;
        if (!set) {
            kx::put(t, w(splitter_size));
        } else if (long_of(t->value) < 1) {
            KX_ERROR(kModule, "Splitter size %ld is below 1; %ld is kept",
                     static_cast<long>(long_of(t->value)), static_cast<long>(splitter_size));
        } else {
            splitter_size = long_of(t->value);
        }
        return true;
    });
}

// ---------------------------------------------------------------------------
// Creation, copies, deletion and the dispatcher

KX_HANDLER KxTAGDATA KxPlacerCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags) {
    KxOBJ obj = obj_of(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Placer *pl = own(cl, obj);
    pl->show_splitters = 1;
    KxNewList(&pl->slaves);
    KxPlacerSet(cl, obj, tags, true);
    return w(obj);
}

// A copy stands alone: no slaves and no frame.
KxTAGDATA copy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ c = obj_of(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!c) return 0;
    Placer *pl = own(cl, c);
    KxNewList(&pl->slaves);
    pl->count = 0;
    pl->frame = nullptr;
    pl->left = pl->top = pl->right = pl->bottom = 0;
    forget_minimum(pl);
    return w(c);
}

KxTAGDATA destroy(KxCLASS *cl, KxOBJ obj, Placer *pl, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (pl->slaves.head)
        while (PlaceSlave *r = first(pl))
            drop(obj, pl, r);
    kxw::hold(pl->frame, nullptr);
    return KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
}

KxTAGDATA KxPlacerDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE:
        return KxPlacerCreate(cl, obj, p1, p2, tags);
    case KxRM_SETCLATTR:
    case KxRM_GETCLATTR:
        return class_attrs(cl, obj, msg, tags);
    case KxRCM_FREECLASS:
        if (registration.owns(obj)) splitter_size = kDefaultSplitterSize;
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    Placer *pl = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        return destroy(cl, obj, pl, p1, p2, tags);
    case KxRM_COPY:
        return copy(cl, obj, p1, p2, tags);
    case KxRM_SET:
        return KxPlacerSet(cl, obj, tags, false);
    case KxRM_GET:
        return KxPlacerGet(cl, obj, tags);
    case KxGMM_INSERT:
        return insert(cl, obj, pl, p1, p2, tags);
    case KxGMM_REMOVE:
        return remove(cl, obj, pl, p1, p2, tags);
    case KxGMM_LAYOUT:
    case KxWGM_REFRESH:
        KxPlacerRefresh(pl);
        return w(obj);
    case KxSetInsertParams:
        return set_insert_params(obj, pl, p1, p2, tags);
    case KxGetInsertParams:
        return get_insert_params(obj, pl, p1, p2, tags);
    case KxPlacerChangeAttrs:
        return change_attrs(obj, pl, tags);
    case KxSPLITCHANGED:
        return split_changed(obj, pl, p1, obj_of(p2));
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterPlacerClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterGmanagerClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(
                                       KxGMANAGER_CLID, KxPLACER_CLID, KxPlacerDispatch,
                                       sizeof(Placer), KxRCA_Name, "kxplacer", KxRCA_Description,
                                       "Placer", KxRCA_Organization, "Tarnwell", KxRCA_Library,
                                       "kxkernel", KxRCA_ClassAttrs, class_tags, KxTAG_END);
                               })
               ? 1
               : 0;
}
