// The file-name field (278) of the gadget-library stand-in: a gadget that
// keeps a file name, and the caller's directory and pattern buffers that its
// browser starts from.  Typing and browsing are stood in for by two test
// messages, which hand the new name on as the user's would be.
#include "kxgad.h"
#include "kxregister.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kModule = "kxfilefield";

kx::ClassRegistration registration;

struct FileField {
    char value[KxFILEFIELD_TEXTSIZE];
    char *directory; // the caller's buffers, KxFILEFIELD_TEXTSIZE bytes each
    char *pattern;
    const char *label, *button; // the caller's texts
    KxTAGDATA flags;
};

FileField *own(KxCLASS *cl, KxOBJ obj) { return static_cast<FileField *>(KxInstData(cl, obj)); }

// A name longer than the buffer holds is refused; null is the empty name.
bool set_value(FileField *f, const char *text) {
    if (!text) text = "";
    const size_t n = std::strlen(text);
    if (n >= sizeof f->value) {
        KX_ERROR(kModule, "File name of %lu bytes refused", static_cast<unsigned long>(n));
        return false;
    }
    std::memcpy(f->value, text, n + 1);
    return true;
}

bool set_item(FileField *f, KxTAG *t) {
    switch (t->ident) {
    case KxFFA_Directory: f->directory = reinterpret_cast<char *>(t->value); return true;
    case KxFFA_Pattern: f->pattern = reinterpret_cast<char *>(t->value); return true;
    case KxFFA_Value: set_value(f, reinterpret_cast<const char *>(t->value)); return true;
    case KxFFA_Flags: f->flags = t->value; return true;
    case KxFFA_ButtonLabel: f->button = reinterpret_cast<const char *>(t->value); return true;
    case KxGDA_Label: f->label = reinterpret_cast<const char *>(t->value); return true;
    default: return false;
    }
}

KX_HANDLER KxTAGDATA get(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    FileField *f = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [f](KxTAG *t) {
        KxTAGDATA v;
        switch (t->ident) {
        case KxFFA_Directory: v = kx::word(f->directory); break;
        case KxFFA_Pattern: v = kx::word(f->pattern); break;
        case KxFFA_Value: v = kx::word(f->value); break;
        case KxFFA_Flags: v = f->flags; break;
        case KxFFA_ButtonLabel: v = kx::word(f->button); break;
        case KxGDA_Label: v = kx::word(f->label); break;
        default: return false;
        }
        kx::put(t, v);
        return true;
    });
}

// What the user typed: the new value, handed on.
KxTAGDATA typed(KxOBJ obj, FileField *f, const char *text) {
    if (!set_value(f, text)) return 0;
    KxSendMsgA(obj, KxWidgetDoMap, 0, 0, reinterpret_cast<KxTAG *>(f->value));
    return 1;
}

// What the user chose in the browser: its folder is where the next browser
// starts.
KxTAGDATA browsed(KxOBJ obj, FileField *f, const char *path) {
    if (!path) return 0;
    if (f->directory) {
        const char *slash = std::strrchr(path, '/');
        const int n = slash ? static_cast<int>(slash - path) : 0;
        std::snprintf(f->directory, KxFILEFIELD_TEXTSIZE, "%.*s", n, path);
    }
    return typed(obj, f, path);
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: {
        auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (!o) return 0;
        FileField *f = own(cl, o);
        for (KxTAG *t : kx::Tags(tags)) set_item(f, t);
        return kx::word(o);
    }
    case KxRCM_FREECLASS: registration.free_class(obj); break;
    default: break;
    }
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    FileField *f = own(cl, obj);
    switch (msg) {
    case KxRM_SET:
        return kx::walk_attrs(cl, obj, msg, tags, [f](KxTAG *t) { return set_item(f, t); });
    case KxRM_GET: return get(cl, obj, tags);
    case KxFFM_TESTTYPE: return typed(obj, f, reinterpret_cast<const char *>(tags));
    case KxFFM_TESTBROWSE: return browsed(obj, f, reinterpret_cast<const char *>(tags));
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterFileFieldClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterGadgetClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxGADGET_CLID, KxFILEFIELD_CLID, dispatch,
                                                        sizeof(FileField), KxRCA_Name,
                                                        "KxFileField", KxRCA_Organization,
                                                        "Tarnwell", KxTAG_END);
                               })
               ? 1
               : 0;
}
