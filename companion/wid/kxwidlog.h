// What the window-library stand-in's objects record, in the form tests read
// (KxWIDLOG, kxwid.h).
#ifndef KXWIDLOG_H
#define KXWIDLOG_H

#include "kxwid.h"
#include "kxregister.h"
#include "kxmemory.h"

#include <cstring>
#include <new>
#include <vector>

namespace kxwid {

class Log {
  public:
    static Log *make() { return new (std::nothrow) Log; }
    static void free(Log *&log) {
        delete log;
        log = nullptr;
    }

    // A new entry, cleared, for the caller to fill in.
    KxWIDLOGENTRY &add(KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAGDATA arg) {
        KxWIDLOGENTRY e;
        std::memset(&e, 0, sizeof e);
        e.msg = msg;
        e.p1 = p1;
        e.p2 = p2;
        e.arg = arg;
        entries_.push_back(e);
        view_.count = static_cast<KxULONG>(entries_.size());
        view_.entries = entries_.data();
        return entries_.back();
    }

    void clear() {
        entries_.clear();
        view_ = KxWIDLOG{0, nullptr};
    }

    const KxWIDLOG *view() const { return &view_; }

  private:
    std::vector<KxWIDLOGENTRY> entries_;
    KxWIDLOG view_{0, nullptr};
};

inline void put_data(KxWIDLOGENTRY &e, KxLONG v) {
    if (e.ndata < KxWIDLOG_DATA) e.data[e.ndata++] = v;
}

// n 16-bit numbers at words (nothing when null).
inline void put_words(KxWIDLOGENTRY &e, const KxWORD *words, KxULONG n) {
    if (!words) return;
    for (KxULONG i = 0; i < n; ++i)
        put_data(e, words[i]);
}

inline void put_text(KxWIDLOGENTRY &e, const char *text) {
    if (!text) return;
    std::strncpy(e.text, text, KxWIDLOG_TEXT - 1);
    e.text[KxWIDLOG_TEXT - 1] = '\0';
}

// Answers KxWIDA_Log in a get walk: true when t was it.
inline bool get_log(const Log *log, KxTAG *t) {
    if (t->ident != KxWIDA_Log) return false;
    if (t->value) *reinterpret_cast<const KxWIDLOG **>(t->value) = log ? log->view() : nullptr;
    return true;
}

// The own part of a class of the stand-in that keeps nothing but a log.
struct Logged {
    Log *log;
};

// A new object or a copy (null when its making failed) gets a log of its
// own; without one it is deleted in the memory it was made in.
inline KxTAGDATA with_log(KxCLASS *cl, KxOBJ obj, KxTAGDATA memparam) {
    if (!obj) return 0;
    Logged *part = static_cast<Logged *>(KxInstData(cl, obj));
    part->log = Log::make();
    if (part->log) return reinterpret_cast<KxTAGDATA>(obj);
    KxInheritA(cl, obj, KxRM_DELETE, memparam, 0, nullptr);
    return 0;
}

// The dispatcher of such a class: creation, copies, deletion, the log's
// attribute and message; every other message of an instance is offered to
// take(log, msg, p1, p2, tags, &answer), which answers true when it took it.
template <class Take>
KxTAGDATA logged_dispatch(kx::ClassRegistration &registration, KxCLASS *cl, KxOBJ obj, KxULONG msg,
                          KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags, Take take) {
    switch (msg) {
    case KxRM_CREATE:
        return with_log(cl, reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags)), p1);
    case KxRCM_FREECLASS:
        registration.free_class(obj);
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    default:
        break;
    }
    // A record has no instance part: its own messages answer 0.
    if (KxIsClassRecord(obj))
        return msg == KxWIDM_CLEARLOG ? 0 : KxInheritA(cl, obj, msg, p1, p2, tags);
    Log *&log = static_cast<Logged *>(KxInstData(cl, obj))->log;
    KxTAGDATA answer = 0;
    switch (msg) {
    case KxRM_DELETE:
        Log::free(log);
        break;
    case KxRM_COPY:
        return with_log(cl, reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags)), p1);
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [log](KxTAG *t) { return get_log(log, t); });
    case KxWIDM_CLEARLOG:
        if (log) log->clear();
        return 1;
    default:
        if (take(log, msg, p1, p2, tags, &answer)) return answer;
        break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// A text kept by an object: a copy in kernel memory, or null.
class Text {
  public:
    const char *get() const { return text_; }
    // false when the copy could not be made (the old text is kept).
    bool set(const char *text) {
        char *copy = nullptr;
        if (text) {
            const size_t n = std::strlen(text) + 1;
            copy = static_cast<char *>(KxAllocMem(static_cast<long>(n), 0));
            if (!copy) return false;
            std::memcpy(copy, text, n);
        }
        clear();
        text_ = copy;
        return true;
    }
    void clear() {
        if (text_) KxFreeMem(text_, static_cast<long>(std::strlen(text_) + 1));
        text_ = nullptr;
    }
    // Lets go of the text without freeing it (another holder frees it).
    void forget() { text_ = nullptr; }
    // After a copy of the object that holds it: a copy of its own; on
    // failure the text is null.
    bool detach() {
        const char *shared = text_;
        text_ = nullptr;
        return set(shared);
    }

  private:
    char *text_;
};
// Registers a class of the stand-in under the window class (which is
// registered first), as every register function of it does.
inline int register_window_subclass(kx::ClassRegistration &registration, KxAPP *app, KxCLID id,
                                    KxDISPATCHER dispatch, KxULONG size, const char *name) {
    return registration.define(app, {KxRegisterWindowClass}, {}, [&](KxLOCALESTR *) {
        return KxClassCreate(KxWINDOW_CLID, id, dispatch, size, KxRCA_Name, name,
                             KxRCA_Organization, "Tarnwell", KxTAG_END);
    });
}

int register_twin_class(KxAPP *app);
int register_dc_class(KxAPP *app);

// The twin stands for window from now on.
void twin_attach(KxOBJ twin, KxOBJ window);
// The window is being realized: the twin makes its X window, when the
// application has a display.
void twin_realize(KxOBJ twin);
// The twin's X window, 0 before it is realized or without a display.
unsigned long twin_xwindow(KxOBJ twin);
// The draw context that draws on the twin's X window.
void twin_set_dc(KxOBJ twin, KxOBJ dc);
// The X window stays unmapped until the window is made visible again.
void twin_hold_unmapped(KxOBJ twin);
// The window was made visible (again): a held X window is mapped now.
void twin_shown(KxOBJ twin);
// Grabs the pointer for the X window, or lets it go.
void twin_grab(KxOBJ twin, bool on);

} // namespace kxwid

#endif
