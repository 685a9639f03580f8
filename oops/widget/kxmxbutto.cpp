// The choice button kxmxbutto (827): an operating-system gadget that shows
// one of several labels or images and offers all of them in a popup menu.
// It is sized for its widest label; choosing a menu entry makes it the
// current choice and reports it.  The label and help arrays stay the
// caller's; the button reads each only within its length.
#include "kxmx.h"
#include "kxmemory.h"
#include "kxregister.h"
#include "kxroot.h"
#include "kxsysapi.h"
#include "kxwidget_int.h"
#include "kxwindow.h"

#include <algorithm>

// The window library binds at load time: without it there is no button.
#pragma weak KxRegisterOSGadgetClass

namespace {

using kxw::as_tags;
using kxw::count_entries;
using kxw::put;

kx::ClassRegistration registration;

// Geometry items of one set that go up together.
constexpr int kGeometryBatch = 10;

struct Button {
    KxLONG ordinal;             // 395500, as given (negative or beyond included)
    KxULONG count;              // choices: the larger of image_count and label_count
    KxOBJ *images;              // image_count of them, one reference each; or null
    const char *const *labels;  // the caller's
    KxOBJ menu;                 // one reference held
    KxLONG notify_always;       // 21506
    const char *help;           // 21513
    const char *const *helps;   // the caller's
    KxULONG image_count, label_count, help_count;
};

template <class T> KxTAGDATA w(T v) {
    return kx::word(v);
}

Button *own(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Button *>(KxInstData(cl, obj));
}

void release_images(KxOBJ *images, KxULONG count) {
    if (!images) return;
    for (KxULONG i = 0; i < count; ++i)
        if (images[i]) KxSendMsgA(images[i], KxRM_UNREF, 0, 0, nullptr);
    KxFreeMem(images, static_cast<long>(count * sizeof(KxOBJ)));
}

// The images of the names, each referenced by the button; null when one
// cannot be made (those made are let go).
KxOBJ *make_images(const char *const *names, KxULONG count, const KxTAGDATA (&params)[3]) {
    auto *images = static_cast<KxOBJ *>(
        KxAllocMem(static_cast<long>(count * sizeof(KxOBJ)), KxMEMF_CLEAR));
    if (!images) return nullptr;
    for (KxULONG i = 0; i < count; ++i) {
        images[i] = KxObjectCreate(KxICON_CLID, KxIMA_Name, names[i], KxIMA_Width, params[0],
                                   KxIMA_Height, params[1], KxIMA_Depth, params[2], KxTAG_END);
        if (!images[i]) {
            release_images(images, count);
            return nullptr;
        }
        KxSendMsgA(images[i], KxRM_REF, 0, 0, nullptr);
    }
    return images;
}

const char *help_of(const Button *b, KxULONG n) {
    if (b->help) return b->help;
    return n < b->help_count ? b->helps[n] : nullptr;
}

// Shows choice n (inside the choices): its image, or its label where it has
// no image.
void show(KxOBJ obj, const Button *b, KxULONG n) {
    if (n < b->image_count)
        KxSetAttrs(obj, KxGDA_Image, b->images[n], KxGDA_Help, help_of(b, n), KxTAG_END);
    else if (n < b->label_count)
        KxSetAttrs(obj, KxGDA_Label, b->labels[n], KxGDA_Help, help_of(b, n), KxTAG_END);
}

// An ordinal outside the choices is stored and changes no display.
void select(KxOBJ obj, Button *b, KxLONG n) {
    if (n == b->ordinal) return;
    b->ordinal = n;
    if (n >= 0 && static_cast<KxULONG>(n) < b->count) show(obj, b, static_cast<KxULONG>(n));
}

struct Params {
    KxTAGDATA parent = 0, ordinal = 0, images = 0, labels = 0, helps = 0, help = 0, font = 0;
    KxTAGDATA image_params[3] = {0, 0, 0};
};

// The first of the widest labels.
KxULONG widest(const char *const *labels, KxULONG count, KxOBJ font) {
    KxULONG best = 0;
    KxTAGDATA best_width = 0;
    for (KxULONG i = 0; i < count; ++i) {
        const KxTAGDATA width =
            font ? KxSendMsgA(font, KxFNM_TEXTWIDTH, 0, 0, as_tags(labels[i])) : 0;
        if (i == 0 || static_cast<intptr_t>(width) > static_cast<intptr_t>(best_width)) {
            best = i;
            best_width = width;
        }
    }
    return best;
}

// The caller's tags, flat, with every 21500 naming the widest label: the
// caller's list is not written.  Its size (items, END included) goes to
// size.
KxTAG *label_tags(KxTAG *tags, const char *label, KxULONG *size) {
    KxULONG n = 1;
    for (KxTAG *t : kx::Tags(tags)) {
        (void)t;
        ++n;
    }
    auto *copy = static_cast<KxTAG *>(KxAllocMem(static_cast<long>(n * sizeof(KxTAG)), 0));
    if (!copy) return nullptr;
    KxTagCopyA(copy, tags);
    for (KxULONG i = 0; i + 1 < n; ++i)
        if (copy[i].ident == KxGDA_Label) copy[i].value = w(label);
    *size = n;
    return copy;
}

void make_menu(KxCLASS *cl, KxOBJ obj, Button *b) {
    const long size = static_cast<long>((b->count + 1) * sizeof(KxMENUITEM));
    auto *items = static_cast<KxMENUITEM *>(KxAllocMem(size, KxMEMF_CLEAR));
    if (!items) return;
    for (KxULONG n = 0; n < b->count; ++n) {
        items[n].kind = KxMENUITEM_ENTRY;
        items[n].label = n < b->label_count ? b->labels[n] : nullptr;
        items[n].message = KxMBM_MENUSELECT;
        items[n].argument = n;
        items[n].image = n < b->image_count ? b->images[n] : nullptr;
    }
    KxOBJ menu = KxObjectCreate(KxMENU_CLID, KxMNA_Owner, obj, KxMNA_Popup, 1, KxMNA_Items, items,
                                KxTAG_END);
    KxFreeMem(items, size);
    if (!menu) return;
    b->menu = menu;
    KxInherit(cl, obj, KxRM_SET, KxOGA_Menu, menu, KxTAG_END);
    KxSendMsgA(menu, KxRM_REF, 0, 0, nullptr);
}

KX_HANDLER KxTAGDATA KxMxButtonCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2,
                                      KxTAG *tags) {
    Params p;
    KxTagGet(tags, KxWGA_Parent, &p.parent, KxCHA_Ordinal, &p.ordinal, KxCHA_ImageNames,
             &p.images, KxCHA_Labels, &p.labels, KxCHA_Helps, &p.helps, KxGDA_Help, &p.help,
             KxWGA_Font, &p.font, KxCHA_ImageWidth, &p.image_params[0], KxCHA_ImageHeight,
             &p.image_params[1], KxCHA_ImageDepth, &p.image_params[2], KxTAG_END);
    Button b{};
    b.ordinal = static_cast<KxLONG>(p.ordinal);
    b.labels = reinterpret_cast<const char *const *>(p.labels);
    b.helps = reinterpret_cast<const char *const *>(p.helps);
    b.help = reinterpret_cast<const char *>(p.help);
    b.image_count = count_entries(reinterpret_cast<const char *const *>(p.images));
    b.label_count = count_entries(b.labels);
    b.count = b.image_count > b.label_count ? b.image_count : b.label_count;
    b.help_count = count_entries(b.helps, b.count);
    if (!b.count) return 0;
    // An ordinal outside the choices shows choice 0.
    const KxULONG shown =
        b.ordinal >= 0 && static_cast<KxULONG>(b.ordinal) < b.count ? b.ordinal : 0;
    KxOBJ obj = nullptr;
    if (b.image_count) {
        b.images = make_images(reinterpret_cast<const char *const *>(p.images), b.image_count,
                               p.image_params);
        if (!b.images) return 0;
        KxOBJ image = shown < b.image_count ? b.images[shown] : nullptr;
        const char *label = image ? nullptr : b.labels[shown];
        KxTAG front[] = {{KxGDA_Image, w(image)}, {KxGDA_Help, w(help_of(&b, shown))},
                         {KxOGA_Frame, 0},        {KxOGA_ImageOnly, image ? 1u : 0u},
                         {KxGDA_Label, w(label)}, {KxTAG_MORE, w(tags)}};
        if (image) front[4].ident = KxTAG_IGNORE;
        obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, front));
    } else {
        KxOBJ font = reinterpret_cast<KxOBJ>(p.font);
        if (!font && p.parent)
            KxGetAttrs(reinterpret_cast<KxOBJ>(p.parent), KxWGA_Font, &font, KxTAG_END);
        const KxULONG wide = widest(b.labels, b.label_count, font);
        KxULONG size = 0;
        KxTAG *copy = label_tags(tags, b.labels[wide], &size);
        if (!copy) return 0;
        KxTAG front[] = {{KxGDA_Label, w(b.labels[wide])},
                         {KxGDA_Help, w(help_of(&b, shown))},
                         {KxTAG_MORE, w(copy)}};
        obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, front));
        KxFreeMem(copy, static_cast<long>(size * sizeof(KxTAG)));
        if (obj && shown != wide)
            KxInherit(cl, obj, KxRM_SET, KxGDA_Label, b.labels[shown], KxTAG_END);
    }
    if (!obj) {
        release_images(b.images, b.image_count);
        return 0;
    }
    Button *own_part = own(cl, obj);
    *own_part = b;
    make_menu(cl, obj, own_part);
    return w(obj);
}

KX_HANDLER KxTAGDATA KxMxButtonDelete(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                      KxTAG *tags) {
    Button *b = own(cl, obj);
    release_images(b->images, b->image_count);
    b->images = nullptr;
    if (KxOBJ menu = b->menu) {
        b->menu = nullptr;
        KxSendMsgA(menu, KxRM_UNREF, 0, 0, nullptr);
    }
    return KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
}

// A copy references the images itself and has no menu: the menu reports to
// the button it was made for.
KX_HANDLER KxTAGDATA KxMxButtonCopy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!copy) return 0;
    Button *b = own(cl, copy);
    b->menu = nullptr;
    KxInherit(cl, copy, KxRM_SET, KxOGA_Menu, 0, KxTAG_END);
    if (const KxOBJ *images = b->images) {
        const long size = static_cast<long>(b->image_count * sizeof(KxOBJ));
        b->images = static_cast<KxOBJ *>(KxAllocMem(size, 0));
        if (!b->images) {
            // The levels below made their parts of the copy: they take them
            // back; the button's part holds nothing yet.
            KxInheritA(cl, copy, KxRM_DELETE, p1, 0, nullptr);
            return 0;
        }
        std::copy(images, images + b->image_count, b->images);
        for (KxULONG i = 0; i < b->image_count; ++i)
            KxSendMsgA(b->images[i], KxRM_REF, 0, 0, nullptr);
    }
    return w(copy);
}

// Geometry goes up in one set, so that the window moves once; the answer is
// the last item no level handled.
KX_HANDLER KxTAGDATA KxMxButtonSet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    Button *b = own(cl, obj);
    KxTAG geometry[kGeometryBatch + 1];
    int n = 0;
    KxTAG *last = nullptr;
    for (KxTAG *t : kx::Tags(tags)) {
        switch (t->ident) {
        case KxCHA_Ordinal:
            select(obj, b, static_cast<KxLONG>(t->value));
            continue;
        case KxGDA_AlwaysNotify:
            b->notify_always = t->value ? 1 : 0;
            break;
        case KxWGA_X:
        case KxWGA_Y:
        case KxWGA_Width:
        case KxWGA_Height:
            if (n < kGeometryBatch) {
                geometry[n++] = *t;
                continue;
            }
            break;
        default:
            break;
        }
        if (KxInheritTag(cl, obj, KxRM_SET, t)) last = t;
    }
    if (n) {
        geometry[n] = {KxTAG_END, 0};
        KxInheritA(cl, obj, KxRM_SET, 0, 0, geometry);
    }
    return w(last);
}

// A menu entry was chosen: it becomes the current choice and is reported,
// also when it is current already if the button notifies always.
KX_HANDLER KxTAGDATA KxMenuSelected(KxCLASS *cl, KxOBJ obj, KxLONG n) {
    Button *b = own(cl, obj);
    if (n == b->ordinal && !b->notify_always) return 1;
    select(obj, b, n);
    KxTAG report[2] = {{KxOGM_REPORTCHOICE, w(n)}, {KxTAG_END, 0}};
    return KxInheritA(cl, obj, KxOGM_REPORTCHOICE, 0, 0, report);
}

KxTAGDATA KxMxButtonDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE:
        return KxMxButtonCreate(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        break;
    }
    if (KxIsClassRecord(obj))
        return msg == KxMBM_MENUSELECT ? 0 : KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_DELETE:
        return KxMxButtonDelete(cl, obj, p1, p2, tags);
    case KxRM_COPY:
        return KxMxButtonCopy(cl, obj, p1, p2, tags);
    case KxRM_SET:
        return KxMxButtonSet(cl, obj, tags);
    case KxRM_GET: {
        const Button *b = own(cl, obj);
        return kx::walk_attrs(cl, obj, msg, tags, [b](KxTAG *t) {
            if (t->ident != KxCHA_Ordinal) return false;
            put(t, w(b->ordinal));
            return true;
        });
    }
    case KxMBM_MENUSELECT:
        return KxMenuSelected(cl, obj, static_cast<KxLONG>(reinterpret_cast<KxTAGDATA>(tags)));
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterMxButtonClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterOSGadgetClass || !KxRegisterOSGadgetClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxOSGADGET_CLID, KxMXBUTTON_CLID,
                                                        KxMxButtonDispatch, sizeof(Button),
                                                        KxRCA_Name, "kxmxbutto", KxTAG_END);
                               })
               ? 1
               : 0;
}
