/* The root class kxroot (class 0): the messages and attributes that every
 * object and every class answers, and the contract that every other class's
 * dispatcher keeps with it.
 *
 * THE CLASS CONTRACT
 *
 * A dispatcher is a plain switch.  It answers its own class's messages and
 * the root messages it has something to add to, and passes everything else
 * up unchanged:  return KxInheritA(cl, obj, msg, p1, p2, tags);
 * cl is the class whose level runs (each level passes its own superclass up),
 * so the level's own part of an object is KxInstData(cl, obj), never
 * KxInstData(obj->kxclass, obj).
 *
 * obj is not always an instance.  Class messages (marked "class" below) and
 * any message sent to a class with KxSendClassMsg, or to a record by mistake,
 * arrive with a class record in obj's place, and that record may be a
 * subclass's (CREATE of a subclass passes its record up through every level).
 * A record has no instance part: a dispatcher tests KxIsClassRecord(obj)
 * before it touches one, and passes anything it cannot answer for a record up
 * unchanged.  The pattern, as in math/kxcolorclass.cpp:
 *
 *   switch (msg) {                        // messages for the record
 *   case KxRM_CREATE: return MyCreate(cl, obj, p1, p2, tags);
 *   case KxRCM_FREECLASS: registration.free_class(obj); break;
 *   }
 *   if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
 *   switch (msg) { ... }                  // messages for an instance
 *   return KxInheritA(cl, obj, msg, p1, p2, tags);
 *
 * Per root message, what a subclass's dispatcher does:
 *
 * CREATE (class; obj the record of the class to instantiate; p1 a KxMEMPARAM
 *   or null): pass up first with the same p1, p2 and tags; null from above
 *   answers null.  Then set up the own part of the new object (it starts
 *   zeroed) from the tags and answer the object.  When the own set-up fails,
 *   release what the part holds already and delete the object through the
 *   superclass (KxInheritA(cl, o, KxRM_DELETE, p1, 0, nullptr)): the levels
 *   below have set up nothing yet.
 * DELETE (p1 the KxMEMPARAM of the creation or null): release what the own
 *   part holds, then pass up with the same p1.  Deletion must work on a part
 *   that is still zeroed (a creation that failed further down deletes the
 *   object).  The answer is what the level above answers (the root's is 1)
 *   unless the class's description fixes another; no caller relies on it.
 *   A class record is never deleted: for one, pass up untouched (the root
 *   refuses it and reports an undefined method).
 * COPY (p1 as for CREATE): pass up first: the root makes the copy as a byte
 *   for byte copy of the whole block, unlinked, with its own name and a
 *   reference count of 0.  Then give the copy's own part its own copies of
 *   what the part owns (lists, buffers, strings; objects it holds are
 *   referenced again) and answer the copy.  A class whose part holds what
 *   cannot be duplicated (an open stream, a thread, a wake-up signal)
 *   answers null without passing up.  For a record: pass up (refused).
 * ASSIGN (the source object in the place of the tag list): pass up first; only
 *   when the answer is 1 copy the own fields from the source, which is then
 *   an instance of the same class (the root answers 0 for a null source, one
 *   of another class, and a class record on either side).
 * SET, GET (tags; GET's values are addresses of words or of the value's
 *   type): walk the list with kx::walk_attrs: answer the own attributes,
 *   pass every other item up alone.  The answer is the last item that no
 *   level handled, or null.  For a record: pass the whole list up (the root
 *   answers the header attributes).
 * SETCLATTR, GETCLATTR (class): class attributes live in the record or the
 *   class data, never in an instance part; walk as for SET and GET.
 * READ, WRITE (tags name the file object, KxRA_FileObject): pass up first
 *   (the root reads or writes the stored-object header), then read or write
 *   the own fields; 1 or 0.  READ asks KxVersionForClid which form of the own
 *   fields was stored and refuses a newer one.  For a record: pass up.
 * LOADOBJECT, OOENUM (class), ENUM, ENUMSUBCLASSES, GETSTR (class): the
 *   root's; pass up.  GETSTR answers only numbers inside the class's table.
 * REF, UNREF, ADDHEAD, ADDTAIL, REMOVE, INSERT, ISOFKIND, ISYOURTAG, OOENUM,
 *   the descriptor and attribute-path messages: the root's; pass up.  The
 *   list messages leave a class record where it is (it is linked into the
 *   class tree).
 * UPDATE, TRANSFORM, SETINDEXED, GETINDEXED: answered by a class that has
 *   something to do; otherwise pass up (the root reports what it does not
 *   know).
 * FREECACHE (class): sent to every class record at the shut-down of the
 *   object system, subclasses first, while every class still answers: drop
 *   caches, then pass up; 1.
 * FREECLASS (class): sent to every class record after that, subclasses
 *   first; instances may be gone by then, so none is touched.  When obj is
 *   the class's own record (registration.free_class(obj) tests that), free
 *   what the registration holds (texts, tables) and forget the class, so
 *   that the next object system registers it again.  Then pass up (the root
 *   acts only for its own record); the answer is not read.  A class whose
 *   description says it answers the message itself (the file and IFF classes
 *   answer 0) need not pass it up.  A second FREECLASS does nothing.
 *
 * A class's own messages (c*1000 + n) that use instance data answer 0 for a
 * record after the same test, unless they are class messages.
 *
 * Every class of the tree is listed once in the class conformance test
 * (tests/conformance), which sends each root message to its record and to a
 * fresh instance under the sanitizer build. */
#ifndef KXROOT_H
#define KXROOT_H

#include "kxclass.h"

KX_BEGIN_DECLS

#define KxROOT_CLID 0

/* Messages.  Those marked (class) are sent to a class record. */
#define KxRM_CREATE 0              /* (class) p1 KxMEMPARAM or null; tags -> object */
#define KxRM_DELETE 1              /* p1 the KxMEMPARAM of creation or null -> 1 */
#define KxRM_SETCLATTR 2           /* (class) tags -> last unhandled item */
#define KxRM_GETCLATTR 3           /* (class) tags, values are addresses of words */
#define KxRM_SET 4                 /* tags -> last unhandled item */
#define KxRM_GET 5                 /* tags, values are addresses of words */
#define KxRM_READ 6
#define KxRM_WRITE 7
#define KxRM_UPDATE 8              /* not answered by the root */
#define KxRM_REF 9                 /* -> the object */
#define KxRM_UNREF 10              /* -> the object, or the result of the deletion */
#define KxRM_ADDHEAD 11            /* argument a KxLIST -> 1 */
#define KxRM_ADDTAIL 12            /* argument a KxLIST -> 1 */
#define KxRM_REMOVE 13             /* -> the object */
#define KxRM_OOENUM 14             /* tags -> result of the message sent */
#define KxRM_MAKETAGLIST 15
#define KxRM_FREETAGLIST 16
#define KxRM_NAMEFORTAG 17
#define KxRM_TRANSFORM 18          /* -> 1 */
#define KxRM_COPY 19               /* p1 KxMEMPARAM or null -> the copy */
#define KxRM_ASSIGN 20             /* argument the source -> 1 when of the same class */
#define KxRCM_LOADOBJECT 21        /* (class) */
#define KxRCM_OOENUM 22            /* (class) tags -> result of the last message sent */
#define KxRCM_ENUM 23              /* (class) argument a KxENUM -> last callback result */
#define KxRCM_FREECLASS 24         /* (class) -> 1 */
#define KxRCM_GETSTR 25            /* (class) argument a string number -> text or null */
#define KxRCM_ENUMSUBCLASSES 26    /* (class) p1 target, p2 message -> first result not 1 */
#define KxRCM_FREECACHE 27         /* (class) -> 1 */
#define KxRM_SETINDEXED 28         /* p1 tag, p2 index, argument the value */
#define KxRM_GETINDEXED 29         /* p1 tag, p2 index, argument address of the result */
#define KxRM_ISOFKIND 30           /* argument a class id -> level, 1 = own class, or 0 */
#define KxRM_ISYOURTAG 31          /* argument a tag -> 1 or 0 */
#define KxRM_INSERT 32             /* p2 predecessor, argument a KxLIST -> 1 */
#define KxRM_FINDTAGDESCR 33
#define KxRM_FINDTAGDESCRBYNAME 34
#define KxRM_GETPUBATTR 35
#define KxRM_SETPUBATTR 36
#define KxRM_FINDINDEXEDTAGDESCR 37
#define KxRM_NAMEFORINDEXEDTAG 38
#define KxRM_LAST 38

/* Class attributes (SETCLATTR, GETCLATTR). */
#define KxRCA_Instances 500
#define KxRCA_Dispatcher 501
#define KxRCA_Name 502
#define KxRCA_Data 503
#define KxRCA_ISize 504
#define KxRCA_ClassID 505
#define KxRCA_LibBase 506
#define KxRCA_Version 507
#define KxRCA_Locale 508
#define KxRCA_TotalInstances 509
#define KxRCA_ClassAttrs 510
#define KxRCA_Description 546
#define KxRCA_Organization 547
#define KxRCA_Library 548
/* Number of entries of the KxRCA_Locale table.  A class that gives a table
 * gives its count too: KxRCM_GETSTR answers only numbers inside it. */
#define KxRCA_LocaleCount 556

/* Object attributes (SET, GET). */
#define KxRA_Hook 511
#define KxRA_Error 512
#define KxRA_Name 513
#define KxRA_ClassID 514
#define KxRA_ClassPtr 515
#define KxRA_InstanceSize 516
#define KxRA_FileObject 517
#define KxRA_SysObject 518
#define KxRA_TargetObject 519
#define KxRA_BusyHook 520
#define KxRA_Next 521
#define KxRA_Previous 522
#define KxRA_HookData 523
#define KxRA_List 524
#define KxRA_SenderObject 525
#define KxRA_TargetMethod 526
#define KxRA_LoadCreateTags 527
#define KxRA_Self 528
#define KxRA_StaticName 529
#define KxRA_Version 530
#define KxRA_ClidVersionTagList 531
#define KxRA_RefCount 532
#define KxRA_P0 533
#define KxRA_P1 534
#define KxRA_P2 535
#define KxRA_P3 536
#define KxRA_P4 537
#define KxRA_P5 538
#define KxRA_P6 539
#define KxRA_P7 540
#define KxRA_P8 541
#define KxRA_P9 542
#define KxRA_Dispatcher 543
#define KxRA_TargetClass 544
#define KxRA_Icon 545
#define KxRA_FileReadObjectCallback 549
#define KxRA_FileReadObjectData 550
#define KxRA_FileWriteObjectCallback 551
#define KxRA_FileWriteObjectData 552
#define KxRA_FileVersion 553
#define KxRA_FileRevision 554
#define KxRA_LoadReplace 555

/* The root's texts. */
#define KxRSTR_UNDEFINED_ATTRIBUTE 0
#define KxRSTR_CANNOT_READ_OBJECT 1
#define KxRSTR_NEED_NEWER_VERSION 2
#define KxRSTR_UNDEFINED_METHOD 3
#define KxRSTR_NAME 4
#define KxRSTR_COUNT 7

/* Argument of KxRCM_ENUM: callback is called for each node of list, the next
 * node taken before the call; a result of 0 or below (as a signed word) ends
 * the enumeration. */
typedef struct KxENUM {
    KxTAGDATA (*callback)(KxNODE *node, struct KxENUM *e);
    KxTAGDATA data;
    KxLIST *list;
} KxENUM;

KX_EXPORT int KxRegisterRootClass(struct KxAPP *app);
KX_EXPORT KxTAGDATA KxRootDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                   KxTAG *tags);

KX_END_DECLS

#endif
