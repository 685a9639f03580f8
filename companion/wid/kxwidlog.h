// What the window-library stand-in's objects record, in the form tests read
// (KxWIDLOG, kxwid.h).
#ifndef KXWIDLOG_H
#define KXWIDLOG_H

#include "kxwid.h"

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

int register_twin_class(KxAPP *app);
int register_dc_class(KxAPP *app);

} // namespace kxwid

#endif
