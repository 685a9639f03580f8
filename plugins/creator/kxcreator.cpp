// The creator, kxcreator (1347): a level (143) whose own children are
// prototypes.  At each time step it removes its copies whose life has run
// out from the level that receives them, and every interval copies each
// prototype into it, with its identity, birth time, life time and initial
// motion as typed tags on the copy.
#include "kxcreator.h"
#include "kxfile.h"
#include "kxtoolbutton.h"
#include "kxmatrix.h"
#include "kxmodel.h"
#include "kxobj.h"
#include "kxobjio.h"
#include "kxtypids.h"
#include "kxvector.h"

#include <cfloat>
#include <cstdio>
#include <cstring>

namespace {

// Turns time messages into short-lived copies of the creator's children. KxOBM_BEGIN marks a
// restart; the next KxOBM_TIME reaches time_step, which finds the receiving level, lets expire
// clear it and, when the creator is active and due, runs creation_pass, which tries copy_prototype
// on each child. These parts share a Step record and the object's Creator data, where last and
// previous carry over between steps. No list of copies is kept: expire finds them again by the
// tags they carry. Attribute, copy and file handling work on the same Creator data, whose names
// are separately owned strings.
constexpr const char *kModule = "kxcreator";
// The form write produces and the highest that read accepts. read expects the level from version 3
// on, the channel class ids from 4 and the channel names from 5, so a new field needs a higher
// number and its own test there.
constexpr KxULONG kVersion = 5;
// Room for a default name and for each name read from a file, the ending zero included, so 255
// characters at most.
constexpr size_t kNameSize = 256;

enum { kDefaultName, kClassName, kTextCount };
KxLOCALESTR texts[] = {{"DefaultName", "creator", 0}, {"ClassName", "Creator", 0}};

// Numbers the default names of the class's objects, from 0.
unsigned counter = 0;

const char *const icon_xpm[] = {
    "16 16 7 1",        ". c None",         "# c #000000",      "a c #808080",
    "b c #FFFFFF",      "c c #C00000",      "d c #0000C0",      "e c #00A000",
    "................", "......####......", ".....#aaaa#.....", "....#abbbba#....",
    "....#abbbba#....", ".....#aaaa#.....", "......####......", ".......##.......",
    "......#..#......", ".....#....#.....", "...cc......dd...", "..cccc....dddd..",
    "..cccc....dddd..", "...cc..ee..dd...", "......eeee......", ".......ee.......",
};
KxOBJ icon = nullptr; // the class icon, made on the first request

// The flag word: only these two bits are used.
constexpr KxULONG kRestart = 1, kActive = 2;

// The four modulated quantities, in the order of their names.
enum Quantity { kInterval, kLife, kVelocity, kSpin, kQuantities };

// Plain data apart from names. A bytewise copy of the record therefore shares those strings with
// its source, and copy and read must replace the pointers before the record stands on its own.
struct Creator {
    KxULONG flags;
    KxFLOAT interval;
    // A class id of 0 leaves its quantity unscaled in factor. For stored forms before version 5
    // read also derives the channel name from it.
    KxULONG interval_clid;
    KxFLOAT life;
    KxULONG life_clid;
    KxFLOAT last; // the last creation time
    KxVECTOR velocity;
    KxULONG velocity_clid;
    KxVECTOR spin;
    KxULONG spin_clid;
    KxVECTOR previous; // the creator's world position at the previous step
    // How many parents above the direct parent the receiving level lies; store and read turn
    // negative values into 0.
    KxLONG level;
    // The answer of KxPRM_BEGINSAMPLE, or 0 when nothing is sampled. time_step sets it anew before
    // a creation pass can use it.
    KxTAGDATA context;
    // Strings made by KxStrDup and owned by this object, null for none. The index is a Quantity,
    // and the stored form keeps the same order.
    char *names[kQuantities];
};

Creator *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Creator *>(KxInstData(cl, obj)); }

// The list ends at the null name. The channel name attributes are not in it, although set_item and
// get_item take them.
const KxTAGNAME public_attrs[] = {
    {"Active", KxCRA_Active, KxTID_BOOLEAN, 2, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0, 0},
    {"Speed", KxCRA_Speed, KxTID_FLOAT, 2, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0, 0},
    {"SpeedClid", KxCRA_SpeedClid, KxTID_INTEGER, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0, 0},
    {"LifeTime", KxCRA_LifeTime, KxTID_FLOAT, 2, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0, 0},
    {"LiefTimeClid", KxCRA_LifeTimeClid, KxTID_INTEGER, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0,
     0},
    {"Velocity", KxCRA_Velocity, KxTID_VECTOR, 2, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0, 0},
    {"VelocityClid", KxCRA_VelocityClid, KxTID_INTEGER, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0,
     0},
    {"Spin", KxCRA_Spin, KxTID_VECTOR, 2, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0, 0},
    {"SpinClid", KxCRA_SpinClid, KxTID_INTEGER, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0, 0},
    {"Creation Level", KxCRA_Level, KxTID_INTEGER, 2, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0, 0},
    {nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0, 0},
};

kx::ClassRegistration registration("kxcreator", "kxcreator", texts, kTextCount,
                                   [](KxCLASS *) { counter = 0; });

KxTAGDATA word_of(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}
KxOBJ parent_of(KxOBJ obj) { return reinterpret_cast<KxOBJ>(word_of(obj, KxPRA_Parent)); }

// The world position of obj now, (0, 0, 0) when it has none.
KxVECTOR world_position(KxOBJ obj) {
    KxVECTOR p{0, 0, 0};
    // The attribute answers with an address, not a vector, so the value is copied out at once.
    if (const KxTAGDATA a = word_of(obj, KxPositionTag))
        std::memcpy(&p, reinterpret_cast<const void *>(a), sizeof p);
    return p;
}

KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA arg) {
    return KxSendMsgA(obj, msg, 0, 0, reinterpret_cast<KxTAG *>(arg));
}

// ---------------------------------------------------------------------------
// Attributes

char **name_slot(Creator *c, KxULONG tag) {
    switch (tag) {
    case KxCRA_SpeedChannel: return &c->names[kInterval];
    case KxCRA_LifeTimeChannel: return &c->names[kLife];
    case KxCRA_VelocityChannel: return &c->names[kVelocity];
    case KxCRA_SpinChannel: return &c->names[kSpin];
    default: return nullptr;
    }
}

KxULONG *clid_slot(Creator *c, KxULONG tag) {
    switch (tag) {
    case KxCRA_SpeedClid: return &c->interval_clid;
    case KxCRA_LifeTimeClid: return &c->life_clid;
    case KxCRA_VelocityClid: return &c->velocity_clid;
    case KxCRA_SpinClid: return &c->spin_clid;
    default: return nullptr;
    }
}

// The type id of the recorded attributes, 0 for any other.
KxULONG recorded_type(KxULONG tag) {
    switch (tag) {
    case KxCRA_Speed:
    case KxCRA_LifeTime: return KxTID_FLOAT;
    case KxCRA_Active: return KxTID_BOOLEAN;
    case KxCRA_Velocity:
    case KxCRA_Spin: return KxTID_VECTOR;
    case KxCRA_Level: return KxTID_INTEGER;
    default: return 0;
    }
}

void store(Creator *c, const KxTAG *t) {
    // Numbers and vectors come by address, and a null address leaves the field as it was. Active
    // and the level come in the value word itself.
    const auto *d = reinterpret_cast<const KxFLOAT *>(t->value);
    switch (t->ident) {
    case KxCRA_Speed:
        if (d) c->interval = *d;
        break;
    case KxCRA_LifeTime:
        if (d) c->life = *d;
        break;
    case KxCRA_Active: c->flags = t->value ? c->flags | kActive : c->flags & ~kActive; break;
    case KxCRA_Velocity:
        if (d) std::memcpy(&c->velocity, d, sizeof(KxVECTOR));
        break;
    case KxCRA_Spin:
        if (d) std::memcpy(&c->spin, d, sizeof(KxVECTOR));
        break;
    case KxCRA_Level: {
        const auto level = static_cast<KxLONG>(t->value);
        // time_step counts up to this number, so -2 is stored as 0 and means the direct parent.
        c->level = level < 0 ? 0 : level;
        break;
    }
    default: break;
    }
}

// A name replaced by a copy of text (null, or a copy that cannot be made:
// none).
void replace_name(char **slot, const char *text) {
    // The old string is freed only after the copy is made, because get_item hands out the stored
    // pointer: a caller may set a name to the very string it got from here.
    char *old = *slot;
    *slot = text ? KxStrDup(text) : nullptr;
    if (old) KxStrFree(old);
}

// One item of a set: true when the creator took it.  Creating, no change
// is announced to the dependents.
bool set_item(KxOBJ obj, Creator *c, const KxTAG *t, bool creating) {
    // Recorded attributes are framed by two messages: KxOBM_BEFORECHANGE must go out while the old
    // value is still in place, KxOBM_CHANGED after the store. Both are sent during creation too.
    if (const KxULONG type = recorded_type(t->ident)) {
        KxSendMsg(obj, KxOBM_BEFORECHANGE, KxOBA_ChangeAttr, t->ident, KxOBA_ChangeType, type,
                  KxTAG_END);
        store(c, t);
        send(obj, KxOBM_CHANGED, t->ident);
        if (!creating) KxSendMsg(obj, KxMM_CHANGED, t->ident, t->value, KxTAG_END);
        return true;
    }
    if (KxULONG *clid = clid_slot(c, t->ident)) {
        *clid = static_cast<KxULONG>(t->value);
        if (!creating) KxSendMsg(obj, KxMM_CHANGED, t->ident, t->value, KxTAG_END);
        return true;
    }
    // A new channel name is taken without telling the dependents, unlike the class ids above.
    if (char **name = name_slot(c, t->ident)) {
        replace_name(name, reinterpret_cast<const char *>(t->value));
        return true;
    }
    return false;
}

KX_HANDLER KxTAGDATA set(KxCLASS *cl, KxOBJ obj, KxTAG *tags, bool creating) {
    Creator *c = own(cl, obj);
    // During creation the superclass has already had the whole list, so items that are not the
    // creator's are passed over here instead of being sent up a second time.
    if (creating) {
        for (KxTAG *t : kx::Tags(tags)) set_item(obj, c, t, true);
        return 0;
    }
    return kx::walk_attrs(cl, obj, KxRM_SET, tags,
                          [&](KxTAG *t) { return set_item(obj, c, t, false); });
}

// Doubles and vectors are copied to the address given.
bool get_item(Creator *c, KxTAG *t) {
    // For numbers and vectors the value word is the destination address. With a null address the
    // item still counts as answered, but nothing is written.
    void *to = reinterpret_cast<void *>(t->value);
    switch (t->ident) {
    case KxCRA_Speed:
    case KxCRA_LifeTime:
        if (to) std::memcpy(to, t->ident == KxCRA_Speed ? &c->interval : &c->life, sizeof(KxFLOAT));
        return true;
    case KxCRA_Velocity:
    case KxCRA_Spin:
        if (to)
            std::memcpy(to, t->ident == KxCRA_Velocity ? &c->velocity : &c->spin, sizeof(KxVECTOR));
        return true;
    case KxCRA_Active: kx::put(t, (c->flags & kActive) ? 1 : 0); return true;
    case KxCRA_Level: kx::put(t, static_cast<KxTAGDATA>(c->level)); return true;
    case KxRA_Icon: kx::put(t, kx::word(kx::tool::class_icon(&icon, icon_xpm))); return true;
    default: break;
    }
    if (KxULONG *clid = clid_slot(c, t->ident)) {
        kx::put(t, *clid);
        return true;
    }
    // The caller gets the creator's own string, not a copy; it is valid until the name is set
    // again or the object is read or deleted.
    if (char **name = name_slot(c, t->ident)) {
        kx::put(t, kx::word(*name));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Creation, copies, deletion

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    char name[kNameSize];
    // The number is used up even when the creation below fails, so default names may have gaps:
    // creator0, then creator2.
    std::snprintf(name, sizeof name, "%s%u", registration.text(kDefaultName), counter++);
    KxTAG named[] = {{KxRA_Name, kx::word(name)}, {KxTAG_MORE, kx::word(tags)}};
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, named));
    if (!obj) return 0;
    Creator *c = own(cl, obj);
    *c = Creator{};
    // The defaults go in after the superclass has made the object and before the caller's items
    // are applied, so that an item in the list wins over its default.
    c->flags = kActive;
    c->interval = 0.1;
    c->life = 1.0;
    c->velocity = KxVECTOR{0.5, 0, 0};
    set(cl, obj, tags, true);
    return kx::word(obj);
}

void free_names(Creator *c) {
    // Each slot is cleared as it is freed, so a second call, as when copy fails and then deletes
    // its object, finds nothing to free.
    for (char *&n : c->names) {
        if (n) KxStrFree(n);
        n = nullptr;
    }
}

// The copy owns copies of the names; one that cannot be made takes the
// copy back.
KX_HANDLER KxTAGDATA copy(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto copy = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, KxRM_COPY, p1, p2, tags));
    if (!copy) return 0;
    Creator *c = own(cl, copy);
    // The new object's slots are taken to hold the original's pointers. The duplicates are
    // collected apart and then replace all four slots at once, null where a duplication failed, so
    // that the clean-up below cannot free a string of the original.
    char *names[kQuantities] = {};
    bool whole = true;
    for (int i = 0; i < kQuantities; ++i)
        if (c->names[i]) whole &= (names[i] = KxStrDup(c->names[i])) != nullptr;
    std::memcpy(c->names, names, sizeof names);
    if (!whole) {
        free_names(c);
        KxObjectDelete(copy);
        return 0;
    }
    return kx::word(copy);
}

// ---------------------------------------------------------------------------
// The stored form

KxOBJ file_of(KxTAG *tags) {
    KxTAGDATA file = 0;
    KxTagGet(tags, KxRA_FileObject, &file, KxTAG_END);
    return reinterpret_cast<KxOBJ>(file);
}

KX_HANDLER KxTAGDATA write(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ file = file_of(tags);
    if (!file || !KxInheritA(cl, obj, KxRM_WRITE, p1, p2, tags)) return 0;
    const Creator *c = own(cl, obj);
    // The order is the file format and must match read field by field. The chain stops at the
    // first failed write, and the names are then skipped as well.
    bool ok = KxFileCall(file, KxFM_WRITELONG, c->flags) &&
              KxFileCall(file, KxFM_WRITEFLOAT, &c->interval) &&
              KxFileCall(file, KxFM_WRITEFLOAT, &c->life) && KxVectorWrite(&c->velocity, file) &&
              KxVectorWrite(&c->spin, file) &&
              KxFileCall(file, KxFM_WRITELONG, static_cast<KxULONG>(c->level)) &&
              KxFileCall(file, KxFM_WRITELONG, c->interval_clid) &&
              KxFileCall(file, KxFM_WRITELONG, c->life_clid) &&
              KxFileCall(file, KxFM_WRITELONG, c->velocity_clid) &&
              KxFileCall(file, KxFM_WRITELONG, c->spin_clid);
    // An absent name is stored as an empty string, which read turns back into none.
    for (const char *n : c->names) ok = ok && KxFileCall(file, KxFM_WRITESTR, n ? n : "");
    return ok ? 1 : 0;
}

bool read_long(KxOBJ file, KxLONG *v) { return KxFileCall(file, KxFM_READLONG, v) != 0; }
bool read_double(KxOBJ file, KxFLOAT *v) { return KxFileCall(file, KxFM_READFLOAT, v) != 0; }
bool read_clid(KxOBJ file, KxULONG *v) {
    KxLONG l = 0;
    if (!read_long(file, &l)) return false;
    *v = static_cast<KxULONG>(l);
    return true;
}

// The name of a registered channel class; none for 0 or a class that is
// not there.
const char *class_name(KxULONG clid) {
    if (!clid) return nullptr;
    const KxCLASS *cl = KxClassFind(clid);
    // The string belongs to the class, so read duplicates it before keeping it.
    return cl ? cl->object.name : nullptr;
}

// The fields are read into a record of their own first: a stored form that
// is cut or damaged changes nothing of the object.
KX_HANDLER KxTAGDATA read(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxOBJ file = file_of(tags);
    if (!file || !KxInheritA(cl, obj, KxRM_READ, p1, p2, tags)) return 0;
    // A higher version is refused before any of the creator's fields is read, since their layout
    // would be unknown.
    const KxULONG version = KxVersionForClid(KxCREATOR_CLID, tags);
    if (version > kVersion) {
        KX_ERROR(kModule, "Creator stored by a newer version (%u)", static_cast<unsigned>(version));
        return 0;
    }
    Creator *c = own(cl, obj);
    // Starting from the present values means that fields an older form does not hold keep what the
    // object has: a version 2 form leaves the level and the class ids alone.
    Creator r = *c;
    KxLONG flags = 0, level = 0;
    bool ok = read_long(file, &flags) && read_double(file, &r.interval) &&
              read_double(file, &r.life) && KxVectorRead(&r.velocity, file) &&
              KxVectorRead(&r.spin, file);
    if (ok && version >= 3) {
        ok = read_long(file, &level);
        r.level = level < 0 ? 0 : level;
    }
    if (ok && version >= 4)
        ok = read_clid(file, &r.interval_clid) && read_clid(file, &r.life_clid) &&
             read_clid(file, &r.velocity_clid) && read_clid(file, &r.spin_clid);
    char stored[kQuantities][kNameSize] = {};
    const KxULONG clids[kQuantities] = {r.interval_clid, r.life_clid, r.velocity_clid,
                                        r.spin_clid};
    const char *names[kQuantities] = {};
    for (int i = 0; ok && i < kQuantities; ++i) {
        if (version >= 5) {
            ok = kx::read_ended_string(file, stored[i], kNameSize);
            if (ok && stored[i][0]) names[i] = stored[i];
        } else {
            // Before version 5 no names are stored, so the name comes from the class the id refers
            // to. If that class is not registered the name stays empty, while the id is kept.
            names[i] = class_name(clids[i]);
        }
    }
    if (!ok) {
        KX_ERROR(kModule, "The stored creator is cut or damaged");
        return 0;
    }
    char *copies[kQuantities] = {};
    // All names are duplicated before the object is touched. When memory runs out, the copies made
    // so far are freed and the creator keeps its old fields.
    for (int i = 0; i < kQuantities; ++i) {
        if (!names[i]) continue;
        if (!(copies[i] = KxStrDup(names[i]))) {
            for (char *n : copies)
                if (n) KxStrFree(n);
            return 0;
        }
    }
    // The order matters: r still holds the old name pointers, which are freed here, come back with
    // the assignment and are then overwritten by the new copies. Nothing may use the names in
    // between.
    free_names(c);
    *c = r;
    // Bits other than the two known ones are dropped from the stored word.
    c->flags = static_cast<KxULONG>(flags) & (kRestart | kActive);
    std::memcpy(c->names, copies, sizeof copies);
    return 1;
}

// ---------------------------------------------------------------------------
// The time step

bool present(const KxVECTOR &v) { return VLen(&v) > DBL_MIN; }

// v mapped out of the creator's space, keeping its length.
KxVECTOR mapped(KxOBJ obj, const KxVECTOR &v) {
    // The work is done on a copy so that v keeps its length for the last step. A velocity (3, 4,
    // 0) has length 5; if mapping doubles it to 10, it is normalized and scaled back to 5. Callers
    // pass vectors that present has accepted, so v has a length.
    KxVECTOR m = v;
    send(obj, KxPRM_MAPVECTOR, kx::word(&m));
    VNorm(&m);
    VFMul(&m, VLen(&v));
    return m;
}

// What one time step shares between its parts.
struct Step {
    KxOBJ obj;
    Creator *c;
    KxFLOAT t;
    // The creator's identity value, written on each copy and compared by expire.
    KxTAGDATA id;
    // The level that receives the copies and from which expire removes them.
    KxOBJ target;
    KxVECTOR d; // the creator's move since the previous step
};

// Copies of this creator in the target whose life has run out, or whose
// birth lies after t, are removed.
void expire(const Step &s) {
    auto *list = reinterpret_cast<KxLIST *>(word_of(s.target, KxLVA_Children));
    if (!list) return;
    for (KxNODE *n = list->head; n && n->next;) {
        // The successor is taken first, because removing the child takes its node out of this
        // list.
        KxNODE *next = n->next;
        auto child = reinterpret_cast<KxOBJ>(n);
        KxTAGDATA id = 0, birth = 0, life = 0;
        // The creator carries the same identity tag and, with level 0, is itself a child of the
        // target, so it is left out by name. KxGetAttrs must answer 0, and both times must have an
        // address before they are read.
        if (child != s.obj &&
            !KxGetAttrs(child, KxCreatorIdTag, &id, KxBirthTimeTag, &birth, KxLifeTimeTag, &life,
                        KxTAG_END) &&
            id == s.id && birth && life) {
            const KxFLOAT b = *reinterpret_cast<const KxFLOAT *>(birth);
            const KxFLOAT l = *reinterpret_cast<const KxFLOAT *>(life);
            // With birth 2 and life 1 a copy stays at time 3, since 1 is not above 1, and goes at
            // 3.5. It also goes at 1.5, when time has been set back before its birth.
            if (s.t < b || s.t - b > l) send(s.target, KxPRM_REMOVECHILD, kx::word(child));
        }
        n = next;
    }
}

// The matrix from the creator's space to the target's: the local matrices
// of the creator and its parents below the target that count in a chain.
KxMATRIX chain_matrix(const Step &s) {
    KxMATRIX m, product;
    KxMxIdentity(&m);
    // The walk stops before the target, so the target's own matrix is not included. With level 0
    // only the creator's matrix is considered.
    for (KxOBJ o = s.obj; o && o != s.target; o = parent_of(o)) {
        if (send(o, KxPRM_TESTFLAGS, KxPRF_NOTINCHAIN)) continue;
        const auto *local = reinterpret_cast<const KxMATRIX *>(word_of(o, KxPRA_Matrix));
        if (!local) continue;
        // Each parent's matrix goes in front of what is gathered so far: creator C under parent P
        // gives C, then P with C. The separate product keeps the result from overwriting an input.
        KxMxConcat(&product, local, &m);
        m = product;
    }
    return m;
}

// The factor of quantity q at point: (1, 1, 1) unless a channel scales it.
KxVECTOR factor(const Step &s, Quantity q, KxULONG clid, const KxVECTOR &point) {
    KxVECTOR f{1, 1, 1};
    // Both are needed: a channel name somewhere on the creator opens the context, and the class id
    // of this quantity asks for its scaling.
    if (!s.c->context || !clid) return f;
    KxVECTOR scratch{0, 0, 0};
    // The sample holds the address of f, so the message writes the factor straight into the
    // result. A channel that writes nothing leaves it at 1.
    KxCHANNELSAMPLE sample{s.c->names[q], &f};
    KxSendMsg3(s.obj, KxPRM_SAMPLE, &scratch, &point, KxPRA_ChannelSample, &sample, KxTAG_END);
    return f;
}

// Copies prototype into the target; true when a copy was made.
bool copy_prototype(const Step &s, KxOBJ prototype, const KxMATRIX &m) {
    Creator *c = s.c;
    KxVECTOR point{0, 0, 0};
    if (c->context) {
        // The prototype must be selected before the first call of factor below, so that the
        // samples are taken for it and at its position.
        send(s.obj, KxPRM_SELECTSAMPLE, kx::word(prototype));
        point = world_position(prototype);
    }
    const KxFLOAT interval = c->interval * factor(s, kInterval, c->interval_clid, point).x;
    // The test is made for each prototype, as a channel may change its interval. With last 2,
    // interval 0.5 and factor 0.5, a copy is due from 2.25 on instead of 2.5.
    if (s.t < c->last + interval) return false;
    auto copy = reinterpret_cast<KxOBJ>(send(prototype, KxRM_COPY, 0));
    if (!copy) return false;
    const KxFLOAT life = c->life * factor(s, kLife, c->life_clid, point).x;
    const bool moving = present(c->velocity), spinning = present(c->spin);
    KxVECTOR v{0, 0, 0}, w{0, 0, 0};
    if (moving) {
        v = mapped(s.obj, c->velocity);
        if (spinning) VFAdd(&v, &s.d);
        // The factor works on each axis of the vector after mapping: (2, 0, 1) with (0.5, 1, 3)
        // becomes (1, 0, 3).
        const KxVECTOR f = factor(s, kVelocity, c->velocity_clid, point);
        CFMul(&v, &f);
    }
    if (spinning) {
        w = mapped(s.obj, c->spin);
        const KxVECTOR f = factor(s, kSpin, c->spin_clid, point);
        CFMul(&w, &f);
    }
    // Room for both motion tags and the end. A motion that is absent adds no item, so the copy is
    // given no zero vector for it.
    KxTAG motion[3];
    int n = 0;
    if (moving) motion[n++] = KxTAG{KxVelocityTag, kx::word(&v)};
    if (spinning) motion[n++] = KxTAG{KxSpinTag, kx::word(&w)};
    motion[n] = KxTAG{KxTAG_END, 0};
    KxSetAttrs(copy, KxCreatorIdTag, s.id, KxBirthTimeTag, &s.t, KxLifeTimeTag, &life, KxTAG_MORE,
               motion, KxTAG_END);
    // The copy has to be moved into the target's space before it becomes the target's child.
    send(copy, KxPRM_TRANSFORM, kx::word(&m));
    // A copy the target does not take is not left behind.
    if (!send(s.target, KxPRM_ADDCHILD, kx::word(copy))) KxObjectDelete(copy);
    // A refused copy counts as made too, so last moves on and the next attempt waits for a new
    // interval.
    return true;
}

void creation_pass(const Step &s) {
    const KxMATRIX m = chain_matrix(s);
    bool made = false;
    auto *list = reinterpret_cast<KxLIST *>(word_of(s.obj, KxLVA_Children));
    for (KxNODE *n = list ? list->head : nullptr; n && n->next;) {
        KxNODE *next = n->next;
        made |= copy_prototype(s, reinterpret_cast<KxOBJ>(n), m);
        n = next;
    }
    // Closes what KxPRM_BEGINSAMPLE opened in time_step, whether or not a copy was made.
    if (s.c->context) send(s.obj, KxPRM_ENDSAMPLE, kx::word(s.obj));
    // last changes only after the loop; otherwise the first prototype's copy would keep the others
    // from being due. It becomes the present time, so one long step makes at most one copy of each
    // prototype and missed intervals are not made up.
    if (made) s.c->last = s.t;
}

bool any_name(const Creator *c) {
    for (const char *n : c->names)
        if (n) return true;
    return false;
}

KxTAGDATA time_step(KxOBJ obj, Creator *c, const KxFLOAT *now) {
    if (!now) return 0;
    Step s{obj, c, *now, 0, parent_of(obj), {0, 0, 0}};
    if (!s.target) return 0;
    KxGetAttrs(obj, KxCreatorIdTag, &s.id, KxTAG_END);
    // The identity is drawn at the first step that needs it and kept as a tag on the creator, so
    // that later steps recognize the copies of earlier ones.
    if (!s.id) {
        s.id = KxUniqueId();
        KxSetAttrs(obj, KxCreatorIdTag, s.id, KxTAG_END);
    }
    // If the parents run out early, the topmost one receives the copies: level 5 under only two
    // parents ends at the second.
    for (KxLONG i = 0; i < c->level; ++i) {
        KxOBJ up = parent_of(s.target);
        if (!up) break;
        s.target = up;
    }
    const KxVECTOR p = world_position(obj);
    // The restart is handled here because the time and position it needs are known now. The move
    // of this step becomes zero, and the first copy comes an interval later.
    if (c->flags & kRestart) {
        c->flags &= ~kRestart;
        c->last = s.t;
        c->previous = p;
    }
    // Must be computed before previous takes the new position, or the move would be zero at each
    // step.
    s.d = KxVECTOR{p.x - c->previous.x, p.y - c->previous.y, p.z - c->previous.z};
    c->previous = p;
    expire(s);
    // When time is set back, say from 5 to 2, last follows to 2; otherwise no copy would be due
    // until time had passed 5 again.
    if (s.t < c->last) c->last = s.t;
    // This test comes after expire, so an inactive creator still removes copies whose life is
    // over.
    if (!(c->flags & kActive)) return 1;
    KxOBJ first = reinterpret_cast<KxOBJ>(send(obj, KxLVM_CHILDAT, 0));
    c->context = first && any_name(c) ? send(obj, KxPRM_BEGINSAMPLE, kx::word(first)) : 0;
    // Without sampling the plain interval decides, and time must be past it: last 2 and interval
    // 0.5 give nothing at 2.5. An open context enters the pass in any case, since a channel may
    // shorten the interval and the pass is what closes the context.
    if (c->last + c->interval < s.t || c->context) creation_pass(s);
    // Sent at each step of an active creator, even when no copy was made.
    KxSendMsg(obj, KxMM_CHANGED, KxLVM_ADDCHILD, 0, KxTAG_END);
    return 1;
}

// ---------------------------------------------------------------------------

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        break;
    case KxRCM_FREECACHE:
        if (registration.owns(obj)) kx::tool::release_icon(&icon);
        break;
    case KxRM_MAKETAGLIST:
    case KxRM_FREETAGLIST:
    case KxRM_NAMEFORTAG:
    case KxRM_FINDTAGDESCRBYNAME:
        return KxPublishedAttrs(cl, obj, msg, p1, p2, tags, public_attrs);
    default: break;
    }
    // A class record has no Creator data, so its messages must leave before own is called.
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    Creator *c = own(cl, obj);
    switch (msg) {
    // The names are freed while the instance data still exists; the superclass then deletes the
    // object.
    case KxRM_DELETE: free_names(c); break;
    case KxRM_SET: return set(cl, obj, tags, false);
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [c](KxTAG *t) { return get_item(c, t); });
    case KxRM_WRITE: return write(cl, obj, p1, p2, tags);
    case KxRM_READ: return read(cl, obj, p1, p2, tags);
    case KxRM_COPY: return copy(cl, obj, p1, p2, tags);
    case KxOBM_TIME:
        // The superclass handles the time first, before time_step reads positions and children.
        // The argument is the address of a KxFLOAT, not a tag list.
        KxInheritA(cl, obj, msg, p1, p2, tags);
        return time_step(obj, c, reinterpret_cast<const KxFLOAT *>(tags));
    case KxOBM_BEGIN:
        KxInheritA(cl, obj, msg, p1, p2, tags);
        c->flags |= kRestart;
        return 1;
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterCreatorClass(KxAPP *app) {
    // The level class must be registered first, as it is the superclass. The size of Creator given
    // here is the room that own returns for each object.
    return registration.define(app, {KxRegisterLevelClass}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxLEVEL_CLID, KxCREATOR_CLID, dispatch, sizeof(Creator), KxRCA_Name,
                             "kxcreator", KxRCA_Organization, "Tarnwell", KxRCA_Library,
                             "kxcreator", KxRCA_Name, registration.text(kClassName),
                             KxRCA_Description, registration.text(kClassName), KxRCA_Version,
                             kVersion, KxTAG_END);
    });
}
