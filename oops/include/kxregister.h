/* Registering a class: the one way every class of the tree (kernel,
 * stand-ins, plug-ins) does it.
 *
 *   namespace {
 *   KxLOCALESTR texts[] = {{"Key", "Text", 0}, ...};
 *   kx::ClassRegistration registration("kxkernel", "kxmyclass", texts, 2,
 *                                      [](KxCLASS *) { cache.clear(); });
 *   }
 *   extern "C" int KxRegisterMyClass(KxAPP *app) {
 *       return registration.define(app, {KxRegisterSuperClass}, {}, [](KxLOCALESTR *t) {
 *           return KxClassCreate(SUPER_CLID, MY_CLID, dispatch, sizeof(MyData),
 *                                KxRCA_Name, "kxmyclass", KxRCA_Locale, t,
 *                                KxRCA_LocaleCount, 2, KxTAG_END);
 *       });
 *   }
 *   // in the dispatcher:
 *   case KxRCM_FREECLASS:
 *       registration.free_class(obj);
 *       return KxInheritA(cl, obj, msg, p1, p2, tags);
 *
 * The class record is the guard: it is set only once the class exists, so a
 * registration that failed is tried again by the next call, and the class's
 * free-class message forgets it (after the freeing hook has let go of what
 * the class kept for all its objects), so that a later object system
 * registers it anew.  The class's text table is opened with the class and
 * closed with it.  owns(obj) is the one test for "obj is this class's own
 * record": a free-class message reaches every level of a subclass's record
 * too, and only the level that owns it may forget itself. */
#ifndef KXREGISTER_H
#define KXREGISTER_H

#include "kxclass.h"
#include "kxerrdb.h"
#include "kxroot.h"
#include "kxsysapi.h"

#ifdef __cplusplus

#include <initializer_list>
#include <span>
#include <type_traits>

namespace kx {

// A register function: 1 once its class exists.
using RegisterFn = int (*)(KxAPP *app);

class ClassRegistration {
  public:
    // Run at the class's own free-class message, before it is forgotten:
    // lets go of what the class keeps for all its objects.
    using Freeing = void (*)(KxCLASS *record);

    // A class with a text table of count entries from catalogue/section.
    constexpr ClassRegistration(const char *catalogue, const char *section, KxLOCALESTR *builtin,
                                int count, Freeing freeing = nullptr)
        : catalogue_(catalogue), section_(section), builtin_(builtin), count_(count),
          freeing_(freeing) {}
    // A kernel class with texts: the kernel's own catalogue.
    constexpr ClassRegistration(const char *section, KxLOCALESTR *builtin, int count,
                                Freeing freeing = nullptr)
        : ClassRegistration("kxkernel", section, builtin, count, freeing) {}
    // A class without texts: no table is opened or closed.
    constexpr ClassRegistration() = default;
    constexpr explicit ClassRegistration(Freeing freeing) : freeing_(freeing) {}

    bool registered() const { return cl_ != nullptr; }
    // Whether obj is this class's own record (not a subclass's, not an
    // instance).
    bool owns(KxOBJ obj) const { return cl_ && obj == &cl_->object; }

    // The whole definition of a class: answers 1 at once when it exists;
    // registers the bases in order (the first 0 answers 0); enters the
    // class's error texts before the class, so that a registration failing
    // for want of memory leaves nothing half done; creates the class with
    // make (see create); then runs after(class), its announcements, and
    // answers 1.  A failure leaves the class unregistered and its table
    // closed, so a later call tries again.
    template <class Make, class After>
    int define(KxAPP *app, std::initializer_list<RegisterFn> bases,
               std::span<const KxERRORTEXT> errors, Make make, After after) {
        if (cl_) return 1;
        for (RegisterFn base : bases)
            if (base && !base(app)) return 0;
        if (!errors.empty() &&
            !KxRegisterErrorTexts(errors.data(), static_cast<int>(errors.size())))
            return 0;
        KxCLASS *cl = create(app, make);
        if (!cl) return 0;
        after(cl);
        return 1;
    }
    template <class Make>
    int define(KxAPP *app, std::initializer_list<RegisterFn> bases,
               std::span<const KxERRORTEXT> errors, Make make) {
        return define(app, bases, errors, make, [](KxCLASS *) {});
    }

    // What a dispatcher does first with the messages every class answers
    // alike: creation goes to create_object, the free-class message forgets
    // the class (for its own record) and goes on up, and any other message
    // to a class record goes up as it is.  True, with the answer, when msg
    // was one of these.
    using CreateFn = KxTAGDATA (*)(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags);
    bool class_messages(CreateFn create_object, KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                        KxTAGDATA p2, KxTAG *tags, KxTAGDATA *answer) {
        if (msg == KxRM_CREATE) {
            *answer = create_object(cl, obj, p1, p2, tags);
            return true;
        }
        if (msg == KxRCM_FREECLASS)
            free_class(obj);
        else if (!KxIsClassRecord(obj))
            return false;
        *answer = KxInheritA(cl, obj, msg, p1, p2, tags);
        return true;
    }
    KxCLASS *record() const { return cl_; }
    KxAPP *app() const { return app_; }

    // Opens the table (null without one), has make create the class with
    // it, and keeps both; when make fails the table is closed again and
    // nothing is kept.  text() already answers from the table inside make.
    // The bare step of define, for a class with neither bases nor errors.
    template <class Make> KxCLASS *create(KxAPP *app, Make make) {
        if (cl_) return cl_;
        app_ = app;
        texts_ = count_ ? KxAppOpenLocale(app, catalogue_, section_, builtin_, count_) : nullptr;
        KxCLASS *cl = make(texts_);
        if (!cl) {
            if (count_) KxAppCloseLocale(app, texts_, count_);
            app_ = nullptr;
            texts_ = nullptr;
            return nullptr;
        }
        cl_ = cl;
        return cl;
    }

    // Text i of the opened table, or the built-in one; "" outside the table.
    const char *text(int i) const {
        if (i < 0 || i >= count_) return "";
        return texts_ && texts_[i].text ? texts_[i].text : builtin_[i].text;
    }
    KxLOCALESTR *texts() const { return texts_; }
    int count() const { return count_; }

    // The free-class message: for the class's own record, runs the freeing
    // hook, closes the table and forgets the class.  Any other record (a
    // subclass's) is left alone.
    void free_class(KxOBJ rec) {
        if (owns(rec)) {
            if (freeing_) freeing_(cl_);
            if (count_) KxAppCloseLocale(app_, texts_, count_);
            app_ = nullptr;
            texts_ = nullptr;
            cl_ = nullptr;
        }
    }

  private:
    const char *catalogue_ = nullptr;
    const char *section_ = nullptr;
    KxLOCALESTR *builtin_ = nullptr;
    int count_ = 0;
    Freeing freeing_ = nullptr;
    KxAPP *app_ = nullptr;
    KxLOCALESTR *texts_ = nullptr;
    KxCLASS *cl_ = nullptr;
};

// A class record has no instance part: a dispatcher that finds one in the
// object's place answers its class's own messages (id * 1000 to
// id * 1000 + 499) with 0 and hands every other message up unchanged.
inline KxTAGDATA record_message(KxCLASS *cl, KxOBJ rec, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                KxTAG *tags) {
    const KxCLID id = cl->object.clid;
    if (msg >= KxMSGNUM(id, 0) && msg < KxATTRNUM(id, 0)) return 0;
    return KxInheritA(cl, rec, msg, p1, p2, tags);
}

// The part of obj that belongs to the level of cls, when obj is an instance
// of cls or of one of its subclasses; otherwise (a class record, another
// object, null) null.
inline void *part_of(const KxCLASS *cls, KxOBJ obj) {
    if (!obj || !cls || KxIsClassRecord(obj)) return nullptr;
    for (const KxCLASS *c = obj->kxclass; c; c = c->super)
        if (c == cls) return KxInstData(cls, obj);
    return nullptr;
}

} // namespace kx

#endif

#endif
