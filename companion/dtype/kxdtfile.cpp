// The file image base class KxDtFile (204): an image whose pixels live in a
// file, reached through a kernel file object that the image holds.
#include "kxdtype_int.h"
#include "kxfile.h"
#include "kxregister.h"

namespace {

struct DtFile {
    KxOBJ file;  // held: deleted with the image
    char *name;  // private copy, or null
    KxLONG mode; // 1 write, else read
};

kx::ClassRegistration registration;

DtFile *data_of(KxCLASS *cl, KxOBJ obj) { return static_cast<DtFile *>(KxInstData(cl, obj)); }

using kx::put;

// A failed creation: the levels below this one release what they hold.
KxTAGDATA abandon(KxCLASS *cl, KxOBJ obj, KxTAGDATA memparam) {
    KxInheritA(cl, obj, KxRM_DELETE, memparam, 0, nullptr);
    return 0;
}

KX_HANDLER KxTAGDATA KxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    DtFile *d = data_of(cl, obj);
    const char *name = nullptr;
    KxOBJ file = nullptr;
    KxULONG *error = nullptr;
    for (KxTAG *t : kx::Tags(tags)) {
        switch (t->ident) {
        case KxDFA_FileObject: file = reinterpret_cast<KxOBJ>(t->value); break;
        case KxDFA_Name: name = reinterpret_cast<const char *>(t->value); break;
        case KxDFA_Mode: d->mode = static_cast<KxLONG>(t->value); break;
        case KxRA_Error: error = reinterpret_cast<KxULONG *>(t->value); break;
        default: break;
        }
    }
    if (name && !(d->name = KxStrDup(name))) return abandon(cl, obj, p1);
    if (!file)
        file = KxObjectCreate(KxFILE_CLID, KxFA_Name, name, KxFA_Mode,
                              d->mode == 1 ? "wb" : "rb", KxRA_Error, error, KxTAG_END);
    if (!file) {
        KxStrFree(d->name);
        d->name = nullptr;
        return abandon(cl, obj, p1);
    }
    d->file = file;
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA KxDelete(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    DtFile *d = data_of(cl, obj);
    if (d->file) KxObjectDelete(d->file);
    d->file = nullptr;
    KxStrFree(d->name);
    d->name = nullptr;
    return KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
}

KX_HANDLER KxTAGDATA KxSetGet(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    DtFile *d = data_of(cl, obj);
    const bool set = msg == KxRM_SET;
    return kx::walk_attrs(cl, obj, msg, tags, [d, set](KxTAG *t) {
        switch (t->ident) {
        case KxDFA_FileObject:
            if (!set) {
                put(t, kx::word(d->file));
            } else {
                // Null: the holder closed the file itself.  Another file
                // object replaces the one held.
                auto file = reinterpret_cast<KxOBJ>(t->value);
                if (file && file != d->file && d->file) KxObjectDelete(d->file);
                d->file = file;
            }
            return true;
        case KxDFA_Name:
            if (!set) put(t, kx::word(d->name));
            return !set;
        case KxDFA_Mode:
            if (set)
                d->mode = static_cast<KxLONG>(t->value);
            else
                put(t, kx::word(d->mode));
            return true;
        default: return false;
        }
    });
}

// Appends the raw row as it stands: width times components samples.
KX_HANDLER KxTAGDATA KxAppendRow(KxCLASS *cl, KxOBJ obj, const void *row) {
    DtFile *d = data_of(cl, obj);
    KxTAGDATA width = 0, n = 0, type = 0;
    KxTAG ask[] = {{KxIDA_Width, kx::word(&width)},
                   {KxIDA_Components, kx::word(&n)},
                   {KxIDA_SampleType, kx::word(&type)},
                   {KxTAG_END, 0}};
    KxSendMsgA(obj, KxRM_GET, 0, 0, ask);
    const size_t sample = kx::dtype::sample_size(type);
    const auto w = static_cast<KxLONG>(width);
    if (!d->file || !row || w <= 0 || n < 1 || n > 4 || !sample) return 0;
    const size_t bytes = static_cast<size_t>(w) * n * sample;
    return KxSendMsg(d->file, KxFM_WRITE, KxFA_Buffer, row, KxFA_Length, bytes, KxTAG_END) ? 1
                                                                                          : 0;
}

// In write mode the file is flushed, so that a full disk shows at the end
// of the picture; the file itself stays open until the image is deleted.
KX_HANDLER KxTAGDATA KxEnd(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    DtFile *d = data_of(cl, obj);
    bool flushed = true;
    if (d->mode == 1 && d->file)
        flushed = static_cast<intptr_t>(KxFileCall(d->file, KxFM_FLUSH, 0)) == 0;
    KxTAGDATA answer = KxInheritA(cl, obj, KxIDM_END, p1, p2, tags);
    return flushed ? answer : 0;
}

KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return KxCreate(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default: break;
    }
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_DELETE: return KxDelete(cl, obj, p1, p2, tags);
    // An image holds its open file: it is neither copied nor given
    // another's.
    case KxRM_COPY:
    case KxRM_ASSIGN: return 0;
    case KxRM_SET:
    case KxRM_GET: return KxSetGet(cl, obj, msg, tags);
    case KxIDM_END: return KxEnd(cl, obj, p1, p2, tags);
    case KxIDM_SETROWRAW: return KxAppendRow(cl, obj, tags);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" int KxRegisterDtFileClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterImageDataClass(app) || !KxRegisterFileClass(app)) return 0;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxIMAGEDATA_CLID, KxDTFILE_CLID,
                                                        KxDispatch, sizeof(DtFile), KxRCA_Name,
                                                        "KxDtFile", KxTAG_END);
                               })
               ? 1
               : 0;
}
