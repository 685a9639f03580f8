/* Tag lists: arrays of {ident, value} items that end with an END item or go
 * on, through a MORE item, in a further array.  C header, usable from C and
 * C++; C++ callers get a typed front over the variable-argument forms. */
#ifndef KXTAGS_H
#define KXTAGS_H

#include "kxtypes.h"

KX_BEGIN_DECLS

typedef struct KxTAG {
    KxULONG ident;   /* attribute number, or one of the controls below */
    KxTAGDATA value; /* an integer, a truth value or a pointer */
} KxTAG;

/* Controls.  Attribute numbers start at 500, so none collides with them. */
#define KxTAG_END 0    /* ends the list; its value is not read */
#define KxTAG_MORE 1   /* the list goes on in the array at value (null ends it) */
#define KxTAG_IGNORE 3 /* passed over without a report by the attribute walks */
#define KxTAG_SKIP 4   /* the same */
#define KxTAG_SWITCH 5 /* the walk goes on in the list of the walker's second word */

/* The variable-argument forms gather into an array of this many items: at
 * most one less ordinary items, then END or MORE. */
#define KxTAG_GATHERSIZE 64

/* The next ordinary item, or null at the end.  Follows MORE links, switches
 * at KxTAG_SWITCH and never returns a control item.  A walker whose list may
 * hold KxTAG_SWITCH passes the address of two words side by side: the first
 * for its list, the second for the list that the switch goes on with. */
KX_EXPORT KxTAG *KxTagNext(KxTAG **cursor);
/* The first item of ident in list, MORE links followed, or null. */
KX_EXPORT KxTAG *KxTagFind(KxULONG ident, const KxTAG *list);
/* Each request is (ident, address of a word): the value of the first item of
 * that ident in list is stored through the address.  1 when all were found;
 * the word of a request that is not found is left as it was. */
KX_EXPORT int KxTagGetA(const KxTAG *list, const KxTAG *requests);
KX_EXPORT int KxTagGet(const KxTAG *list, ...);
/* Copies the ordinary items of list into destination as one flat list and
 * writes the ident KxTAG_END behind them.  The caller sizes destination. */
KX_EXPORT void KxTagCopyA(KxTAG *destination, const KxTAG *list);
KX_EXPORT void KxTagCopy(KxTAG *destination, ...);

/* An ident that is no control: attribute numbers start at 500, so one compare
 * settles almost every item. */
static inline int KxTagIsItem(KxULONG ident) {
    return __builtin_expect(ident > KxTAG_SWITCH, 1) || ident - 2u <= 2u;
}

/* The walk of KxTagNext with the common cases, an ordinary item and the end
 * of a flat list, inline; links and switches go out of line. */
static inline KxTAG *KxTagNextInline(KxTAG **cursor) {
    KxTAG *t = *cursor;
    if (t && KxTagIsItem(t->ident)) {
        *cursor = t + 1;
        return t;
    }
    if (!t || t->ident == KxTAG_END) return (KxTAG *)0;
    return KxTagNext(cursor);
}

KX_END_DECLS

#ifdef __cplusplus
#include <cstddef>
#include <type_traits>

/* The typed front.  A C caller's int is not a pointer-wide word, so C++ code
 * never hands its arguments to the variable-argument entry points as they
 * are: the templates of the same names convert each argument to KxTAGDATA
 * and build the tag list in the caller's frame, the very list that the
 * gathering would build (pairs of ident and value, then END).  Ints are
 * sign-extended, so -1 arrives with all bits set. */
namespace kx {

/* A get item's answer goes to the word at its value, when it has one. */
inline void put(KxTAG *item, KxTAGDATA value) noexcept {
    if (item->value) *reinterpret_cast<KxTAGDATA *>(item->value) = value;
}

template <class T> inline constexpr bool no_word = false;

template <class T> inline KxTAGDATA word(T v) noexcept {
    if constexpr (std::is_null_pointer_v<T>)
        return 0;
    else if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<KxTAGDATA>(v);
    else if constexpr (std::is_enum_v<T>)
        return word(static_cast<std::underlying_type_t<T>>(v));
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        return static_cast<KxTAGDATA>(static_cast<intptr_t>(v));
    else if constexpr (std::is_integral_v<T>)
        return static_cast<KxTAGDATA>(v);
    else
        static_assert(no_word<T>, "a tag value is an integer or a pointer; pass doubles, "
                                  "vectors and colours by address");
}

/* The list of one call: the (ident, value) pairs, then END.  An odd last
 * argument is the END (or a MORE without a list, which ends the list too);
 * after an even count an END is added, so that a list whose caller left out
 * the END still ends. */
template <class... A> struct TagArgs {
    static constexpr std::size_t nargs = sizeof...(A);
    static constexpr std::size_t npairs = nargs / 2;
    static_assert(nargs <= 2 * KxTAG_GATHERSIZE, "too many tags");
    KxTAG items[npairs + 1];

    explicit TagArgs(A... a) noexcept {
        const KxTAGDATA w[nargs + 1] = {word(a)..., 0};
        for (std::size_t i = 0; i < npairs; ++i)
            items[i] = KxTAG{static_cast<KxULONG>(w[2 * i]), w[2 * i + 1]};
        items[npairs] = KxTAG{KxTAG_END, 0};
    }
};

/* Walks a tag list: for (KxTAG *t : kx::Tags(list)).  The cursor stays in a
 * register: only a MORE or a switch takes the slow road through KxTagNext
 * (with a cursor of two words, so a switch never reads past it). */
class Tags {
  public:
    explicit Tags(KxTAG *list) noexcept : list_(list) {}
    class iterator {
      public:
        explicit iterator(KxTAG *list) noexcept : cursor_(list) {
            if (list) advance();
        }
        iterator() noexcept = default;
        KxTAG *operator*() const noexcept { return item_; }
        iterator &operator++() noexcept {
            advance();
            return *this;
        }
        bool operator!=(const iterator &o) const noexcept { return item_ != o.item_; }

      private:
        // Called only while the cursor is on an item of an array: behind
        // every item there is at least an END or a MORE.
        void advance() noexcept {
            KxTAG *t = cursor_;
            if (KxTagIsItem(t->ident)) {
                item_ = t;
                cursor_ = t + 1;
            } else if (t->ident == KxTAG_END) {
                item_ = nullptr;
            } else {
                KxTAG *words[2] = {t, nullptr};
                item_ = KxTagNext(words);
                cursor_ = words[0];
            }
        }
        KxTAG *cursor_ = nullptr;
        KxTAG *item_ = nullptr;
    };
    iterator begin() const noexcept { return iterator(list_); }
    iterator end() const noexcept { return iterator(); }

  private:
    KxTAG *list_;
};

} // namespace kx

template <class... A> inline int KxTagGet(const KxTAG *list, A... a) {
    return KxTagGetA(list, kx::TagArgs<A...>(a...).items);
}
template <class... A> inline void KxTagCopy(KxTAG *destination, A... a) {
    KxTagCopyA(destination, kx::TagArgs<A...>(a...).items);
}
/* A call with no items at all would read past the argument list: the END
 * must be written. */
int KxTagGet(const KxTAG *list) = delete;
void KxTagCopy(KxTAG *destination) = delete;
#endif

#endif
