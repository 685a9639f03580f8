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

} // namespace kx::plugin

#endif
