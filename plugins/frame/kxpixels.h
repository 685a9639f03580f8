// Rows of byte pixels moved from a file's layout into a caller's: the inner
// loops that every row of a picture goes through.  Each takes whole rows
// and runs in one pass; on x86 the vector forms are chosen once, by what
// the processor offers.
#ifndef KXPIXELS_H
#define KXPIXELS_H

#include "kxoops.h"

#include <cstddef>

namespace kx::plugin {

// Pixels of four bytes (blue, green, red, fourth) to three (red, green,
// blue).
void bgra_to_rgb(const KxUBYTE *in, KxUBYTE *out, std::size_t pixels);
// Pixels of three bytes with the first and the third swapped (blue, green,
// red to red, green, blue).
void bgr_to_rgb(const KxUBYTE *in, KxUBYTE *out, std::size_t pixels);
// The fourth byte of each pixel of four.
void fourth_bytes(const KxUBYTE *in, KxUBYTE *out, std::size_t pixels);

} // namespace kx::plugin

#endif
