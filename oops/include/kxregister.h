/* Registering a class: the one way every class of the tree (kernel,
 * stand-ins, plug-ins) does it.
 *
 *   namespace {
 *   KxLOCALESTR texts[] = {{"Key", "Text", 0}, ...};
 *   kx::ClassRegistration registration("kxkernel", "kxmyclass", texts, 2);
 *   }
 *   extern "C" int KxRegisterMyClass(KxAPP *app) {
 *       if (registration.registered()) return 1;
 *       return registration.create(app, [](KxLOCALESTR *t) {
 *           return KxClassCreate(SUPER_CLID, MY_CLID, dispatch, sizeof(MyData),
 *                                KxRCA_Name, "kxmyclass", KxRCA_Locale, t,
 *                                KxRCA_LocaleCount, 2, KxTAG_END);
 *       }) ? 1 : 0;
 *   }
 *   // in the dispatcher:
 *   case KxRCM_FREECLASS:
 *       registration.free_class(obj);
 *       return KxInheritA(cl, obj, msg, p1, p2, tags);
 *
 * The class record is the guard: it is set only once the class exists, so a
 * registration that failed is tried again by the next call, and the class's
 * free-class message forgets it, so that a later object system registers it
 * anew.  The class's text table is opened with the class and closed with it. */
#ifndef KXREGISTER_H
#define KXREGISTER_H

#include "kxclass.h"
#include "kxsysapi.h"

#ifdef __cplusplus

namespace kx {

class ClassRegistration {
  public:
    // A class with a text table of count entries from catalogue/section.
    constexpr ClassRegistration(const char *catalogue, const char *section, KxLOCALESTR *builtin,
                                int count)
        : catalogue_(catalogue), section_(section), builtin_(builtin), count_(count) {}
    // A kernel class with texts: the kernel's own catalogue.
    constexpr ClassRegistration(const char *section, KxLOCALESTR *builtin, int count)
        : ClassRegistration("kxkernel", section, builtin, count) {}
    // A class without texts: no table is opened or closed.
    constexpr ClassRegistration() = default;

    bool registered() const { return cl_ != nullptr; }
    KxCLASS *record() const { return cl_; }
    KxAPP *app() const { return app_; }

    // Opens the table (null without one), has make create the class with
    // it, and keeps both; when make fails the table is closed again and
    // nothing is kept.  text() already answers from the table inside make.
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

    // The free-class message: for the class's own record, closes the table
    // and forgets the class.  Any other record (a subclass's) is left alone.
    void free_class(KxOBJ rec) {
        if (cl_ && rec == &cl_->object) {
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
