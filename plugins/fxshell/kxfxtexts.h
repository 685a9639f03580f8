// The texts that an effect's own part owns (render objects and models
// alike): private copies, freed with the part, copied with it and taken
// from another part only once all could be copied.
#ifndef KXFXTEXTS_H
#define KXFXTEXTS_H

#include <cstddef>

namespace kx::fx {

// Where a part's text fields lie.
struct TextFields {
    static constexpr std::size_t kMax = 8;
    std::size_t at[kMax] = {};
    std::size_t count = 0;
    bool add(std::size_t offset) {
        if (count == kMax) return false;
        at[count++] = offset;
        return true;
    }
};

// Frees the texts and leaves the fields null.
void free_texts(unsigned char *part, const TextFields &t);
// A copy's texts: its own copies of from's (null stays null).  False, with
// the copy's fields null, when one could not be made.
bool copy_texts(unsigned char *copy, const unsigned char *from, const TextFields &t);
// Takes from's size bytes with copies of its texts, in place of own's;
// false, own unchanged, when a text could not be copied.
bool assign_part(unsigned char *own, const unsigned char *from, std::size_t size,
                 const TextFields &t);

} // namespace kx::fx

#endif
