// The property window of the text outline, qxftoutl (1796), an object
// property window (677): the outline's font file in a file-name field.  A
// name changed in the field is written to the edited outline; the base asks
// for a refresh when the outline changes, and the field then shows the
// outline's font file again.
#include "kxfretyp_int.h"
#include "kxgad.h"
#include "kxobj.h"
#include "kxpacker.h"
#include "kxproprows.h"
#include "kxwindow.h"

namespace {

using namespace kx::plugin::propwin;
using kxft::kFontFile;
using kxft::kBrowse;

// Where this class's browsers start: buffers of its own, not the font
// gadget's, empty again in each object system.
kxft::BrowserStart browsers;

// The same keys and texts as the font gadget's.
kxft::FontFieldTexts texts;
kx::ClassRegistration registration("kxfretyp", "qxftoutl", texts.t, kxft::kFontFieldTexts,
                                   [](KxCLASS *) {
                                       browsers.directory[0] = browsers.pattern[0] = '\0';
                                   });

const RowTag field_tags[] = {parent(KxWGA_Parent), text(KxGDA_Label, kFontFile),
                             text(KxFFA_ButtonLabel, kBrowse),
                             word(KxFFA_Directory, kx::word(browsers.directory)),
                             word(KxFFA_Pattern, kx::word(browsers.pattern)),
                             word(KxFFA_Flags, 0)};
const Row rows[] = {{KxFILEFIELD_CLID, field_tags, Place::Content, KxPKF_FILLWIDTH, KxPK_LEFT, -1,
                     KxFTPM_NAMECHANGED, Kind::String, KxOLA_FontFile, 0, 0, KxFFA_Value, 0}};
const RowTable table{rows, &registration, false};

// The changes of the outline that the window shows.
constexpr KxULONG kRefreshTags[] = {0, KxPRM_PLACEMENT, KxOLA_Text, KxOLA_FontFile};

const WindowClass window = row_window<table>({.module = "qxftoutl",
                                                  .refresh_tags = kRefreshTags,
                                                  .registration = &registration,
                                                  .model_to_base = true,
                                                  .forgets_on_unref = true});

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterFreeTypePropGadgetClass(KxAPP *app) {
    return registration.define(
        app, {KxRegisterWindowClass, KxRegisterObjectPropertyWindowClass}, {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxOBJPROPWINDOW_CLID, KxFTPROPWINDOW_CLID, dispatch_of<window>,
                                 sizeof(RowWindow), KxRCA_Name, "qxftoutl", KxRCA_Organization,
                                 "Tarnwell", KxRCA_Library, "kxfretyp", KxTAG_END);
        },
        [](KxCLASS *) { announce(KxFTPROPWINDOW_CLID, KxFTOUTLINE_CLID); });
}
