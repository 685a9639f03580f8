// What the classes of the FreeType plug-in share.
#ifndef KXFRETYP_INT_H
#define KXFRETYP_INT_H

#include "kxfretyp.h"
#include "kxplugin.h"
#include "kxgad.h"
#include "kxobjio.h"
#include "kxwindow.h"

#include <cstring>

namespace kxft {

// A font file name that its buffers hold (KxFT_NAMESIZE bytes with the
// terminator); a longer one is reported from module and refused.  Null
// fits: it is the name unset.
inline bool name_fits(const char *name, const char *module) {
    if (!name) return true;
    const size_t n = std::strlen(name);
    if (n < KxFT_NAMESIZE) return true;
    KX_ERROR(module, "Font file name of %lu bytes refused", static_cast<unsigned long>(n));
    return false;
}

// The file object that a read or write message names, or null.
inline KxOBJ file_of(KxTAG *tags) {
    KxTAGDATA file = 0;
    KxTagGet(tags, KxRA_FileObject, &file, KxTAG_END);
    return reinterpret_cast<KxOBJ>(file);
}

// The stored form of class id's part must be one this version reads (the
// classes have stored one form, version 0, so far).
inline bool stored_form_known(KxCLID id, KxTAG *tags, const char *module) {
    if (KxVersionForClid(id, tags) == 0) return true;
    KX_ERROR(module, "Class %u stored by a newer version", static_cast<unsigned>(id));
    return false;
}

// A gadget or window made without a parent: reported from module with the
// gadget class's own text for it.
inline void report_no_window(const char *module) {
    auto text = reinterpret_cast<const char *>(
        KxSendClassMsgA(KxGADGET_CLID, KxRCM_GETSTR, 0, 0, nullptr));
    KX_ERROR(module, "%s", text ? text : "No window for gadget");
}

// The catalogue of the font gadget, whose keys and texts the property window
// shares (each class has its own copy, in its own section).
enum FontFieldText { kClassDescription, kName, kNameTip, kBrowse, kBrowseTip, kFontFile,
                     kFontFieldTexts };
struct FontFieldTexts {
    KxLOCALESTR t[kFontFieldTexts] = {{"ClassDescription", "Freetype Font Gadget", 0},
                                      {"Name", "Name", 0},
                                      {"NameTip", "Font Name", 0},
                                      {"Browse", "Browse...", 0},
                                      {"BrowseTip", "Browse font", 0},
                                      {"FontFile", "Font file", 0}};
};

// Where the browsers of a class's file fields start: the folder chosen last
// and the pattern, shared by all its objects (both start empty).
struct BrowserStart {
    char directory[KxFILEFIELD_TEXTSIZE];
    char pattern[KxFILEFIELD_TEXTSIZE];
};

// The file-name field of a font file in parent, labelled from the class's
// catalogue, its browser starting from the class's buffers; null when it
// cannot be made.
inline KxOBJ make_font_field(KxOBJ parent, kx::ClassRegistration &r, BrowserStart &start) {
    return KxObjectCreate(KxFILEFIELD_CLID, KxWGA_Parent, parent, KxGDA_Label,
                          r.text(kFontFile), KxFFA_ButtonLabel, r.text(kBrowse),
                          KxFFA_Directory, start.directory, KxFFA_Pattern, start.pattern,
                          KxFFA_Flags, 0, KxTAG_END);
}

// KxRCM_FREECLASS of a class with file fields: the class is forgotten, and
// its browsers start empty again in the next object system.
inline void free_class(kx::ClassRegistration &r, KxOBJ obj, BrowserStart &start) {
    if (r.owns(obj)) start.directory[0] = start.pattern[0] = '\0';
    r.free_class(obj);
}

// The field's changes mapped to obj's message, or the mapping removed (how
// KxWidgetMapChanges or KxWidgetUnmapChanges).
inline void map_field(KxOBJ obj, KxOBJ field, KxULONG how, KxULONG message) {
    KxSendMsg(field, how, KxWGA_MapTarget, obj, KxWGA_MapTargetMethod, message, KxTAG_END);
}

} // namespace kxft

#endif
