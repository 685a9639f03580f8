// The scene of the layer stand-in (63) with its two targets and its time
// (87), and the application's information object (604).
#include "kxlayer.h"
#include "kxobj.h"
#include "kxregister.h"

#include <initializer_list>

namespace {

// Each class here has a dispatcher that handles its own messages and passes on the rest. A scene
// makes its parts on creation, answers them through gets and keeps at most one interactor running,
// which works on the objects and feedback layers. Deleting the scene ends that interactor first
// and then lets the parts go. The time works out a length while none has been set, and the
// information object turns each line it receives into a trace entry. KxLayerSetup registers the
// classes, which has to happen before their objects are made.
kx::ClassRegistration scene_reg, time_reg, info_reg;

struct Scene {
    KxOBJ objects;
    KxOBJ materials;
    KxOBJ images;
    KxOBJ time;
    KxOBJ feedback;
    KxOBJ running; // the running interactor, referenced, or null
};

// Starts an interactor of class p2, else p1, on the scene's objects and
// feedback layers; the one running is cancelled and let go first.
KxTAGDATA start_interactor(Scene *s, KxTAGDATA p1, KxTAGDATA p2) {
    // With p1 = 5 and p2 = 7 class 7 is started, with p1 = 5 and p2 = 0 class 5; two zeros only
    // stop the running one.
    const auto clid = static_cast<KxCLID>(p2 ? p2 : p1);
    if (s->running) {
        KxOBJ old = s->running;
        // Emptied before the messages go out, so that a get of the running interactor during the
        // cancel answers null; old still carries the reference until the release below.
        s->running = nullptr;
        KxSendMsgA(old, KxIAM_CANCEL, 0, 0, nullptr);
        KxSendMsgA(old, KxRM_UNREF, 0, 0, nullptr);
    }
    if (!clid) return 0;
    KxOBJ ia = KxObjectCreate(clid, KxIAA_Target, s->objects, KxIAA_Feedback, s->feedback,
                              KxTAG_END);
    // A failed creation leaves nothing running: the earlier interactor is already gone and is not
    // restored.
    if (!ia) return 0;
    KxSendMsgA(ia, KxRM_REF, 0, 0, nullptr);
    s->running = ia;
    return kx::word(ia);
}

Scene *scene_of(KxCLASS *cl, KxOBJ obj) { return static_cast<Scene *>(KxInstData(cl, obj)); }

// Holds its parts with one reference each; a part that cannot be made fails
// the creation.
KX_HANDLER KxTAGDATA create_scene(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2,
                                  KxTAG *tags) {
    // The base makes the object first, since the Scene data is reached through the object it
    // answers and not through rec.
    auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!o) return 0;
    Scene *s = scene_of(cl, o);
    KxOBJ *parts[] = {&s->objects, &s->materials, &s->images, &s->time, &s->feedback};
    const KxCLID ids[] = {KxLAYER_CLID, KxCONTAINER_CLID, KxCONTAINER_CLID, KxTIME_CLID,
                          KxLAYER_CLID};
    const char *names[] = {"objects", "materials", "images", "time", "feedback"};
    // The three arrays share one index: 3, for example, is a KxTIME_CLID object named "time" and
    // kept in s->time. A further part needs an entry in each array, a higher bound here and a
    // release in the delete case.
    for (int i = 0; i < 5; ++i) {
        *parts[i] = KxObjectCreate(ids[i], KxRA_Name, names[i], KxTAG_END);
        if (!*parts[i]) {
            // Only the parts made so far hold a reference: when index 2 fails, 0 and 1 are
            // released.
            for (int j = 0; j < i; ++j) KxSendMsgA(*parts[j], KxRM_UNREF, 0, 0, nullptr);
            // Sent straight to the base, because this class's own delete case would release the
            // parts a second time.
            KxInheritA(cl, o, KxRM_DELETE, p1, 0, nullptr);
            return 0;
        }
        KxSendMsgA(*parts[i], KxRM_REF, 0, 0, nullptr);
    }
    return kx::word(o);
}

KxTAGDATA KxSceneDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create_scene(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS: scene_reg.free_class(obj); break;
    default: break;
    }
    // Messages to the class record leave here, before the code below takes obj for a scene with
    // Scene data.
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    Scene *s = scene_of(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        // Two zeros cancel the running interactor without starting another. This comes before the
        // parts are released, because the interactor was given two of them and may still use them
        // while it handles the cancel.
        start_interactor(s, 0, 0);
        for (KxOBJ part : {s->objects, s->materials, s->images, s->time, s->feedback})
            KxSendMsgA(part, KxRM_UNREF, 0, 0, nullptr);
        *s = Scene{};
        break;
    case KxSCM_STARTINTERACTOR: return start_interactor(s, p1, p2);
    // A scene's parts are its own.
    case KxRM_COPY:
    case KxRM_ASSIGN: return 0;
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [s](KxTAG *t) {
            KxOBJ v;
            switch (t->ident) {
            case KxSCA_Time: v = s->time; break;
            case KxSCA_Images: v = s->images; break;
            case KxSCA_Objects: v = s->objects; break;
            case KxSCA_Materials: v = s->materials; break;
            case KxSCA_Interactor: v = s->running; break;
            case KxSCA_Feedback: v = s->feedback; break;
            default: return false;
            }
            kx::put(t, kx::word(v));
            return true;
        });
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// The time: its frames, frames per second, length and flag are recorded
// attributes; a length never set is the frames over the frames per second.
const KxRECORDERKIND time_kinds[] = {{KxTMA_Frames, KxRK_WORD},
                                     {KxTMA_Fps, KxRK_WORD},
                                     {KxTMA_Length, KxRK_DOUBLE},
                                     {KxTMA_Flag, KxRK_WORD}};

struct Time {
    KxFLOAT length; // the answer of a length never set
};

KxTAGDATA KxTimeDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                         KxTAG *tags);

// The 4 is the number of entries in time_kinds and has to change with it. sizeof(Time) gives each
// object room for its computed length.
const KxRECORDERROW time_row{KxTIME_CLID, KxOBJECT_CLID, "kxtime", time_kinds, 4,
                             KxRegisterObjectClass, KxTimeDispatch, sizeof(Time), &time_reg};

KxTAGDATA KxTimeDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                         KxTAG *tags) {
    // Once a length has been set, gets go to the recorder like every other message, and the frames
    // no longer influence the answer.
    if (msg != KxRM_GET || KxIsClassRecord(obj) || KxObjHasAttr(obj, KxTMA_Length))
        return KxRecorderDispatch(cl, obj, msg, p1, p2, tags);
    auto *t = static_cast<Time *>(KxInstData(cl, obj));
    KxTAGDATA frames = 0, fps = 0;
    // Asks the recorder directly, since a get sent to the object would come back here and recurse
    // without end.
    KxRecorderDispatch(cl, obj, KxRM_GET, 0, 0,
                       kx::TagArgs(KxTMA_Frames, &frames, KxTMA_Fps, &fps, KxTAG_END).items);
    // 100 frames at 25 per second give 4.0. The casts through KxLONG read both words as signed,
    // and zero frames per second give 0.0 instead of a division by zero.
    t->length = fps ? static_cast<KxFLOAT>(static_cast<KxLONG>(frames)) /
                          static_cast<KxFLOAT>(static_cast<KxLONG>(fps))
                    : 0.0;
    KxTAG *last = nullptr;
    for (KxTAG *item : kx::Tags(tags)) {
        if (item->ident == KxTMA_Length) {
            // The caller gets an address inside the object, so a later get that computes the
            // length again overwrites the double it points to.
            kx::put(item, kx::word(&t->length));
            continue;
        }
        // Each remaining item goes to the recorder in a list of its own, which keeps the length
        // items away from it. The copy holds the same destination address, so the answer still
        // reaches the caller.
        KxTAG one[2] = {*item, {KxTAG_END, 0}};
        if (KxRecorderDispatch(cl, obj, msg, 0, 0, one)) last = item;
    }
    return kx::word(last);
}

KxTAGDATA KxInfoDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                         KxTAG *tags) {
    if (msg == KxRCM_FREECLASS) info_reg.free_class(obj);
    if (msg == KxINM_LINE && !KxIsClassRecord(obj)) {
        const char *line = reinterpret_cast<const char *>(tags);
        // Level 2 with the line "ready" is traced as "604000 2 ready"; a null line becomes empty
        // text.
        KxObjTrace("%u %u %s", static_cast<unsigned>(msg), static_cast<unsigned>(p1),
                   line ? line : "");
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterTimeClass(KxAPP *app) { return KxRegisterRecorderRow(app, &time_row); }

extern "C" int KxRegisterSceneClass(KxAPP *app) {
    if (scene_reg.registered()) return 1;
    // Creating a scene makes layers and a time, so their classes have to be registered first.
    if (!KxRegisterLayerClass(app) || !KxRegisterTimeClass(app)) return 0;
    return scene_reg.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxOBJECT_CLID, KxSCENE_CLID, KxSceneDispatch, sizeof(Scene),
                             KxRCA_Name, "kxscene", KxTAG_END);
    }) ? 1 : 0;
}

extern "C" int KxRegisterInfoClass(KxAPP *app) {
    if (info_reg.registered()) return 1;
    return info_reg.create(app, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxINFO_CLID, KxInfoDispatch, 0, KxRCA_Name, "kxinfo",
                             KxTAG_END);
    }) ? 1 : 0;
}

extern "C" int KxLayerSetup(KxAPP *app) {
    int ok = KxRegisterSceneClass(app);
    // Registered even when the scene class failed; the result is 1 only if both calls answered 1.
    ok &= KxRegisterInfoClass(app);
    return ok;
}
