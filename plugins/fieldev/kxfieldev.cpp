// The field evaluator, kxfieldev (1723): a primitive (140) that derives its
// motion from the change of its own placement at each time step and samples
// one named channel at its origin whenever it is told to update.
#include "kxfieldev.h"
#include "kxfile.h"
#include "kxtoolbutton.h"
#include "kxmodel.h"
#include "kxobj.h"
#include "kxobjio.h"
#include "kxtypids.h"
#include "kxvector.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kModule = "kxfieldev";
// Stored with the class and compared in read(): from version 2 on the channel is stored by name,
// before that by class id alone. A change to what write() puts out needs a higher number and a
// branch in read().
constexpr KxULONG kVersion = 2;
// Includes the ending zero; it bounds both the default name built in create() and the channel name
// taken from a file.
constexpr size_t kNameSize = 256;

enum { kDefaultName, kClassName, kTextCount };
KxLOCALESTR texts[] = {{"DefaultName", "Field evaluator", 0},
                       {"ClassName", "Field evaluator", 0}};
// Numbers the default names of the class's objects, from 0.
unsigned counter = 0;

kx::ClassRegistration registration("kxfieldev", "kxfieldev", texts, kTextCount,
                                   [](KxCLASS *) { counter = 0; });

const char *const icon_xpm[] = {
    "16 16 4 1",        "# c #000000",      ". c None",         "a c #808080",
    "b c #FFFFFF",      "................", "......####......", "....##aaaa##....",
    "...#aabbbbaa#...", "..#abb####bba#..", "..#ab#....#ba#..", ".#ab#..##..#ba#.",
    ".#ab#.#bb#.#ba#.", ".#ab#.#bb#.#ba#.", ".#ab#..##..#ba#.", "..#ab#....#ba#..",
    "..#abb####bba#..", "...#aabbbbaa#...", "....##aaaa##....", "......####......",
    "................",
};
KxOBJ icon = nullptr; // the class icon, made on the first request

// The state of one object. The previous_ members hold the placement and rates of the last step
// that was used, against which motion_step() forms the next differences.
struct Evaluator {
    KxULONG clid;
    KxVECTOR value;
    KxVECTOR area; // handed to the channel evaluation, never read here
    // The answer to the last KxPRM_BEGINSAMPLE; 0 when sampling was refused or no channel is
    // named.
    KxTAGDATA context;
    // 1 from a request until do_update() takes it up.
    KxULONG pending;
    KxVECTOR acceleration;
    KxVECTOR angular;
    KxVECTOR velocity;
    KxVECTOR spin;
    KxVECTOR previous_position;
    KxVECTOR previous_angles;
    KxVECTOR previous_velocity;
    KxVECTOR previous_spin;
    KxFLOAT fsu; // what Forward, Sideways and Upwards read; nothing writes it
    // The length of the last time step, noted even when it was too short to derive motion from.
    KxFLOAT dt;
    // The channel's name, a string this object owns and frees, or null for no channel.
    char *name;
};

// Valid for objects only: a class record has no Evaluator, which is why dispatch() sorts those out
// before calling this.
Evaluator *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Evaluator *>(KxInstData(cl, obj)); }

#define KX_ROW(name, tag, type) {name, tag, type, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0, 0}
const KxTAGNAME public_attrs[] = {
    KX_ROW("Value", KxFEA_Value, KxTID_VECTOR),
    KX_ROW("Field Clid", KxFEA_FieldClid, KxTID_INTEGER),
    KX_ROW("Velocity", KxFEA_Velocity, KxTID_VECTOR),
    KX_ROW("Spin", KxFEA_Spin, KxTID_VECTOR),
    KX_ROW("Acceleration", KxFEA_Acceleration, KxTID_VECTOR),
    KX_ROW("AngularAcceleration", KxFEA_AngularAcceleration, KxTID_VECTOR),
    KX_ROW("Forward", KxFEA_Forward, KxTID_FLOAT),
    KX_ROW("Sideways", KxFEA_Sideways, KxTID_FLOAT),
    KX_ROW("Upwards", KxFEA_Upwards, KxTID_FLOAT),
    KX_ROW(nullptr, 0, 0),
};
#undef KX_ROW

// Sends a message whose one argument travels in the place of the tag list.
KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA arg) {
    return KxSendMsgA(obj, msg, 0, 0, reinterpret_cast<KxTAG *>(arg));
}

// The one table of vector attributes, shared by set_item() and get_item(); null means the tag is
// not one of them. A velocity or other motion vector set from outside lasts until the next usable
// time step overwrites it.
KxVECTOR *vector_slot(Evaluator *e, KxULONG tag) {
    switch (tag) {
    case KxFEA_Value: return &e->value;
    case KxFEA_Acceleration: return &e->acceleration;
    case KxFEA_Velocity: return &e->velocity;
    case KxFEA_Spin: return &e->spin;
    case KxFEA_AngularAcceleration: return &e->angular;
    default: return nullptr;
    }
}

// An update is asked for: carried out once when the model thread is idle,
// however often it was asked for before.
void request_update(KxOBJ obj, Evaluator *e) {
    // The flag, not the number of messages, decides whether work is done: if three requests led to
    // three KxFEM_DOUPDATE messages, the first would clear it and the other two return at once.
    e->pending = 1;
    KxSendMsgA(obj, KxOBM_DOLATER, kx::word(obj), KxFEM_DOUPDATE, nullptr);
}

// One item of a set: true when the evaluator took it.  Creating, no change
// is announced to the dependents; an update is asked for all the same.
bool set_item(KxOBJ obj, Evaluator *e, const KxTAG *t, bool creating) {
    if (KxVECTOR *v = vector_slot(e, t->ident)) {
        // A null address leaves the vector as it was, but the item still counts as taken.
        if (t->value) std::memcpy(v, reinterpret_cast<const void *>(t->value), sizeof *v);
    } else if (t->ident == KxFEA_FieldClid) {
        // Kept for the stored form; the sampling itself goes by the channel's name.
        e->clid = static_cast<KxULONG>(t->value);
    } else if (t->ident == KxFEA_Channel) {
        // The old string is freed after the new one is copied, because the text given may be the
        // object's own name, as a get of KxFEA_Channel answers it.
        char *old = e->name;
        const char *text = reinterpret_cast<const char *>(t->value);
        e->name = text ? KxStrDup(text) : nullptr;
        if (old) KxStrFree(old);
    } else {
        return false;
    }
    if (!creating) KxSendMsg(obj, KxMM_CHANGED, t->ident, t->value, KxTAG_END);
    // These two concern what is sampled; setting one of the vectors asks for no new sample.
    if (t->ident == KxFEA_FieldClid || t->ident == KxFEA_Channel) request_update(obj, e);
    return true;
}

KX_HANDLER KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags, bool creating) {
    Evaluator *e = own(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_SET, tags,
                          [&](KxTAG *t) { return set_item(obj, e, t, creating); });
}

// Vectors and doubles are copied to the address given.
bool get_item(Evaluator *e, KxTAG *t) {
    // With a null address nothing is copied, yet the attribute still counts as answered.
    void *to = reinterpret_cast<void *>(t->value);
    if (const KxVECTOR *v = vector_slot(e, t->ident)) {
        if (to) std::memcpy(to, v, sizeof *v);
        return true;
    }
    switch (t->ident) {
    case KxFEA_Forward:
    case KxFEA_Sideways:
    case KxFEA_Upwards:
        if (to) std::memcpy(to, &e->fsu, sizeof e->fsu);
        return true;
    case KxFEA_FieldClid: kx::put(t, e->clid); return true;
    // The object's own string, not a copy: it is gone once the channel is set again, another
    // stored form is read or the object is deleted.
    case KxFEA_Channel: kx::put(t, kx::word(e->name)); return true;
    case KxRA_Icon: kx::put(t, kx::word(kx::tool::class_icon(&icon, icon_xpm))); return true;
    default: return false;
    }
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    char name[kNameSize];
    // With the default text the first two objects are called "Field evaluator0" and "Field
    // evaluator1". The number is used up even if the creation fails below.
    std::snprintf(name, sizeof name, "%s%u", registration.text(kDefaultName), counter++);
    // The caller's list is chained on behind the default name, so it need not be copied or
    // altered.
    KxTAG named[] = {{KxRA_Name, kx::word(name)}, {KxTAG_MORE, kx::word(tags)}};
    // The base class makes the object first. Its Evaluator is then cleared before the caller's
    // tags are applied; the other way round, the clearing would wipe what they set and lose the
    // copied name.
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, named));
    if (!obj) return 0;
    *own(cl, obj) = Evaluator{};
    set(cl, obj, tags, true);
    return kx::word(obj);
}

KX_HANDLER KxTAGDATA copy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    send(obj, KxOBM_BEFORECOPY, 0);
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!copy) return 0;
    Evaluator *e = own(cl, copy);
    // Nothing is queued for the copy.
    e->pending = 0;
    // The name found here is still the source's string. The copy needs one of its own, or both
    // objects would free the same memory.
    const char *name = e->name;
    e->name = name ? KxStrDup(name) : nullptr;
    if (name && !e->name) {
        // e->name is already null at this point, so deleting the copy does not free the source's
        // string.
        KxObjectDelete(copy);
        return 0;
    }
    return kx::word(copy);
}

// ---------------------------------------------------------------------------
// Motion and sampling

KxVECTOR base_vector(KxOBJ obj, KxULONG tag) {
    // Stays zero when the attribute gives no address. The vector is copied out, so later changes
    // to the placement do not reach the result.
    KxVECTOR v{0, 0, 0};
    KxTAGDATA a = 0;
    KxGetAttrs(obj, tag, &a, KxTAG_END);
    if (a) std::memcpy(&v, reinterpret_cast<const void *>(a), sizeof v);
    return v;
}

// (a - b) / dt, through one factor.
KxVECTOR rate(const KxVECTOR &a, const KxVECTOR &b, KxFLOAT inverse) {
    // With dt 0.5 the factor is 2, so a move from 1 to 3 gives (3 - 1) * 2 = 4.
    KxVECTOR d{a.x - b.x, a.y - b.y, a.z - b.z};
    VFMul(&d, inverse);
    return d;
}

// Derives velocity and spin from the change of placement, then both accelerations from the change
// of those rates. With steps of 0.5 and x going 0, 1, 3 after begin(), the velocity is 2 and then
// 4, and the acceleration is (2 - 0) * 2 = 4 and then (4 - 2) * 2 = 4.
void motion_step(KxOBJ obj, Evaluator *e, const KxFLOAT *previous, const KxFLOAT *now) {
    if (!previous || !now) return;
    const KxFLOAT dt = *now - *previous;
    e->dt = dt;
    // A zero, tiny or NaN step would make the factor useless. The rates and the previous_ members
    // stay as they are, so the next usable step measures from the last placement that was used. A
    // negative step, time running backwards, passes.
    if (!(std::fabs(dt) > DBL_MIN)) return;
    const KxVECTOR p = base_vector(obj, KxPRA_Position), r = base_vector(obj, KxPRA_Angles);
    const KxFLOAT inverse = 1.0 / dt;
    e->velocity = rate(p, e->previous_position, inverse);
    e->spin = rate(r, e->previous_angles, inverse);
    // Needs the new velocity from above and the old one from the step before, so previous_velocity
    // may be replaced only after this.
    e->acceleration = rate(e->velocity, e->previous_velocity, inverse);
    e->angular = rate(e->spin, e->previous_spin, inverse);
    e->previous_position = p;
    e->previous_angles = r;
    e->previous_velocity = e->velocity;
    e->previous_spin = e->spin;
    // The zeros are not the new values: a dependent has to get the attributes to learn them.
    KxSendMsg(obj, KxMM_CHANGED, KxFEA_Acceleration, 0, KxFEA_AngularAcceleration, 0,
              KxFEA_Velocity, 0, KxFEA_Spin, 0, KxTAG_END);
}

// Takes the present placement as the starting point, so that the first step does not measure a
// jump from an earlier run. With the previous rates at zero, that step counts as a start from
// rest.
void begin(KxOBJ obj, Evaluator *e) {
    e->previous_position = base_vector(obj, KxPRA_Position);
    e->previous_angles = base_vector(obj, KxPRA_Angles);
    e->previous_velocity = e->previous_spin = KxVECTOR{0, 0, 0};
}

void evaluate(KxOBJ obj, Evaluator *e) {
    if (!e->context) return;
    // The object's own origin, passed by address so that KxPRM_MAPPOINT can replace it with the
    // mapped point before the sampling uses it.
    KxVECTOR origin{0, 0, 0};
    send(obj, KxPRM_MAPPOINT, kx::word(&origin));
    // Pairs the channel's name with the address of the value, so the result lands in e->value
    // directly.
    KxCHANNELSAMPLE sample{e->name, &e->value};
    KxSendMsg3(obj, KxPRM_SAMPLE, &e->area, &origin, KxPRA_ChannelSample, &sample, KxTAG_END);
    KxSendMsg(obj, KxMM_CHANGED, KxFEA_Value, 0, KxTAG_END);
}

// The deferred half of request_update(): samples between a begin and an end message and answers 1
// even when there was nothing to do.
KxTAGDATA do_update(KxOBJ obj, Evaluator *e) {
    if (!e->pending) return 1;
    // Cleared before the sampling, so that a request made while it runs is kept for another round
    // instead of being lost.
    e->pending = 0;
    if (!e->name) {
        e->context = 0;
        return 1;
    }
    // The end message is sent only after a begin that was accepted, which keeps the two paired.
    e->context = send(obj, KxPRM_BEGINSAMPLE, kx::word(obj));
    if (e->context) {
        evaluate(obj, e);
        send(obj, KxPRM_ENDSAMPLE, kx::word(obj));
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The stored form

KxOBJ file_of(KxTAG *tags) {
    KxTAGDATA file = 0;
    KxTagGet(tags, KxRA_FileObject, &file, KxTAG_END);
    return reinterpret_cast<KxOBJ>(file);
}

// The base class's part comes first, then the class id and the channel's name; read() takes them
// in the same order. The first failed write ends the row and gives 0.
KX_HANDLER KxTAGDATA write(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ file = file_of(tags);
    if (!file || !KxInheritA(cl, obj, KxRM_WRITE, p1, p2, tags)) return 0;
    const Evaluator *e = own(cl, obj);
    return KxFileCall(file, KxFM_WRITELONG, e->clid) &&
                   KxFileCall(file, KxFM_WRITESTR, e->name ? e->name : "")
               ? 1
               : 0;
}

// Read into locals first: a cut or damaged stored form changes nothing.
KX_HANDLER KxTAGDATA read(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ file = file_of(tags);
    if (!file || !KxInheritA(cl, obj, KxRM_READ, p1, p2, tags)) return 0;
    const KxULONG version = KxVersionForClid(KxFIELDEV_CLID, tags);
    // The layout of a later version is unknown here, so nothing of the evaluator's own part is
    // read.
    if (version > kVersion) {
        KX_ERROR(kModule, "Field evaluator stored by a newer version (%u)",
                 static_cast<unsigned>(version));
        return 0;
    }
    KxLONG clid = 0;
    char stored[kNameSize] = {};
    const char *name = nullptr;
    bool ok = KxFileCall(file, KxFM_READLONG, &clid) != 0;
    if (ok && version >= 2) {
        // Bounded by the buffer. An empty stored name leaves name null, which means no channel; a
        // failed read is caught below before name is used.
        ok = kx::read_ended_string(file, stored, kNameSize);
        if (stored[0]) name = stored;
    } else if (ok && clid) {
        // An older form names the channel by its class only: a class that
        // is not there gives none.
        if (const KxCLASS *c = KxClassFind(static_cast<KxCLID>(clid))) name = c->object.name;
    }
    if (!ok) {
        KX_ERROR(kModule, "The stored field evaluator is cut or damaged");
        return 0;
    }
    // Copied before the old name is freed, so running out of memory leaves the evaluator with its
    // former channel and class id.
    char *copy = name ? KxStrDup(name) : nullptr;
    if (name && !copy) return 0;
    Evaluator *e = own(cl, obj);
    if (e->name) KxStrFree(e->name);
    e->name = copy;
    // No update is asked for here: the value stays as it was until a later request samples the
    // channel.
    e->clid = static_cast<KxULONG>(clid);
    return 1;
}

// ---------------------------------------------------------------------------

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    // The messages in this first switch can concern a class record, so they are handled before the
    // instance data is touched. Those that break go on to the base class as well.
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        break;
    case KxRCM_FREECACHE:
        // Just for this class's own record, as the icon is shared by its objects.
        if (registration.owns(obj)) kx::tool::release_icon(&icon);
        break;
    case KxRM_SETCLATTR:
    // The evaluator has no class attributes of its own, so the function declines whatever it is
    // offered.
    case KxRM_GETCLATTR: return kx::walk_attrs(cl, obj, msg, tags, [](KxTAG *) { return false; });
    case KxRM_MAKETAGLIST:
    case KxRM_FREETAGLIST:
    case KxRM_NAMEFORTAG:
    case KxRM_FINDTAGDESCRBYNAME:
        return KxPublishedAttrs(cl, obj, msg, p1, p2, tags, public_attrs);
    default: break;
    }
    // Must stay ahead of own(), since a class record carries no Evaluator.
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    Evaluator *e = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        // The name goes while the instance still exists; the base class then deletes the object.
        if (e->name) KxStrFree(e->name);
        e->name = nullptr;
        break;
    case KxRM_SET: return set(cl, obj, tags, false);
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [e](KxTAG *t) { return get_item(e, t); });
    case KxRM_WRITE: return write(cl, obj, p1, p2, tags);
    case KxRM_READ: return read(cl, obj, p1, p2, tags);
    case KxRM_COPY: return copy(cl, obj, p1, p2, tags);
    case KxRM_UPDATE: request_update(obj, e); return 1;
    case KxOBM_TIME:
    case KxPRM_TIMENOTICE: {
        // The base class handles the message first, so that the placement read afterwards is the
        // one after its work. The addresses of the previous and present time arrive in p1 and in
        // the place of the tag list.
        const KxTAGDATA answer = KxInheritA(cl, obj, msg, p1, p2, tags);
        motion_step(obj, e, reinterpret_cast<const KxFLOAT *>(p1),
                    reinterpret_cast<const KxFLOAT *>(tags));
        // Asked for even when the step was too short for motion, as the channel may still give
        // another value.
        request_update(obj, e);
        return answer;
    }
    case KxOBM_BEGIN: {
        // Again the base class first, so that begin() records the placement it leaves behind.
        const KxTAGDATA answer = KxInheritA(cl, obj, msg, p1, p2, tags);
        begin(obj, e);
        return answer;
    }
    case KxFEM_DOUPDATE: return do_update(obj, e);
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterFieldEvaluatorClass(KxAPP *app) {
    // Names the primitive class as the base to register, then creates this class on it with room
    // for one Evaluator per object. kVersion is given to the class here, and read() later measures
    // stored versions against the same constant.
    return registration.define(app, {KxRegisterPrimitiveClass}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxPRIMITIVE_CLID, KxFIELDEV_CLID, dispatch, sizeof(Evaluator),
                             KxRCA_Name, "kxfieldev", KxRCA_Organization, "Tarnwell",
                             KxRCA_Library, "kxfieldev", KxRCA_Name,
                             registration.text(kClassName), KxRCA_Description,
                             registration.text(kClassName), KxRCA_Version, kVersion, KxTAG_END);
    });
}
