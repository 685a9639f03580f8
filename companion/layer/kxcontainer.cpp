// The containers of the layer stand-in: the container (75), whose contents
// are its children on the recorder, and the layer (73), which adds scene
// objects under its current parent.
#include "kxlayer.h"
#include "kxobj.h"
#include "kxregister.h"

namespace {

// Keeps scene objects as children of a container object and traces the requests that change them.
// KxLayerDispatch takes the layer's own messages and passes the others up to KxContainerDispatch.
// Both send class records up before they use instance data. The layer's current parent is a
// borrowed pointer, so clearing, emptying and a successful assign reset it and a copy starts
// without one; the container's selection is an owned reference made on demand.
kx::ClassRegistration container_reg, layer_reg;

struct Container {
    KxTAGDATA progress;   // the host's object, not referenced
    KxTAGDATA refuse;     // the switch that makes NEWIMAGE fail
    KxOBJ selection;      // made on the first get, referenced
};

struct Layer {
    KxOBJ current; // the current parent, not referenced
};

Container *container_of(KxCLASS *cl, KxOBJ obj) {
    return static_cast<Container *>(KxInstData(cl, obj));
}

// A new image sequence object, added to the container (which holds its
// reference) and answered.
KxTAGDATA new_image(KxOBJ obj, const Container *c) {
    if (c->refuse) return 0;
    KxOBJ image = KxObjectCreate(KxIMAGESEQ_CLID, KxTAG_END);
    if (!image) return 0;
    // Until the container takes it the image has no other holder, so a failed add must delete it.
    // After a successful add the caller gets a borrowed pointer.
    if (!KxObjAddChild(obj, image)) {
        KxObjectDelete(image);
        return 0;
    }
    return kx::word(image);
}

Layer *layer_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Layer *>(KxInstData(cl, obj)); }

void trace(KxULONG msg, KxOBJ obj, KxOBJ argument = nullptr) {
    if (!KxObjTracing()) return;
    // Each description gets half a trace line, since a request with an argument prints two of
    // them.
    char self[KxOBJTRACE_LINESIZE / 2], arg[KxOBJTRACE_LINESIZE / 2];
    KxObjDescribe(obj, self, sizeof self);
    if (argument)
        KxObjTrace("%u %s %s", static_cast<unsigned>(msg), self,
                   KxObjDescribe(argument, arg, sizeof arg));
    else
        KxObjTrace("%u %s", static_cast<unsigned>(msg), self);
}

// The brackets of a change, an edit and a batch: traced, nothing else.
KxTAGDATA bracket(KxULONG msg, KxOBJ obj) {
    trace(msg, obj);
    return 1;
}

KxTAGDATA KxContainerDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                              KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) container_reg.free_class(obj);
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    const auto argument = reinterpret_cast<KxOBJ>(tags);
    Container *c = container_of(cl, obj);
    switch (msg) {
    case KxRM_SET:
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [c, msg](KxTAG *t) {
            // Made on the first get and then answered again as the same object. If it cannot be
            // made the answer is null and the next get tries again. A set is not taken here: it
            // falls through to the null v below and is declined.
            if (t->ident == KxCNA_Selection && msg == KxRM_GET) {
                if (!c->selection && (c->selection = KxObjectCreate(KxSELECTION_CLID, KxTAG_END)))
                    KxSendMsgA(c->selection, KxRM_REF, 0, 0, nullptr);
                kx::put(t, kx::word(c->selection));
                return true;
            }
            KxTAGDATA *v = t->ident == KxCNA_Progress       ? &c->progress
                           : t->ident == KxCNA_RefuseImages ? &c->refuse
                                                            : nullptr;
            if (!v) return false;
            if (msg == KxRM_SET)
                *v = t->value;
            else
                kx::put(t, *v);
            return true;
        });
    case KxCNM_NEWIMAGE: {
        // Traced before the refuse switch is looked at, so a refused request also leaves its line.
        trace(msg, obj);
        return new_image(obj, c);
    }
    case KxCNM_BEGINCHANGE:
    case KxCNM_BEGINEDIT:
    case KxCNM_ENDCHANGE:
    case KxCNM_BEGINBATCH:
    case KxCNM_ENDBATCH: return bracket(msg, obj);
    case KxCNM_CLEAR:
        trace(msg, obj);
        KxObjClearChildren(obj);
        return 1;
    case KxCNM_ADD: trace(msg, obj, argument); return KxObjAddChild(obj, argument);
    case KxRM_DELETE:
        if (KxOBJ sel = container_of(cl, obj)->selection)
            KxSendMsgA(sel, KxRM_UNREF, 0, 0, nullptr);
        container_of(cl, obj)->selection = nullptr;
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    case KxRM_COPY: {
        auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        // The reference belongs to the original. Were the pointer kept, both objects would release
        // it on delete; the copy makes its own selection on its first get.
        if (copy) container_of(cl, copy)->selection = nullptr;
        return kx::word(copy);
    }
    case KxCNM_REMOVE: trace(msg, obj, argument); return KxObjRemoveChild(obj, argument);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

KxTAGDATA KxLayerDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) layer_reg.free_class(obj);
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    Layer *l = layer_of(cl, obj);
    switch (msg) {
    case KxLYM_ADDOBJECT: {
        const auto o = reinterpret_cast<KxOBJ>(tags);
        trace(msg, obj, o);
        // Without a current parent the object goes directly under the layer; with one, under that
        // parent, though the trace names the layer in both cases.
        return KxObjAddChild(l->current ? l->current : obj, o);
    }
    // A reader brackets every object it adds: when the container class
    // answers the brackets above, they are answered here as it would.
    case KxCNM_BEGINCHANGE:
    case KxCNM_ENDCHANGE:
        // Holds when the superclass's procedure is the container's own; the trace line and the
        // answer are then the same as if the message had gone up. With another procedure there, it
        // does go up.
        if (cl->superproc == KxContainerDispatch) return bracket(msg, obj);
        break;
    case KxRM_SET:
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [l, msg](KxTAG *t) {
            if (t->ident != KxLYA_CurrentParent) return false;
            if (msg == KxRM_SET)
                l->current = reinterpret_cast<KxOBJ>(t->value);
            else if (t->value)
                *reinterpret_cast<KxTAGDATA *>(t->value) = kx::word(l->current);
            return true;
        });
    // What the current parent points into is the original's, or gone.
    case KxCNM_CLEAR: l->current = nullptr; break;
    // Empties the layer: each object is released.
    case KxLYM_EMPTY:
        trace(msg, obj);
        KxObjClearChildren(obj);
        l->current = nullptr;
        return 1;
    case KxRM_COPY: {
        auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
        if (copy) layer_of(cl, copy)->current = nullptr;
        return kx::word(copy);
    }
    case KxRM_ASSIGN: {
        KxTAGDATA same = KxInheritA(cl, obj, msg, p1, p2, tags);
        // An answer other than 1 leaves the current parent in place.
        if (same == 1) l->current = nullptr;
        return same;
    }
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterContainerClass(KxAPP *app) {
    if (container_reg.registered()) return 1;
    // The superclass must exist first; the other two are needed because new_image and the get of
    // KxCNA_Selection create objects of them.
    if (!KxRegisterObjectClass(app) || !KxRegisterImageSequenceClass(app) ||
        !KxRegisterSelectionClass(app))
        return 0;
    return container_reg.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxOBJECT_CLID, KxCONTAINER_CLID, KxContainerDispatch, sizeof(Container),
                             KxRCA_Name, "kxcontainer", KxTAG_END);
    }) ? 1 : 0;
}

extern "C" int KxRegisterLayerClass(KxAPP *app) {
    if (layer_reg.registered()) return 1;
    // Brings in what the container needs as well, so a host may register the layer alone.
    if (!KxRegisterContainerClass(app)) return 0;
    return layer_reg.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxCONTAINER_CLID, KxLAYER_CLID, KxLayerDispatch, sizeof(Layer),
                             KxRCA_Name, "kxlayer", KxTAG_END);
    }) ? 1 : 0;
}
