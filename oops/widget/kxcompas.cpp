// The compass kxcompas (899): a pointer drag becomes one of eight sectors
// and one of a number of rings.  Begin opens a square pop-up window centred
// on the pointer inside the parent window; a needle from the centre follows
// the pointer, scaled down by the mouse speed; the owner hears of every
// change of sector or ring (one move late, as the dial shows it) and of the
// final choice.  All drawing goes through the pop-up's draw context.
#include "kxcompas.h"
#include "kxdc.h"
#include "kxmemory.h"
#include "kxregister.h"
#include "kxroot.h"
#include "kxtypids.h"
#include "kxwidget_int.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

using kxw::as_tags;
using kxw::class_attr;
using kxw::put;

constexpr const char *kModule = "kxcompas";
// Where the report of a second begin is placed for its readers.
constexpr int kInternalLine = 504;
// Drawing coordinates are 16-bit.
constexpr long kLargestPopup = 32767;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPiBy8 = 0.39269908169872414;
constexpr double kPiBy4 = 0.7853981633974483;

// Holds the one class record of the compass; the registration, free and ownership tests at the end
// of the file go through it.
kx::ClassRegistration registration;

// The class attributes: one value for all compasses, kept in the registry.
struct Settings {
    // Width of one ring in pixels. choice_of divides by it, so set_setting keeps it at 1 or more.
    KxLONG radius = 60;
    // Distance from the centre, in pixels, below which no sector or ring is chosen.
    KxLONG dead_radius = 5;
    // Needle pixels for each pixel of pointer travel: at 0.1 a drag of 100 pixels moves the tip by
    // 10.
    double mouse_speed = 0.1;
    KxLONG compass_invisible = 0;
    KxLONG needle_invisible = 0;
    KxLONG simple_needle = 1;
};
// Read afresh at each use, so a change during a drag alters the next choice and drawing at once,
// while the open pop-up keeps the size worked out at begin.
Settings settings;

// MouseSpeed is the one entry whose tag value is the address of a double; the others carry their
// value in the tag itself. The blank entry ends the table.
const KxTAGNAME class_tags[] = {
    class_attr("Radius", KxCPCA_Radius, KxTID_INTEGER),
    class_attr("DeadRadius", KxCPCA_DeadRadius, KxTID_INTEGER),
    class_attr("MouseSpeed", KxCPCA_MouseSpeed, KxTID_FLOAT),
    class_attr("CompassInvisible", KxCPCA_CompassInvisible, KxTID_BOOLEAN),
    class_attr("NeedleInvisible", KxCPCA_NeedleInvisible, KxTID_BOOLEAN),
    class_attr("SimpleNeedle", KxCPCA_SimpleNeedle, KxTID_BOOLEAN),
    KxTAGNAME{},
};

// The six pens read from the parent window at begin.
enum Pen { LABEL_BG, TEXT, EDGE_LIGHT, EDGE_DARK, HIGHLIGHT_BG, HIGHLIGHT_TEXT, PENS };
// Indexed by Pen, so the order here must follow the enumerators: KxBegin reads entry i into
// pens[i].
constexpr KxULONG kPenTags[PENS] = {KxWNA_BackgroundPen,   KxWNA_ForegroundPen,
                                    KxWNA_TopShadowPen,    KxWNA_BottomShadowPen,
                                    KxWNA_HighlightPen,    KxWNA_HighlightTextPen};

struct Point {
    KxLONG x, y;
    bool operator==(const Point &o) const { return x == o.x && y == o.y; }
};

// Both members are -1 in the dead zone; otherwise sector is 0 to 7 and ring is 0 to rings - 1.
struct Choice {
    KxLONG sector, ring;
};

struct Compass {
    KxOBJ parent;      // 899500, no reference
    KxOBJ parent_dc;   // its draw context, not drawn into
    KxOBJ target;      // 899501
    KxULONG message;   // 899502
    KxOBJ dc;          // the pop-up's, null while closed
    KxLONG shown;      // the pop-up has been made visible
    // press is where the pointer was at begin. Moves are measured from it and not from centre,
    // because near the parent's edge the pop-up is shifted and the two differ.
    Point centre, tip, press; // centre and tip in the parent's space
    KxLONG rings;      // 899503
    Choice last;       // of the last notification
    KxOBJ popup;       // one reference while open
    // Equal to each other, set at begin from popup_size, and even, so that half of them is exact.
    KxLONG width, height;
    Point bound;       // the parent's 20510, 20511
    Point origin;      // the pop-up's place in the parent
    // Set by KxShowLabels and cleared at begin. While it is 0, a change of choice draws the labels
    // of the chosen sector only and leaves out the dial.
    KxLONG labels_shown;
    KxLONG text_height, baseline;
    // Read from the pop-up, with no reference taken; null makes text_width and KxBegin use fixed
    // sizes.
    KxOBJ font;
    KxTAGDATA pens[PENS];
    const char *const *labels; // 899504: rings x 8, the caller's
    // The needle on the pop-up now, so that exactly it is taken away.
    KxWORD needle[12];
    KxULONG needle_points; // 0: none drawn
};

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

// Valid for an instance only; the dispatcher sorts out class records before it calls this.
Compass *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Compass *>(KxInstData(cl, obj));
}

KxLONG half(KxLONG v) {
    return v / 2;
}

// ---------------------------------------------------------------------------
// Settings

// A value that would break the dial (a division by zero, a negative dead
// zone, a speed that is no number) is refused and reported.
bool set_setting(KxTAG *t) {
    // Used by the integer cases alone. The speed case needs the full tag value, since that is an
    // address.
    const auto v = static_cast<KxLONG>(t->value);
    switch (t->ident) {
    case KxCPCA_Radius:
        if (v < 1)
            KX_ERROR(kModule, "Radius %ld refused: it must be 1 or more", static_cast<long>(v));
        else
            settings.radius = v;
        // True means the attribute belongs to this class, not that the value was taken; a refused
        // value leaves the old setting in force.
        return true;
    case KxCPCA_DeadRadius:
        if (v < 0)
            KX_ERROR(kModule, "DeadRadius %ld refused: it must be 0 or more",
                     static_cast<long>(v));
        else
            settings.dead_radius = v;
        return true;
    case KxCPCA_MouseSpeed: {
        double speed = 0;
        // Copied bytewise, so the caller's double need not be aligned. Zero and negative speeds
        // pass the test below: zero holds the needle still, a negative one turns it against the
        // pointer.
        if (t->value) std::memcpy(&speed, reinterpret_cast<const void *>(t->value), sizeof speed);
        if (!t->value || !std::isfinite(speed))
            KX_ERROR(kModule, "MouseSpeed refused: it must be a finite number");
        else
            settings.mouse_speed = speed;
        return true;
    }
    case KxCPCA_CompassInvisible:
        settings.compass_invisible = t->value ? 1 : 0;
        return true;
    case KxCPCA_NeedleInvisible:
        settings.needle_invisible = t->value ? 1 : 0;
        return true;
    case KxCPCA_SimpleNeedle:
        settings.simple_needle = t->value ? 1 : 0;
        return true;
    default:
        return false;
    }
}

bool get_setting(KxTAG *t) {
    switch (t->ident) {
    case KxCPCA_Radius:
        put(t, w(settings.radius));
        return true;
    case KxCPCA_DeadRadius:
        put(t, w(settings.dead_radius));
        return true;
    // The double is written through the caller's pointer, mirroring how set_setting reads it; a
    // null pointer is passed over but still counts as handled.
    case KxCPCA_MouseSpeed:
        if (t->value)
            std::memcpy(reinterpret_cast<void *>(t->value), &settings.mouse_speed, sizeof(double));
        return true;
    case KxCPCA_CompassInvisible:
        put(t, w(settings.compass_invisible));
        return true;
    case KxCPCA_NeedleInvisible:
        put(t, w(settings.needle_invisible));
        return true;
    case KxCPCA_SimpleNeedle:
        put(t, w(settings.simple_needle));
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Geometry

// Sectors clockwise from 0 straight up, rings from 0 outwards; (-1, -1) in
// the dead zone.
Choice choice_of(const Compass *c, Point tip) {
    const KxLONG dx = tip.x - c->centre.x, dy = tip.y - c->centre.y;
    // Keeps the division by d below from being one by zero, which a dead radius of 0 would
    // otherwise let through.
    if (dx == 0 && dy == 0) return {-1, -1};
    // The products are formed in double, because squares of large distances would overflow KxLONG.
    const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    if (d < settings.dead_radius) return {-1, -1};
    // acos covers only half the circle, so tips above the centre (negative dy, as y grows
    // downwards) are mirrored into the other half. The angle then runs clockwise from straight
    // right.
    double a = std::acos(dx / d);
    if (dy < 0) a = kTwoPi - a;
    // With radius 60 and dead radius 5, a distance of 64 gives 59 / 60 = 0 and one of 65 gives
    // ring 1. Beyond the outermost ring the choice stays on it, so a long drag still selects
    // something.
    KxLONG ring = (static_cast<KxLONG>(std::floor(d + 0.5)) - settings.dead_radius) / settings.radius;
    if (ring > c->rings - 1) ring = c->rings - 1;
    // Adding half a sector centres each sector on its direction, and the 2 moves the zero from
    // right to up. Straight up is 3/4 of a turn: (4.712 + 0.393) / 0.785 = 6.5, floored to 6, plus
    // 2 is 8, and modulo 8 gives 0. Straight right gives 0 + 2 = 2.
    const KxLONG sector = (static_cast<KxLONG>(std::floor((a + kPiBy8) / kPiBy4)) + 2) % 8;
    return {sector, ring};
}

// The size of the pop-up, or -1 when it would not fit 16-bit coordinates.
long popup_size(KxLONG rings) {
    // Worked out in long long so that a huge ring count reaches the limit test without
    // overflowing. One ring with the default settings gives (60 + 5) * 2 + 40 = 170 pixels, two
    // give 290; the 40 leaves 20 pixels on each side.
    const long long size =
        (static_cast<long long>(rings) * settings.radius + settings.dead_radius) * 2 + 40;
    return size > kLargestPopup ? -1 : static_cast<long>(size);
}

// Takes the pointer position from two 16-bit values at byte offsets 12 and 14 of the event record.
// The tags argument is here the address of that record, not a tag list, and must not be null.
Point event_point(KxTAG *tags) {
    KxWORD x, y;
    const auto *bytes = reinterpret_cast<const unsigned char *>(tags);
    std::memcpy(&x, bytes + 12, sizeof x);
    std::memcpy(&y, bytes + 14, sizeof y);
    return {x, y};
}

// Pointer movement to needle movement, truncated toward zero.  However fast
// the speed, the needle stays within reach of 16-bit coordinates.
KxLONG scaled(KxLONG pointer) {
    // The limit is applied before the cast, because converting a double that does not fit KxLONG
    // is undefined. In the normal range 37 pixels at speed 0.1 become 3, and -37 become -3.
    constexpr double kReach = 1 << 20;
    const double v = pointer * settings.mouse_speed;
    return static_cast<KxLONG>(v > kReach ? kReach : v < -kReach ? -kReach : v);
}

// Centres a span of size on at and shifts it to lie within 0 to bound. For size 170 and bound
// 1000, a pointer at 300 gives 215, one at 50 gives 0 instead of -35, and one at 980 gives 830
// instead of 895.
KxLONG place(KxLONG at, KxLONG size, KxLONG bound) {
    KxLONG v = at - half(size);
    if (v < 0) return 0;
    if (v > bound - size) return bound - size;
    return v;
}

// Octagon point i around (x, y) with radius q: the direction of sector i.
Point octagon(Point p, KxLONG q, int i) {
    // Diagonal points go the full q sideways but only three quarters of it up or down. Around (85,
    // 85) with q 60, point 0 is (85, 25) and point 1 is (145, 40).
    const KxLONG k = (3 * q) / 4;
    static constexpr int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static constexpr int dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    return {p.x + dx[i] * q, p.y + dy[i] * (i % 2 ? k : q)};
}

// ---------------------------------------------------------------------------
// Drawing, in the pop-up's coordinates

void dc_send(const Compass *c, KxULONG msg, KxTAGDATA p1, KxTAGDATA arg) {
    // Does not test the draw context: draw, draw_needle and remove_needle do so before anything is
    // sent.
    KxSendMsgA(c->dc, msg, p1, 0, as_tags(arg));
}

void line(const Compass *c, Point a, Point b) {
    // The points live on the stack, so the array serves for the duration of the message only. The
    // first parameter of the polyline message is the number of points, not of words.
    const KxWORD points[4] = {static_cast<KxWORD>(a.x), static_cast<KxWORD>(a.y),
                              static_cast<KxWORD>(b.x), static_cast<KxWORD>(b.y)};
    dc_send(c, KxDCM_POLYLINE, 2, w(points));
}

Point dial_centre(const Compass *c) {
    return {half(c->width), half(c->height)};
}

// Exclusive-or drawing: the same needle drawn twice is gone.
void xor_needle(const Compass *c, const KxWORD *points, KxULONG n) {
    // The mode is set for every needle, since the dial and the labels switch the context back to
    // normal drawing.
    dc_send(c, KxDCM_SETMODE, 0, KxDCMODE_XOR);
    dc_send(c, KxDCM_POLYLINE, n, w(points));
}

// Must run before anything is painted over the needle and before the context is dropped. It
// replays the stored points and ignores the settings, so a needle is still erased correctly after
// NeedleInvisible or SimpleNeedle has changed.
void remove_needle(Compass *c) {
    if (c->needle_points && c->dc) xor_needle(c, c->needle, c->needle_points);
    c->needle_points = 0;
}

// Draws from the dial centre to the current tip and stores the points for remove_needle. A needle
// already on the pop-up must be removed first, because its stored points are overwritten here.
void draw_needle(Compass *c) {
    if (!c->dc || settings.needle_invisible) return;
    const Point m = dial_centre(c);
    // The tip is kept in the parent's space; taking off the pop-up's origin gives drawing
    // coordinates.
    const Point t{c->tip.x - c->origin.x, c->tip.y - c->origin.y};
    Point points[6];
    KxULONG n;
    if (settings.simple_needle) {
        points[0] = m;
        points[1] = t;
        n = 2;
    } else {
        // The full needle is a slim diamond with its axis: the tail lies a third of the length
        // behind the centre, the side points a sixth to either side. For centre (85, 85) and tip
        // (85, 25) the tail is (85, 105) and the sides are (75, 85) and (95, 85). The six points
        // trace five different segments, as one traced twice would cancel itself under
        // exclusive-or.
        const KxLONG vx = t.x - m.x, vy = t.y - m.y;
        const Point tail{m.x - vx / 3, m.y - vy / 3};
        points[0] = tail;
        points[1] = t;
        points[2] = {m.x + vy / 6, m.y - vx / 6};
        points[3] = tail;
        points[4] = {m.x - vy / 6, m.y + vx / 6};
        points[5] = t;
        n = 6;
    }
    for (KxULONG i = 0; i < n; ++i) {
        c->needle[2 * i] = static_cast<KxWORD>(points[i].x);
        c->needle[2 * i + 1] = static_cast<KxWORD>(points[i].y);
    }
    c->needle_points = n;
    xor_needle(c, c->needle, n);
}

void rose(const Compass *c, KxLONG inner, KxLONG outer) {
    const Point m = dial_centre(c);
    dc_send(c, KxDCM_SETPEN, 0, c->pens[TEXT]);
    dc_send(c, KxDCM_SETMODE, 0, KxDCMODE_NORMAL);
    // Lengthens the four straight spokes by 10 pixels outwards; the diagonal ones end on the
    // octagon.
    static constexpr int ox[8] = {0, 0, 10, 0, 0, 0, -10, 0};
    static constexpr int oy[8] = {-10, 0, 0, 0, 10, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        Point o = octagon(m, outer, i);
        line(c, octagon(m, inner, i), {o.x + ox[i], o.y + oy[i]});
    }
    // The diagonal spokes get a level stroke of 10 pixels instead, pointing right for sectors 1
    // and 3 and left for 5 and 7, the sides on which their labels extend.
    for (int i : {1, 3, 5, 7}) {
        const Point o = octagon(m, outer, i);
        line(c, o, {o.x + (i < 4 ? 10 : -10), o.y});
    }
}

void dial(const Compass *c) {
    if (settings.compass_invisible) return;
    const KxLONG r = settings.radius, d = settings.dead_radius;
    // With the default settings the inner spokes run from 5 to 30 and the outer ones from 60 to
    // 90. The number of rings plays no part.
    rose(c, d, half(r));
    rose(c, r, r + half(r));
}

KxLONG text_width(const Compass *c, const char *text) {
    if (!c->font) return 60;
    return static_cast<KxLONG>(KxSendMsgA(c->font, KxFNM_TEXTWIDTH, 0, 0, as_tags(text)));
}

void label_box(const Compass *c, KxLONG x, KxLONG y, KxLONG tw, const char *text, bool lit) {
    const KxLONG h = c->text_height, b = c->baseline;
    // Pushes the text 2 pixels or more inside the pop-up, leaving room for the box around it. The
    // right and bottom tests come last, so they win when a text is too large for both.
    if (x < 2) x = 2;
    if (y < 2) y = 2;
    if (x + tw > c->width - 2) x = c->width - tw - 2;
    if (y + b + h > c->height - 2) y = c->height - b - h - 2;
    const KxWORD box[4] = {static_cast<KxWORD>(x - 2), static_cast<KxWORD>(y - 2),
                           static_cast<KxWORD>(x + tw + 2), static_cast<KxWORD>(y + h + 2)};
    dc_send(c, KxDCM_SETPEN, 0, c->pens[lit ? HIGHLIGHT_BG : LABEL_BG]);
    dc_send(c, KxDCM_SETMODE, 0, KxDCMODE_NORMAL);
    dc_send(c, KxDCM_RECTFILL, 0, w(box));
    dc_send(c, KxDCM_SETPEN, 0, c->pens[lit ? HIGHLIGHT_TEXT : TEXT]);
    // Confines the text to its box, so a glyph that reaches beyond the measured size does not mark
    // the neighbouring labels.
    KxSendMsg(c->dc, KxDCM_CLIP, KxDCA_ClipLeft, box[0], KxDCA_ClipTop, box[1], KxDCA_ClipRight,
              box[2], KxDCA_ClipBottom, box[3], KxTAG_END);
    KxSendMsgA(c->dc, KxDCM_TEXT, w(x), w(y + b), as_tags(text));
    // The box's clip lasts for the text alone; the edges below and the labels that follow are
    // drawn under this one.
    KxSendMsg(c->dc, KxDCM_CLIP, KxDCA_ClipLeft, 1, KxDCA_ClipTop, 1, KxDCA_ClipRight, 0,
              KxDCA_ClipBottom, 0, KxTAG_END);
    const Point tl{box[0], box[1]}, tr{box[2], box[1]}, bl{box[0], box[3]}, br{box[2], box[3]};
    // A highlighted box looks pressed: its shades change places.
    dc_send(c, KxDCM_SETPEN, 0, c->pens[lit ? EDGE_DARK : EDGE_LIGHT]);
    // One stroke along the top and left edges; lower does the same along the right and bottom.
    // Both start at the top right and end at the bottom left corner, so there the second colour
    // comes out on top.
    const KxWORD upper[6] = {static_cast<KxWORD>(tr.x), static_cast<KxWORD>(tr.y),
                             static_cast<KxWORD>(tl.x), static_cast<KxWORD>(tl.y),
                             static_cast<KxWORD>(bl.x), static_cast<KxWORD>(bl.y)};
    dc_send(c, KxDCM_POLYLINE, 3, w(upper));
    dc_send(c, KxDCM_SETPEN, 0, c->pens[lit ? EDGE_LIGHT : EDGE_DARK]);
    const KxWORD lower[6] = {static_cast<KxWORD>(tr.x), static_cast<KxWORD>(tr.y),
                             static_cast<KxWORD>(br.x), static_cast<KxWORD>(br.y),
                             static_cast<KxWORD>(bl.x), static_cast<KxWORD>(bl.y)};
    dc_send(c, KxDCM_POLYLINE, 3, w(lower));
}

void label(const Compass *c, KxLONG ring, int sector, bool lit) {
    // The table is flat with eight entries a ring: ring 1, sector 3 is entry 11. A null entry
    // leaves its place empty.
    const char *text = c->labels[ring * 8 + sector];
    if (!text) return;
    // Only what follows the first colon is shown, so an entry "3:Copy" appears as "Copy".
    if (const char *colon = std::strchr(text, ':')) text = colon + 1;
    const KxLONG r = settings.radius, d = settings.dead_radius;
    // With the default settings the labels of ring 0 lie 5 + 30 + 2 = 37 pixels out, those of ring
    // 1 at 5 + 60 + 30 = 95.
    const KxLONG q = ring == 0 ? d + half(r) + 2 : d + ring * r + half(r);
    Point p = octagon(dial_centre(c), q, sector);
    // Diagonal labels move half a line towards the horizontal axis, which keeps them clear of the
    // straight up and down ones.
    if (sector == 1 || sector == 7) p.y += half(c->text_height);
    if (sector == 3 || sector == 5) p.y -= half(c->text_height);
    const KxLONG tw = text_width(c, text);
    // The text grows away from the dial: centred for up and down, ending at the point on the left
    // side, starting at it on the right.
    if (sector == 0 || sector == 4)
        p.x -= half(tw);
    else if (sector >= 5)
        p.x -= tw;
    label_box(c, p.x, p.y - half(c->text_height), tw, text, lit);
}

void ring_labels(const Compass *c, KxLONG ring, Choice lit, bool all) {
    const bool lit_ring = ring == lit.ring;
    if (all)
        for (int s = 0; s < 8; ++s)
            if (s != lit.sector) label(c, ring, s, false);
    // The chosen sector's label is drawn last in its ring so that it lies on top of its
    // neighbours. In the other rings it is drawn too, but plain: only the ring that is also chosen
    // gets the highlight.
    if (lit.sector >= 0 && lit.sector < 8) label(c, ring, lit.sector, lit_ring);
}

void labels(const Compass *c, Choice lit, bool all) {
    if (!c->labels) return;
    dc_send(c, KxDCM_SETMODE, 0, KxDCMODE_NORMAL);
    // The chosen ring comes last, so its highlighted label covers any it overlaps. In the dead
    // zone lit is (-1, -1): with all set, every label is then drawn plain here and the line below
    // draws nothing.
    for (KxLONG g = 0; g < c->rings; ++g)
        if (g != lit.ring) ring_labels(c, g, lit, all);
    if (lit.ring >= 0 && lit.ring < c->rings) ring_labels(c, lit.ring, lit, all);
}

// The needle goes on last because its removal relies on the picture beneath being unchanged.
// Callers remove the old needle first, as the labels would paint over part of it.
void draw(Compass *c, bool with_dial, bool needle, Choice lit, bool all) {
    if (!c->dc) return;
    if (with_dial) dial(c);
    labels(c, lit, all);
    if (needle) draw_needle(c);
}

// ---------------------------------------------------------------------------
// The messages

void notify(const Compass *c, KxTAGDATA accepted, Choice ch) {
    // Sends the ring as second parameter and the sector in place of the tags. A choice in the dead
    // zone is sent too, as -1 and -1.
    if (c->target) KxSendMsgA(c->target, c->message, accepted, w(ch.ring), as_tags(w(ch.sector)));
}

void close_popup(Compass *c) {
    KxOBJ popup = c->popup;
    // The fields are cleared before any message goes to the window, so whatever those messages set
    // off finds the compass closed and draws nothing.
    c->popup = nullptr;
    c->dc = nullptr;
    c->needle_points = 0;
    if (!popup) return;
    KxSetAttrs(popup, KxWGA_Parent, 0, KxTAG_END);
    // Gives back the reference taken in open_popup.
    KxSendMsgA(popup, KxRM_UNREF, 0, 0, nullptr);
}

void open_popup(Compass *c) {
    if (c->popup) {
        KxErrPos(kModule, kInternalLine);
        Kx_Error("Internal");
        return;
    }
    KxOBJ popup = KxObjectCreate(KxWINDOW_CLID, KxWGA_Parent, c->parent, KxWNA_Style, 2,
                                 KxWNA_Override, 1, KxWNA_EventMask, 2048, KxWNA_Kind, 2,
                                 KxWNA_Border, 0, KxWNA_Plain, 1, KxWGA_Y, c->origin.y, KxWGA_X,
                                 c->origin.x, KxWGA_Width, c->width, KxWGA_Height, c->height,
                                 KxWGA_Visible, 1, KxTAG_END);
    // Without a pop-up the drag still works: the context is null, so drawing is skipped, while
    // moves and the final choice are still reported to the target.
    if (!popup) return;
    c->shown = 0;
    KxSendMsgA(popup, KxRealize, 0, 0, nullptr);
    KxSendMsgA(popup, KxRM_REF, 0, 0, nullptr);
    c->popup = popup;
    KxGetAttrs(popup, KxWNA_DrawContext, &c->dc, KxWGA_Font, &c->font, KxTAG_END);
}

KX_HANDLER KxTAGDATA KxBegin(Compass *c, KxTAG *event) {
    if (!c->parent || !event) return 1;
    // The size is tested before the pointer is grabbed, so a refused begin leaves the parent and
    // the compass as they were.
    const long size = popup_size(c->rings);
    if (size < 0) {
        KX_ERROR(kModule, "Compass of %ld rings refused: its pop-up would be larger than %ld pixels",
                 static_cast<long>(c->rings), kLargestPopup);
        return 1;
    }
    KxSendMsgA(c->parent, KxWNM_GRAB, 0, 0, event);
    KxTAGDATA bx = 0, by = 0;
    KxGetAttrs(c->parent, KxWNA_ExtentWidth, &bx, KxWNA_ExtentHeight, &by, KxTAG_END);
    c->bound = {static_cast<KxLONG>(bx), static_cast<KxLONG>(by)};
    remove_needle(c);
    c->width = c->height = size;
    const Point e = event_point(event);
    c->origin = {place(e.x, c->width, c->bound.x), place(e.y, c->height, c->bound.y)};
    // The centre follows from the shifted origin, not from the pointer. A press at x 50 with a
    // pop-up of 170 gives origin 0 and centre 85; moving the pointer to 150 then puts the tip at
    // 85 + 10 = 95.
    c->centre = {c->origin.x + half(c->width), c->origin.y + half(c->height)};
    c->tip = c->centre;
    c->press = e;
    // Starts in the dead zone, so the target first hears of a move when the needle has left it.
    c->last = {-1, -1};
    c->labels_shown = 0;
    open_popup(c);
    for (int i = 0; i < PENS; ++i)
        KxGetAttrs(c->parent, kPenTags[i], &c->pens[i], KxTAG_END);
    // Stand in for the font's measures when the pop-up gave none.
    c->text_height = 10;
    c->baseline = 0;
    if (c->font) {
        KxTAGDATA h = 0, b = 0;
        KxGetAttrs(c->font, KxFNA_Height, &h, KxFNA_Baseline, &b, KxTAG_END);
        c->text_height = static_cast<KxLONG>(h);
        c->baseline = static_cast<KxLONG>(b);
    }
    return 1;
}

KX_HANDLER KxTAGDATA KxMove(Compass *c, KxTAG *event) {
    if (!event) return 1;
    const Point e = event_point(event);
    const Point tip{c->centre.x + scaled(e.x - c->press.x), c->centre.y + scaled(e.y - c->press.y)};
    // At low speeds many pointer moves leave the tip on the same pixel; these need no redraw.
    if (tip == c->tip) return 1;
    // Must come before the new tip is stored, as it judges the old one. With the default settings
    // a first move of 100 pixels to the right puts the tip 10 out but still finds the centre, so
    // only the needle moves; the next move finds the tip at 10 and reports sector 2, ring 0.
    const Choice ch = choice_of(c, c->tip);
    remove_needle(c);
    c->tip = tip;
    if (ch.sector == c->last.sector && ch.ring == c->last.ring) {
        draw_needle(c);
        return 1;
    }
    draw(c, c->labels_shown != 0, true, ch, c->labels_shown != 0);
    notify(c, 0, ch);
    c->last = ch;
    if (!c->shown && c->popup) {
        KxSetAttrs(c->popup, KxWGA_Visible, 1, KxTAG_END);
        c->shown = 1;
    }
    return 1;
}

KX_HANDLER KxTAGDATA KxAccept(Compass *c, KxTAG *event) {
    if (c->parent) KxSendMsgA(c->parent, KxWNM_RELEASE, 1, 0, event);
    // Uses the newest tip, so the final choice can differ from the last one reported by a move.
    // The target is told while the pop-up is still open.
    if (c->target) notify(c, 1, choice_of(c, c->tip));
    // Goes before close_popup, which drops the context needed to erase.
    remove_needle(c);
    close_popup(c);
    return 1;
}

// Ends the drag without telling the target. With no pop-up open the first two calls do nothing,
// but the parent is still sent the release.
KxTAGDATA KxCancel(Compass *c) {
    remove_needle(c);
    close_popup(c);
    if (c->parent) KxSendMsgA(c->parent, KxWNM_RELEASE, 1, 0, nullptr);
    return 1;
}

KxTAGDATA KxShowLabels(Compass *c) {
    // Set even when there are no labels: later changes of choice then draw the dial.
    c->labels_shown = 1;
    if (!c->labels) return 1;
    remove_needle(c);
    // Highlights the choice last reported to the target, not that of the newest tip, to agree with
    // what KxMove shows.
    draw(c, true, true, c->last, true);
    return 1;
}

bool set_item(Compass *c, KxTAG *t) {
    switch (t->ident) {
    case KxCPA_Parent:
        c->parent = reinterpret_cast<KxOBJ>(t->value);
        // Cleared first, so that a null parent does not leave the former parent's context behind.
        c->parent_dc = nullptr;
        if (c->parent) KxGetAttrs(c->parent, KxWNA_DrawContext, &c->parent_dc, KxTAG_END);
        return true;
    case KxCPA_Target:
        c->target = reinterpret_cast<KxOBJ>(t->value);
        return true;
    case KxCPA_Message:
        c->message = static_cast<KxULONG>(t->value);
        return true;
    case KxCPA_Rings:
        // choice_of limits the ring to rings - 1, so a count of 0 would turn valid choices into
        // ring -1.
        if (static_cast<KxLONG>(t->value) < 1)
            KX_ERROR(kModule, "%ld rings refused: a compass has 1 or more",
                     static_cast<long>(static_cast<KxLONG>(t->value)));
        else
            c->rings = static_cast<KxLONG>(t->value);
        return true;
    case KxCPA_Labels:
        // Only the pointer is kept: the table and its texts must outlive their use here and hold
        // eight entries for each ring, also after the ring count is raised.
        c->labels = reinterpret_cast<const char *const *>(t->value);
        return true;
    default:
        return false;
    }
}

KX_HANDLER KxTAGDATA KxCompassCreate(KxCLASS *cl, KxOBJ rec, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, 0, 0, tags));
    if (!obj) return 0;
    Compass *c = own(cl, obj);
    // The defaults go in before the tags are walked, so that a tag for the ring count wins over
    // them.
    c->rings = 1;
    c->last = {-1, -1};
    for (KxTAG *t : kx::Tags(tags))
        set_item(c, t);
    return w(obj);
}

// A compass that goes with its pop-up open closes it as cancel does.
KX_HANDLER KxTAGDATA KxCompassDelete(KxCLASS *cl, KxOBJ obj) {
    Compass *c = own(cl, obj);
    // Done before the deletion is passed up, while the instance's own part can still be used.
    if (c->popup) KxCancel(c);
    return KxInheritA(cl, obj, KxRM_DELETE, 0, 0, nullptr);
}

// A copy starts closed.
KX_HANDLER KxTAGDATA KxCompassCopy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                   KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!copy) return 0;
    Compass *c = own(cl, copy);
    // The copied fields still name the original's window, for which there is one reference. They
    // are cleared without an unref, as that reference is the original's to give back.
    c->popup = nullptr;
    c->dc = nullptr;
    c->shown = 0;
    c->needle_points = 0;
    return w(copy);
}

KxTAGDATA KxCompassDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE:
        return KxCompassCreate(cl, obj, tags);
    case KxRM_SETCLATTR:
        return kx::walk_attrs(cl, obj, msg, tags, set_setting);
    case KxRM_GETCLATTR:
        return kx::walk_attrs(cl, obj, msg, tags, get_setting);
    case KxRCM_FREECLASS:
        // Asked before free_class, while the registration still knows its record. The settings
        // return to their defaults only when the compass class itself goes, not when a subclass
        // record is freed.
        if (registration.owns(obj)) settings = Settings{};
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        break;
    }
    // The messages above work on the class; those below need an instance's own part, so a class
    // record has to leave here before own is called.
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    Compass *c = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        return KxCompassDelete(cl, obj);
    case KxRM_COPY:
        return KxCompassCopy(cl, obj, p1, p2, tags);
    case KxRM_SET:
        return kx::walk_attrs(cl, obj, msg, tags, [c](KxTAG *t) { return set_item(c, t); });
    case KxCPM_BEGIN:
        return KxBegin(c, tags);
    case KxCPM_ACCEPT:
        return KxAccept(c, tags);
    case KxCPM_CANCEL:
        return KxCancel(c);
    case KxCPM_MOVE:
        return KxMove(c, tags);
    case KxCPM_SHOWLABELS:
        return KxShowLabels(c);
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

// Answers 1 when the class is there, whether from an earlier call or this one, and 0 when it could
// not be created.
extern "C" int KxRegisterCompassClass(KxAPP *app) {
    if (registration.registered()) return 1;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(
                                       KxROOT_CLID, KxCOMPASS_CLID, KxCompassDispatch,
                                       sizeof(Compass), KxRCA_Description, "Compass Input Device",
                                       KxRCA_ClassAttrs, class_tags, KxRCA_Name, "kxcompas",
                                       KxRCA_Organization, "Tarnwell", KxRCA_Library, "kxkernel",
                                       KxTAG_END);
                               })
               ? 1
               : 0;
}
