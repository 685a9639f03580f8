// Kernel strings, wildcard matching, byte-order reversal and unique ids.
#include "kxlists.h"
#include "kxmemory.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <utility>

// The copy takes strlen + 1 bytes of kernel memory, so "abc" takes 4. The answer is null for a
// null string and when the allocation fails. The caller owns the copy and returns it through
// KxStrFree.
extern "C" char *KxStrDup(const char *s) {
    if (!s) return nullptr;
    size_t n = std::strlen(s) + 1;
    char *copy = static_cast<char *>(KxAllocMem(static_cast<long>(n), 0));
    if (copy) std::memcpy(copy, s, n);
    return copy;
}

// The block size is worked out again from the text, so the string must still have the length it
// was allocated with. Null is accepted.
extern "C" void KxStrFree(char *s) {
    if (s) KxFreeMem(s, static_cast<long>(std::strlen(s) + 1));
}

// n counts characters without the terminator, so dst needs n + 1 bytes: "hello" with n = 3 stores
// "hel" and a 0. A negative n still writes the terminator.
extern "C" char *KxStrCpy(char *dst, const char *src, int n) {
    if (n < 0) n = 0;
    int i = 0;
    for (; i < n && src[i]; ++i) dst[i] = src[i];
    dst[i] = '\0';
    return dst;
}

// n limits the whole result, not the part added: "ab" plus "xyz" with n = 4 gives "abxy". A dst
// already longer than n is cut to n characters.
extern "C" char *KxStrCat(char *dst, const char *src, int n) {
    if (n < 0) n = 0;
    int len = 0;
    while (len < n && dst[len]) ++len;
    KxStrCpy(dst + len, src, n - len);
    return dst;
}

namespace {
int lower(unsigned char c) { return std::tolower(c); }
} // namespace

extern "C" int KxStrCaseCmp(const char *a, const char *b) {
    const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
    for (;; ++x, ++y) {
        int d = lower(*x) - lower(*y);
        // With d at 0 both characters are equal, so testing *x alone finds the end of both
        // strings.
        if (d != 0 || *x == 0) return d;
    }
}

extern "C" int KxStrNCaseCmp(const char *a, const char *b, int n) {
    const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
    for (; n > 0; --n, ++x, ++y) {
        int d = lower(*x) - lower(*y);
        if (d != 0 || *x == 0) return d;
    }
    return 0;
}

namespace {

bool literal_equal(unsigned char s, unsigned char p, bool nocase) {
    if (s == p) return true;
    return nocase && std::isalpha(s) && std::isalpha(p) && lower(s) == lower(p);
}

// Matches one pattern token (everything but '*') against the character c.
// Returns the pattern position after the token, or null when it does not
// match.
const char *match_token(const char *p, unsigned char c, bool nocase) {
    switch (*p) {
    case '?': return p + 1;
    case '\\':
        // A backslash at the very end has nothing to quote and matches no character.
        if (!p[1]) return nullptr;
        return literal_equal(c, static_cast<unsigned char>(p[1]), nocase) ? p + 2 : nullptr;
    case '[': {
        ++p;
        for (;;) {
            if (*p == '\0' || *p == ']') return nullptr;
            signed char lo = static_cast<signed char>(*p), hi = lo;
            // A '-' just before ']' or the end is an ordinary member, and reversed bounds are
            // swapped, so [z-a] equals [a-z].
            if (p[1] == '-' && p[2] && p[2] != ']') {
                hi = static_cast<signed char>(p[2]);
                if (hi < lo) std::swap(lo, hi);
                p += 3;
            } else {
                p += 1;
            }
            signed char sc = static_cast<signed char>(c);
            if (sc >= lo && sc <= hi) break;
        }
        // Matched: skip the rest of the class; without a closing ']' the
        // pattern ends here.
        while (*p && *p != ']') ++p;
        return *p ? p + 1 : p;
    }
    default: return literal_equal(c, static_cast<unsigned char>(*p), nocase) ? p + 1 : nullptr;
    }
}

// Every token but '*' matches exactly one character, so backtracking to the
// last '*' is enough: linear in the string for each star, never exponential.
int string_match(const char *s, const char *p, bool nocase) {
    // star_p is the pattern after the last '*', star_s the place where its run currently ends. For
    // "*ab" on "aab", 'b' fails at the second 'a', star_s moves to 1 and "ab" then matches.
    const char *star_p = nullptr, *star_s = nullptr;
    for (;;) {
        if (*p == '*') {
            while (*p == '*') ++p;
            if (!*p) return 1;
            star_p = p;
            star_s = s;
            continue;
        }
        if (*p == '\0') {
            if (*s == '\0') return 1;
        } else {
            // Each remaining token needs a character, so no retry from a star could succeed.
            if (*s == '\0') return 0;
            if (const char *next = match_token(p, static_cast<unsigned char>(*s), nocase)) {
                p = next;
                ++s;
                continue;
            }
        }
        if (!star_p || *star_s == '\0') return 0;
        s = ++star_s;
        p = star_p;
    }
}

} // namespace

extern "C" int KxStringMatch(const char *string, const char *pattern) {
    return string_match(string, pattern, false);
}

extern "C" int KxStringMatchIgnoreCase(const char *string, const char *pattern) {
    return string_match(string, pattern, true);
}

extern "C" void KxSwap(void *bytes, int n) {
    unsigned char *b = static_cast<unsigned char *>(bytes);
    for (int i = 0, j = n - 1; i < j; ++i, --j) std::swap(b[i], b[j]);
}

namespace {
KxULONG unique_id;
}

extern "C" KxULONG KxUniqueId(void) {
    // 0 means not yet seeded. The shift puts the seeds of successive seconds 16384 apart, leaving
    // room for counting up between them.
    if (unique_id == 0)
        unique_id = (static_cast<KxULONG>(std::time(nullptr)) << 14) + 1;
    else
        ++unique_id;
    return unique_id;
}

// The low 10 bits stay as they are and the bits above are ORed with their own value plus one: 5
// gives 1029, and 1029 gives 3077.
extern "C" KxULONG KxCopyUniqueId(KxULONG id) { return id | (((id >> 10) + 1) << 10); }
