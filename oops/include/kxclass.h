/* The object model: the object header, class records, the class table, object
 * creation and deletion and every form of sending a message. */
#ifndef KXCLASS_H
#define KXCLASS_H

#include "kxlists.h"
#include "kxtags.h"

KX_BEGIN_DECLS

struct KxTAGNAME;
struct KxLOCALESTR;

/* Receives every message of a class.  cl is the class whose level handles
 * the message (each level passes its own superclass up); obj is the receiver,
 * or for a class message the record of the class it was sent to.  tags is a
 * tag list or, for messages that take one value, that value. */
typedef KxTAGDATA (*KxDISPATCHER)(struct KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                  KxTAGDATA p2, KxTAG *tags);

/* The header of every object.  node and name lie like the next, prev and name
 * of a KxNODE, so the name-based list operations work on lists of objects. */
typedef struct KxOBJECT {
    KxMINNODE node;           /* links the object into one list */
    char *name;               /* null, a private copy, or a static name */
    KxCLID clid;              /* id of the object's class */
    KxULONG ref_count;        /* 0 at creation */
    struct KxCLASS *kxclass;  /* the object's class */
    KxDISPATCHER proc;        /* receives the object's messages */
} KxOBJECT;

/* A caller's allocator for objects made in its memory.  alloc gets the flags
 * of KxAllocMem; free gets the size that was asked for. */
typedef struct KxMEMPARAM {
    void *(*alloc)(KxTAGDATA key, long size, KxULONG flags, struct KxMEMPARAM *memparam);
    void (*free)(KxTAGDATA key, void *block, long size);
    KxTAGDATA key;
} KxMEMPARAM;

typedef KxTAGDATA (*KxEXTENSIONMETHODFUNC)(KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags);

/* A named function added to a class at run time. */
typedef struct KxEXTENSIONMETHOD {
    KxNODE n;                   /* links it into its class; n.name is not used */
    char *name;                 /* private copy */
    KxEXTENSIONMETHODFUNC func;
} KxEXTENSIONMETHOD;

/* A class record is itself an object: object.name is the class name (the
 * caller's string), object.kxclass the record itself, object.proc the
 * dispatcher in force. */
typedef struct KxCLASS {
    KxOBJECT object;
    struct KxCLASS *super;          /* null for a class without superclass */
    KxLIST subclasses;              /* direct subclasses, the newest first */
    KxULONG instancesize;           /* own instance record, as registered */
    KxTAGDATA data;                 /* KxRCA_Data */
    KxTAGDATA KxClassBase;          /* KxRCA_LibBase, stored only */
    KxULONG offset;                 /* start of the own part: the superclass's totalisize */
    KxULONG totalisize;             /* offset + instancesize rounded up to 8 */
    KxDISPATCHER superproc;         /* the superclass's dispatcher, copied at creation */
    KxDISPATCHER proc;              /* a second word, read and written by nobody here */
    KxLIST extensionmethods;        /* KxEXTENSIONMETHOD, in the order added */
    KxULONG instances;              /* live objects of this class in kernel memory */
    KxULONG total_instances;        /* the same, with all subclasses */
    KxULONG version;                /* KxRCA_Version */
    void *extclids;                 /* reserved */
    KxULONG extcount;               /* reserved */
    struct KxLOCALESTR *locale;     /* KxRCA_Locale: the class's string table */
    struct KxTAGNAME *publicattrs;  /* KxRCA_ClassAttrs */
    const char *description;        /* the caller's strings */
    const char *organization;
    const char *libraryname;
    KxULONG localecount;            /* KxRCA_LocaleCount: entries of locale */
} KxCLASS;

/* Class ids.  The messages of class c are c*1000 + n, its attributes
 * c*1000 + 500 + n, n below 500; the highest id whose numbers fit in 32 bits
 * is KxCLID_MAX. */
#define KxCLID_NONE ((KxCLID)0xFFFFFFFFu)
#define KxCLID_MAX ((KxCLID)4294966u)
#define KxMSGNUM(clid, n) ((KxULONG)(clid) * 1000u + (KxULONG)(n))
#define KxATTRNUM(clid, n) ((KxULONG)(clid) * 1000u + 500u + (KxULONG)(n))
#define KxCLASS_TABLE_SIZE 5000

/* Start and client. */
KX_EXPORT int KxOopsInit(struct KxAPP *app);
KX_EXPORT int KxOopsFree(struct KxAPP *app);
KX_EXPORT void KxRegisterClient(struct KxAPP *app);

/* Classes. */
KX_EXPORT KxCLASS *KxClassFind(KxCLID id);
KX_EXPORT KxCLASS *KxClassFindByName(const char *name);
KX_EXPORT KxCLASS *KxClassCreateA(KxCLID super, KxCLID id, KxDISPATCHER dispatcher,
                                  KxULONG size, KxTAG *tags);
KX_EXPORT KxCLASS *KxClassCreate(KxCLID super, KxCLID id, KxDISPATCHER dispatcher, KxULONG size,
                                 ...);
KX_EXPORT KxCLASS *KxClassReplaceA(KxCLID oldid, KxCLID newid, KxDISPATCHER dispatcher,
                                   KxULONG size, KxTAG *tags);
KX_EXPORT KxCLASS *KxClassReplace(KxCLID oldid, KxCLID newid, KxDISPATCHER dispatcher,
                                  KxULONG size, ...);
KX_EXPORT int KxClassIdIsOfKind(KxCLID id, KxCLID base);
KX_EXPORT KxTAGDATA KxObjectIsOfKind(KxOBJ obj, KxCLID id);
KX_EXPORT int KxClassAddExtensionMethod(KxCLID id, const char *name, KxEXTENSIONMETHODFUNC func);
KX_EXPORT int KxSetClassAttrsA(KxCLID id, KxTAG *tags);
KX_EXPORT int KxSetClassAttrs(KxCLID id, ...);
KX_EXPORT int KxGetClassAttrsA(KxCLID id, KxTAG *tags);
KX_EXPORT int KxGetClassAttrs(KxCLID id, ...);

/* Objects. */
KX_EXPORT KxOBJ KxObjectCreateA(KxCLID id, KxTAG *tags);
KX_EXPORT KxOBJ KxObjectCreate(KxCLID id, ...);
KX_EXPORT KxOBJ KxAltObjectCreateA2(KxCLID id, KxMEMPARAM *memparam, KxTAGDATA p2, KxTAG *tags);
KX_EXPORT KxOBJ KxAltObjectCreate(KxCLID id, KxMEMPARAM *memparam, ...);
KX_EXPORT KxTAGDATA KxObjectDelete(KxOBJ obj);
KX_EXPORT KxTAGDATA KxAltObjectDelete(KxOBJ obj, KxMEMPARAM *memparam);
KX_EXPORT KxOBJ KxObjectLoadA(KxOBJ obj, KxTAG *tags);
KX_EXPORT KxOBJ KxObjectLoad(KxOBJ obj, ...);
KX_EXPORT KxTAGDATA KxObjectSaveA(KxOBJ obj, KxTAG *tags);
KX_EXPORT KxTAGDATA KxObjectSave(KxOBJ obj, ...);
KX_EXPORT KxTAGDATA KxSetIndexedAttr(KxOBJ obj, KxULONG tag, KxULONG index, KxTAGDATA value);
KX_EXPORT KxTAGDATA KxGetIndexedAttr(KxOBJ obj, KxULONG tag, KxULONG index, KxTAGDATA *result);

/* Sending.  The tag-list form of a send is a direct call of the receiver's
 * dispatcher: obj->proc(obj->kxclass, obj, msg, p1, p2, tags). */
KX_EXPORT KxTAGDATA KxSendMsg(KxOBJ obj, KxULONG msg, ...);
KX_EXPORT KxTAGDATA KxSendMsg2(KxOBJ obj, KxULONG msg, KxTAGDATA p1, ...);
KX_EXPORT KxTAGDATA KxSendMsg3(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, ...);
KX_EXPORT KxTAGDATA KxSetAttrs(KxOBJ obj, ...);
KX_EXPORT KxTAGDATA KxSet(KxOBJ obj, ...);
KX_EXPORT KxTAGDATA KxGetAttrs(KxOBJ obj, ...);
KX_EXPORT KxTAGDATA KxGet(KxOBJ obj, ...);
KX_EXPORT KxTAGDATA KxInherit(KxCLASS *cl, KxOBJ obj, KxULONG msg, ...);
KX_EXPORT KxTAGDATA KxInherit3(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                               ...);
/* A class message with a tag list in hand: the class record's dispatcher with
 * the record as class and object. */
KX_EXPORT KxTAGDATA KxSendClassMsgA(KxCLID id, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                    KxTAG *tags);
KX_EXPORT KxTAGDATA KxSendClassMsg(KxCLID id, KxULONG msg, ...);
KX_EXPORT KxTAGDATA KxSendClassMsg2(KxCLID id, KxULONG msg, KxTAGDATA p1, ...);
KX_EXPORT KxTAGDATA KxSendClassMsg3(KxCLID id, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, ...);
KX_EXPORT KxTAGDATA KxSendEMsgA3(KxOBJ obj, const char *name, KxTAGDATA p1, KxTAGDATA p2,
                                 KxTAG *tags);
KX_EXPORT KxTAGDATA KxSendEMsg(KxOBJ obj, const char *name, ...);
KX_EXPORT KxTAGDATA KxSendEMsg2(KxOBJ obj, const char *name, KxTAGDATA p1, ...);
KX_EXPORT KxTAGDATA KxSendEMsg3(KxOBJ obj, const char *name, KxTAGDATA p1, KxTAGDATA p2, ...);
KX_EXPORT KxOBJ KxFindTask(KxTAG *tags);

/* Marks the handlers that a dispatcher hands its messages to (the attribute
 * walks, creation): kept out of the dispatcher, they leave it a plain switch
 * whose passing of other messages up costs no saving of registers. */
#define KX_HANDLER __attribute__((noinline))

/* 1 when obj is a class record rather than an instance: a class record is
 * an object whose class is itself.  A dispatcher tests this before it
 * touches instance data, because class messages and many root messages
 * reach it with the record in the object's place (see kxroot.h). */
static inline int KxIsClassRecord(KxOBJ obj) {
    return obj && obj->kxclass == (struct KxCLASS *)obj;
}

/* The part of obj that belongs to the level of cl. */
static inline void *KxInstData(const KxCLASS *cl, KxOBJ obj) {
    return (char *)obj + cl->offset;
}

/* Sends with a tag list in hand. */
static inline KxTAGDATA KxSendMsgA(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                   KxTAG *tags) {
    return obj ? obj->proc(obj->kxclass, obj, msg, p1, p2, tags) : 0;
}

/* Passes a message to the superclass of cl.  A class without superclass has
 * nobody to pass to: the answer is 0. */
static inline KxTAGDATA KxInheritA(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                   KxTAGDATA p2, KxTAG *tags) {
    return cl->superproc ? cl->superproc(cl->super, obj, msg, p1, p2, tags) : 0;
}

/* Passes one item of a set or get list up as a list of its own, the item and
 * END (nothing is gathered again), and answers the caller's item when no
 * level above handled it, else null.  An item followed by END already is
 * such a list and goes up as it stands; any other is copied into a pair on
 * this frame, whose address the superclass's answer would give: the caller's
 * item is answered in its place.  item is an item of a list (an END or a
 * MORE follows it).  Out of line, so that the pair never keeps a walk from
 * ending in a tail call. */
static __attribute__((noinline, unused)) KxTAG *KxInheritTag(KxCLASS *cl, KxOBJ obj, KxULONG msg,
                                                             KxTAG *item) {
    KxTAG pair[2];
    KxTAG *list = item;
    if (item[1].ident != KxTAG_END) {
        pair[0] = *item;
        pair[1].ident = KxTAG_END;
        pair[1].value = 0;
        list = pair;
    }
    return KxInheritA(cl, obj, msg, 0, 0, list) ? item : (KxTAG *)0;
}

KX_END_DECLS

#ifdef __cplusplus
namespace kx {
template <class Own>
__attribute__((noinline)) KxTAGDATA walk_attrs_list(KxCLASS *cl, KxOBJ obj, KxULONG msg,
                                                    KxTAG *tags, Own own) {
    KxTAG *last = nullptr;
    for (KxTAG *t : Tags(tags)) {
        if (own(t)) continue;
        if (!last && t[1].ident == KxTAG_END) return KxInheritA(cl, obj, msg, 0, 0, t);
        if (KxInheritTag(cl, obj, msg, t)) last = t;
    }
    return word(last);
}

/* The walk of a set or get handler (KxRM_SET, KxRM_GET and the class forms):
 * own(t) answers true for the items of the class and handles them; every
 * other item goes up one at a time.  The answer is the last item that no
 * level handled, or null.
 * The last item of a flat list, with nothing left over before it, is passed
 * up in a tail call: the caller's list from that item on is the item and
 * END, and the superclass's answer is this walk's.  A list of one item (what
 * every level hands its superclass) takes no loop at all. */
template <class Own>
inline KxTAGDATA walk_attrs(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags, Own own) {
    if (tags && KxTagIsItem(tags->ident) && tags[1].ident == KxTAG_END) {
        if (own(tags)) return 0;
        return KxInheritA(cl, obj, msg, 0, 0, tags);
    }
    return walk_attrs_list(cl, obj, msg, tags, own);
}
} // namespace kx

/* The typed front of the variable-argument forms (see kxtags.h).  A call with
 * no items at all is refused at compile time: the END must be written. */
template <class... A> inline KxTAGDATA KxSendMsg(KxOBJ obj, KxULONG msg, A... a) {
    return KxSendMsgA(obj, msg, 0, 0, kx::TagArgs<A...>(a...).items);
}
template <class P1, class... A> inline KxTAGDATA KxSendMsg2(KxOBJ obj, KxULONG msg, P1 p1, A... a) {
    return KxSendMsgA(obj, msg, kx::word(p1), 0, kx::TagArgs<A...>(a...).items);
}
template <class P1, class P2, class... A>
inline KxTAGDATA KxSendMsg3(KxOBJ obj, KxULONG msg, P1 p1, P2 p2, A... a) {
    return KxSendMsgA(obj, msg, kx::word(p1), kx::word(p2), kx::TagArgs<A...>(a...).items);
}
template <class... A> inline KxTAGDATA KxSetAttrs(KxOBJ obj, A... a) {
    return KxSendMsgA(obj, 4 /* KxRM_SET */, 0, 0, kx::TagArgs<A...>(a...).items);
}
template <class... A> inline KxTAGDATA KxSet(KxOBJ obj, A... a) { return KxSetAttrs(obj, a...); }
template <class... A> inline KxTAGDATA KxGetAttrs(KxOBJ obj, A... a) {
    return KxSendMsgA(obj, 5 /* KxRM_GET */, 0, 0, kx::TagArgs<A...>(a...).items);
}
template <class... A> inline KxTAGDATA KxGet(KxOBJ obj, A... a) { return KxGetAttrs(obj, a...); }
template <class... A> inline KxTAGDATA KxInherit(KxCLASS *cl, KxOBJ obj, KxULONG msg, A... a) {
    return KxInheritA(cl, obj, msg, 0, 0, kx::TagArgs<A...>(a...).items);
}
template <class P1, class P2, class... A>
inline KxTAGDATA KxInherit3(KxCLASS *cl, KxOBJ obj, KxULONG msg, P1 p1, P2 p2, A... a) {
    return KxInheritA(cl, obj, msg, kx::word(p1), kx::word(p2), kx::TagArgs<A...>(a...).items);
}

template <class... A> inline KxTAGDATA KxSendClassMsg(KxCLID id, KxULONG msg, A... a) {
    return KxSendClassMsgA(id, msg, 0, 0, kx::TagArgs<A...>(a...).items);
}
template <class P1, class... A>
inline KxTAGDATA KxSendClassMsg2(KxCLID id, KxULONG msg, P1 p1, A... a) {
    return KxSendClassMsgA(id, msg, kx::word(p1), 0, kx::TagArgs<A...>(a...).items);
}
template <class P1, class P2, class... A>
inline KxTAGDATA KxSendClassMsg3(KxCLID id, KxULONG msg, P1 p1, P2 p2, A... a) {
    return KxSendClassMsgA(id, msg, kx::word(p1), kx::word(p2), kx::TagArgs<A...>(a...).items);
}
template <class... A> inline KxTAGDATA KxSendEMsg(KxOBJ obj, const char *name, A... a) {
    return KxSendEMsgA3(obj, name, 0, 0, kx::TagArgs<A...>(a...).items);
}
template <class P1, class... A>
inline KxTAGDATA KxSendEMsg2(KxOBJ obj, const char *name, P1 p1, A... a) {
    return KxSendEMsgA3(obj, name, kx::word(p1), 0, kx::TagArgs<A...>(a...).items);
}
template <class P1, class P2, class... A>
inline KxTAGDATA KxSendEMsg3(KxOBJ obj, const char *name, P1 p1, P2 p2, A... a) {
    return KxSendEMsgA3(obj, name, kx::word(p1), kx::word(p2), kx::TagArgs<A...>(a...).items);
}
template <class... A>
inline KxCLASS *KxClassCreate(KxCLID super, KxCLID id, KxDISPATCHER dispatcher, KxULONG size,
                              A... a) {
    return KxClassCreateA(super, id, dispatcher, size, kx::TagArgs<A...>(a...).items);
}
template <class... A>
inline KxCLASS *KxClassReplace(KxCLID oldid, KxCLID newid, KxDISPATCHER dispatcher, KxULONG size,
                               A... a) {
    return KxClassReplaceA(oldid, newid, dispatcher, size, kx::TagArgs<A...>(a...).items);
}
template <class... A> inline KxOBJ KxObjectCreate(KxCLID id, A... a) {
    return KxObjectCreateA(id, kx::TagArgs<A...>(a...).items);
}
template <class... A> inline KxOBJ KxAltObjectCreate(KxCLID id, KxMEMPARAM *memparam, A... a) {
    return KxAltObjectCreateA2(id, memparam, 0, kx::TagArgs<A...>(a...).items);
}
template <class... A> inline KxOBJ KxObjectLoad(KxOBJ obj, A... a) {
    return KxObjectLoadA(obj, kx::TagArgs<A...>(a...).items);
}
template <class... A> inline KxTAGDATA KxObjectSave(KxOBJ obj, A... a) {
    return KxObjectSaveA(obj, kx::TagArgs<A...>(a...).items);
}
template <class... A> inline int KxSetClassAttrs(KxCLID id, A... a) {
    return KxSetClassAttrsA(id, kx::TagArgs<A...>(a...).items);
}
template <class... A> inline int KxGetClassAttrs(KxCLID id, A... a) {
    return KxGetClassAttrsA(id, kx::TagArgs<A...>(a...).items);
}

KxTAGDATA KxSendMsg(KxOBJ, KxULONG) = delete;
KxTAGDATA KxSendMsg2(KxOBJ, KxULONG, KxTAGDATA) = delete;
KxTAGDATA KxSendMsg3(KxOBJ, KxULONG, KxTAGDATA, KxTAGDATA) = delete;
KxTAGDATA KxSetAttrs(KxOBJ) = delete;
KxTAGDATA KxSet(KxOBJ) = delete;
KxTAGDATA KxGetAttrs(KxOBJ) = delete;
KxTAGDATA KxGet(KxOBJ) = delete;
KxTAGDATA KxInherit(KxCLASS *, KxOBJ, KxULONG) = delete;
KxTAGDATA KxInherit3(KxCLASS *, KxOBJ, KxULONG, KxTAGDATA, KxTAGDATA) = delete;
KxTAGDATA KxSendClassMsg(KxCLID, KxULONG) = delete;
KxTAGDATA KxSendClassMsg2(KxCLID, KxULONG, KxTAGDATA) = delete;
KxTAGDATA KxSendClassMsg3(KxCLID, KxULONG, KxTAGDATA, KxTAGDATA) = delete;
KxTAGDATA KxSendEMsg(KxOBJ, const char *) = delete;
KxTAGDATA KxSendEMsg2(KxOBJ, const char *, KxTAGDATA) = delete;
KxTAGDATA KxSendEMsg3(KxOBJ, const char *, KxTAGDATA, KxTAGDATA) = delete;
KxCLASS *KxClassCreate(KxCLID, KxCLID, KxDISPATCHER, KxULONG) = delete;
KxCLASS *KxClassReplace(KxCLID, KxCLID, KxDISPATCHER, KxULONG) = delete;
KxOBJ KxObjectCreate(KxCLID) = delete;
KxOBJ KxAltObjectCreate(KxCLID, KxMEMPARAM *) = delete;
KxOBJ KxObjectLoad(KxOBJ) = delete;
KxTAGDATA KxObjectSave(KxOBJ) = delete;
int KxSetClassAttrs(KxCLID) = delete;
int KxGetClassAttrs(KxCLID) = delete;
#endif

#endif
