// The row-column manager kxrowcol (23): items laid out in rows that wrap.
// Each row is a packer of its own, made here and held as a slave of this
// packer, which stacks the rows across the flow of the items; a new row
// opens when the current one holds the given number of items or when the
// next item would not fit the available size.
#include "kxgmanag_int.h"
#include "kxmemory.h"
#include "kxpacker_int.h"
#include "kxregister.h"
#include "kxroot.h"
#include "kxrowcol.h"

#include <cstdio>

namespace {

using kxw::long_of;
using kxw::obj_of;
using kxw::PackSlave;
using kxw::Px;

kx::ClassRegistration registration;

struct RowCol {
    KxULONG orientation;  // 22500: 1 rows of items left to right, 0 columns
    KxLONG per_row;       // 23500
    KxOBJ row;            // the row that takes the next item, or null
    KxULONG items;        // in the current row
    Px extent;            // the items' minimum sizes along the current row
    KxULONG row_counter;  // names the next row; only grows
    KxLONG avail_width;   // 41507
    KxLONG avail_height;  // 41508
};

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

RowCol *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<RowCol *>(KxInstData(cl, obj));
}

// ---------------------------------------------------------------------------
// Items and rows

// Opens a row: a packer along the items, inserted through the packer's
// insert (not this class's) to fill the width and height of its cell.
KxOBJ open_row(KxCLASS *cl, KxOBJ obj, RowCol *rc) {
    char name[32];
    std::snprintf(name, sizeof name, "row%d", static_cast<int>(rc->row_counter));
    ++rc->row_counter;
    KxOBJ row = KxObjectCreate(KxPACKER_CLID, KxPKA_Orientation, rc->orientation, KxRA_Name, name,
                               KxTAG_END);
    if (!row) return nullptr;
    if (!KxInherit(cl, obj, KxGMM_INSERT, KxGMA_Slave, row, KxPKA_Flags,
                   KxPKF_FILLWIDTH | KxPKF_FILLHEIGHT, KxPKA_Anchor,
                   rc->orientation ? KxPK_TOP : KxPK_LEFT, KxTAG_END)) {
        KxObjectDelete(row);
        return nullptr;
    }
    rc->row = row;
    rc->items = 0;
    rc->extent = 0;
    return row;
}

// The item goes into the current row with the caller's tags; answers the
// row-column, or 0 when it was not inserted.
KX_HANDLER KxTAGDATA KxRowColInsert(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags) {
    RowCol *rc = own(cl, obj);
    KxTAGDATA item = 0;
    KxTagGet(tags, KxGMA_Slave, &item, KxTAG_END);
    if (!item) return 0;
    const Px m = long_of(kxw::attr(obj_of(item), rc->orientation ? KxWGA_MinWidth
                                                                   : KxWGA_MinHeight));
    const Px avail = rc->orientation ? rc->avail_width : rc->avail_height;
    const bool full = !rc->row ||
                      (rc->per_row > 0 && rc->items == static_cast<KxULONG>(rc->per_row)) ||
                      (rc->per_row == 0 && avail < rc->extent + m);
    if (full && !open_row(cl, obj, rc)) return 0;
    if (!KxSendMsgA(rc->row, KxGMM_INSERT, p1, p2, tags)) {
        // A row opened for nothing does not stay.
        if (full) KxSendMsg(obj, KxGMM_REMOVE, KxGMA_Slave, rc->row, KxTAG_END);
        return 0;
    }
    ++rc->items;
    rc->extent += m;
    return w(obj);
}

// An item on its way from its old row to a new one, with its parameters.
struct Moving {
    KxOBJ item;
    KxTAGDATA params[6];
};

constexpr KxULONG kParams[6] = {KxPKA_Flags, KxPKA_Anchor, KxPKA_PadX,
                                KxPKA_PadY,  KxPKA_IPadX,  KxPKA_IPadY};

// Takes row's first item out; false when it could not (the row would hold
// it for ever).
bool take_first(KxOBJ from, kxw::Packer *p) {
    PackSlave *r = kxw::first_record(p);
    if (!r) return false;
    KxSendMsg(from, KxGMM_REMOVE, KxGMA_Slave, r->slave, KxTAG_END);
    return kxw::first_record(p) != r;
}

// Every item leaves its row, the rows go, and the items are inserted again
// in their old order by the rules in force.  The record of every item is
// taken first: without it nothing changes.
KX_HANDLER KxTAGDATA KxRowColReset(KxCLASS *cl, KxOBJ obj) {
    RowCol *rc = own(cl, obj);
    kxw::Packer *rows = kxw::packer_part(obj);
    KxULONG count = 0;
    for (PackSlave *r = kxw::first_record(rows); r; r = kxw::next_record(r))
        if (kxw::Packer *row = kxw::packer_part(r->slave))
            for (PackSlave *i = kxw::first_record(row); i; i = kxw::next_record(i))
                count += i->slave != nullptr;
    Moving *moving = nullptr;
    const long bytes = static_cast<long>(count * sizeof(Moving));
    if (count && !(moving = static_cast<Moving *>(KxAllocMem(bytes, KxMEMF_CLEAR)))) return 0;
    KxULONG n = 0;
    for (PackSlave *r = kxw::first_record(rows); r; r = kxw::next_record(r))
        if (kxw::Packer *row = kxw::packer_part(r->slave))
            for (PackSlave *i = kxw::first_record(row); i; i = kxw::next_record(i)) {
                if (!i->slave) continue;
                Moving &m = moving[n++];
                m.item = i->slave;
                KxTAGDATA *v = m.params;
                KxSendMsg(r->slave, KxGetInsertParams, KxGMA_Slave, m.item, kParams[0], &v[0],
                          kParams[1], &v[1], kParams[2], &v[2], kParams[3], &v[3], kParams[4],
                          &v[4], kParams[5], &v[5], KxTAG_END);
                KxSendMsgA(m.item, KxRM_REF, 0, 0, nullptr);
            }
    while (PackSlave *r = kxw::first_record(rows)) {
        KxOBJ row = r->slave;
        if (kxw::Packer *rp = kxw::packer_part(row))
            while (take_first(row, rp)) {
            }
        if (!take_first(obj, rows)) break;
    }
    rc->row = nullptr;
    rc->items = 0;
    rc->extent = 0;
    for (KxULONG i = 0; i < n; ++i) {
        const Moving &m = moving[i];
        const KxTAGDATA *v = m.params;
        KxSendMsg(obj, KxGMM_INSERT, KxGMA_Slave, m.item, kParams[0], v[0], kParams[1], v[1],
                  kParams[2], v[2], kParams[3], v[3], kParams[4], v[4], kParams[5], v[5],
                  KxTAG_END);
        KxSendMsgA(m.item, KxRM_UNREF, 0, 0, nullptr);
    }
    if (moving) KxFreeMem(moving, bytes);
    return w(obj);
}

// A row removed by the caller is no longer the one that takes the next item.
KxTAGDATA remove(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    RowCol *rc = own(cl, obj);
    KxTAGDATA r = KxInheritA(cl, obj, KxGMM_REMOVE, p1, p2, tags);
    bool held = false;
    for (PackSlave *s = kxw::first_record(kxw::packer_part(obj)); s && !held;
         s = kxw::next_record(s))
        held = rc->row && s->slave == rc->row;
    if (!held) {
        rc->row = nullptr;
        rc->items = 0;
        rc->extent = 0;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Attributes

KX_HANDLER KxTAGDATA KxRowColSet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    RowCol *rc = own(cl, obj);
    bool rebuild = false, avail_changed = false;
    KxTAGDATA r = kx::walk_attrs(cl, obj, KxRM_SET, tags, [&](KxTAG *t) {
        switch (t->ident) {
        case KxPKA_Orientation: {
            const KxULONG o = t->value != 0;
            if (o != rc->orientation) {
                rc->orientation = o;
                // The rows stack across the flow of the items.
                KxInherit(cl, obj, KxRM_SET, KxPKA_Orientation, 1 - o, KxTAG_END);
                rebuild = true;
            }
            return true;
        }
        case KxRWA_ItemsPerRow: {
            const KxLONG n = long_of(t->value);
            if (n != rc->per_row) {
                rc->per_row = n;
                rebuild = true;
            }
            return true;
        }
        case KxWGA_AvailWidth:
        case KxWGA_AvailHeight: {
            KxLONG &field =
                t->ident == KxWGA_AvailWidth ? rc->avail_width : rc->avail_height;
            const KxLONG v = long_of(t->value);
            if (v != field) {
                field = v;
                avail_changed = true;
            }
            return true;
        }
        default:
            return false;
        }
    });
    if (rebuild || (avail_changed && rc->per_row == 0)) KxRowColReset(cl, obj);
    return r;
}

KX_HANDLER KxTAGDATA KxRowColGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    RowCol *rc = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [rc](KxTAG *t) {
        KxTAGDATA v;
        if (t->ident == KxPKA_Orientation)
            v = rc->orientation;
        else if (t->ident == KxRWA_ItemsPerRow)
            v = w(rc->per_row);
        else
            return false;
        kx::put(t, v);
        return true;
    });
}

// ---------------------------------------------------------------------------
// Creation and the dispatcher

// The packer part is made with the other orientation alone; then every
// creation tag goes through this class's set, so that the ones it does not
// know reach the packer, the widget and the root as sets.
KX_HANDLER KxTAGDATA RowColOpen(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA o = 0;
    KxTagGet(tags, KxPKA_Orientation, &o, KxTAG_END);
    KxTAG packer_tags[2] = {{KxPKA_Orientation, o ? 0u : 1u}, {KxTAG_END, 0}};
    KxOBJ obj = obj_of(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, packer_tags));
    if (!obj) return 0;
    KxRowColSet(cl, obj, tags);
    return w(obj);
}

// A copy has no rows (the packer's copy holds no slaves).
KxTAGDATA copy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ c = obj_of(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!c) return 0;
    RowCol *rc = own(cl, c);
    rc->row = nullptr;
    rc->items = 0;
    rc->extent = 0;
    return w(c);
}

KxTAGDATA KxRowColDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE:
        return RowColOpen(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_COPY:
        return copy(cl, obj, p1, p2, tags);
    case KxRM_SET:
        return KxRowColSet(cl, obj, tags);
    case KxRM_GET:
        return KxRowColGet(cl, obj, tags);
    case KxReset:
        return KxRowColReset(cl, obj);
    case KxGMM_INSERT:
        return KxRowColInsert(cl, obj, p1, p2, tags);
    case KxGMM_REMOVE:
        return remove(cl, obj, p1, p2, tags);
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterRowColClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterPackerClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxPACKER_CLID, KxROWCOL_CLID,
                                                        KxRowColDispatch, sizeof(RowCol),
                                                        KxRCA_Name, "kxrowcol", KxRCA_Organization,
                                                        "Tarnwell", KxRCA_Library, "kxkernel",
                                                        KxTAG_END);
                               })
               ? 1
               : 0;
}
