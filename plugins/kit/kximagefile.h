// What an image file class (a subclass of the file image base 204) reads of
// its base, the file object, the mode and the picture's size, and the shape
// of its register function.
#ifndef KXIMAGEFILE_H
#define KXIMAGEFILE_H

#include "kxdtype.h"
#include "kxplugin.h"

namespace kx::plugin {

struct FileImage {
    KxOBJ file;
    bool writing;
    KxLONG width;
    KxLONG height;
};

// Asks the superclass of cl, the level below the class's own.
inline FileImage file_image(KxCLASS *cl, KxOBJ obj) {
    KxTAGDATA file = 0, mode = 0, width = 0, height = 0;
    KxTAG tags[] = {{KxDFA_FileObject, kx::word(&file)},
                    {KxDFA_Mode, kx::word(&mode)},
                    {KxIDA_Width, kx::word(&width)},
                    {KxIDA_Height, kx::word(&height)},
                    {KxTAG_END, 0}};
    KxInheritA(cl, obj, KxRM_GET, 0, 0, tags);
    return {reinterpret_cast<KxOBJ>(file), static_cast<KxLONG>(mode) == 1,
            static_cast<KxLONG>(width), static_cast<KxLONG>(height)};
}

// The register function of an image file class that loads pictures: the
// file image base, the image loader list and the error database first (and
// the class's own further base, when it has one), the error texts, the
// class (make creates it under the file image base), and then the class
// announced to the loader list, with refusal, the error its creation stores
// for a file that does not begin like one of its own.
template <class Make>
int register_image_file_class(kx::ClassRegistration &registration, KxAPP *app, KxCLID id,
                              KxULONG refusal, std::span<const KxERRORTEXT> errors, Make make,
                              RegisterFn further_base = nullptr) {
    return registration.define(app,
                               {KxRegisterDtFileClass, KxRegisterImageLoaderClass,
                                KxRegisterErrorDatabaseClass, further_base},
                               errors, make, [id, refusal](KxCLASS *) {
                                   class_message(KxIMAGELOADER_CLID, KxILM_ADDLOADER, 0, 0, id);
                                   class_message(KxIMAGELOADER_CLID, KxILM_SETREFUSAL, id, 0,
                                                 refusal);
                               });
}


// What a file image class handles of the messages every such class shares;
// image_dispatch<C> is its dispatcher.  A message the class does not take
// goes to own (its further messages, which pass up what they do not know),
// or up to the superclass.
using Handler = KxTAGDATA (*)(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags);

struct FileImageClass {
    kx::ClassRegistration &registration;
    kx::ClassRegistration::CreateFn create;
    void (*release)(KxCLASS *cl, KxOBJ obj); // what deletion frees before it passes up
    KxTAGDATA (*attributes)(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags);
    bool settable;                           // SET comes to attributes too
    Handler begin;
    Handler end;
    Handler set_row; // p1 the row, the raw samples where the tags go
    Handler get_row;
    KxTAGDATA (*own)(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) = nullptr;
    // The components of a raw row when it holds the caller's byte row as it
    // stands (bytes, maximum 255), else 0.  Such a class's byte rows go
    // straight to get_row, without the layout asked and a second message
    // for every row.
    int (*byte_rows)(KxCLASS *cl, KxOBJ obj) = nullptr;
};

template <const FileImageClass &C>
KxTAGDATA image_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                         KxTAG *tags) {
    KxTAGDATA answer;
    if (C.registration.class_messages(C.create, cl, obj, msg, p1, p2, tags, &answer))
        return answer;
    switch (msg) {
    case KxRM_DELETE: C.release(cl, obj); break;
    case KxRM_SET:
        if (C.settable) return C.attributes(cl, obj, msg, tags);
        break;
    case KxRM_GET: return C.attributes(cl, obj, msg, tags);
    case KxIDM_BEGIN: return C.begin(cl, obj, p1, p2, tags);
    case KxIDM_END: return C.end(cl, obj, p1, p2, tags);
    case KxIDM_SETROWRAW: return C.set_row(cl, obj, p1, p2, tags);
    case KxIDM_GETROWRAW: return C.get_row(cl, obj, p1, p2, tags);
    case KxIDM_GETROW:
        // Only at the object's own class: a subclass may give its raw rows
        // another way, which the base's path asks it for.
        if (C.byte_rows && obj->kxclass == cl && tags) {
            const KxTAGDATA n = static_cast<KxTAGDATA>(C.byte_rows(cl, obj));
            if (n && (p2 == 0 || p2 == n)) return C.get_row(cl, obj, p1, 0, tags);
        }
        [[fallthrough]];
    default:
        if (C.own) return C.own(cl, obj, msg, p1, p2, tags);
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace kx::plugin

#endif
