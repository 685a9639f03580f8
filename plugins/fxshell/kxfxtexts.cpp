/*
 * Duplicates, frees and replaces the strings a raw byte part points to, finding each pointer by
 * its recorded offset, so that two parts don't end up owning one string.
 */
#include "kxfxtexts.h"

#include "kxoops.h"

#include <cstring>

namespace kx::fx {
namespace {

char *&text_at(unsigned char *part, std::size_t offset) {
    return *reinterpret_cast<char **>(part + offset);
}

} // namespace

void free_texts(unsigned char *part, const TextFields &t) {
    for (std::size_t i = 0; i < t.count; ++i) {
        KxStrFree(text_at(part, t.at[i]));
        text_at(part, t.at[i]) = nullptr;
    }
}

bool copy_texts(unsigned char *copy, const unsigned char *from, const TextFields &t) {
    // Whatever the fields hold is dropped unfreed; nulling them all first means a failure at the
    // second text frees only the first duplicate.
    for (std::size_t i = 0; i < t.count; ++i) text_at(copy, t.at[i]) = nullptr;
    for (std::size_t i = 0; i < t.count; ++i) {
        const char *text = text_at(const_cast<unsigned char *>(from), t.at[i]);
        if (text && !(text_at(copy, t.at[i]) = KxStrDup(text))) {
            free_texts(copy, t);
            return false;
        }
    }
    return true;
}

bool assign_part(unsigned char *own, const unsigned char *from, std::size_t size,
                 const TextFields &t) {
    if (own == from) return true;
    char *copies[TextFields::kMax] = {};
    for (std::size_t i = 0; i < t.count; ++i) {
        const char *text = text_at(const_cast<unsigned char *>(from), t.at[i]);
        if (text && !(copies[i] = KxStrDup(text))) {
            for (char *c : copies) KxStrFree(c);
            return false;
        }
    }
    // Must precede the memcpy, which overwrites the only pointers to the old texts.
    free_texts(own, t);
    std::memcpy(own, from, size);
    // The memcpy brought in from's own pointers; left there, both parts would free the same
    // strings.
    for (std::size_t i = 0; i < t.count; ++i) text_at(own, t.at[i]) = copies[i];
    return true;
}

} // namespace kx::fx
