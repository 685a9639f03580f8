// The progress class (247) of the rendering stand-in: what a long operation
// reports goes into the scene-host trace; the label is kept as a copy.
#include "kxraytr.h"
#include "kxobj.h"
#include "kxregister.h"

namespace {

// Keeps a label for each progress object and passes what a long operation reports to the trace,
// then to one hook shared by all objects. KxDispatch sends attribute messages to set_get and
// progress messages through reported; messages for the class record skip the instance data and go
// to the parent. Each object owns its label alone, so copy and assign duplicate the string and
// delete frees it.
kx::ClassRegistration registration;

KxPROGRESSHOOK hook = nullptr;
void *hook_data = nullptr;

KxTAGDATA reported(KxOBJ obj, KxULONG msg, KxTAGDATA argument) {
    if (hook) hook(obj, msg, argument, hook_data);
    return 1;
}

struct Progress {
    char *label; // a private copy, or null
};

Progress *part(KxCLASS *cl, KxOBJ obj) { return static_cast<Progress *>(KxInstData(cl, obj)); }

KX_HANDLER KxTAGDATA set_get(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags) {
    Progress *p = part(cl, obj);
    return kx::walk_attrs(cl, obj, msg, tags, [p, msg](KxTAG *t) {
        if (t->ident != KxPGA_Label) return false;
        if (msg == KxRM_GET) {
            // Hands out the object's own pointer, which lasts only until the label is set or
            // assigned again or the object is deleted.
            kx::put(t, kx::word(p->label));
            return true;
        }
        const char *text = reinterpret_cast<const char *>(t->value);
        // Duplicated before the old label is freed, so a failed allocation leaves the old one in
        // place. A null text clears the label.
        char *copy = text ? KxStrDup(text) : nullptr;
        if (text && !copy) return false;
        KxStrFree(p->label);
        p->label = copy;
        KxObjTrace("%u \"%s\"", static_cast<unsigned>(KxPGA_Label), text ? text : "");
        return true;
    });
}

KxTAGDATA KxDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) registration.free_class(obj);
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_DELETE:
        // Freed before the message goes on to the parent, since the instance data cannot be relied
        // on after the inherited delete.
        KxStrFree(part(cl, obj)->label);
        part(cl, obj)->label = nullptr;
        break;
    case KxRM_COPY: {
        auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (!copy) return 0;
        Progress *c = part(cl, copy);
        // Cleared before anything can fail: the copy must never hold the original's pointer, or
        // both would free the same string.
        c->label = nullptr;
        const char *label = part(cl, obj)->label;
        if (label && !(c->label = KxStrDup(label))) {
            // Goes straight to the parent's delete; the label is still null, so this class has
            // nothing to free.
            KxInheritA(cl, copy, KxRM_DELETE, p1, 0, nullptr);
            return 0;
        }
        return kx::word(copy);
    }
    case KxRM_ASSIGN: {
        KxTAGDATA same = KxInheritA(cl, obj, msg, p1, p2, tags);
        if (same != 1) return same;
        const char *label = part(cl, reinterpret_cast<KxOBJ>(tags))->label;
        char *copy = label ? KxStrDup(label) : nullptr;
        if (label && !copy) return 0;
        // The duplicate is already made, so assigning an object to itself keeps its label.
        KxStrFree(part(cl, obj)->label);
        part(cl, obj)->label = copy;
        return 1;
    }
    case KxRM_SET:
    case KxRM_GET: return set_get(cl, obj, msg, tags);
    case KxPGM_SET:
    case KxPGM_BEGIN:
        KxObjTrace("%u %ld", static_cast<unsigned>(msg),
                   static_cast<long>(static_cast<intptr_t>(kx::word(tags))));
        return reported(obj, msg, kx::word(tags));
    case KxPGM_END: {
        const char *text = reinterpret_cast<const char *>(tags);
        if (text)
            KxObjTrace("%u \"%s\"", static_cast<unsigned>(msg), text);
        else
            KxObjTrace("%u", static_cast<unsigned>(msg));
        return reported(obj, msg, kx::word(tags));
    }
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterProgressClass(KxAPP *app) {
    if (registration.registered()) return 1;
    return registration.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxPROGRESS_CLID, KxDispatch, sizeof(Progress),
                             KxRCA_Name, "kxprogress", KxTAG_END);
    }) ? 1 : 0;
}

extern "C" void KxProgressSetHook(KxPROGRESSHOOK h, void *data) {
    // A new call replaces both the function and its data; there is no chain of hooks.
    hook = h;
    hook_data = data;
}
