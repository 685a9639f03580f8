// The registries of the object-library stand-in: the outline registry
// (1388) records each kind of text outline it is told of in the trace, the
// update registry (83) each list of attributes whose change needs an update,
// the plug-in registry (19) each class a plug-in announces.
#include "kxobj.h"
#include "kxregister.h"

#include <string>

namespace {

// Provides three classes that keep no data and only report what they are told. Each dispatcher
// picks out one message, accepts it only when it is sent to the class record, writes one trace
// line and answers 1; everything else goes to the root class. Each class has its own registration,
// which its register function fills and its dispatcher gives up on KxRCM_FREECLASS.
kx::ClassRegistration registration, updates_reg, plugins_reg;

KxTAGDATA updates(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    // There is no return here: the message must still reach the superclass below.
    if (msg == KxRCM_FREECLASS) updates_reg.free_class(obj);
    if (msg == KxURM_ADDATTRS && KxIsClassRecord(obj)) {
        std::string line = std::to_string(msg);
        // The list is plain idents ended by a zero, not tag pairs. Idents 5, 7, 0 add " 5 7" to
        // the message number; a null list adds nothing.
        for (auto *a = reinterpret_cast<const KxULONG *>(tags); a && *a; ++a)
            line += ' ' + std::to_string(*a);
        KxObjTrace("%s", line.c_str());
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KxTAGDATA plugins(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) plugins_reg.free_class(obj);
    // The arguments are a number in p1, the address of a text in p2, and in tags a plain value
    // that is printed as a number and never followed.
    if (msg == KxPRGM_ADDCLASS && KxIsClassRecord(obj)) {
        const char *text = reinterpret_cast<const char *>(p2);
        KxObjTrace("%u %u \"%s\" %lu", static_cast<unsigned>(msg), static_cast<unsigned>(p1),
                   text ? text : "", static_cast<unsigned long>(kx::word(tags)));
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) registration.free_class(obj);
    // Here p1 and p2 are both numbers and tags is the address of the name, with null traced as "".
    // Sent to an instance, the message is not traced and goes up.
    if (msg == KxORM_ADDKIND && KxIsClassRecord(obj)) {
        const char *name = reinterpret_cast<const char *>(tags);
        KxObjTrace("%u %u %u \"%s\"", static_cast<unsigned>(msg), static_cast<unsigned>(p1),
                   static_cast<unsigned>(p2), name ? name : "");
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterOutlineKindsClass(KxAPP *app) {
    // A repeated call succeeds without creating the class again.
    if (registration.registered()) return 1;
    return registration.create(app,
                               [](KxLOCALESTR *) {
                                   return KxClassCreate(KxROOT_CLID, KxOUTLINEKINDS_CLID, dispatch,
                                                        0, KxRCA_Name, "kxoutlinekinds",
                                                        KxTAG_END);
                               })
               ? 1
               : 0;
}

extern "C" int KxRegisterUpdateRegistryClass(KxAPP *app) {
    return updates_reg.define(app, {}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxUPDATEREGISTRY_CLID, updates, 0, KxRCA_Name,
                             "kxupdateregistry", KxTAG_END);
    });
}

extern "C" int KxRegisterPluginRegistryClass(KxAPP *app) {
    return plugins_reg.define(app, {}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxPLUGINREGISTRY_CLID, plugins, 0, KxRCA_Name,
                             "kxpluginregistry", KxTAG_END);
    });
}
