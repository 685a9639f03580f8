// The shell of the effect models: one dispatcher for all of them, which
// finds its class's table in the class record.
#include "kxfxmodel.h"
#include "kxfxtexts.h"

#include "kxcolor.h"
#include "kxfile.h"
#include "kxmodel.h"
#include "kxobjio.h"
#include "kxwindow.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace kx::fx {
namespace {

// The object base's notices around a change of a numeric attribute.
constexpr KxULONG kBeforeChange = 70032, kChanged = 70006;
constexpr KxULONG kChangeAttr = 70002, kChangeType = 70003;
// The base's render messages.
constexpr KxULONG kRenderBegin = 1211001;
// A class id used for its name alone: a ColourChannel field starts with that name, and it stands
// in when a stored channel class cannot be named.
constexpr KxCLID kColourChannel = 431;

// Null when the class has no data yet or its data lacks the shell's signature. dispatch then hands
// the message to the superclass without touching a table, which matters while the class is being
// made.
ModelClass *table_of(KxCLASS *cl) {
    auto *mc = reinterpret_cast<ModelClass *>(cl->data);
    return mc && mc->signature == ModelClass::kSignature ? mc : nullptr;
}

const char *module(const ModelClass &mc) { return mc.class_name; }

// Points at this class's own part of the object; the offsets in Field count from here, not from
// the start of the object.
unsigned char *part(KxCLASS *cl, KxOBJ obj) {
    return static_cast<unsigned char *>(KxInstData(cl, obj));
}

// Nothing checks T: the caller must choose it by f.value, such as KxLONG for Integer, or the bytes
// are read as the wrong type.
template <class T> T &at(unsigned char *own, const Field &f) {
    return *reinterpret_cast<T *>(own + f.offset);
}

// The first row with the tag wins. Null marks a tag that is not the class's own: KxSet and KxGet
// leave it to the superclass, and KxCreate skips it.
const ModelAttr *attr_of(const ModelClass &mc, KxULONG tag) {
    for (const ModelAttr &a : mc.attrs)
        if (a.tag == tag) return &a;
    return nullptr;
}

KxULONG type_of(Value v) {
    switch (v) {
    case Value::Integer: return KxTID_INTEGER;
    case Value::Double: return KxTID_FLOAT;
    case Value::Colour: return KxTID_COLOR_RGB;
    case Value::Text: return KxTID_STRING;
    }
    return 0;
}

// Stays null when the class gives no name. The string is not a copy, so callers that keep it go
// through replace_text.
const char *colour_channel_name() {
    const char *name = nullptr;
    KxGetClassAttrs(kColourChannel, KxRCA_Name, &name, KxTAG_END);
    return name;
}

// ---------------------------------------------------------------------------
// Texts

TextFields text_fields(const ModelClass &mc) {
    TextFields t;
    for (const Field &f : mc.fields)
        if (f.value == Value::Text) t.add(f.offset);
    return t;
}

// The qualified name is needed: inside the unnamed namespace a plain free_texts finds this
// overload and hides the shared one outside it.
void free_texts(const ModelClass &mc, unsigned char *own) { kx::fx::free_texts(own, text_fields(mc)); }

// Replaces a text with a private copy of text (null for none); false, the
// old one kept, when no copy can be had.  The copy is made first: text may
// be the old one itself.
bool replace_text(char *&field, const char *text) {
    char *copy = nullptr;
    if (text && !(copy = KxStrDup(text))) return false;
    KxStrFree(field);
    field = copy;
    return true;
}

// ---------------------------------------------------------------------------
// Setting and getting

void store(const ModelAttr &a, const Field &f, unsigned char *own, KxTAGDATA value) {
    switch (f.value) {
    case Value::Integer: at<KxLONG>(own, f) = static_cast<KxLONG>(value); break;
    case Value::Double: {
        double d = *reinterpret_cast<const double *>(value);
        // The lower bound holds for both clamps, the upper for Unit alone: with Unit, -0.2 is
        // stored as 0.0 and 1.5 as 1.0, while NotNegative keeps 1.5.
        if (a.clamp != Clamp::None && d < 0.0) d = 0.0;
        if (a.clamp == Clamp::Unit && d > 1.0) d = 1.0;
        at<double>(own, f) = d;
        break;
    }
    case Value::Colour: at<KxCOLOR3>(own, f) = *reinterpret_cast<const KxCOLOR3 *>(value); break;
    case Value::Text: break;
    }
}

// One own attribute set: false when a text could not be copied (the
// allocator has reported it; the old one stays).
bool set_own(const ModelClass &mc, const ModelAttr &a, KxOBJ obj, unsigned char *own,
             KxTAGDATA value) {
    // a.field is a position in mc.fields, so inserting or reordering fields means renumbering the
    // attributes, the render arguments and the stored layouts too.
    const Field &f = mc.fields[static_cast<std::size_t>(a.field)];
    if (f.value == Value::Text) return replace_text(at<char *>(own, f), reinterpret_cast<const char *>(value));
    // A double or a colour is given by address: none, nothing to set.
    if (f.value != Value::Integer && !value) return true;
    // The notices go out even when the new value equals the old one, as nothing compares them.
    // This one is sent while the field still holds the old value.
    if (a.notice == Notice::Both)
        KxSendMsg(obj, kBeforeChange, kChangeAttr, a.tag, kChangeType, type_of(f.value), KxTAG_END);
    store(a, f, own, value);
    if (a.notice != Notice::None)
        KxSendMsgA(obj, kChanged, 0, 0, reinterpret_cast<KxTAG *>(static_cast<KxTAGDATA>(a.tag)));
    return true;
}

KX_HANDLER KxTAGDATA KxSet(const ModelClass &mc, KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    unsigned char *own = part(cl, obj);
    KxTAG *last = nullptr;
    // Own tags are set here and the others go up one at a time, in list order, so an own tag given
    // twice ends with its later value.
    for (KxTAG *t : kx::Tags(tags)) {
        if (const ModelAttr *a = attr_of(mc, t->ident)) {
            if (!set_own(mc, *a, obj, own, t->value)) last = t;
        } else if (KxInheritTag(cl, obj, KxRM_SET, t)) {
            last = t;
        }
    }
    // Sent once, after the whole list and with the whole list, even when a tag failed. The answer
    // is the last tag that failed, or 0 when none did.
    KxInheritA(cl, obj, KxMM_CHANGED, 0, 0, tags);
    return kx::word(last);
}

KxOBJ icon_of(ModelClass &mc) {
    if (mc.icon_object) return mc.icon_object;
    KxOBJ icon = KxObjectCreate(KxICON_CLID, KxIMA_Name, mc.icon, KxIMA_Width, 16, KxIMA_Height,
                                16, KxIMA_Depth, 8, KxTAG_END);
    // The class takes a reference of its own, which KxRCM_FREECACHE gives back. When the creation
    // fails the cache stays null, so the next request tries again.
    if (icon) KxSendMsgA(icon, KxRM_REF, 0, 0, nullptr);
    mc.icon_object = icon;
    return icon;
}

KX_HANDLER KxTAGDATA KxGet(ModelClass &mc, KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    unsigned char *own = part(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [&mc, own](KxTAG *t) {
        if (t->ident == KxRA_Icon) {
            kx::put(t, kx::word(icon_of(mc)));
            return true;
        }
        const ModelAttr *a = attr_of(mc, t->ident);
        if (!a) return false;
        const Field &f = mc.fields[static_cast<std::size_t>(a->field)];
        switch (f.value) {
        case Value::Integer: kx::put(t, kx::word(at<KxLONG>(own, f))); break;
        // The caller gets the model's own pointer: it must not free it, and a later set of this
        // attribute frees the string behind it.
        case Value::Text: kx::put(t, kx::word(at<char *>(own, f))); break;
        case Value::Double:
            if (t->value) *reinterpret_cast<double *>(t->value) = at<double>(own, f);
            break;
        case Value::Colour:
            if (t->value) *reinterpret_cast<KxCOLOR3 *>(t->value) = at<KxCOLOR3>(own, f);
            break;
        }
        return true;
    });
}

// ---------------------------------------------------------------------------
// Creation, deletion, copies

// The defaults of a new model; false when a text could not be had.
bool set_defaults(const ModelClass &mc, unsigned char *own) {
    const char *channel = nullptr;
    for (const Field &f : mc.fields) {
        switch (f.value) {
        case Value::Integer: at<KxLONG>(own, f) = static_cast<KxLONG>(f.number); break;
        case Value::Double: at<double>(own, f) = f.number; break;
        case Value::Colour: break; // the cleared new object's
        case Value::Text: {
            const char *text = nullptr;
            if (f.text == Start::Empty) text = "";
            if (f.text == Start::ColourChannel) {
                if (!channel) channel = colour_channel_name();
                text = channel;
            }
            if (!replace_text(at<char *>(own, f), text)) return false;
            break;
        }
        }
    }
    return true;
}

// "<prefix><number>" in a block that fits it, or null.
char *default_name(const ModelClass &mc, unsigned long number) {
    const char *prefix = mc.plain_name ? mc.plain_name : mc.registration.text(0);
    // The first call just measures. A prefix "Model" and the number 3 give n = 6, so the block
    // takes 7 bytes with the ending zero.
    const int n = std::snprintf(nullptr, 0, "%s%lu", prefix, number);
    if (n < 0) return nullptr;
    auto *name = static_cast<char *>(KxAllocMem(n + 1L, 0));
    if (name) std::snprintf(name, static_cast<std::size_t>(n) + 1, "%s%lu", prefix, number);
    return name;
}

// Undoes a creation that failed after the superclass had made the object. The deletion goes
// straight to the superclass and not through dispatch, so the texts must be freed here first.
void delete_part(const ModelClass &mc, KxCLASS *cl, KxOBJ obj, KxTAGDATA p1) {
    free_texts(mc, part(cl, obj));
    KxInheritA(cl, obj, KxRM_DELETE, p1, 0, nullptr);
}

KX_HANDLER KxTAGDATA KxCreate(ModelClass &mc, KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2,
                              KxTAG *tags) {
    // The number is taken whether or not the creation succeeds.
    const unsigned long number = mc.counter++;
    char *name = default_name(mc, number);
    if (!name) return 0;
    // The default name comes first and the caller's list is chained behind it, so a name given by
    // the caller follows this one in the same creation.
    KxTAG first[] = {{KxRA_Name, kx::word(name)}, {KxTAG_MORE, kx::word(tags)}};
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, first));
    KxFreeMem(name, static_cast<long>(std::strlen(name) + 1));
    if (!obj) return 0;
    unsigned char *own = part(cl, obj);
    // Defaults come before the caller's tags; the other way round they would overwrite the values
    // given.
    bool ok = set_defaults(mc, own);
    // The superclasses saw the other tags at creation.
    for (KxTAG *t : kx::Tags(tags)) {
        if (!ok) break;
        if (const ModelAttr *a = attr_of(mc, t->ident)) ok = set_own(mc, *a, obj, own, t->value);
    }
    if (!ok) {
        delete_part(mc, cl, obj, p1);
        return 0;
    }
    return kx::word(obj);
}

// The copy's texts are its own; a copy that cannot have them is deleted.
KX_HANDLER KxTAGDATA KxCopy(const ModelClass &mc, KxCLASS *cl, KxOBJ obj, KxTAGDATA p1,
                            KxTAGDATA p2, KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!copy) return 0;
    if (!copy_texts(part(cl, copy), part(cl, obj), text_fields(mc))) {
        KxInheritA(cl, copy, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    return kx::word(copy);
}

// The superclass refuses a source of another class before anything
// changes; the source's texts are copied before the receiver's go, and
// when they cannot be had the receiver stays as it was.
KX_HANDLER KxTAGDATA KxAssign(const ModelClass &mc, KxCLASS *cl, KxOBJ obj, KxTAGDATA p1,
                              KxTAGDATA p2, KxTAG *tags) {
    const KxTAGDATA same = KxInheritA(cl, obj, KxRM_ASSIGN, p1, p2, tags);
    if (same != 1) return same;
    // In this message tags is no list: it carries the source object.
    auto source = reinterpret_cast<KxOBJ>(tags);
    return assign_part(part(cl, obj), part(cl, source), mc.size, text_fields(mc)) ? same : 0;
}

// ---------------------------------------------------------------------------
// Rendering

KX_HANDLER KxTAGDATA KxRenderBegin(const ModelClass &mc, KxCLASS *cl, KxOBJ obj, KxTAGDATA p1,
                                   KxTAGDATA p2, KxTAG *tags) {
    // Bounds the three arrays below. A table with more arguments gets 0 and no render object, so a
    // ninth argument needs a larger kMax.
    constexpr std::size_t kMax = 8;
    if (mc.render.size() > kMax) return 0;
    unsigned char *own = part(cl, obj);
    // The tags point into arrays on this frame, so whatever the render object keeps must be copied
    // before KxInheritA returns.
    KxTAG list[kMax + 1];
    double doubles[kMax];
    KxCOLOR3 colours[kMax];
    std::size_t n = 0;
    for (const RenderArg &r : mc.render) {
        const Field &f = mc.fields[static_cast<std::size_t>(r.field)];
        KxTAGDATA v = 0;
        switch (f.value) {
        case Value::Integer: v = kx::word(at<KxLONG>(own, f)); break;
        case Value::Text: v = kx::word(at<char *>(own, f)); break;
        case Value::Double:
            // Slot n belongs to this argument alone, so two doubles do not share an address. The
            // addition touches the passed copy: a stored 2.0 with add 1 goes out as 3.0 and the
            // field stays 2.0.
            doubles[n] = at<double>(own, f) + r.add;
            v = kx::word(&doubles[n]);
            break;
        case Value::Colour:
            colours[n] = at<KxCOLOR3>(own, f);
            v = kx::word(&colours[n]);
            break;
        }
        list[n++] = {r.tag, v};
    }
    list[n] = {KxTAG_MORE, kx::word(tags)};
    return KxInheritA(cl, obj, kRenderBegin, p1, p2 ? p2 : mc.render_class, list);
}

// ---------------------------------------------------------------------------
// The stored form

KxOBJ file_of(KxTAG *tags) {
    const KxTAG *t = tags ? KxTagFind(KxRA_FileObject, tags) : nullptr;
    return t ? reinterpret_cast<KxOBJ>(t->value) : nullptr;
}

bool write_text(const ModelClass &mc, KxOBJ file, const char *text) {
    // The ending zero is neither counted nor written: "Alpha" goes out as the number 5 and five
    // bytes.
    const std::size_t n = text ? std::strlen(text) : 0;
    if (n > static_cast<std::size_t>(kMaxName)) {
        KX_ERROR(module(mc), "Name of %zu bytes too long to be stored", n);
        return false;
    }
    if (!KxFileCall(file, KxFM_WRITELONG, static_cast<KxLONG>(n))) return false;
    return n == 0 || KxSendMsg(file, KxFM_WRITE, KxFA_Buffer, text, KxFA_Length, n, KxTAG_END);
}

bool write_fields(const ModelClass &mc, KxOBJ file, unsigned char *own) {
    if (mc.layouts.empty()) return true;
    // The order of this layout is the order in the file. Changing it takes a new layout with a
    // higher version in front, while the old one stays for reading old files.
    for (const Stored &s : mc.layouts.front().fields) {
        const Field &f = mc.fields[static_cast<std::size_t>(s.field)];
        bool ok = false;
        switch (s.form) {
        case Form::Long: ok = KxFileCall(file, KxFM_WRITELONG, at<KxLONG>(own, f)); break;
        case Form::Double: ok = KxFileCall(file, KxFM_WRITEFLOAT, &at<double>(own, f)); break;
        case Form::Colour: ok = KxColor3Write(&at<KxCOLOR3>(own, f), file); break;
        case Form::Text:
        case Form::TextNotNull: ok = write_text(mc, file, at<char *>(own, f)); break;
        case Form::Percent:
        case Form::ClassName: break; // read only
        }
        if (!ok) return false;
    }
    return true;
}

// A stored text: its length, then its bytes, read whole.  None (length 0
// or less) leaves the field null; a length beyond the longest name or
// beyond the end of the file fails the read, reported, with the field null.
bool read_text(const ModelClass &mc, KxOBJ file, char *&field) {
    KxStrFree(field);
    field = nullptr;
    KxLONG n = 0;
    if (!KxFileCall(file, KxFM_READLONG, &n)) return false;
    if (n <= 0) return true;
    if (n > kMaxName) {
        KX_ERROR(module(mc), "Stored name of %ld bytes is longer than %ld", static_cast<long>(n),
                 static_cast<long>(kMaxName));
        return false;
    }
    auto *bytes = static_cast<char *>(KxAllocMem(n + 1L, 0));
    if (!bytes) return false;
    const bool ok = KxSendMsg(file, KxFM_READ, KxFA_Buffer, bytes, KxFA_Length, n, KxTAG_END) != 0;
    bytes[n] = '\0';
    if (ok)
        field = KxStrDup(bytes);
    else
        KX_ERROR(module(mc), "Stored name of %ld bytes is cut short", static_cast<long>(n));
    KxFreeMem(bytes, n + 1L);
    return ok && field;
}

// A class id stored for a channel: its class's name, or the colour
// channel's (reported) when no class of that id is there.
bool read_class_name(const ModelClass &mc, KxOBJ file, char *&field) {
    KxLONG id = 0;
    if (!KxFileCall(file, KxFM_READLONG, &id)) return false;
    const auto clid = static_cast<KxCLID>(id);
    const char *name = nullptr;
    if (KxClassFind(clid)) KxGetClassAttrs(clid, KxRCA_Name, &name, KxTAG_END);
    if (!name) {
        name = colour_channel_name();
        KX_ERROR(module(mc), "No channel class %lu: the channel is \"%s\"",
                 static_cast<unsigned long>(clid), name ? name : "");
    }
    return replace_text(field, name);
}

bool read_fields(const ModelClass &mc, KxOBJ file, unsigned char *own, KxULONG version) {
    const Layout *layout = nullptr;
    // The first match is taken, which is why newest first matters: with layouts for versions 3 and
    // 1, a stored version 2 passes over 3 and is read by 1.
    for (const Layout &l : mc.layouts)
        if (l.version <= version) {
            layout = &l;
            break;
        }
    // No layout reaches back that far: nothing is read, the fields keep their present values and
    // the read succeeds.
    if (!layout) return true;
    for (const Stored &s : layout->fields) {
        const Field &f = mc.fields[static_cast<std::size_t>(s.field)];
        bool ok = false;
        switch (s.form) {
        case Form::Long: ok = KxFileCall(file, KxFM_READLONG, &at<KxLONG>(own, f)); break;
        case Form::Double: ok = KxFileCall(file, KxFM_READFLOAT, &at<double>(own, f)); break;
        case Form::Colour: ok = KxColor3Read(&at<KxCOLOR3>(own, f), file); break;
        case Form::Text: ok = read_text(mc, file, at<char *>(own, f)); break;
        // A stored length of 0 leaves the field null, and then a copy of "" is put in. A failed
        // read does not get that far.
        case Form::TextNotNull:
            ok = read_text(mc, file, at<char *>(own, f)) &&
                 (at<char *>(own, f) || replace_text(at<char *>(own, f), ""));
            break;
        case Form::Percent: {
            KxLONG percent = 0;
            ok = KxFileCall(file, KxFM_READLONG, &percent);
            // A stored 45 becomes 0.45.
            if (ok) at<double>(own, f) = static_cast<double>(percent) / 100.0;
            break;
        }
        case Form::ClassName: ok = read_class_name(mc, file, at<char *>(own, f)); break;
        }
        // A failure ends the read at once, since the file position no longer fits the fields that
        // follow. Fields already read keep their new values.
        if (!ok) return false;
    }
    return true;
}

KX_HANDLER KxTAGDATA KxStore(const ModelClass &mc, KxCLASS *cl, KxOBJ obj, KxULONG msg,
                             KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ file = file_of(tags);
    // The superclass goes first for reading and writing alike, so both find its data ahead of this
    // class's fields in the file.
    if (!file || !KxInheritA(cl, obj, msg, p1, p2, tags)) return 0;
    if (msg == KxRM_WRITE) return write_fields(mc, file, part(cl, obj)) ? 1 : 0;
    const KxULONG version = KxVersionForClid(mc.id, tags);
    // A newer version may have a layout that this table does not describe, so it is refused rather
    // than read with the newest known one.
    if (version > mc.version) {
        KX_ERROR(module(mc), "Stored version %lu is newer than %lu",
                 static_cast<unsigned long>(version), static_cast<unsigned long>(mc.version));
        return 0;
    }
    return read_fields(mc, file, part(cl, obj), version) ? 1 : 0;
}

// ---------------------------------------------------------------------------

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    ModelClass *table = table_of(cl);
    if (!table) return KxInheritA(cl, obj, msg, p1, p2, tags);
    ModelClass &mc = *table;
    switch (msg) {
    case KxRM_CREATE: return KxCreate(mc, cl, obj, p1, p2, tags);
    // Answered here, for the class's own record only, and not passed on.
    case KxRCM_FREECLASS: mc.registration.free_class(obj); return 0;
    case KxRCM_FREECACHE:
        // Just the class's own record drops the cached icon; the same message for another record
        // leaves it in place.
        if (mc.registration.owns(obj) && mc.icon_object) {
            KxSendMsgA(mc.icon_object, KxRM_UNREF, 0, 0, nullptr);
            mc.icon_object = nullptr;
        }
        return mc.freecache_answer;
    case KxRM_MAKETAGLIST:
    case KxRM_FREETAGLIST:
    case KxRM_NAMEFORTAG:
    case KxRM_FINDTAGDESCR:
    case KxRM_FINDTAGDESCRBYNAME:
        if (mc.public_attrs) return KxPublishedAttrs(cl, obj, msg, p1, p2, tags, mc.public_attrs);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default: break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_DELETE:
        // The texts go first: once the superclass has deleted the object, its part can no longer
        // be read.
        free_texts(mc, part(cl, obj));
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    case KxRM_SET: return KxSet(mc, cl, obj, tags);
    case KxRM_GET: return KxGet(mc, cl, obj, tags);
    case KxRM_READ:
    case KxRM_WRITE: return KxStore(mc, cl, obj, msg, p1, p2, tags);
    case KxRM_COPY: return KxCopy(mc, cl, obj, p1, p2, tags);
    case KxRM_ASSIGN:
        if (mc.assigns) return KxAssign(mc, cl, obj, p1, p2, tags);
        break;
    case kRenderBegin: return KxRenderBegin(mc, cl, obj, p1, p2, tags);
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KxCLASS *create_class(ModelClass &mc) {
    // A catalogue class fills this exactly: name, organization, library, version, name,
    // description, data and the end mark. The version goes in at one of two places or not at all,
    // so a further tag needs a larger array.
    KxTAG tags[8];
    int n = 0;
    tags[n++] = {KxRCA_Name, kx::word(mc.class_name)};
    if (mc.plain_name) {
        tags[n++] = {KxRCA_Description, kx::word(mc.plain_name)};
        tags[n++] = {KxRCA_Version, mc.version};
        tags[n++] = {KxRCA_Data, kx::word(&mc)};
        tags[n] = {KxTAG_END, 0};
        return KxClassCreateA(mc.super, mc.id, dispatch, static_cast<KxULONG>(mc.size), tags);
    }
    tags[n++] = {KxRCA_Organization, kx::word("Tarnwell")};
    tags[n++] = {KxRCA_Library, kx::word(mc.library)};
    if (mc.version_tag == VersionTag::BeforeClassName) tags[n++] = {KxRCA_Version, mc.version};
    tags[n++] = {KxRCA_Name, kx::word(mc.registration.text(1))};
    tags[n++] = {KxRCA_Description, kx::word(mc.registration.text(1))};
    if (mc.version_tag == VersionTag::Last) tags[n++] = {KxRCA_Version, mc.version};
    // The table's address becomes the class's data, where table_of looks for it, so mc must
    // outlive the class.
    tags[n++] = {KxRCA_Data, kx::word(&mc)};
    tags[n] = {KxTAG_END, 0};
    return KxClassCreateA(mc.super, mc.id, dispatch, static_cast<KxULONG>(mc.size), tags);
}

} // namespace

int register_model_class(ModelClass &mc, KxAPP *app) {
    if (!mc.registration.registered()) {
        for (plugin::RegisterFn base : mc.bases)
            if (!base(app)) return 0;
        if (!mc.registration.create(app, [&mc](KxLOCALESTR *) { return create_class(mc); }))
            return 0;
        // A class made anew has to be announced again, even when an earlier one made from this
        // table was accepted.
        mc.announced = false;
    }
    if (!mc.announce || mc.announced) return 1;
    // A refusal leaves the class registered, so the next call skips the creation and comes
    // straight here.
    mc.announced =
        plugin::class_message(mc.super, KxMSGNUM(mc.super, 2), 0, 0, static_cast<KxTAGDATA>(mc.id)) !=
        0;
    return mc.announced ? 1 : 0;
}

} // namespace kx::fx
