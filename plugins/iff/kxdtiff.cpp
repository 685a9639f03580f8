// The IFF ILBM image file class kxdtiff (585): the picture is read whole at
// creation, straight from the file object's standard I/O stream, and the
// file object is deleted then; rows are computed from memory afterwards, in
// any order and as often as asked.
#include "kxdtiff.h"
#include "ilbm.h"
#include "kxdtype.h"
#include "kxplugin.h"
#include "kximagefile.h"
#include "kxroot.h"

namespace {

const KxERRORTEXT error_texts[] = {KxDTIFF_ERRORS(KX_ERROR_ENTRY)};

kx::ClassRegistration registration;

struct DtIff {
    IffPicture picture;
    ilbm::RowReader rows;
};

DtIff *data_of(KxCLASS *cl, KxOBJ obj) {
    return static_cast<DtIff *>(KxInstData(cl, obj));
}

void release(DtIff *d) {
    ilbm::row_reader_free(&d->rows);
    IffFree(&d->picture);
}

FILE *stream_of(KxOBJ file) {
    KxTAGDATA stream = 0;
    if (file) KxGetAttrs(file, KxRA_SysObject, &stream, KxTAG_END);
    return reinterpret_cast<FILE *>(stream);
}

// A creation that fails: what the picture holds is released and the object
// deleted through the levels below, which set it up.
KxTAGDATA refuse(KxCLASS *cl, KxOBJ obj, KxTAGDATA memparam, KxULONG *error, KxULONG number) {
    release(data_of(cl, obj));
    KxInheritA(cl, obj, KxRM_DELETE, memparam, 0, nullptr);
    if (error) *error = number;
    return 0;
}

KX_HANDLER KxTAGDATA KxCreate(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    KxULONG *error = nullptr;
    if (const KxTAG *t = KxTagFind(KxRA_Error, tags)) error = reinterpret_cast<KxULONG *>(t->value);
    const kx::plugin::FileImage image = kx::plugin::file_image(cl, obj);
    DtIff *d = data_of(cl, obj);
    if (image.writing) return refuse(cl, obj, p1, error, KxDTIFFERR_WRITE);
    bool loaded = false;
    FILE *stream = stream_of(image.file);
    const bool ilbm = IsIffFile(stream);
    if (ilbm) {
        loaded =
            LoadIffFile(stream, &d->picture, 0) && ilbm::row_reader_init(&d->rows, &d->picture);
        // Nothing is read from the file after this.
        KxObjectDelete(image.file);
        KxInherit(cl, obj, KxRM_SET, KxDFA_FileObject, nullptr, KxTAG_END);
    }
    if (!loaded) return refuse(cl, obj, p1, error, ilbm ? KxDTIFFERR_CORRUPT : KxDTIFFERR_NOTIFF);
    KxInherit(cl, obj, KxRM_SET, KxIDA_Width, d->picture.width, KxIDA_Height, d->picture.height,
              KxIDA_Components, 3, KxTAG_END);
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA KxBegin(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (!KxInheritA(cl, obj, KxIDM_BEGIN, p1, p2, tags)) return 0;
    return kx::plugin::file_image(cl, obj).writing ? 0 : kx::word(obj);
}

// Red, green and blue of every pixel up to the base's width; a row outside
// the picture is refused.
KX_HANDLER KxTAGDATA KxGetRowRaw(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, void *out) {
    DtIff *d = data_of(cl, obj);
    if (!out || p1 >= static_cast<KxTAGDATA>(d->picture.height > 0 ? d->picture.height : 0))
        return 0;
    const KxLONG width = kx::plugin::file_image(cl, obj).width;
    if (width <= 0) return 0;
    return ilbm::row_reader_read(&d->rows, static_cast<KxLONG>(p1), static_cast<KxUBYTE *>(out),
                                 width)
               ? kx::word(obj)
               : 0;
}

using kx::put;

KX_HANDLER KxTAGDATA KxGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [](KxTAG *t) {
        if (t->ident != KxIDA_Components) return false;
        put(t, 3);
        return true;
    });
}

KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA answer;
    if (registration.class_messages(KxCreate, cl, obj, msg, p1, p2, tags, &answer)) return answer;
    // The rest work on an object's picture.
    switch (msg) {
    case KxRM_DELETE:
        release(data_of(cl, obj));
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    case KxRM_GET:
        return KxGet(cl, obj, tags);
    case KxIDM_BEGIN:
        return KxBegin(cl, obj, p1, p2, tags);
    case KxIDM_SETROWRAW:
        return 0; // the class cannot write
    case KxIDM_GETROWRAW:
        return KxGetRowRaw(cl, obj, p1, tags);
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterDTIFFClass(KxAPP *app) {
    return kx::plugin::register_image_file_class(
        registration, app, KxDTIFF_CLID, KxDTIFFERR_NOTIFF, error_texts, [](KxLOCALESTR *) {
            return KxClassCreate(KxDTFILE_CLID, KxDTIFF_CLID, KxDispatch, sizeof(DtIff), KxTAG_END);
        });
}
