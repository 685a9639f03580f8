// The link interactor (1296): on acceptance it makes a link for each
// selected object of its target container, through the container's
// extension method KxCreateLink.
#include "kxia.h"
#include "kxlayer.h"
#include "kxlink.h"
#include "kxmemory.h"
#include "kxobj.h"
#include "kxregister.h"

#include <string>

namespace {

// Accepting this interactor turns the target container's selection into link objects. The
// dispatcher sends acceptance to accept, which calls the container's "KxCreateLink" method;
// registration attaches create_links to the layer class under that name. create_links builds the
// links first and adds them to the container in a second pass. The status texts are chosen by
// their position in this table, so its order matters to the code below.
KxLOCALESTR texts[] = {
    {"Select", "Select one or more objects for link creation", 0},
    {"Accept", "Select the desired object and select Accept to create the link object", 0},
    {"Ready", "Link created. You can now evaluate created link as the target object", 0},
    {"DefaultName", "link", 0},
};
// The 4 is the number of entries in texts: status uses 0 to 2, and create_links takes 3 as the
// base of a link's name.
kx::ClassRegistration registration("kxlink", "kxialink", texts, 4);

void status(KxOBJ obj, int entry) {
    KxSendMsgA(obj, KxIAM_STATUS, 0, 0,
               reinterpret_cast<KxTAG *>(const_cast<char *>(registration.text(entry))));
}

KxOBJ object_attr(KxOBJ obj, KxULONG attr) {
    // Starting from 0 turns an unanswered attribute into a null object, which the callers test
    // for.
    KxTAGDATA v = 0;
    KxGetAttrs(obj, attr, &v, KxTAG_END);
    return reinterpret_cast<KxOBJ>(v);
}

// The steps go to the container directly (they are not macro lines).
KX_HANDLER KxTAGDATA accept(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (KxOBJ container = object_attr(obj, KxIAA_Target)) {
        KxTAG none[] = {{KxTAG_END, 0}};
        // The begin and end messages bracket the whole creation, so the container sees the added
        // links as one change. The links are made before the base handles the acceptance.
        KxSendMsgA(container, KxCNM_BEGINCHANGE, 0, 0, nullptr);
        // The method is found by name, so this string must match the one given at registration.
        KxSendEMsgA3(container, "KxCreateLink", 0, 0, none);
        KxSendMsgA(container, KxCNM_ENDCHANGE, 0, 0, nullptr);
    }
    const KxTAGDATA answer = KxInheritA(cl, obj, KxIAM_ACCEPT, p1, p2, tags);
    status(obj, 2);
    return answer;
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: {
        // The default name goes ahead of the caller's chained items.
        KxTAG head[] = {{KxRA_Name, kx::word("Link")}, {KxTAG_MORE, kx::word(tags)}};
        return KxInheritA(cl, obj, msg, p1, p2, head);
    }
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        KxInheritA(cl, obj, msg, p1, p2, tags);
        return 0;
    default: break;
    }
    // The cases below treat obj as a live interactor, so class records are sent to the base first.
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxIAM_ACCEPT: return accept(cl, obj, p1, p2, tags);
    case KxIAM_UPDATESTATUS: {
        KxTAGDATA points = 0;
        KxGetAttrs(obj, KxIAA_Points, &points, KxTAG_END);
        // The count is read as signed, so zero or a negative number asks for a selection (entry
        // 0), and one or more points asks for acceptance (entry 1).
        status(obj, static_cast<KxLONG>(points) > 0 ? 1 : 0);
        return 1;
    }
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// One link per selected object, added to the container in the selection's
// order: each found by its object's own id, and each sharing a fresh
// identity with its object.  An entry without an object, or a link that
// cannot be made, leaves its place empty.  Answers 0.
KxTAGDATA create_links(KxOBJ container, KxTAGDATA, KxTAGDATA, KxTAG *) {
    KxOBJ selection = object_attr(container, KxCNA_Selection);
    // Leaving here is fine only because KxSLM_BEGIN has not been sent; once it has, every path
    // must reach KxSLM_END.
    if (!selection) return 0;
    KxSendMsgA(selection, KxSLM_BEGIN, 0, 0, nullptr);
    const auto *entries = reinterpret_cast<const KxLIST *>(object_attr(selection, KxSLA_Entries));
    long n = 0;
    // The list ends in a node whose next is null, and that node is no entry: three selected
    // objects give n = 3, and an empty list gives 0.
    if (entries)
        for (const KxNODE *node = entries->head; node->next; node = node->next) ++n;
    KxOBJ *links = nullptr;
    KxULONG *ids = nullptr;
    if (n > 0) {
        // Cleared memory matters: a place that is never filled stays null, and the second pass
        // skips it.
        links = static_cast<KxOBJ *>(KxAllocMem(n * static_cast<long>(sizeof(KxOBJ)), KxMEMF_CLEAR));
        ids = static_cast<KxULONG *>(KxAllocMem(n * static_cast<long>(sizeof(KxULONG)), KxMEMF_CLEAR));
    }
    // If either allocation fails no link is made, but the selection is still closed and the array
    // that was obtained is freed.
    if (links && ids) {
        long i = 0;
        // The index advances even when an entry is skipped, so links[i] and ids[i] keep belonging
        // to the same entry.
        for (const KxNODE *node = entries->head; node->next; node = node->next, ++i) {
            KxOBJ o = reinterpret_cast<const KxSELENTRY *>(node)->object;
            if (!o) continue;
            ids[i] = KxUniqueId();
            // The pair can live on the stack because the link copies both words while it is being
            // created.
            const KxLINKPAIR pair{KxIdentityTag,
                                  static_cast<KxULONG>(KxSendMsgA(o, KxOBM_OWNID, 0, 0, nullptr))};
            KxSendMsgA(o, KxOBM_SETID, KxIdentityTag, 0, reinterpret_cast<KxTAG *>(kx::word(ids[i])));
            KxTAGDATA named = 0;
            KxGetAttrs(o, KxRA_Name, &named, KxTAG_END);
            const char *object_name = reinterpret_cast<const char *>(named);
            std::string name = registration.text(3);
            // An object named Cube gives "link (Cube)" with the default text. The parentheses are
            // needed later: the link's renaming replaces what stands between the last pair. An
            // unnamed object gives plain "link".
            if (object_name && *object_name) name = name + " (" + object_name + ")";
            links[i] = KxObjectCreate(KxLINK_CLID, KxRA_Name, name.c_str(), KxPRA_Guide, 1,
                                      KxLKA_Pair, &pair, KxTAG_END);
        }
        // Adding starts only after the walk over the selection is finished, so changes to the
        // container cannot disturb that walk.
        for (i = 0; i < n; ++i) {
            KxOBJ link = links[i];
            if (!link) continue;
            KxSendMsgA(link, KxPRM_CREATED, 0, 0, nullptr);
            // Gives the link the same fresh value its object received in the first pass; this is
            // the identity they share.
            KxSetAttrs(link, KxIdentityTag, ids[i], KxTAG_END);
            KxSendMsgA(container, KxCNM_ADD, 0, 0, reinterpret_cast<KxTAG *>(link));
            // The update comes after the link is in the container; it makes the link compare its
            // name with its target's.
            KxSendMsgA(link, KxRM_UPDATE, 0, 0, nullptr);
        }
    }
    KxSendMsgA(selection, KxSLM_END, 0, 0, nullptr);
    // KxFreeMem takes the size as well, so these expressions must match the ones used for
    // allocation.
    if (links) KxFreeMem(links, n * static_cast<long>(sizeof(KxOBJ)));
    if (ids) KxFreeMem(ids, n * static_cast<long>(sizeof(KxULONG)));
    return 0;
}

} // namespace

extern "C" int KxRegisterIaLinkClass(KxAPP *app) {
    // The link class is a prerequisite because create_links makes objects of it. The interactor
    // keeps no instance data, hence the size 0.
    return registration.define(
        app, {KxRegisterIaConstructorClass, KxRegisterLinkClass}, {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxIACONSTRUCTOR_CLID, KxIALINK_CLID, dispatch, 0, KxTAG_END);
        },
        [](KxCLASS *) { KxClassAddExtensionMethod(KxLAYER_CLID, "KxCreateLink", create_links); });
}
