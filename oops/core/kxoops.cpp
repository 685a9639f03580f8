// The class table, class creation and replacement, objects and every form of
// sending a message.
#include "kxoops_int.h"
#include "kxclassattrs.h"
#include "kxapp.h"
#include "kxmemory.h"
#include "kxroot.h"
#include "kxsysapi.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Keeps the class records of one application and turns calls by class id or object into dispatcher
// calls. Every lookup goes through KxApplicationContext, whose table maps an id straight to its
// record, so KxOopsInit or KxRegisterClient must set the context first. The records also form a
// tree: top-level classes hang on app->classes and the others on their superclass's subclasses
// list, which is the path that layout changes and shutdown follow. Class messages go directly to
// the record's dispatcher, and most object operations go through KxSendMsgA. The variable-argument
// entry points gather their tags into a local array and forward to a list-taking form.
constexpr const char *kModule = "kxoops";

// Whole instances stay well inside what a long and a 32-bit size can hold.
constexpr std::uint64_t kMaxInstanceSize = 0x7FFFFFF8u;

constexpr KxCLID kTaskClass = 1;
constexpr KxULONG kFindTaskMsg = KxMSGNUM(kTaskClass, 1);

// The cast works only while the list node sits at the very start of KxCLASS; KxClassCreateA links
// records by the reverse cast.
KxCLASS *as_class(KxNODE *n) { return reinterpret_cast<KxCLASS *>(n); }

// Rounds up to a multiple of 8: 0 stays 0, 13 becomes 16 and 16 stays 16. The 64-bit type keeps a
// size near the 32-bit limit from wrapping to 0.
std::uint64_t round8(std::uint64_t size) { return (size + 7) & ~std::uint64_t{7}; }

KxCLASS *missing_class(const char *module, KxCLID id) {
    // The recorded position is in this helper, so only the module name tells which group of entry
    // points failed. The null result lets a caller return the call directly.
    KxErrPos(module, __LINE__);
    Kx_Error("%s: %u", KxAppStr(KxSTR_CLASSNOTINSTALLED), static_cast<unsigned>(id));
    return nullptr;
}

// For callers that treat an unknown id as an error; KxClassFind alone stays silent.
KxCLASS *find_or_report(KxCLID id, const char *module) {
    KxCLASS *cl = KxClassFind(id);
    return cl ? cl : missing_class(module, id);
}

// Ids beyond KxCLID_MAX would give message numbers that do not fit in 32
// bits, and the growth of the table to id + 100 slots would overflow.
bool id_in_range(KxCLID id) {
    if (id <= KxCLID_MAX) return true;
    KX_ERROR(kModule, "Class id %u out of range", static_cast<unsigned>(id));
    return false;
}

// Makes room for id.  Only registration grows the table: an id that comes
// from outside (a stored object) is only ever looked up.
bool make_room(KxAPP *app, KxCLID id) {
    if (id < app->lookupsize) return true;
    // With 200 slots, id 250 grows the table to 350 slots, so the next 99 ids need no further
    // growth.
    KxULONG slots = id + 100;
    constexpr long word = sizeof(KxCLASS *);
    // The added slots must be null, because a null slot is what marks an id as free.
    void *grown = KxReAllocMem(app->lookup, static_cast<long>(app->lookupsize) * word,
                               static_cast<long>(slots) * word, KxMEMF_CLEAR);
    if (!grown) return false;
    // The table may have moved, so no address of a slot may be kept across a registration. The
    // records themselves stay where they are.
    app->lookup = static_cast<KxCLASS **>(grown);
    app->lookupsize = slots;
    return true;
}

void store(KxAPP *app, KxCLASS *cl, KxCLID id) {
    app->lookup[id] = cl;
    // max_clid only rises here; registering a lower id later leaves it alone.
    if (id > app->max_clid) app->max_clid = id;
}

// Own size rounded up, placed behind the superclass's part.  False when the
// whole instance would be too large.
bool place(KxCLID id, const KxCLASS *super, KxULONG size, KxULONG *offset, KxULONG *total) {
    // A size of 20 under a superclass whose total is 40 gives own 24, whole 64 and offset 40.
    // Without a superclass the part starts at offset 0. The sum is made in 64 bits so that the
    // limit test sees the true value.
    std::uint64_t own = round8(size);
    std::uint64_t whole = (super ? super->totalisize : 0) + own;
    if (whole > kMaxInstanceSize) {
        KX_ERROR(kModule, "Instance size %u too large for class %u", static_cast<unsigned>(size),
                 static_cast<unsigned>(id));
        return false;
    }
    *total = static_cast<KxULONG>(whole);
    *offset = static_cast<KxULONG>(whole - own);
    return true;
}

KxTAGDATA send_to_class(KxCLASS *cl, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    // The class's own embedded object is the receiver, so a dispatcher gets class messages through
    // the same signature as object messages.
    return cl->object.proc(cl, &cl->object, msg, p1, p2, tags);
}

// The layout of cl's subclasses after its own has changed, depth first.  The
// first pass only checks, so that a refused size changes nothing.
bool relayout_subclasses(KxCLASS *cl, std::uint64_t total, bool apply) {
    // The list ends in a node whose next is null, so an empty list runs the loop zero times.
    for (KxNODE *n = cl->subclasses.head; n->next; n = n->next) {
        KxCLASS *sub = as_class(n);
        // instancesize holds the unrounded size, so it is rounded again here just as place does.
        std::uint64_t own = round8(sub->instancesize);
        std::uint64_t whole = total + own;
        if (whole > kMaxInstanceSize) {
            KX_ERROR(kModule, "Instance size %u too large for class %u",
                     static_cast<unsigned>(sub->instancesize),
                     static_cast<unsigned>(sub->object.clid));
            return false;
        }
        // With a parent total of 64 and a subclass size of 20, the subclass gets offset 64 and
        // total 88, and its own subclasses then start at 88.
        if (apply) {
            sub->offset = static_cast<KxULONG>(total);
            sub->totalisize = static_cast<KxULONG>(whole);
        }
        // The recursion passes whole on instead of rereading sub->totalisize, which still holds
        // the old value during the checking pass.
        if (!relayout_subclasses(sub, whole, apply)) return false;
    }
    return true;
}

// Handles everything below cl but not cl itself; the caller sends the message to the top class.
void free_caches(KxCLASS *cl) {
    for (KxNODE *n = cl->subclasses.head; n->next; n = n->next) {
        KxCLASS *sub = as_class(n);
        // Descending first means that a superclass gives up its cache only after all its
        // subclasses have done so.
        free_caches(sub);
        send_to_class(sub, KxRCM_FREECACHE, 0, 0, nullptr);
        KxWriteRegistry(sub);
    }
}

// Only sends the messages, subclasses first. The records stay allocated until free_record, so a
// dispatcher can still follow super while it answers.
void free_classes(KxCLASS *cl) {
    for (KxNODE *n = cl->subclasses.head; n->next; n = n->next) {
        KxCLASS *sub = as_class(n);
        free_classes(sub);
        send_to_class(sub, KxRCM_FREECLASS, 0, 0, nullptr);
    }
}

// Sends no messages, so free_classes must have run before it. Subclasses are unlinked and freed
// first, since their list heads live inside this record.
void free_record(KxCLASS *cl) {
    while (KxNODE *n = KxRemHead(&cl->subclasses)) free_record(as_class(n));
    while (KxNODE *n = KxRemHead(&cl->extensionmethods)) {
        auto *m = reinterpret_cast<KxEXTENSIONMETHOD *>(n);
        // The name is the copy that KxClassAddExtensionMethod made, so it is released together
        // with its entry.
        KxStrFree(m->name);
        KxFreeMem(m, sizeof *m);
    }
    KxFreeMem(cl, sizeof *cl);
}

} // namespace

// ---------------------------------------------------------------------------
// Start and end

extern "C" int KxOopsInit(KxAPP *app) {
    if (!app) return 0;
    KxApplicationContext = app;
    constexpr long bytes = KxCLASS_TABLE_SIZE * static_cast<long>(sizeof(KxCLASS *));
    app->lookup = static_cast<KxCLASS **>(KxAllocMem(bytes, KxMEMF_CLEAR));
    if (!app->lookup) {
        app->lookupsize = 0;
        return 0;
    }
    app->lookupsize = KxCLASS_TABLE_SIZE;
    // Both lists must be set up before the first class is created, because KxClassCreateA links
    // top-level classes into app->classes.
    KxNewList(&app->classes);
    KxNewList(&app->extclasses);
    return QxOopsInit(app);
}

// The order is caches, main thread, class messages, records, libraries, table. Each step still
// uses what a later one releases. Without a table only the last two calls run.
extern "C" int KxOopsFree(KxAPP *app) {
    if (!app) return 0;
    if (app->lookup) {
        // Caches first, children before their parents, while every class
        // and every library is still there to answer.
        for (KxNODE *n = app->classes.head; n->next; n = n->next) {
            free_caches(as_class(n));
            send_to_class(as_class(n), KxRCM_FREECACHE, 0, 0, nullptr);
        }
        if (app->main_thread) {
            // Deleting sends KxRM_DELETE to the object, so it must happen before the classes
            // receive KxRCM_FREECLASS.
            KxObjectDelete(app->main_thread);
            app->main_thread = nullptr;
        }
        for (KxNODE *n = app->classes.head; n->next; n = n->next) {
            free_classes(as_class(n));
            send_to_class(as_class(n), KxRCM_FREECLASS, 0, 0, nullptr);
        }
        while (KxNODE *n = KxRemHead(&app->classes)) free_record(as_class(n));
        // Only now that no class record points into them any more.
        while (KxNODE *n = KxRemHead(&app->extclasses))
            KxLibraryClose(app, reinterpret_cast<KxLIBNODE *>(n), 1);
        // The size is taken from lookupsize, not KxCLASS_TABLE_SIZE, because make_room may have
        // enlarged the table.
        KxFreeMem(app->lookup, static_cast<long>(app->lookupsize) * sizeof(KxCLASS *));
        app->lookup = nullptr;
        // A size of 0 makes KxClassFind answer null for every id from here on.
        app->lookupsize = 0;
        app->max_clid = 0;
    }
    kx::release_instance_blocks();
    return QxOopsFree(app);
}

// Switches the context that all lookups here use, without creating a table or touching the one in
// use before.
extern "C" void KxRegisterClient(KxAPP *app) { KxApplicationContext = app; }

// ---------------------------------------------------------------------------
// Classes

extern "C" KxCLASS *KxClassFind(KxCLID id) {
    KxAPP *app = KxApplicationContext;
    if (!app || id >= app->lookupsize) return nullptr;
    return app->lookup[id];
}

// Scans the table in id order, so the lowest id wins among classes with equal names. The
// comparison is case-sensitive.
extern "C" KxCLASS *KxClassFindByName(const char *name) {
    KxAPP *app = KxApplicationContext;
    if (!app || !name) return nullptr;
    for (KxULONG id = 0; id < app->lookupsize; ++id) {
        KxCLASS *cl = app->lookup[id];
        if (cl && cl->object.name && std::strcmp(cl->object.name, name) == 0) return cl;
    }
    return nullptr;
}

extern "C" KxCLASS *KxClassCreateA(KxCLID superid, KxCLID id, KxDISPATCHER dispatcher,
                                   KxULONG size, KxTAG *tags) {
    KxAPP *app = KxApplicationContext;
    if (!app || !app->lookup || !dispatcher || !id_in_range(id)) return nullptr;
    if (!make_room(app, id)) return nullptr;

    // Registering the same class twice is harmless: if dispatcher, size and superclass all match,
    // the existing record comes back and the new tags are not applied. Any difference is a
    // conflict and leaves the old class in place.
    if (KxCLASS *old = app->lookup[id]) {
        KxCLID oldsuper = old->super ? old->super->object.clid : KxCLID_NONE;
        if (old->object.proc == dispatcher && old->instancesize == size && oldsuper == superid)
            return old;
        KxAppInfo(app, KxAPP_ERROR, "%s: %u", KxAppStr(KxSTR_CONFLICTINGCLASSID),
                  static_cast<unsigned>(id));
        std::printf("Duplicate class id %u\n", static_cast<unsigned>(id)); // documented output
        return nullptr;
    }

    KxCLASS *super = nullptr;
    if (superid != KxCLID_NONE) {
        // The superclass must already be registered, since its total size decides where this
        // class's part begins.
        super = KxClassFind(superid);
        if (!super) return missing_class(kModule, superid);
    }
    KxULONG offset, total;
    // The layout is settled before anything is allocated, so a refused size leaves nothing to
    // undo.
    if (!place(id, super, size, &offset, &total)) return nullptr;

    auto *cl = static_cast<KxCLASS *>(KxAllocMem(sizeof(KxCLASS), KxMEMF_CLEAR));
    if (!cl) return nullptr;
    cl->object.proc = dispatcher;
    cl->object.clid = id;
    cl->object.kxclass = cl;
    // A string literal serves as the name until something else sets one, so it must not be written
    // to or freed.
    cl->object.name = const_cast<char *>("private");
    cl->super = super;
    // The size is kept as given, not rounded, so that the repeated-registration test above
    // compares like with like.
    cl->instancesize = size;
    cl->offset = offset;
    cl->totalisize = total;
    cl->superproc = super ? super->object.proc : nullptr;
    KxNewList(&cl->subclasses);
    KxNewList(&cl->extensionmethods);
    // The class must be in the table before it gets its first message, so that lookups by id made
    // while it answers can find it.
    store(app, cl, id);

    send_to_class(cl, KxRM_SETCLATTR, 0, 0, tags);
    // Adding at the head puts the newest class first, so shutdown visits sibling classes in
    // reverse order of creation.
    KxAddHead(super ? &super->subclasses : &app->classes, reinterpret_cast<KxNODE *>(cl));
    KxReadRegistry(cl);
    return cl;
}

// Changes the existing record in place, so pointers to it from subclasses and lists stay valid. It
// keeps its superclass, its subclasses and its extension methods.
extern "C" KxCLASS *KxClassReplaceA(KxCLID oldid, KxCLID newid, KxDISPATCHER dispatcher,
                                    KxULONG size, KxTAG *tags) {
    KxAPP *app = KxApplicationContext;
    if (!app || !app->lookup || !dispatcher || !id_in_range(newid)) return nullptr;
    if (!make_room(app, newid)) return nullptr;
    KxCLASS *cl = KxClassFind(oldid);
    if (!cl) return missing_class(kModule, oldid);
    // Objects of the subclasses hold this class's part too: a new size would
    // move their parts inside blocks that keep the old size.
    if (cl->instances != 0 || cl->total_instances != 0) {
        KX_ERROR(kModule, "%s: %u->%u", KxAppStr(KxSTR_CANNOTREPLACECLASS),
                 static_cast<unsigned>(oldid), static_cast<unsigned>(newid));
        return nullptr;
    }
    KxULONG offset, total;
    // Both size checks, for the class and for everything below it, come before the first change to
    // the record, so a refusal leaves the old class working as before.
    if (!place(newid, cl->super, size, &offset, &total)) return nullptr;
    if (!relayout_subclasses(cl, total, false)) return nullptr;

    cl->object.proc = dispatcher;
    cl->object.clid = newid;
    cl->object.kxclass = cl;
    cl->instancesize = size;
    cl->offset = offset;
    cl->totalisize = total;
    // The slot of oldid is not cleared, so the record can be found under both ids, while
    // object.clid names only the new one.
    store(app, cl, newid);
    send_to_class(cl, KxRM_SETCLATTR, 0, 0, tags);
    // The second pass writes the new offsets and totals down the tree.
    relayout_subclasses(cl, cl->totalisize, true);
    return cl;
}

// A class counts as its own kind. An unknown id gives 0 without an error message.
extern "C" int KxClassIdIsOfKind(KxCLID id, KxCLID base) {
    for (KxCLASS *cl = KxClassFind(id); cl; cl = cl->super)
        if (cl->object.clid == base) return 1;
    return 0;
}

extern "C" KxTAGDATA KxObjectIsOfKind(KxOBJ obj, KxCLID id) {
    // The id travels in the tags argument as a plain number cast to a pointer; it is not a tag
    // list and must not be read as one.
    return KxSendMsgA(obj, KxRM_ISOFKIND, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{id}));
}

extern "C" int KxClassAddExtensionMethod(KxCLID id, const char *name, KxEXTENSIONMETHODFUNC func) {
    if (!name || !func) return 0;
    KxCLASS *cl = find_or_report(id, kModule);
    if (!cl) return 0;
    auto *m = static_cast<KxEXTENSIONMETHOD *>(KxAllocMem(sizeof(KxEXTENSIONMETHOD), KxMEMF_CLEAR));
    if (!m) return 0;
    // The name is copied, so the caller may release its own text after the call.
    m->name = KxStrDup(name);
    if (!m->name) {
        KxFreeMem(m, sizeof *m);
        return 0;
    }
    m->func = func;
    // Added at the tail: if a class has two methods of the same name, KxSendEMsgA3 finds the one
    // registered first.
    KxAddTail(&cl->extensionmethods, &m->n);
    return 1;
}

extern "C" int KxSetClassAttrsA(KxCLID id, KxTAG *tags) {
    KxCLASS *cl = find_or_report(id, kModule);
    // Returns 1 only if the class exists and its dispatcher answers non-zero; the answer itself is
    // not passed on.
    return cl && send_to_class(cl, KxRM_SETCLATTR, 0, 0, tags) ? 1 : 0;
}

extern "C" int KxGetClassAttrsA(KxCLID id, KxTAG *tags) {
    KxCLASS *cl = find_or_report(id, kModule);
    return cl && send_to_class(cl, KxRM_GETCLATTR, 0, 0, tags) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Objects

extern "C" KxOBJ KxObjectCreateA(KxCLID id, KxTAG *tags) {
    KxCLASS *cl = find_or_report(id, kModule);
    return cl ? reinterpret_cast<KxOBJ>(send_to_class(cl, KxRM_CREATE, 0, 0, tags)) : nullptr;
}

extern "C" KxOBJ KxAltObjectCreateA2(KxCLID id, KxMEMPARAM *memparam, KxTAGDATA p2, KxTAG *tags) {
    // Errors of the alternative-memory calls are reported under their own module name.
    KxCLASS *cl = find_or_report(id, "kxaltmem");
    if (!cl) return nullptr;
    return reinterpret_cast<KxOBJ>(
        send_to_class(cl, KxRM_CREATE, reinterpret_cast<KxTAGDATA>(memparam), p2, tags));
}

extern "C" KxTAGDATA KxObjectDelete(KxOBJ obj) {
    return KxSendMsgA(obj, KxRM_DELETE, 0, 0, nullptr);
}

extern "C" KxTAGDATA KxAltObjectDelete(KxOBJ obj, KxMEMPARAM *memparam) {
    // The memory parameter goes in p1, the same place KxAltObjectCreateA2 uses for creation.
    return KxSendMsgA(obj, KxRM_DELETE, reinterpret_cast<KxTAGDATA>(memparam), 0, nullptr);
}

extern "C" KxOBJ KxObjectLoadA(KxOBJ obj, KxTAG *tags) {
    KxCLASS *root = find_or_report(KxROOT_CLID, kModule);
    if (!root) return nullptr;
    // The message goes to the root class, because the class of the object to be loaded is not
    // known here. The obj argument travels in p2.
    return reinterpret_cast<KxOBJ>(
        send_to_class(root, KxRCM_LOADOBJECT, 0, reinterpret_cast<KxTAGDATA>(obj), tags));
}

extern "C" KxTAGDATA KxObjectSaveA(KxOBJ obj, KxTAG *tags) {
    return KxSendMsgA(obj, KxRM_WRITE, 0, 0, tags);
}

extern "C" KxTAGDATA KxSetIndexedAttr(KxOBJ obj, KxULONG tag, KxULONG index, KxTAGDATA value) {
    // All argument slots are taken: tag in p1, index in p2 and the value itself in place of the
    // tag list.
    return KxSendMsgA(obj, KxRM_SETINDEXED, tag, index, reinterpret_cast<KxTAG *>(value));
}

extern "C" KxTAGDATA KxGetIndexedAttr(KxOBJ obj, KxULONG tag, KxULONG index, KxTAGDATA *result) {
    // The tags slot carries the address where the answer is to be stored.
    return KxSendMsgA(obj, KxRM_GETINDEXED, tag, index, reinterpret_cast<KxTAG *>(result));
}

// ---------------------------------------------------------------------------
// Sending

extern "C" KxTAGDATA KxSendClassMsgA(KxCLID id, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                     KxTAG *tags) {
    KxCLASS *cl = find_or_report(id, kModule);
    return cl ? send_to_class(cl, msg, p1, p2, tags) : 0;
}

// Extension methods are found by name, starting at the object's own class and moving up through
// super. The nearest class wins, so a subclass can override a method simply by adding one with the
// same name.
extern "C" KxTAGDATA KxSendEMsgA3(KxOBJ obj, const char *name, KxTAGDATA p1, KxTAGDATA p2,
                                  KxTAG *tags) {
    if (!name || !obj) return 0;
    KxCLASS *cl = find_or_report(obj->clid, kModule);
    if (!cl) return 0;
    for (; cl; cl = cl->super) {
        for (KxNODE *n = cl->extensionmethods.head; n->next; n = n->next) {
            auto *m = reinterpret_cast<KxEXTENSIONMETHOD *>(n);
            // The function gets the object and arguments but not the class in which it was found.
            if (std::strcmp(m->name, name) == 0) return m->func(obj, p1, p2, tags);
        }
    }
    // Reached only after the top class was searched too. The 0 returned then can't be told from a
    // method that answers 0, except by the reported error.
    KX_ERROR(kModule, "Extension method %s not installed for class %u", name,
             static_cast<unsigned>(obj->clid));
    return 0;
}

extern "C" KxOBJ KxFindTask(KxTAG *tags) {
    return reinterpret_cast<KxOBJ>(KxSendClassMsgA(kTaskClass, kFindTaskMsg, 0, 0, tags));
}

// ---------------------------------------------------------------------------
// Variable-argument forms: gather, then forward.

extern "C" KxTAGDATA KxSendMsg(KxOBJ obj, KxULONG msg, ...) {
    // The macro's second argument must be the last fixed parameter, as va_start requires. The tag
    // array lives in this frame, so it is valid only until the call returns.
    KX_GATHER(tags, msg, kModule);
    return KxSendMsgA(obj, msg, 0, 0, tags);
}

extern "C" KxTAGDATA KxSendMsg2(KxOBJ obj, KxULONG msg, KxTAGDATA p1, ...) {
    KX_GATHER(tags, p1, kModule);
    return KxSendMsgA(obj, msg, p1, 0, tags);
}

extern "C" KxTAGDATA KxSendMsg3(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, ...) {
    KX_GATHER(tags, p2, kModule);
    return KxSendMsgA(obj, msg, p1, p2, tags);
}

extern "C" KxTAGDATA KxSetAttrs(KxOBJ obj, ...) {
    KX_GATHER(tags, obj, kModule);
    return KxSendMsgA(obj, KxRM_SET, 0, 0, tags);
}

extern "C" KxTAGDATA KxSet(KxOBJ obj, ...) {
    KX_GATHER(tags, obj, kModule);
    return KxSendMsgA(obj, KxRM_SET, 0, 0, tags);
}

extern "C" KxTAGDATA KxGetAttrs(KxOBJ obj, ...) {
    KX_GATHER(tags, obj, kModule);
    return KxSendMsgA(obj, KxRM_GET, 0, 0, tags);
}

extern "C" KxTAGDATA KxGet(KxOBJ obj, ...) {
    KX_GATHER(tags, obj, kModule);
    return KxSendMsgA(obj, KxRM_GET, 0, 0, tags);
}

extern "C" KxTAGDATA KxInherit(KxCLASS *cl, KxOBJ obj, KxULONG msg, ...) {
    // Here msg is the last fixed parameter; cl is passed through to KxInheritA unchanged.
    KX_GATHER(tags, msg, kModule);
    return KxInheritA(cl, obj, msg, 0, 0, tags);
}

extern "C" KxTAGDATA KxInherit3(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                ...) {
    KX_GATHER(tags, p2, kModule);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

extern "C" KxTAGDATA KxSendClassMsg(KxCLID id, KxULONG msg, ...) {
    // An unknown class id is reported by the forwarded call, after the tags have been gathered.
    KX_GATHER(tags, msg, kModule);
    return KxSendClassMsgA(id, msg, 0, 0, tags);
}

extern "C" KxTAGDATA KxSendClassMsg2(KxCLID id, KxULONG msg, KxTAGDATA p1, ...) {
    KX_GATHER(tags, p1, kModule);
    return KxSendClassMsgA(id, msg, p1, 0, tags);
}

extern "C" KxTAGDATA KxSendClassMsg3(KxCLID id, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, ...) {
    KX_GATHER(tags, p2, kModule);
    return KxSendClassMsgA(id, msg, p1, p2, tags);
}

extern "C" KxTAGDATA KxSendEMsg(KxOBJ obj, const char *name, ...) {
    // The tags begin right after the method name; p1 and p2 reach the extension method as 0.
    KX_GATHER(tags, name, kModule);
    return KxSendEMsgA3(obj, name, 0, 0, tags);
}

extern "C" KxTAGDATA KxSendEMsg2(KxOBJ obj, const char *name, KxTAGDATA p1, ...) {
    KX_GATHER(tags, p1, kModule);
    return KxSendEMsgA3(obj, name, p1, 0, tags);
}

extern "C" KxTAGDATA KxSendEMsg3(KxOBJ obj, const char *name, KxTAGDATA p1, KxTAGDATA p2, ...) {
    KX_GATHER(tags, p2, kModule);
    return KxSendEMsgA3(obj, name, p1, p2, tags);
}

extern "C" KxCLASS *KxClassCreate(KxCLID superid, KxCLID id, KxDISPATCHER dispatcher, KxULONG size,
                                  ...) {
    // Tags follow size, so size must be given even for a class that adds no data of its own, as 0.
    KX_GATHER(tags, size, kModule);
    return KxClassCreateA(superid, id, dispatcher, size, tags);
}

extern "C" KxCLASS *KxClassReplace(KxCLID oldid, KxCLID newid, KxDISPATCHER dispatcher,
                                   KxULONG size, ...) {
    KX_GATHER(tags, size, kModule);
    return KxClassReplaceA(oldid, newid, dispatcher, size, tags);
}

extern "C" KxOBJ KxObjectCreate(KxCLID id, ...) {
    KX_GATHER(tags, id, kModule);
    return KxObjectCreateA(id, tags);
}

extern "C" KxOBJ KxAltObjectCreate(KxCLID id, KxMEMPARAM *memparam, ...) {
    KX_GATHER(tags, memparam, "kxaltmem");
    // This form has no parameter for p2, so the class receives 0 there.
    return KxAltObjectCreateA2(id, memparam, 0, tags);
}

extern "C" KxOBJ KxObjectLoad(KxOBJ obj, ...) {
    KX_GATHER(tags, obj, kModule);
    return KxObjectLoadA(obj, tags);
}

extern "C" KxTAGDATA KxObjectSave(KxOBJ obj, ...) {
    KX_GATHER(tags, obj, kModule);
    return KxObjectSaveA(obj, tags);
}

extern "C" int KxSetClassAttrs(KxCLID id, ...) {
    KX_GATHER(tags, id, kModule);
    return KxSetClassAttrsA(id, tags);
}

extern "C" int KxGetClassAttrs(KxCLID id, ...) {
    // For a query, the gathered items are passed on unchanged to KxGetClassAttrsA, whose 1 or 0 is
    // the result.
    KX_GATHER(tags, id, kModule);
    return KxGetClassAttrsA(id, tags);
}
