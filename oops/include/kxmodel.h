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
 * direct call of the model's dispatcher, KxSendMsgA): for ADD p1 the flags
 * and p2 the data word, for REMOVE nothing, and the dependent in the place
 * of the tag list.
 *
 * A dependent added without KxMDF_NOREF is referenced by the model and
 * unreferenced (KxRM_UNREF) when it is removed or the model is deleted.
 * That unreference carries the model in the place of the tag list, so that
 * the dependent can tell which object let go of it: it compares the
 * argument with what it follows (never reading through it), forgets a
 * match, and passes the message up like any unreference, which deletes it
 * when the model's reference was its last.  The deletion that follows gets
 * the same argument; no DELETE handler reads it. */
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

#ifdef __cplusplus
#include "kxidle.h"
#include "kxroot.h"

namespace kx {

/* Removes dependent from model (6001) and lets its node go at once.  The
 * model frees a removed node only at its next announcement, and one that
 * seldom changes (a running interactor, a scene object) would gather a
 * node for each follower that came and went meanwhile; an announcement
 * without items sweeps and tells nobody anything. */
inline void remove_dependent(KxOBJ model, KxOBJ dependent) {
    KxSendMsgA(model, KxMM_REMOVEDEPENDENT, 0, 0, reinterpret_cast<KxTAG *>(dependent));
    KxTAG none[] = {{KxTAG_END, 0}};
    KxSendMsgA(model, KxMM_CHANGED, 0, 0, none);
}

/* What a gadget, editor or window that follows models keeps: the models it
 * is a dependent of, and whether it is being deleted.  It lives in the
 * follower's own instance part; the zeroed part of a new object follows
 * nothing.  Every follower leaves its models the one way below.
 *
 *   create / set of the model:  dependency.replace(obj, old, new, KxMDF_SYNC)
 *   KxRM_UNREF:   if (!dependency.unref(tags)) return kx::word(obj);
 *                 forget the model when tags names it, then pass up
 *   KxRM_DELETE:  dependency.begin_delete(obj); own steps; pass up
 *   KxRM_COPY:    the copy's dependency.reset() (a copy follows nothing) */
class Dependency {
  public:
    static constexpr int kMaxFollowed = 4;

    /* Makes self a dependent of model (6000 with flags and data).  true
     * when the model took it.  Followed without KxMDF_NOREF, the model's
     * reference shows that it did; with KxMDF_NOREF the caller holds the
     * model referenced itself, so that it cannot go unnoticed. */
    bool follow(KxOBJ self, KxOBJ model, KxULONG flags, KxTAGDATA data = 0) {
        if (!model || going_ || count_ >= kMaxFollowed) return false;
        const KxULONG refs = self->ref_count;
        if (!KxSendMsgA(model, KxMM_ADDDEPENDENT, flags, data, as_tags(self))) return false;
        if (!(flags & KxMDF_NOREF) && self->ref_count == refs) return false; // no room for it
        links_[count_++] = Link{model, flags};
        return true;
    }

    /* Stops following model (6001), whose node goes at once.  The model's
     * unreference that comes back goes up as any other; it never deletes
     * self here: an object that only the model held is left at no
     * reference, as a new one is, for its maker to delete. */
    void leave(KxOBJ self, KxOBJ model) {
        const int i = find(model);
        if (i < 0) return;
        const bool referenced = !(links_[i].flags & KxMDF_NOREF);
        drop(i);
        if (referenced && !going_) KxSendMsgA(self, KxRM_REF, 0, 0, nullptr);
        remove_dependent(model, self);
        if (referenced && !going_ && self->ref_count > 0) --self->ref_count;
    }

    /* Follows model in place of old: the new one is followed before the
     * old one is left, so that one replaced with itself stays followed.
     * false when the new one could not be followed; old is then kept. */
    bool replace(KxOBJ self, KxOBJ old, KxOBJ model, KxULONG flags, KxTAGDATA data = 0) {
        if (model == old) return true;
        if (model && !follow(self, model, flags, data)) return false;
        if (old) leave(self, old);
        return true;
    }

    bool follows(KxOBJ model) const { return model && find(model) >= 0; }
    bool going() const { return going_ != 0; }

    /* KxRM_UNREF reaching the follower, with its argument.  false while the
     * follower is being deleted: the message goes no further.  Otherwise a
     * followed model that it names has let go and is forgotten (the caller
     * forgets it too), and the message goes up: true. */
    bool unref(const KxTAG *arg) {
        if (going_) return false;
        const int i = find(reinterpret_cast<KxOBJ>(const_cast<KxTAG *>(arg)));
        if (i >= 0) drop(i);
        return true;
    }

    /* The first step of the follower's deletion: marked going, it leaves
     * every model it follows and its queued updates are withdrawn.  Its
     * own steps follow. */
    void begin_delete(KxOBJ self) {
        if (going_) return;
        going_ = 1;
        while (count_ > 0) leave(self, links_[count_ - 1].model);
        KxAppStripIdleMsgs(KxApplicationContext, self);
    }

    void reset() { *this = Dependency{}; }

  private:
    struct Link {
        KxOBJ model;
        KxULONG flags;
    };
    Link links_[kMaxFollowed];
    int count_;
    KxULONG going_;

    static KxTAG *as_tags(KxOBJ o) { return reinterpret_cast<KxTAG *>(o); }
    int find(KxOBJ model) const {
        for (int i = 0; i < count_; ++i)
            if (links_[i].model == model) return i;
        return -1;
    }
    void drop(int i) {
        for (int j = i + 1; j < count_; ++j) links_[j - 1] = links_[j];
        links_[--count_] = Link{};
    }
};

} // namespace kx
#endif

#endif
