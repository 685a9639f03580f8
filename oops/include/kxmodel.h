/* The model class kxmodel (class 6): the base of every object whose changes
 * others watch.  A model keeps a list of dependents; a change announced as a
 * tag list reaches each of them as KxRM_UPDATE (p1 the changed tag's value,
 * p2 the dependent's data word, the changed tag's ident in the place of the
 * tag list), at once or from the idle queue of the model thread.  Changes
 * announced inside an atomary bracket are collected, duplicates dropped, and
 * delivered when the outermost bracket closes.
 *
 * An update from the idle queue runs after the change: its value may point
 * at storage that is gone by then, so a dependent reads what it needs from
 * the model, not through the value. */
#ifndef KXMODEL_H
#define KXMODEL_H

#include "kxclass.h"

KX_BEGIN_DECLS

#define KxMODEL_CLID 6

/* Messages.  ADD and REMOVE are sent with the tag-list form of a send (a
 * direct call of the model's dispatcher, KxSendMsgA): p1 the flags, p2 the
 * data word and the dependent in the place of the tag list. */
#define KxMM_ADDDEPENDENT 6000          /* -> the model; null for a null dependent */
#define KxMM_REMOVEDEPENDENT 6001       /* -> the model */
#define KxMM_CHANGED 6002               /* tags: (ident, new value or 0) ... -> the model */
#define KxMM_BEGINATOMARYCHANGE 6003    /* -> 1; 0 when the bracket cannot be opened */
#define KxMM_ENDATOMARYCHANGE 6004      /* -> 1 */

/* Flags of a dependent. */
#define KxMDF_SYNC 0x1       /* updated at once; otherwise from the idle queue */
#define KxMDF_MUTED 0x2      /* receives no updates */
#define KxMDF_NOREF 0x4      /* the model holds no reference on it */
#define KxMDF_BUSY 0x10000   /* set by the model while it notifies the node */

/* One dependent.  Only the links of n are used.  object is null once the
 * dependent was removed; the node stays until the next sweep. */
typedef struct KxDEPENDENTNODE {
    KxNODE n;
    KxOBJ object;
    KxULONG flags;
    KxTAGDATA data; /* handed to the dependent with every update */
} KxDEPENDENTNODE;

/* One change queued inside an atomary bracket. */
typedef struct KxCHANGEDTAGNODE {
    KxNODE n;
    KxULONG ident;
    KxTAGDATA value;
} KxCHANGEDTAGNODE;

/* The bracket record of a model: made at the first begin, kept (empty
 * between brackets) until the model is deleted. */
typedef struct KxATOMARYCHANGE {
    KxLONG count;   /* nesting depth; never below 0 */
    KxLIST changes; /* KxCHANGEDTAGNODE, oldest first */
} KxATOMARYCHANGE;

/* The model's own part of an instance: KxInstData(model class, obj). */
typedef struct KxMODEL {
    KxLIST dependents; /* KxDEPENDENTNODE, in the order added */
    KxATOMARYCHANGE *atomary;
} KxMODEL;

/* 1 when the class exists afterwards (also when it did already), 0 when it
 * could not be created; a later call tries again.  The application given
 * first is the one whose idle queue carries the updates. */
KX_EXPORT int KxRegisterModelClass(struct KxAPP *app);
KX_EXPORT KxTAGDATA KxModelDispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                    KxTAGDATA p2, KxTAG *tags);

KX_END_DECLS

#endif
