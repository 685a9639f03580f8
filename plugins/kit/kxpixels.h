// Rows of byte pixels moved from a file's layout into a caller's: the inner
// loops that every row of a picture goes through.  Each takes whole rows
// and runs in one pass; on x86 the vector forms are chosen once, by what
// the processor offers.
#ifndef KXPIXELS_H
#define KXPIXELS_H

#include "kxoops.h"

#include <cstddef>
#include <cstdint>

namespace kx::plugin {

// Pixels of four bytes (blue, green, red, fourth) to three (red, green,
// blue).
void bgra_to_rgb(const KxUBYTE *in, KxUBYTE *out, std::size_t pixels);
// Pixels of three bytes with the first and the third swapped (blue, green,
// red to red, green, blue).
void bgr_to_rgb(const KxUBYTE *in, KxUBYTE *out, std::size_t pixels);
// Whether a picture of this many bytes has its rows copied past the caches
// (copy_row): only one larger than the last-level cache, which has left
// the caches before its caller comes back to its first rows, so fetching
// the caller's old bytes into the cache only to overwrite them would
// double the memory traffic.  A smaller one stays in the cache for its
// caller to use.
bool stream_picture(std::uint64_t bytes);
// n bytes; with stream, stored past the caches, all stores done before it
// returns.
void copy_row(const KxUBYTE *in, KxUBYTE *out, std::size_t n, bool stream);
// Pixels of one 32-bit word each, most significant byte first unless
// little: three fields of each, (word >> shift[i]) & mask[i], shifted up by
// up, to three 16-bit samples (which they must fit).
void fields_to_words(const KxUBYTE *in, bool little, const KxULONG shift[3], const KxULONG mask[3],
                     int up, KxUWORD *out, std::size_t pixels);
// The fourth byte of each pixel of four.
void fourth_bytes(const KxUBYTE *in, KxUBYTE *out, std::size_t pixels);

} // namespace kx::plugin

#endif
