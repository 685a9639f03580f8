// Tag lists: walking, searching, fetching and copying, and the gathering of
// the variable-argument forms into a list on the caller's stack.
#include "kxoops_int.h"
#include "kxmemory.h"

namespace {

// Walks of the kernel's own keep a second cursor word, so a list holding the
// switch ident never makes them read past their cursor.
struct Walk {
    KxTAG *words[2];
    explicit Walk(const KxTAG *list) : words{const_cast<KxTAG *>(list), nullptr} {}
    KxTAG *next() { return KxTagNext(words); }
};

} // namespace

extern "C" KxTAG *KxTagNext(KxTAG **cursor) {
    KxTAG **word = cursor;
    for (;;) {
        KxTAG *t = *word;
        if (!t) return nullptr;
        switch (t->ident) {
        case KxTAG_END:
            return nullptr;
        case KxTAG_MORE:
            *word = reinterpret_cast<KxTAG *>(t->value);
            break;
        case KxTAG_SWITCH:
            // A walker has two words, no more: a second switch, met in the
            // list of the second word, ends the walk instead of reading a
            // third word behind the walker's cursor.
            if (word != cursor) return nullptr;
            word = cursor + 1;
            break;
        default:
            *word = t + 1;
            return t;
        }
    }
}

extern "C" KxTAG *KxTagFind(KxULONG ident, const KxTAG *list) {
    Walk w(list);
    while (KxTAG *t = w.next())
        if (t->ident == ident) return t;
    return nullptr;
}

extern "C" int KxTagGetA(const KxTAG *list, const KxTAG *requests) {
    int all = 1;
    Walk w(requests);
    while (KxTAG *r = w.next()) {
        const KxTAG *found = KxTagFind(r->ident, list);
        if (!found) {
            all = 0;
            continue;
        }
        if (r->value) *reinterpret_cast<KxTAGDATA *>(r->value) = found->value;
    }
    return all;
}

extern "C" void KxTagCopyA(KxTAG *destination, const KxTAG *list) {
    Walk w(list);
    while (KxTAG *t = w.next()) *destination++ = *t;
    destination->ident = KxTAG_END;
}

void kx::gather(KxTAG *out, va_list ap, const char *module) {
    for (int i = 0;; ++i) {
        auto ident = static_cast<KxULONG>(va_arg(ap, KxTAGDATA));
        if (ident == KxTAG_END) {
            out[i] = KxTAG{KxTAG_END, 0};
            return;
        }
        if (i == KxTAG_GATHERSIZE - 1 && ident != KxTAG_MORE) {
            KX_ERROR(module, "too many tags");
            out[i] = KxTAG{KxTAG_END, 0};
            return;
        }
        out[i] = KxTAG{ident, va_arg(ap, KxTAGDATA)};
        if (ident == KxTAG_MORE) return;
    }
}

extern "C" int KxTagGet(const KxTAG *list, ...) {
    KX_GATHER(requests, list, "kxtags");
    return KxTagGetA(list, requests);
}

extern "C" void KxTagCopy(KxTAG *destination, ...) {
    KX_GATHER(items, destination, "kxtags");
    KxTagCopyA(destination, items);
}
