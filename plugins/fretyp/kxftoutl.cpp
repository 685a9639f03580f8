// The text outline object kxftoutl (1795), an outline (592) that owns one
// FreeType font (1794) and stores it with itself.
#include "kxfretyp_int.h"
#include "kxfile.h"
#include "kxmodel.h"
#include "kxobj.h"

#include <cstdio>

namespace {

// Keeps one font per outline object and passes the object's life cycle on to it: creation, change,
// copy, storage and deletion. dispatch hands each message with a case of its own to a handler and
// sends the rest to the superclass. References to fonts are taken and released in hold alone, so
// the handlers change an existing font through it. Creation makes a default font first and then
// applies the caller's tags, so that a font given there replaces it. Writing and reading must keep
// the same order: superclass part, presence word, font.
constexpr const char *kModule = "kxftoutl";

enum { kDefaultName, kClassName, kTextCount };
KxLOCALESTR texts[] = {{"DefaultName", "Freetype outline", 0}, {"ClassName", "Freetype", 0}};
kx::ClassRegistration registration("kxfretyp", "kxftoutl", texts, kTextCount);

// Numbers the default names of the class's objects, from 0.
unsigned counter = 0;

struct FtOutline {
    KxOBJ font; // one reference held, or null
};

FtOutline *own(KxCLASS *cl, KxOBJ obj) { return static_cast<FtOutline *>(KxInstData(cl, obj)); }

void ref(KxOBJ o) { KxSendMsgA(o, KxRM_REF, 0, 0, nullptr); }
void unref(KxOBJ o) { KxSendMsgA(o, KxRM_UNREF, 0, 0, nullptr); }

// The new font is referenced before the old one is released, so that a font
// replaced with itself stays.
void hold(FtOutline *o, KxOBJ font) {
    // Null is a valid new font: nothing is referenced, and the call just drops the font held, as
    // at deletion.
    if (font) ref(font);
    // The field already has its new value when the old font is released, so anything that runs
    // during the release finds no pointer to the old one here.
    KxOBJ old = o->font;
    o->font = font;
    if (old) unref(old);
}

// Only a font can be the outline's font.
bool is_font(KxOBJ font) {
    // Null passes, because setting it takes the font away. A class record is refused even if it is
    // the font class's own, since the outline needs an object.
    if (!font || (!KxIsClassRecord(font) && KxObjectIsOfKind(font, KxFONT_CLID))) return true;
    KX_ERROR(kModule, "Not a font: %.100s", font->name ? font->name : "");
    return false;
}

// Serves both creation and later changes. The lambda's answer tells whether a tag is dealt with
// here; while creating, each tag counts as dealt with, because the superclass has already received
// the list with KxRM_CREATE.
KX_HANDLER KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags, bool creating) {
    FtOutline *o = own(cl, obj);
    auto own_item = [&](KxTAG *t) {
        if (t->ident != KxOLA_Font) return creating;
        auto font = reinterpret_cast<KxOBJ>(t->value);
        // A refused font has been reported and the old one stays. The tag still counts as taken.
        if (!is_font(font)) return true;
        hold(o, font);
        // Sent after hold, so that whoever reacts to the change and asks for the font gets the new
        // one.
        if (!creating) KxSendMsg(obj, KxMM_CHANGED, KxOLA_Font, font, KxTAG_END);
        return true;
    };
    if (creating) {
        for (KxTAG *t : kx::Tags(tags)) own_item(t);
        return 0;
    }
    return kx::walk_attrs(cl, obj, KxRM_SET, tags, own_item);
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    char name[KxFT_NAMESIZE];
    std::snprintf(name, sizeof name, "%s%u", registration.text(kDefaultName), counter++);
    // The default name stands before the caller's list, which is chained on with KxTAG_MORE. With
    // the built-in text the first object is named "Freetype outline0". Both name and named are
    // locals, so they last only for this call.
    KxTAG named[] = {{KxRA_Name, kx::word(name)}, {KxTAG_MORE, kx::word(tags)}};
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, named));
    if (!obj) return 0;
    // Without a font of its own the outline still exists (its font is null).
    if (KxOBJ font = KxObjectCreate(KxFTFONT_CLID, KxTAG_END)) hold(own(cl, obj), font);
    set(cl, obj, tags, true);
    return kx::word(obj);
}

// The copy gets a copy of the font.
KX_HANDLER KxTAGDATA copy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto c = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!c) return 0;
    FtOutline *o = own(cl, c);
    KxOBJ font = o->font;
    // The pointer found in the new object belongs to the source outline and no reference was taken
    // for it. It is cleared first, so that hold does not release the source's font when it stores
    // the copy.
    o->font = nullptr;
    if (font) {
        auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(font, KxRM_COPY, p1, 0, nullptr));
        if (!copy) {
            // The half-made copy holds no font at this point, so the superclass's deletion is
            // enough.
            KxInheritA(cl, c, KxRM_DELETE, p1, 0, nullptr);
            return 0;
        }
        hold(o, copy);
    }
    return kx::word(c);
}

// After the outline's part: a word, 1 when the font's whole stored form
// follows, 0 when the object has none.
KX_HANDLER KxTAGDATA write(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ file = kxft::file_of(tags);
    if (!file || !KxInheritA(cl, obj, KxRM_WRITE, p1, p2, tags)) return 0;
    KxOBJ font = own(cl, obj)->font;
    // The word goes out even without a font, because read expects it before it decides whether to
    // load one.
    if (!KxFileCall(file, KxFM_WRITEWORD, font ? 1 : 0)) return 0;
    if (!font) return 1;
    return KxSendMsgA(font, KxRM_WRITE, p1, p2, tags) ? 1 : 0;
}

// A stored font is loaded first; only a FreeType font replaces the one the
// object holds.
KX_HANDLER KxTAGDATA read(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ file = kxft::file_of(tags);
    if (!file || !KxInheritA(cl, obj, KxRM_READ, p1, p2, tags)) return 0;
    if (!kxft::stored_form_known(KxFTOUTLINE_CLID, tags, kModule)) return 0;
    KxWORD present = 0;
    if (!KxFileCall(file, KxFM_READWORD, &present)) return 0;
    // No font was stored: the object keeps the one it has, such as the default from creation.
    if (!present) return 1;
    KxOBJ font = KxObjectLoad(nullptr, KxRA_FileObject, file, KxTAG_END);
    if (!font) {
        KX_ERROR(kModule, "The outline's font could not be read");
        return 0;
    }
    if (KxIsClassRecord(font) || !KxObjectIsOfKind(font, KxFTFONT_CLID)) {
        KX_ERROR(kModule, "The outline's stored font is of class %u",
                 static_cast<unsigned>(font->clid));
        // The loaded object is not wanted and is deleted here. A class record stands for a whole
        // class and must not be deleted as an object.
        if (!KxIsClassRecord(font)) KxObjectDelete(font);
        return 0;
    }
    hold(own(cl, obj), font);
    return 1;
}

KX_HANDLER KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    FtOutline *o = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [o](KxTAG *t) {
        if (t->ident != KxOLA_Font) return false;
        kx::put(t, kx::word(o->font));
        return true;
    });
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        // Numbering starts again from 0 only when this class's own record is freed, not when the
        // message concerns another record.
        if (registration.owns(obj)) counter = 0;
        registration.free_class(obj);
        break;
    default: break;
    }
    // A class record has no FtOutline, so it must leave here before own is called. Creation is
    // handled above for the same reason: its receiver is the record.
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    FtOutline *o = own(cl, obj);
    switch (msg) {
    // The font goes first, while the instance data still exists; the break then lets the
    // superclass delete the object.
    case KxRM_DELETE: hold(o, nullptr); break;
    case KxRM_SET: return set(cl, obj, tags, false);
    case KxRM_GET: return get(cl, obj, tags);
    case KxRM_WRITE: return write(cl, obj, p1, p2, tags);
    case KxRM_READ: return read(cl, obj, p1, p2, tags);
    case KxRM_COPY: return copy(cl, obj, p1, p2, tags);
    case KxOLM_CHECKFONTFILE:
        return kx::plugin::class_message(KxFTFONT_CLID, KxFTFM_CHECKFONTFILE, 0, 0,
                                         reinterpret_cast<KxTAGDATA>(tags));
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterFreetypeObjectClass(KxAPP *app) {
    return registration.define(
        app, {KxRegisterOutlineClass, KxRegisterFreetypeFontClass}, {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxOUTLINE_CLID, KxFTOUTLINE_CLID, dispatch, sizeof(FtOutline),
                                 KxRCA_Name, "kxftoutl", KxRCA_Organization, "Tarnwell",
                                 KxRCA_Library, "kxfretyp", KxRCA_Description,
                                 registration.text(kClassName), KxTAG_END);
        },
        [](KxCLASS *) {});
}
