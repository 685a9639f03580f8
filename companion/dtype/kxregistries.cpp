// The host's registries that the image plug-ins announce themselves to: the
// catalogue of selectable classes (62) and the settings windows (547).  Both
// answer 1 and record what they were sent, as the loader list (541) does.
#include "kxdtype_int.h"
#include "kxregister.h"

#include <cstdio>
#include <vector>

namespace {

// Logs the announcements sent to registry classes, so that a caller can read back by registry id
// what arrived and in which order. The two classes here share a dispatcher template: an
// announcement is appended to the list of its registry and answered with 1, and other messages go
// on to the base class. Further registries can use the same log through the C functions under
// their own id.
struct Records {
    KxCLID registry;
    std::vector<KxDTRECORD> sent;
};

std::vector<Records> &all_records() {
    static std::vector<Records> all;
    return all;
}

// The pointer holds only until another registry gets its first record, since growing the outer
// vector may move the lists.
Records *records_of(KxCLID registry) {
    for (Records &r : all_records())
        if (r.registry == registry) return &r;
    return nullptr;
}

void forget_records(KxCLASS *record) { KxDtForgetRecords(record->object.clid); }

kx::ClassRegistration catalogue_registration{forget_records};
kx::ClassRegistration windows_registration{forget_records};

// The announcements these registries take: (class, 0 or a class, name).
bool is_announcement(KxCLID registry, KxULONG msg) {
    if (registry == KxSETTINGSWINDOWS_CLID) return msg == KxSWM_ADDWINDOW;
    return msg == KxCCM_ADDMATERIAL || msg == KxCCM_ADDIMAGEEFFECT ||
           msg == KxCCM_ADDPARTICLEEFFECT || msg == KxCCM_ADDOUTPUTFORMAT;
}

// A dispatcher's signature has no place for its registration, so the template argument gives each
// class its own function.
template <kx::ClassRegistration *Registration>
KxTAGDATA KxRegistryDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    const KxCLID id = cl->object.clid;
    if (msg == KxRCM_FREECLASS) {
        Registration->free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
    if (KxIsClassRecord(obj) && is_announcement(id, msg)) {
        KxDtRecord(id, msg, p1, p2, kx::word(tags), 1);
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

int register_registry(kx::ClassRegistration &r, KxAPP *app, KxCLID id, const char *name,
                      KxDISPATCHER dispatch) {
    return r.define(app, {}, {}, [&](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, id, dispatch, 0, KxRCA_Name, name, KxTAG_END);
    });
}

} // namespace

extern "C" void KxDtRecord(KxCLID registry, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                           KxTAGDATA argument, int text_in_argument) {
    Records *r = records_of(registry);
    if (!r) {
        all_records().push_back({registry, {}});
        r = &all_records().back();
    }
    // The text is copied because the caller's string may be gone when the record is read. snprintf
    // cuts it to fit and ends it with a zero.
    KxDTRECORD rec{msg, p1, p2, argument, {}};
    if (text_in_argument && argument)
        std::snprintf(rec.text, sizeof rec.text, "%s", reinterpret_cast<const char *>(argument));
    r->sent.push_back(rec);
}

extern "C" void KxDtForgetRecords(KxCLID registry) {
    // Empties the list but keeps its entry, so the registry's next record reuses it.
    if (Records *r = records_of(registry)) r->sent.clear();
}

extern "C" int KxDtRecordCount(KxCLID registry) {
    const Records *r = records_of(registry);
    return r ? static_cast<int>(r->sent.size()) : 0;
}

extern "C" int KxDtRecordAt(KxCLID registry, int index, KxDTRECORD *record) {
    const Records *r = records_of(registry);
    // Indexes start at 0 in order of arrival. With a null record the call only tells whether the
    // index exists.
    if (!r || index < 0 || static_cast<size_t>(index) >= r->sent.size()) return 0;
    if (record) *record = r->sent[static_cast<size_t>(index)];
    return 1;
}

extern "C" int KxRegisterClassCatalogueClass(KxAPP *app) {
    return register_registry(catalogue_registration, app, KxCLASSCATALOGUE_CLID,
                             "kxclasscatalogue",
                             KxRegistryDispatch<&catalogue_registration>);
}

extern "C" int KxRegisterSettingsWindowsClass(KxAPP *app) {
    return register_registry(windows_registration, app, KxSETTINGSWINDOWS_CLID,
                             "kxsettingswindows", KxRegistryDispatch<&windows_registration>);
}

extern "C" int KxDtSetup(KxAPP *app) {
    // Results are joined with &= rather than &&, so a failed registration does not keep the later
    // ones from being tried.
    int ok = KxRegisterDtFileClass(app);
    ok &= KxRegisterDtAnimationClass(app);
    ok &= KxRegisterImageLoaderClass(app);
    ok &= KxRegisterRawImageClass(app);
    ok &= KxRegisterClassCatalogueClass(app);
    ok &= KxRegisterSettingsWindowsClass(app);
    return ok;
}
