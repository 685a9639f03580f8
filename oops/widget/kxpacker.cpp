// The packer kxpacker (22): slaves one after another in a row (horizontal)
// or a column (vertical), each in a cell padded on both sides; spare space
// for the slaves that may expand; nine anchors and an alignment column that
// lines up across nested packers through their answers to 41509 and 41510;
// an optional frame widget over the whole area whose insets border the
// slaves.  The minimum size comes from the slaves' own, so nested packers
// size each other bottom-up when the top one is asked.
#include "kxgadget.h"
#include "kxgmanag_int.h"
#include "kxmemory.h"
#include "kxpacker_int.h"
#include "kxregister.h"
#include "kxroot.h"

#include <algorithm>

namespace {

using kxw::attr;
using kxw::long_of;
using kxw::obj_of;
using kxw::slave_of;
using kxw::PackParams;
using kxw::Packer;
using kxw::PackSlave;
using kxw::Px;
using kxw::to32;

// Shared by three places: KxRegisterPackerClass fills it, the KxRCM_FREECLASS case of the
// dispatcher clears it through free_class, and packer_part reads the class record from it.
kx::ClassRegistration registration;

// The limit init_part gives both directions. calc_size compares the kept size with it, so until a
// caller sets a lower maximum, a kept size below this value holds.
constexpr KxLONG kNoMaximum = 0xffffff;

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

// Valid for real objects only: a class record has no Packer part, which is why the dispatcher
// sorts class records out before it calls this.
Packer *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Packer *>(KxInstData(cl, obj));
}

// The records, in list order; the next one is taken before the body runs,
// so that the body may unlink the record it stands on.
template <class F> void each_record(Packer *p, F f) {
    for (PackSlave *r = kxw::first_record(p), *next; r; r = next) {
        next = kxw::next_record(r);
        f(r);
    }
}

PackSlave *record_of(Packer *p, KxOBJ slave) {
    // A record may stand without a slave, when insert got no KxGMA_Slave. Without this test a null
    // slave would match such a record.
    if (!slave) return nullptr;
    for (PackSlave *r = kxw::first_record(p); r; r = kxw::next_record(r))
        if (r->slave == slave) return r;
    return nullptr;
}

// A min_width of 0 stands for "not calculated": KxPackerRefresh then runs calc_size before it
// places anything. Whatever changes the slaves or the parameters in use has to call this, or the
// next layout works with old sizes.
void forget_minimum(Packer *p) {
    p->min_width = p->min_height = 0;
}

// Maps a parameter tag to its field, for reading as well as writing. Null means that the tag is no
// packing parameter; insert and insert_params rely on that to pass over the other tags in the same
// list.
KxLONG *param(PackParams &s, KxULONG ident) {
    switch (ident) {
    case KxPKA_Flags:
        return &s.flags;
    case KxPKA_Anchor:
        return &s.anchor;
    case KxPKA_PadX:
        return &s.pad_x;
    case KxPKA_PadY:
        return &s.pad_y;
    case KxPKA_IPadX:
        return &s.ipad_x;
    case KxPKA_IPadY:
        return &s.ipad_y;
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Size calculation and layout

// Whether the record takes a share of the spare space: it may stretch along
// the packing direction, asks to expand and has a size of its own.
bool expands(const PackSlave *r, KxULONG o) {
    return r->stretch[o] && (r->params[o].flags & KxPKF_EXPAND) && r->min_width &&
           r->min_height;
}

// Walks the records once, summing along the packing direction and taking the largest across it,
// then adds the frame's insets and applies the constraint. Asking a nested packer for its minimum
// lands in its KxPackerGet, which runs this function there first. The layout later uses the sizes,
// offsets and stretch flags left in the records here.
void calc_size(Packer *p) {
    p->ax = p->ay = 0;
    // A frozen packer has a minimum of 0 x 0 and no alignment offsets, so a packer around it
    // reserves no room for it beyond the padding.
    if (p->frozen) {
        forget_minimum(p);
        return;
    }
    const KxULONG o = p->orientation;
    Px mw = 0, mh = 0, kx = 0, ky = 0;
    for (PackSlave *r = kxw::first_record(p); r; r = kxw::next_record(r)) {
        // A record without a slave keeps the zeros of its cleared allocation, so its cell consists
        // of its padding alone.
        if (r->slave) {
            KxTAGDATA v[6] = {};
            KxGetAttrs(r->slave, KxWGA_MinWidth, &v[0], KxWGA_MinHeight, &v[1], KxWGA_AlignX,
                       &v[2], KxWGA_AlignY, &v[3], KxWGA_StretchV, &v[4], KxWGA_StretchH, &v[5],
                       KxTAG_END);
            r->min_width = long_of(v[0]);
            r->min_height = long_of(v[1]);
            r->ax = long_of(v[2]);
            r->ay = long_of(v[3]);
            // The index is the orientation: 0 for a column, which can stretch vertically, 1 for a
            // row, which can stretch horizontally. expands() looks it up that way.
            r->stretch[0] = v[4] != 0;
            r->stretch[1] = v[5] != 0;
        }
        // Along the packing direction the first positive offset counts,
        // across it the largest.
        if (o == 0 || p->ax == 0) p->ax = std::max(p->ax, r->ax);
        if (o == 1 || p->ay == 0) p->ay = std::max(p->ay, r->ay);
        const PackParams &s = r->params[o];
        // kx and ky hold the largest part of an aligned slave beyond its alignment offset. In a
        // row without padding, a slave 30 high with offset 5 and one 20 high with offset 12 give
        // ky = 25 and ay = 12, so the row needs 37: the first slave moves down by 7 to line up.
        if (s.anchor == KxPK_ALIGN) {
            kx = std::max<Px>(kx, Px{s.pad_x} + r->min_width - r->ax + s.ipad_x);
            ky = std::max<Px>(ky, Px{s.pad_y} + r->min_height - r->ay + s.ipad_y);
        }
        // Both kinds of padding count on both sides: a slave 40 wide with ipad_x 3 and pad_x 5
        // takes 40 + 6 + 10 = 56. KxPackerRefresh advances by the same amount when the cell gets
        // no spare space.
        const Px cell_w = Px{r->min_width} + 2 * Px{s.ipad_x} + 2 * Px{s.pad_x};
        const Px cell_h = Px{r->min_height} + 2 * Px{s.ipad_y} + 2 * Px{s.pad_y};
        if (o == 1) {
            mw += cell_w;
            mh = std::max({mh, cell_h, ky + p->ay});
        } else {
            mh += cell_h;
            mw = std::max({mw, cell_w, kx + p->ax});
        }
    }
    // The insets are read again with each calculation and added before the constraint, so the kept
    // sizes include the border.
    if (p->frame) {
        const kxw::Insets in = kxw::read_insets(p->frame);
        p->top = in.top;
        p->left = in.left;
        p->bottom = in.bottom;
        p->right = in.right;
        mh += Px{p->top} + p->bottom;
        mw += Px{p->left} + p->right;
    }
    // A constrained packer does not shrink while its kept size is below the maximum: with 200
    // kept, a new minimum of 150 stays 200, and one of 250 is taken and kept. Once the kept size
    // has reached the maximum, the calculated size is taken again, even if smaller. The maximum
    // does not cap the calculated size itself.
    if (p->constrain) {
        if (mh < p->kept_height && p->kept_height < p->max_height)
            mh = p->kept_height;
        else
            p->kept_height = to32(mh);
        if (mw < p->kept_width && p->kept_width < p->max_width)
            mw = p->kept_width;
        else
            p->kept_width = to32(mw);
    }
    // A frame that needs more width than the slaves widens the packer. This comes after the
    // constraint, so the extra width does not enter kept_width.
    if (p->frame) {
        const Px title = long_of(attr(p->frame, KxWGA_MinWidth));
        if (title && title > mw) mw = title;
    }
    p->min_width = to32(mw);
    p->min_height = to32(mh);
}

// Where a slave of t x u goes in its cell of cw x ch at (x, y).  An anchor
// outside the table places like the centre.
void anchor_position(KxLONG anchor, Px x, Px y, Px cw, Px ch, Px t, Px u, Px *px, Px *py) {
    // The halves are taken separately: a slave 51 wide in a cell of 100 starts at 50 - 25 = 25. If
    // the slave is larger than its cell, the result can lie before the cell's start; the caller
    // clips positions below 0.
    const Px cx = x + cw / 2 - t / 2, cy = y + ch / 2 - u / 2;
    const Px right = x + cw - t, bottom = y + ch - u;
    switch (anchor) {
    case KxPK_TOP:
        *px = cx, *py = y;
        break;
    case KxPK_TOPRIGHT:
        *px = right, *py = y;
        break;
    case KxPK_RIGHT:
        *px = right, *py = cy;
        break;
    case KxPK_BOTTOMRIGHT:
        *px = right, *py = bottom;
        break;
    case KxPK_BOTTOM:
        *px = cx, *py = bottom;
        break;
    case KxPK_BOTTOMLEFT:
        *px = x, *py = bottom;
        break;
    case KxPK_LEFT:
        *px = x, *py = cy;
        break;
    case KxPK_TOPLEFT:
        *px = x, *py = y;
        break;
    default:
        *px = cx, *py = cy;
        break;
    }
}

// Places the slaves in the area that KxPackerSet stored, moving a cursor X, Y from cell to cell. A
// slave's cell comes first, then its size by the fill flags, then its position by the anchor.
// Nested packers lay themselves out when the refresh message reaches them, so one call works down
// the whole tree.
KX_HANDLER void KxPackerRefresh(Packer *p) {
    if (p->frozen || p->width == 0 || p->height == 0) return;
    // Needed after forget_minimum: besides the total, this fills in the record sizes, the insets
    // and the alignment offsets used below.
    if (p->min_width == 0) calc_size(p);
    Px x0 = p->x, y0 = p->y, W = p->width, H = p->height;
    if (p->frame) {
        // The frame gets the whole area, border included; the slaves share what its insets leave.
        KxSetAttrs(p->frame, KxWGA_X, p->x, KxWGA_Y, p->y, KxWGA_Width, p->width, KxWGA_Height,
                   p->height, KxTAG_END);
        x0 += p->left;
        y0 += p->top;
        W -= Px{p->left} + p->right;
        H -= Px{p->top} + p->bottom;
    }
    const KxULONG o = p->orientation;
    Px n = 0;
    for (PackSlave *r = kxw::first_record(p); r; r = kxw::next_record(r))
        n += expands(r, o);
    // The spare space, shared equally; the remainder of the division goes
    // to nobody.
    Px ew = 0, eh = 0;
    if (n > 0) {
        if (o == 1)
            ew = std::max<Px>((W - p->min_width + p->left + p->right) / n, 0);
        else
            eh = std::max<Px>((H - p->min_height + p->top + p->bottom) / n, 0);
    }
    Px X = x0, Y = y0;
    each_record(p, [&](PackSlave *r) {
        Px t = r->min_width, u = r->min_height;
        // A slave whose minimum was 0 x 0, such as a frozen nested packer, is not touched and the
        // cursor stays where it is.
        if (t == 0 && u == 0) return;
        const PackParams &s = r->params[o];
        t += 2 * Px{s.ipad_x};
        u += 2 * Px{s.ipad_y};
        Px cw, ch;
        // Along the packing direction the cell is as large as the slave with its inner padding;
        // across it, the cell takes the whole area less the outer pads.
        if (o == 1) {
            cw = t;
            ch = H - 2 * Px{s.pad_y};
        } else {
            cw = W - 2 * Px{s.pad_x};
            ch = u;
        }
        // Only the records counted above get a share.
        if (expands(r, o)) {
            // One of ew and eh is 0, since only the share along the packing direction was worked
            // out, so adding both is right for rows and columns.
            cw += ew;
            ch += eh;
        }
        // The leading pad is added here and the trailing one after the slave is placed, so
        // neighbours are separated by the pads of both. The coordinate across starts afresh from
        // the area's edge for each slave.
        if (o == 1) {
            X += s.pad_x;
            Y = y0 + s.pad_y;
        } else {
            X = x0 + s.pad_x;
            Y += s.pad_y;
        }
        // Without a fill flag the slave keeps its minimum size plus inner padding and the anchor
        // decides where the rest of the cell stays empty.
        if (s.flags & KxPKF_FILLWIDTH) t = cw;
        if (s.flags & KxPKF_FILLHEIGHT) u = ch;
        Px px, py;
        // An aligned slave sits at the start of its cell along the packing direction and is
        // shifted across it until its offset meets the common one. With a common offset of 12 and
        // its own of 5 it goes 7 lower; if it is 30 high in a cell of 30, it is cut to 23 so that
        // it ends with the cell.
        if (s.anchor == KxPK_ALIGN) {
            if (o == 1) {
                px = X;
                py = Px{p->ay} - r->ay + Y;
                if (Y + ch < py + u) u = Y + ch - py;
            } else {
                py = Y;
                px = Px{p->ax} - r->ax + X;
                if (X + cw < px + t) t = X + cw - px;
            }
        } else {
            anchor_position(s.anchor, X, Y, cw, ch, t, u, &px, &py);
        }
        px = std::max<Px>(px, 0);
        py = std::max<Px>(py, 0);
        if (KxOBJ slave = r->slave) {
            // Under a frame, slave positions count from the frame's inner origin: with px 115, the
            // packer at 100 and a frame offset of 5, the slave is set to 10.
            if (p->frame) {
                KxTAGDATA fx = 0, fy = 0;
                KxGetAttrs(p->frame, KxWGA_AlignX, &fx, KxWGA_AlignY, &fy, KxTAG_END);
                px -= Px{p->x} + long_of(fx);
                py -= Px{p->y} + long_of(fy);
            }
            // An area smaller than the pads leaves the slave no room, not
            // a negative size.
            KxSetAttrs(slave, KxWGA_X, to32(px), KxWGA_Y, to32(py), KxWGA_Width,
                       to32(std::max<Px>(t, 0)), KxWGA_Height, to32(std::max<Px>(u, 0)),
                       KxTAG_END);
            // The geometry has to be set before this message: a nested packer merely stores it on
            // KxRM_SET and lays out its slaves from it on refresh.
            KxSendMsgA(slave, KxWGM_REFRESH, 0, 0, nullptr);
        }
        if (o == 1)
            X += cw + s.pad_x;
        else
            Y += ch + s.pad_y;
    });
}

// ---------------------------------------------------------------------------
// Attributes

// The frame and every slave are shown or hidden with v.
void apply_visibility(KxOBJ obj, Packer *p, KxTAGDATA v) {
    v = kxw::shown(obj, p->frozen != 0, v);
    if (p->frame) KxSetAttrs(p->frame, KxWGA_Visible, v, KxTAG_END);
    each_record(p, [v](PackSlave *r) {
        if (r->slave) KxSetAttrs(r->slave, KxWGA_Visible, v, KxTAG_END);
    });
}

// The insets are read at once because KxPackerRefresh subtracts them even when it has no reason to
// recalculate. Without a frame all four become 0.
void set_frame(Packer *p, KxOBJ frame) {
    kxw::hold(p->frame, frame);
    const kxw::Insets in = frame ? kxw::read_insets(frame) : kxw::Insets{};
    p->top = in.top;
    p->right = in.right;
    p->bottom = in.bottom;
    p->left = in.left;
}

// In creation the root class has seen the tags already: what the packer
// does not take is dropped, except the visibility, which the widget keeps
// too.
KX_HANDLER KxTAGDATA KxPackerSet(KxCLASS *cl, KxOBJ obj, KxTAG *tags, bool creating) {
    // Position and size are just stored here; the slaves move at the next layout or refresh
    // message. In the walk below, true marks an item as dealt with, and false leaves it to the
    // level above.
    Packer *p = own(cl, obj);
    KxTAGDATA avail_w = 0, avail_h = 0;
    KxTAGDATA r = kx::walk_attrs(cl, obj, KxRM_SET, tags, [&](KxTAG *t) {
        const KxTAGDATA v = t->value;
        switch (t->ident) {
        case KxPKA_Orientation: {
            // Any orientation but 0 is horizontal: a record has two
            // parameter sets only.
            const KxULONG o = v != 0;
            // Rows and columns add up differently, so a calculated minimum does not survive a
            // change. The kept sizes are dropped even when the orientation stays the same.
            if (!creating && o != p->orientation) forget_minimum(p);
            p->kept_width = p->kept_height = 0;
            p->orientation = o;
            return true;
        }
        case KxGMA_Frame:
            set_frame(p, obj_of(v));
            return true;
        case KxGMA_Frozen:
            // Has to be stored first, since apply_visibility reads the frozen state to work out
            // what the slaves are shown with.
            p->frozen = v != 0;
            apply_visibility(obj, p, v == 0);
            return true;
        case KxGMA_Constrain:
            p->constrain = v != 0;
            return true;
        case KxGMA_MaxWidth:
            p->max_width = long_of(v);
            return true;
        case KxGMA_MaxHeight:
            p->max_height = long_of(v);
            return true;
        case KxWGA_X:
            p->x = long_of(v);
            return true;
        case KxWGA_Y:
            p->y = long_of(v);
            return true;
        case KxWGA_Width:
            p->width = long_of(v);
            return true;
        case KxWGA_Height:
            p->height = long_of(v);
            return true;
        case KxWGA_AvailWidth:
            avail_w = v;
            return true;
        case KxWGA_AvailHeight:
            avail_h = v;
            return true;
        case KxWGA_Visible:
            apply_visibility(obj, p, v);
            return false;
        default:
            return creating;
        }
    });
    // Sent after the walk so that a slave receives both values in one set. If the caller gave just
    // one of them, the other goes along as 0.
    if (long_of(avail_w) > 0 || long_of(avail_h) > 0)
        each_record(p, [&](PackSlave *rec) {
            if (rec->slave)
                KxSetAttrs(rec->slave, KxWGA_AvailWidth, avail_w, KxWGA_AvailHeight, avail_h,
                           KxTAG_END);
        });
    return r;
}

// These four are results of calc_size. Other attributes are answered from stored values, which
// spares the walk through all nested slaves.
bool asks_size(KxTAG *tags) {
    for (KxTAG *t : kx::Tags(tags))
        switch (t->ident) {
        case KxWGA_MinWidth:
        case KxWGA_MinHeight:
        case KxWGA_AlignX:
        case KxWGA_AlignY:
            return true;
        default:
            break;
        }
    return false;
}

KX_HANDLER KxTAGDATA KxPackerGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Packer *p = own(cl, obj);
    // Calculated once ahead of the walk, so that the sizes and offsets answered to one request
    // belong together.
    if (asks_size(tags)) calc_size(p);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [p](KxTAG *t) {
        KxTAGDATA v;
        switch (t->ident) {
        case KxPKA_Orientation:
            v = p->orientation;
            break;
        case KxPKA_SlaveList:
            // The address of the packer's own list, not a copy: the records stay the packer's and
            // change with insert and remove.
            v = w(&p->slaves);
            break;
        case KxGMA_Frozen:
            v = p->frozen;
            break;
        case KxWGA_X:
            v = w(p->x);
            break;
        case KxWGA_Y:
            v = w(p->y);
            break;
        case KxWGA_Width:
            v = w(p->width);
            break;
        case KxWGA_Height:
            v = w(p->height);
            break;
        case KxWGA_MinWidth:
            v = w(p->min_width);
            break;
        case KxWGA_MinHeight:
            v = w(p->min_height);
            break;
        case KxWGA_AlignX:
            v = w(p->ax);
            break;
        case KxWGA_AlignY:
            v = w(p->ay);
            break;
        default:
            return false;
        }
        kx::put(t, v);
        return true;
    });
}

// ---------------------------------------------------------------------------
// Slaves

KxTAGDATA insert(KxCLASS *cl, KxOBJ obj, Packer *p, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    // Checked before anything is allocated or referenced, so a refusal leaves the packer as it
    // was.
    if (kxw::manages_itself(obj, slave_of(tags))) return 0;
    auto *r = static_cast<PackSlave *>(KxAllocMem(sizeof(PackSlave), KxMEMF_CLEAR));
    if (!r) return 0;
    const KxULONG o = p->orientation;
    PackParams &s = r->params[o];
    // Tells a missing KxPKA_After, which appends, from one given as null, which puts the new slave
    // first.
    bool placed = false;
    KxOBJ after = nullptr;
    for (KxTAG *t : kx::Tags(tags)) {
        if (KxLONG *field = param(s, t->ident)) {
            *field = long_of(t->value);
        } else if (t->ident == KxGMA_Slave) {
            r->slave = obj_of(t->value);
        } else if (t->ident == KxPKA_After) {
            placed = true;
            after = obj_of(t->value);
        }
    }
    // Both orientations start with the same parameters, so a later change of orientation finds a
    // usable set. From then on insert_params changes one set at a time.
    r->params[1 - o] = s;
    if (r->slave) {
        // The record holds this reference until remove or destroy releases the slave.
        KxSendMsgA(r->slave, KxRM_REF, 0, 0, nullptr);
        if (kxw::is_manager(r->slave)) KxSetAttrs(r->slave, KxGMA_Owner, obj, KxTAG_END);
    }
    // After a slave that this packer does not hold, the new one goes last.
    if (!placed)
        KxAddTail(&p->slaves, &r->node);
    else if (!after)
        KxAddHead(&p->slaves, &r->node);
    else if (PackSlave *pred = record_of(p, after))
        KxInsert(&p->slaves, &r->node, &pred->node);
    else
        KxAddTail(&p->slaves, &r->node);
    ++p->count;
    // Forgotten before the level above hears of the insertion, so that a layout started from there
    // already counts the new slave.
    forget_minimum(p);
    return KxInheritA(cl, obj, KxGMM_INSERT, p1, p2, tags);
}

// Walks the records up to the one holding slave, handing msg on to every
// nested manager passed on the way; answers that record or null.
PackSlave *find_forwarding(Packer *p, KxOBJ slave, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    // The walk stops at the record found, so managers behind it do not get the message. With a
    // null slave nothing matches and all nested managers receive it.
    PackSlave *found = nullptr;
    for (PackSlave *r = kxw::first_record(p), *next; r && !found; r = next) {
        next = kxw::next_record(r);
        if (slave && r->slave == slave)
            found = r;
        else if (kxw::is_manager(r->slave))
            KxSendMsgA(r->slave, msg, p1, p2, tags);
    }
    return found;
}

KxTAGDATA remove(KxCLASS *cl, KxOBJ obj, Packer *p, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxInheritA(cl, obj, KxGMM_REMOVE, p1, p2, tags);
    KxOBJ slave = slave_of(tags);
    if (PackSlave *r = find_forwarding(p, slave, KxGMM_REMOVE, p1, p2, tags)) {
        // The record is unlinked and freed before the slave is released; the slave's handle was
        // taken from the tags, so the freed record is not needed again.
        KxRemove(&r->node);
        --p->count;
        KxFreeMem(r, sizeof *r);
        kxw::release_slave(obj, slave);
    }
    // Also when no record matched here: the message may have removed the slave from a nested
    // packer, which changes this one's minimum too.
    forget_minimum(p);
    return w(obj);
}

KxTAGDATA insert_params(KxOBJ obj, Packer *p, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    // Without KxPKA_Orientation in the tags, the parameter set in use is meant; with it, 0 picks
    // the column set and other values the row set.
    KxTAGDATA which = p->orientation;
    if (KxTagGet(tags, KxPKA_Orientation, &which, KxTAG_END)) which = which != 0;
    PackSlave *r = find_forwarding(p, slave_of(tags), msg, p1, p2, tags);
    if (!r) return w(obj);
    PackParams &s = r->params[which];
    for (KxTAG *t : kx::Tags(tags)) {
        KxLONG *field = param(s, t->ident);
        if (!field) continue;
        // For a set the tag's value is the new parameter; for a get it is the address to write the
        // parameter to, and a null address is passed over.
        if (msg == KxSetInsertParams)
            *field = long_of(t->value);
        else if (t->value)
            *reinterpret_cast<KxTAGDATA *>(t->value) = w(*field);
    }
    // Changing the set of the other orientation does not affect the current size.
    if (msg == KxSetInsertParams && which == p->orientation) forget_minimum(p);
    return w(obj);
}

// Gadgets depth first in slave order, nested managers entered where they
// stand; an answer of 0 or less ends the whole walk.
KxTAGDATA enum_gadgets(Packer *p, KxTAGDATA hook, KxTAGDATA msg, KxTAG *data) {
    for (PackSlave *r = kxw::first_record(p), *next; r; r = next) {
        next = kxw::next_record(r);
        KxOBJ s = r->slave;
        if (!s) continue;
        KxTAGDATA a;
        // The hook object gets msg with the gadget as its first parameter. A nested manager gets
        // hook, msg and data in the same places as this packer did, so the walk goes on there
        // unchanged.
        if (KxObjectIsOfKind(s, KxGADGET_CLID))
            a = KxSendMsgA(obj_of(hook), static_cast<KxULONG>(msg), w(s), 0, data);
        else if (kxw::is_manager(s))
            a = KxSendMsgA(s, KxEnumGadgets, hook, msg, data);
        else
            continue;
        if (static_cast<intptr_t>(a) <= 0) return a;
    }
    // An empty packer answers 1 too; 0 would end the walk of the packer around it.
    return 1;
}

struct Span {
    Px pos, size;
};

// The slave's span along the packing direction.
Span span_of(KxOBJ slave, KxULONG o) {
    KxTAGDATA pos = 0, size = 0;
    KxGetAttrs(slave, o ? KxWGA_X : KxWGA_Y, &pos, o ? KxWGA_Width : KxWGA_Height, &size,
               KxTAG_END);
    return {long_of(pos), long_of(size)};
}

// Answers the last slave whose middle lies before the point. With slaves at 0 to 40 and 40 to 100,
// a point at 60 gives the first, as the middles are 20 and 70. A point at 10 gives null, which
// insert, given it as KxPKA_After, takes as the first place.
KxOBJ slave_by_position(Packer *p, const KxPOINT *pt) {
    if (!pt) return nullptr;
    const Px c = p->orientation ? pt->x : pt->y;
    KxOBJ found = nullptr;
    for (PackSlave *r = kxw::first_record(p); r; r = kxw::next_record(r)) {
        if (!r->slave) continue;
        const Span s = span_of(r->slave, p->orientation);
        if (s.pos + s.size / 2 < c) found = r->slave;
    }
    return found;
}

// Finds in one pass the slave under the point, the last one ending before it and the first one
// starting after it. With slaves at 0 to 40 and 50 to 100, a point at 45 has none under it, the
// first before and the second after. Without a point, all three are null.
KxOBJ slaves_near(Packer *p, KxOBJ *before, KxOBJ *after, const KxPOINT *pt) {
    KxOBJ at = nullptr, b = nullptr, a = nullptr;
    if (pt) {
        const Px c = p->orientation ? pt->x : pt->y;
        for (PackSlave *r = kxw::first_record(p); r; r = kxw::next_record(r)) {
            if (!r->slave) continue;
            const Span s = span_of(r->slave, p->orientation);
            if (s.pos <= c && c < s.pos + s.size) at = r->slave;
            if (s.pos + s.size < c) b = r->slave;
            if (!a && s.pos > c) a = r->slave;
        }
    }
    if (before) *before = b;
    if (after) *after = a;
    return at;
}

// ---------------------------------------------------------------------------
// Creation, copies and deletion

void init_part(Packer *p) {
    KxNewList(&p->slaves);
    p->max_width = p->max_height = kNoMaximum;
}

KX_HANDLER KxTAGDATA KxPackerCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags) {
    KxOBJ obj = obj_of(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    // The list must be set up and the default maxima stored before KxPackerSet runs, as the
    // caller's tags may replace those maxima.
    init_part(own(cl, obj));
    KxPackerSet(cl, obj, tags, true);
    return w(obj);
}

// A copy stands alone: no slaves and no frame.
KxTAGDATA copy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ c = obj_of(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!c) return 0;
    Packer *p = own(cl, c);
    // The list and the frame still belong to the source, so they are overwritten here and not
    // released. Settings such as the orientation and the maxima stay as copied.
    KxNewList(&p->slaves);
    p->count = 0;
    p->frame = nullptr;
    p->top = p->right = p->bottom = p->left = 0;
    forget_minimum(p);
    return w(c);
}

KxTAGDATA destroy(KxCLASS *cl, KxOBJ obj, Packer *p, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    // A null head means that KxNewList has not set up the list, so there is nothing to take from
    // it.
    if (p->slaves.head)
        while (KxNODE *n = KxRemHead(&p->slaves)) {
            // Relies on node standing at the very start of PackSlave, so that the node's address
            // is the record's.
            auto *r = reinterpret_cast<PackSlave *>(n);
            KxOBJ slave = r->slave;
            KxFreeMem(r, sizeof *r);
            kxw::release_slave(obj, slave);
        }
    p->count = 0;
    kxw::hold(p->frame, nullptr);
    // Goes up last, because p lies in the object's instance data and is still used until here.
    return KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
}

KxTAGDATA KxPackerDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE:
        return KxPackerCreate(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        break;
    }
    // A class record has no slaves or geometry, so it must be answered before own() is called.
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    Packer *p = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        return destroy(cl, obj, p, p1, p2, tags);
    case KxRM_COPY:
        return copy(cl, obj, p1, p2, tags);
    case KxRM_SET:
        return KxPackerSet(cl, obj, tags, false);
    case KxRM_GET:
        return KxPackerGet(cl, obj, tags);
    case KxGetFirstSlave: {
        PackSlave *r = kxw::first_record(p);
        // Null both for an empty packer and for a first record that holds no slave.
        return r ? w(r->slave) : 0;
    }
    case KxGetSlaveByPosition:
        return w(slave_by_position(p, reinterpret_cast<const KxPOINT *>(tags)));
    case KxGetSlavesNearPosition:
        return w(slaves_near(p, reinterpret_cast<KxOBJ *>(p1), reinterpret_cast<KxOBJ *>(p2),
                             reinterpret_cast<const KxPOINT *>(tags)));
    case KxGMM_INSERT:
        return insert(cl, obj, p, p1, p2, tags);
    case KxGMM_REMOVE:
        return remove(cl, obj, p, p1, p2, tags);
    case KxGMM_LAYOUT:
    case KxWGM_REFRESH:
        KxPackerRefresh(p);
        return w(obj);
    case KxEnumGadgets:
        return enum_gadgets(p, p1, p2, tags);
    case KxGMM_ISVISIBLE: {
        // One frozen packer on the way up hides what is inside it. Otherwise the question climbs
        // from owner to owner, and a packer without an owner answers 1.
        if (p->frozen) return 0;
        KxOBJ owner = kxw::manager_owner(obj);
        return owner ? KxSendMsgA(owner, KxGMM_ISVISIBLE, 0, 0, nullptr) : 1;
    }
    case KxSetInsertParams:
    case KxGetInsertParams:
        return insert_params(obj, p, msg, p1, p2, tags);
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

namespace kxw {

// Gives code outside the dispatcher, which has no class pointer at hand, the packer's part of an
// object.
Packer *packer_part(KxOBJ obj) {
    return static_cast<Packer *>(kx::part_of(registration.record(), obj));
}

} // namespace kxw

extern "C" int KxRegisterPackerClass(KxAPP *app) {
    // Repeated calls are harmless: once the class is registered, they answer 1 and create nothing.
    if (registration.registered()) return 1;
    // The class below has to exist first, since KxClassCreate names it as the base of the packer.
    if (!KxRegisterGmanagerClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   // sizeof(Packer) reserves the part of each object that own()
                                   // returns.
                                   return KxClassCreate(KxGMANAGER_CLID, KxPACKER_CLID,
                                                        KxPackerDispatch, sizeof(Packer),
                                                        KxRCA_Name, "kxpacker", KxRCA_Organization,
                                                        "Tarnwell", KxRCA_Library, "kxkernel",
                                                        KxTAG_END);
                               })
               ? 1
               : 0;
}
