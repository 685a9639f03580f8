// The list of scene file formats KxFiler (98): each announcement of a class
// that reads or writes a format becomes a row, in the order announced.
#include "kxcode.h"
#include "kxobj.h"
#include "kxregister.h"

#include <cstdio>
#include <vector>

namespace {

// Announcements arrive as class messages at KxDispatch, which hands each to add_row; the rows sit
// in one static list, built on first use and shared by every caller. The host reads them back by
// index through KxFilerRowCount and KxFilerRowAt. KxCodeSetup registers this class along with the
// library's others.
std::vector<KxFILERROW> &rows() {
    static std::vector<KxFILERROW> list;
    return list;
}

kx::ClassRegistration registration{[](KxCLASS *) { rows().clear(); }};

KxTAGDATA add_row(KxULONG msg, const char *name, KxCLID clid) {
    KxFILERROW row{};
    // A name over 31 characters is cut to leave room for the terminator, and a null name is stored
    // as empty text.
    std::snprintf(row.name, sizeof row.name, "%s", name ? name : "");
    row.clid = clid;
    row.readable = msg == KxFLM_ADDREADER;
    rows().push_back(row);
    KxObjTrace("%u \"%s\" %u", static_cast<unsigned>(msg), row.name, static_cast<unsigned>(clid));
    return 1;
}

KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) {
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
    // The class id travels in the tag list's place, so tags is turned into a number here and must
    // not be walked as a list.
    if (KxIsClassRecord(obj) && (msg == KxFLM_ADDREADER || msg == KxFLM_ADDWRITER))
        return add_row(msg, reinterpret_cast<const char *>(p1),
                       static_cast<KxCLID>(kx::word(tags)));
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterFilerClass(KxAPP *app) {
    if (registration.registered()) return 1;
    return registration.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxFILER_CLID, KxDispatch, 0, KxRCA_Name, "KxFiler",
                             KxTAG_END);
    }) ? 1 : 0;
}

extern "C" int KxFilerRowCount(void) { return static_cast<int>(rows().size()); }

extern "C" int KxFilerRowAt(int index, KxFILERROW *row) {
    // With three rows, 0 to 2 answer 1; -1 and 3 answer 0. A null row just tests whether the index
    // exists.
    if (index < 0 || static_cast<size_t>(index) >= rows().size()) return 0;
    if (row) *row = rows()[static_cast<size_t>(index)];
    return 1;
}

extern "C" int KxCodeSetup(KxAPP *app) {
    int ok = KxRegisterFilerClass(app);
    // Joined with &= rather than &&, so a failed registration does not stop the later ones, yet
    // still makes the answer 0.
    ok &= KxRegisterMaterialBaseClass(app);
    ok &= KxRegisterMaterialEditorsClass(app);
    ok &= KxRegisterImportExportClass(app);
    ok &= KxRegisterFileFormatModelClass(app);
    ok &= KxRegisterFormatOptionsClass(app);
    ok &= KxRegisterFormatEditorsClass(app);
    ok &= KxRegisterPostImageEffectModelClass(app);
    ok &= KxRegisterPostParticleEffectModelClass(app);
    ok &= KxRegisterCodeProbeClass(app);
    return ok;
}
