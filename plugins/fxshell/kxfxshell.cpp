// The shell of the render classes: one dispatcher for all of them, which
// finds its class's table in the class record, and the image protocol.
#include "kxfxshell.h"
#include "kxfxtexts.h"

#include <cstring>

namespace kx::fx {
namespace {

// The abort flag of a render object that was given none: never set.
KxLONG canceled = 0;

constexpr const char *kNoImage = "No image to render";

// The class's table, kept as its data; null while the class is being made
// (its creation tags reach the dispatcher before they are stored).
RenderClass *table_of(KxCLASS *cl) { return reinterpret_cast<RenderClass *>(cl->data); }

// Offsets count from the start of the Effect that heads the class's part, and T must match a.kind.
template <class T> T &field(Effect *own, const Attr &a) {
    return *reinterpret_cast<T *>(reinterpret_cast<unsigned char *>(own) + a.offset);
}

// text_fields relies on this to find what must be freed, copied and assigned, so a new text kind
// has to be added here.
bool is_text(Kind k) { return k == Kind::Text || k == Kind::OptionalText; }

const Attr *attr_of(const RenderClass &rc, KxULONG tag) {
    for (const Attr &a : rc.attrs)
        if (a.tag == tag) return &a;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Attributes

// A text to keep: its private copy, or null for none.  False when it could
// not be copied (the allocator has reported it); the field is then as it
// was.
bool set_text(char *&field, const char *text, bool empty_clears) {
    // With empty_clears, "" empties the field just as null does; without it "" is kept as an empty
    // string.
    if (!text || (empty_clears && !*text)) {
        KxStrFree(field);
        field = nullptr;
        return true;
    }
    // Copied before the old string is freed, since text may be that very string.
    char *copy = KxStrDup(text);
    if (!copy) return false;
    KxStrFree(field);
    field = copy;
    return true;
}

// Sets one attribute; false when a text could not be copied.
bool set_attr(Effect *own, const Attr &a, KxTAGDATA value) {
    switch (a.kind) {
    case Kind::Integer: field<KxLONG>(own, a) = static_cast<KxLONG>(value); break;
    case Kind::Size: {
        const auto s = static_cast<KxLONG>(value);
        // Kept within 1 to 10: 0 and -3 become 1, 25 becomes 10.
        field<KxLONG>(own, a) = s <= 0 ? 1 : (s > 10 ? 10 : s);
        break;
    }
    case Kind::Text: return set_text(field<char *>(own, a), reinterpret_cast<const char *>(value), false);
    case Kind::OptionalText:
        return set_text(field<char *>(own, a), reinterpret_cast<const char *>(value), true);
    case Kind::Double:
        // Doubles and colours arrive by address; a null one leaves the field unchanged and still
        // counts as success.
        if (value) field<double>(own, a) = *reinterpret_cast<const double *>(value);
        break;
    case Kind::Colour:
        if (value) field<KxCOLOR3>(own, a) = *reinterpret_cast<const KxCOLOR3 *>(value);
        break;
    case Kind::Accuracy:
        // The field holds a figure derived from the given one: 0.9 is kept as (1 - 0.9) * 0.1 =
        // 0.01, and 1.0 as 0.
        if (value) field<double>(own, a) = (1.0 - *reinterpret_cast<const double *>(value)) * 0.1;
        break;
    }
    return true;
}

// Integers and texts fill a whole KxTAGDATA at the address, doubles and colours their own type, so
// the caller's variable must have that size. Without an address nothing is written.
void get_attr(Effect *own, const Attr &a, KxTAGDATA address) {
    if (!address) return;
    switch (a.kind) {
    case Kind::Integer:
    case Kind::Size:
        *reinterpret_cast<KxTAGDATA *>(address) = kx::word(field<KxLONG>(own, a));
        break;
    case Kind::Text:
    case Kind::OptionalText:
        *reinterpret_cast<KxTAGDATA *>(address) = kx::word(field<char *>(own, a));
        break;
    case Kind::Double:
    case Kind::Accuracy: *reinterpret_cast<double *>(address) = field<double>(own, a); break;
    case Kind::Colour: *reinterpret_cast<KxCOLOR3 *>(address) = field<KxCOLOR3>(own, a); break;
    }
}

TextFields text_fields(const RenderClass &rc) {
    TextFields t;
    for (const Attr &a : rc.attrs)
        if (is_text(a.kind)) t.add(a.offset);
    return t;
}

unsigned char *bytes(Effect *own) { return reinterpret_cast<unsigned char *>(own); }

void free_texts(const RenderClass &rc, Effect *own) { kx::fx::free_texts(bytes(own), text_fields(rc)); }

// The own tags of a list: 709500 and the table's.  False when a text could
// not be copied.
bool set_own(const RenderClass &rc, Effect *own, KxTAG *t) {
    if (t->ident == KxEFA_Abort) {
        // The pointer itself is kept, not the flag's value, so the flag must live as long as the
        // object may render.
        own->abort = reinterpret_cast<KxLONG *>(t->value);
        return true;
    }
    const Attr *a = attr_of(rc, t->ident);
    // A tag outside the table counts as success, which lets KxCreate run over the superclasses'
    // tags without failing.
    return !a || set_attr(own, *a, t->value);
}

bool is_own(const RenderClass &rc, KxULONG tag) { return tag == KxEFA_Abort || attr_of(rc, tag); }

// ---------------------------------------------------------------------------
// Root messages

KX_HANDLER KxTAGDATA KxCreate(RenderClass &rc, KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    auto *own = static_cast<Effect *>(KxInstData(cl, obj));
    // Runs before the tags so that they can override it. Texts it fills in must be null or strings
    // that KxStrFree can take, because set_text and free_texts release them that way.
    if (rc.defaults) rc.defaults(own);
    // Tags of the superclasses were theirs at creation: they do not go up
    // again.  A setting whose text could not be kept fails the creation.
    for (KxTAG *t : kx::Tags(tags)) {
        if (set_own(rc, own, t)) continue;
        free_texts(rc, own);
        KxInheritA(cl, obj, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    return kx::word(obj);
}

// The copy's texts are its own; a copy that cannot have them is not made.
KX_HANDLER KxTAGDATA KxCopy(const RenderClass &rc, KxCLASS *cl, KxOBJ obj, KxTAGDATA p1,
                           KxTAGDATA p2, KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!copy) return 0;
    auto *from = static_cast<Effect *>(KxInstData(cl, obj));
    auto *own = static_cast<Effect *>(KxInstData(cl, copy));
    if (!copy_texts(bytes(own), bytes(from), text_fields(rc))) {
        KxInheritA(cl, copy, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    return kx::word(copy);
}

// The source's fields, with copies of its texts; nothing changes when they
// cannot be had.
KX_HANDLER KxTAGDATA KxAssign(const RenderClass &rc, KxCLASS *cl, KxOBJ obj, KxTAGDATA p1,
                             KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA same = KxInheritA(cl, obj, KxRM_ASSIGN, p1, p2, tags);
    // An answer other than 1 is passed back and this class's part stays untouched. After a 1, tags
    // is the source object and not a list.
    if (same != 1) return same;
    auto *own = static_cast<Effect *>(KxInstData(cl, obj));
    auto *from = static_cast<Effect *>(KxInstData(cl, reinterpret_cast<KxOBJ>(tags)));
    return assign_part(bytes(own), bytes(from), rc.size, text_fields(rc)) ? same : 0;
}

KX_HANDLER KxTAGDATA KxSet(const RenderClass &rc, KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    auto *own = static_cast<Effect *>(KxInstData(cl, obj));
    return kx::walk_attrs(cl, obj, KxRM_SET, tags, [&rc, own](KxTAG *t) {
        if (!is_own(rc, t->ident)) return false;
        // A text that could not be copied keeps the one before (reported
        // by the allocator).
        set_own(rc, own, t);
        return true;
    });
}

KX_HANDLER KxTAGDATA KxGet(const RenderClass &rc, KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    auto *own = static_cast<Effect *>(KxInstData(cl, obj));
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [&rc, own](KxTAG *t) {
        auto put = [t](KxTAGDATA v) {
            kx::put(t, v);
        };
        switch (t->ident) {
        case KxEFA_Abort: put(kx::word(own->abort)); return true;
        case KxPOA_Channels:
            // The hooks are optional: where one is missing, false tells walk_attrs that the tag
            // was not answered here.
            if (!rc.needs) return false;
            put(kx::word(rc.needs(own)));
            return true;
        case KxPOA_BorderX:
        case KxPOA_BorderY:
            if (!rc.border) return false;
            put(kx::word(rc.border(own)));
            return true;
        case KxPOA_FactorX:
        case KxPOA_FactorY: {
            double f = 0;
            if (!rc.factor || !rc.factor(own, &f)) return false;
            if (t->value) *reinterpret_cast<double *>(t->value) = f;
            return true;
        }
        default: break;
        }
        const Attr *a = attr_of(rc, t->ident);
        if (!a) return false;
        get_attr(own, *a, t->value);
        return true;
    });
}

// 761000 and 761001: the own attributes travel through the transfer
// class's typed messages, every other tag through the superclass.
KX_HANDLER KxTAGDATA KxTransfer(const RenderClass &rc, KxCLASS *cl, KxOBJ obj, KxULONG msg,
                               KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    // The first tag alone decides. A null list, or one that starts with a tag of another class,
    // goes up unchanged.
    const Attr *a = tags ? attr_of(rc, tags->ident) : nullptr;
    if (!a) return KxInheritA(cl, obj, msg, p1, p2, tags);
    const bool write = msg == KxAXM_WRITETAG;
    KxULONG typed = 0;
    switch (a->kind) {
    case Kind::Integer:
    case Kind::Size: typed = write ? KxAXM_WRITEINT : KxAXM_READINT; break;
    case Kind::Text:
    case Kind::OptionalText:
        // Nothing to read a text into.
        if (!write && !tags->value) return 1;
        typed = write ? KxAXM_WRITESTRING : KxAXM_READSTRING;
        break;
    case Kind::Double:
    case Kind::Accuracy: typed = write ? KxAXM_WRITEDOUBLE : KxAXM_READDOUBLE; break;
    case Kind::Colour: typed = write ? KxAXM_WRITECOLOR : KxAXM_READCOLOR; break;
    }
    // The tag goes along by address, so the typed message has both its ident and its value. p2 is
    // passed on for a read; a write sends 0 in its place.
    return plugin::class_message(KxATTRXFER_CLID, typed, p1, write ? 0 : p2, kx::word(tags));
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    RenderClass *table = table_of(cl);
    if (!table) return KxInheritA(cl, obj, msg, p1, p2, tags);
    RenderClass &rc = *table;
    switch (msg) {
    case KxRM_CREATE: return KxCreate(rc, cl, obj, p1, p2, tags);
    // The class answers this itself: only its own record closes its
    // catalogue and forgets the class.
    case KxRCM_FREECLASS: rc.registration.free_class(obj); return 0;
    default: break;
    }
    // Must come before KxInstData: past this test obj is an instance with an Effect part.
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    auto *own = static_cast<Effect *>(KxInstData(cl, obj));
    switch (msg) {
    case KxRM_DELETE:
        free_texts(rc, own);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    case KxRM_COPY: return KxCopy(rc, cl, obj, p1, p2, tags);
    case KxRM_ASSIGN: return KxAssign(rc, cl, obj, p1, p2, tags);
    case KxRM_SET: return KxSet(rc, cl, obj, tags);
    case KxRM_GET: return KxGet(rc, cl, obj, tags);
    case KxPOM_RENDER: {
        // Render code can then read through own->abort without a null test. The pointer to the
        // shared zero flag stays in the object for later renders.
        if (!own->abort) own->abort = &canceled;
        // r lives to the end of this block, so its destructor frees the accessors and buffers and
        // ends the progress after rc.render has returned, on success and failure alike.
        Render r(rc, own, reinterpret_cast<KxOBJ>(p1), tags);
        r.set_matrix(reinterpret_cast<const KxMATRIX *>(p2));
        return rc.render ? rc.render(own, r) : 0;
    }
    case KxAXM_WRITETAG:
    case KxAXM_READTAG: return KxTransfer(rc, cl, obj, msg, p1, p2, tags);
    default:
        // One extra message per class. It is compared last, so a number already used by a case
        // above would not reach on_message.
        if (rc.on_message && msg == rc.message) return rc.on_message(own, obj, p1, p2, tags);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

int register_render_class(RenderClass &rc, KxAPP *app) {
    if (rc.registration.registered()) return 1;
    // The bases and prepare run ahead of the class's own definition. A failure returns 0 with this
    // class not defined, and the next call starts over.
    for (plugin::RegisterFn base : rc.bases)
        if (!base(app)) return 0;
    if (rc.prepare && !rc.prepare(app)) return 0;
    // One slot is needed for the closing null: an array of 4 takes at most 3 channels. This also
    // bounds n in the loop below.
    if (rc.channels.size() >= rc.channel_names.size()) return 0;
    return rc.registration.define(
        app, {}, {},
        [&rc](KxLOCALESTR *) {
            return KxClassCreate(KxPOSTPROC_CLID, rc.id, dispatch, static_cast<KxULONG>(rc.size),
                                 KxRCA_Data, &rc, KxTAG_END);
        },
        [&rc](KxCLASS *) {
            std::size_t n = 0;
            for (KxCLID channel : rc.channels) {
                const char *name = nullptr;
                KxGetClassAttrs(channel, KxRCA_Name, &name, KxTAG_END);
                rc.channel_names[n++] = name;
            }
            rc.channel_names[n] = nullptr;
        });
}

const char *const *channel_needs(const RenderClass &rc) { return rc.channel_names.data(); }

// ---------------------------------------------------------------------------
// The image protocol

Render::Render(const RenderClass &rc, Effect *own, KxOBJ context, KxTAG *tags)
    : rc_(rc), own_(own), context_(context) {
    tags_ = tags;
    KxTAGDATA progress = 0;
    // Progress is optional: without the tag progress_ is null and begin does nothing. The image is
    // not fetched here, so open must succeed before the calls that use it.
    if (tags) KxTagGet(tags, KxPOT_Progress, &progress, KxTAG_END);
    progress_ = reinterpret_cast<KxOBJ>(progress);
}

Render::~Render() {
    // Released in the reverse order of acquiring. to_raw_class tells whether the raw image class
    // or the image itself takes the accessor back.
    for (int i = nheld_; i-- > 0;) {
        auto *a = reinterpret_cast<KxTAG *>(held_[i].accessor);
        if (held_[i].to_raw_class)
            KxSendClassMsgA(KxRAWIMAGE_CLID, KxIDM_FREEACCESSOR, 0, 0, a);
        else
            KxSendMsgA(image_, KxIDM_FREEACCESSOR, 0, 0, a);
    }
    for (int i = nblocks_; i-- > 0;) KxFreeMem(blocks_[i].at, blocks_[i].size);
    // Sent when begin got as far as its own message, so that the two stay paired.
    if (begun_) send(progress_, KxPGM_END, 0);
}

KxTAGDATA Render::send(KxOBJ obj, KxULONG msg, KxTAGDATA argument) {
    return KxSendMsgA(obj, msg, 0, 0, reinterpret_cast<KxTAG *>(argument));
}

bool Render::open() {
    KxTAGDATA image = 0;
    // Without a context image stays null, and the render fails below just as for a context that
    // has no image.
    if (context_) KxGetAttrs(context_, KxRXA_Image, &image, KxTAG_END);
    image_ = reinterpret_cast<KxOBJ>(image);
    if (!image_) {
        KX_ERROR(rc_.module, "%s", kNoImage);
        return false;
    }
    KxTAGDATA w = 0, h = 0;
    KxGetAttrs(image_, KxIDA_Width, &w, KxIDA_Height, &h, KxTAG_END);
    width_ = static_cast<KxLONG>(w);
    height_ = static_cast<KxLONG>(h);
    // A size of zero passes. The test follows the narrowing to KxLONG, so a size that turns
    // negative there is refused too.
    if (width_ < 0 || height_ < 0) {
        KX_ERROR(rc_.module, "Image size %ld x %ld", static_cast<long>(width_),
                 static_cast<long>(height_));
        return false;
    }
    return true;
}

void Render::begin() {
    // Needs open first, since the height sent as the progress total is set there. A second call
    // does nothing.
    if (!progress_ || begun_) return;
    send(progress_, KxPGM_BEGIN, kx::word(height_));
    KxSetAttrs(progress_, KxPGA_Label, rc_.registration.text(0), KxTAG_END);
    begun_ = true;
}

bool Render::choose(const char *name) {
    if (name && KxSendMsgA(image_, KxLYM_SELECTBYNAME, 0, 0,
                           reinterpret_cast<KxTAG *>(const_cast<char *>(name)))) {
        // The caller's pointer is kept for later error texts, not a copy, so the string must
        // outlive the reads and writes.
        chosen_ = name;
        return true;
    }
    KX_ERROR(rc_.module, "No channel \"%.64s\" in the image", name ? name : "");
    return false;
}

int Render::components() {
    KxTAGDATA n = 0;
    KxGetAttrs(image_, KxIDA_Components, &n, KxTAG_END);
    // A single component gives 1 and other answers give 3: a 0, left when the image fills nothing
    // in, also counts as three.
    return n == 1 ? 1 : 3;
}

bool Render::read(KxLONG row, int n, double *buffer) {
    // Works on the channel selected last, by choose or by pixels, so an effect that alternates
    // between channels must choose again before it goes on reading or writing.
    if (KxSendMsgA(image_, KxIDM_GETROWDOUBLE, kx::word(row), kx::word(n),
                   reinterpret_cast<KxTAG *>(buffer)))
        return true;
    KX_ERROR(rc_.module, "Row %ld of channel \"%.64s\" cannot be read", static_cast<long>(row),
             chosen_ ? chosen_ : "");
    return false;
}

bool Render::write(KxLONG row, int n, const double *buffer) {
    if (KxSendMsgA(image_, KxIDM_SETROWDOUBLE, kx::word(row), kx::word(n),
                   reinterpret_cast<KxTAG *>(const_cast<double *>(buffer))))
        return true;
    KX_ERROR(rc_.module, "Row %ld of channel \"%.64s\" cannot be written", static_cast<long>(row),
             chosen_ ? chosen_ : "");
    return false;
}

bool Render::pixels(const char *channel, int components, bool write, bool to_raw_class,
                    Pixels *p) {
    *p = {};
    if (!channel || !KxSendMsgA(image_, KxLYM_SELECTBYNAME, 0, 0,
                                reinterpret_cast<KxTAG *>(const_cast<char *>(channel)))) {
        KX_ERROR(rc_.module, "No channel \"%.64s\" in the image", channel ? channel : "");
        return false;
    }
    chosen_ = channel;
    KxTAGDATA n = 0;
    KxGetAttrs(image_, KxIDA_Components, &n, KxTAG_END);
    // No conversion is made, so the count must match exactly: a caller that wants 3 components is
    // refused a channel of 1.
    if (n != static_cast<KxTAGDATA>(components)) {
        KX_ERROR(rc_.module, "Channel \"%.64s\" has %ld components, not %d", channel,
                 static_cast<long>(n), components);
        return false;
    }
    // Tested before asking, so that no accessor is obtained without a slot to remember it for the
    // destructor.
    if (nheld_ == kAccessors) {
        KX_ERROR(rc_.module, "Cannot hold more than %d pixel accessors", kAccessors);
        return false;
    }
    KxTAGDATA accessor =
        write ? KxSendMsg3(image_, KxIDM_PIXELACCESSOR, 0, 0, KxIDA_GetPixel, &p->get,
                           KxIDA_PutPixel, &p->put, KxTAG_END)
              : KxSendMsg3(image_, KxIDM_PIXELACCESSOR, 0, 0, KxIDA_GetPixel, &p->get, KxTAG_END);
    // Recorded before the checks below, so an accessor that came without its functions is still
    // freed by the destructor.
    if (accessor) held_[nheld_++] = {reinterpret_cast<void *>(accessor), to_raw_class};
    if (!accessor || !p->get || (write && !p->put)) {
        KX_ERROR(rc_.module, "No pixel access to channel \"%.64s\"", channel);
        *p = {};
        return false;
    }
    p->accessor = reinterpret_cast<void *>(accessor);
    return true;
}

std::size_t Render::count(std::size_t rows, std::size_t columns, std::size_t per) {
    // An overflow gives SIZE_MAX instead of a wrapped product, and allocate refuses that count
    // with a report. 100 rows, 50 columns and 3 per pixel give 15000.
    if (columns && rows > SIZE_MAX / columns) return SIZE_MAX;
    const std::size_t n = rows * columns;
    if (per && n > SIZE_MAX / per) return SIZE_MAX;
    return n * per;
}

void *Render::allocate(std::size_t count, std::size_t size, bool cleared) {
    if (nblocks_ == kBuffers) {
        // Every effect asks for a fixed few buffers; more is a fault of the
        // effect, which must fail with a reason rather than silently.
        KX_ERROR(rc_.module, "Cannot Allocate more than %d buffers", kBuffers);
        return nullptr;
    }
    // An empty image still gets a block of one element, so a null answer means failure.
    if (count == 0) count = 1;
    // Dividing keeps the test itself from overflowing, and size must not be 0. With size 8, a
    // count of 1000 passes and takes 8000 bytes.
    if (count > static_cast<std::size_t>(LONG_MAX) / size) {
        KX_ERROR(rc_.module, "Cannot Allocate %zu times %zu bytes", count, size);
        return nullptr;
    }
    const long bytes = static_cast<long>(count * size);
    void *at = KxAllocMem(bytes, cleared ? KxMEMF_CLEAR : 0);
    // Kept with its size for KxFreeMem in the destructor, so callers must not free it. A failed
    // allocation takes no slot.
    if (at) blocks_[nblocks_++] = {at, bytes};
    return at;
}

} // namespace kx::fx
