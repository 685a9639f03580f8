// Inside the version-3 reader: what its modules share.
#ifndef V3READ_H
#define V3READ_H

#include "kxv3io.h"

#include <cstdint>

namespace kx::v3 {

// The bytes from the file's position to the end of the innermost open chunk
// (to the end of the file for a plain file object).
std::uint64_t bytes_left(KxOBJ file);
// Reads n bytes and drops them, a piece at a time; false on a short read.
bool drop(KxOBJ file, std::uint64_t n);

// Every failure of a read is reported once: with its own text where it has
// one (report), else by the importer with the stream's text for a damaged
// file.  A failure that the kernel reported already (memory, an object not
// made) is marked as reported.
void clear_reported();
void mark_reported();
bool was_reported();
void report(const char *module, int line, const char *format, ...) KX_PRINTF(3, 4);

} // namespace kx::v3

#endif
