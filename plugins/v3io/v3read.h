// Inside the version-3 reader: what its modules share.
#ifndef V3READ_H
#define V3READ_H

#include "kxv3io.h"

#include <cstdint>

namespace kx::v3 {

// The bytes from the file's position to the end of the innermost open chunk
// (to the end of the file for a plain file object).
std::uint64_t bytes_left(KxOBJ file);
// Inside a stream scope the stream's kind and byte order are asked once:
// nothing read there changes them.  Scopes nest: only the outermost
// forgets.
class StreamScope {
  public:
    StreamScope();
    ~StreamScope();
    StreamScope(const StreamScope &) = delete;
    StreamScope &operator=(const StreamScope &) = delete;

  private:
    bool outer_;
};
// Inside a reading scope the bytes left are asked of the stream once and
// then counted down by the typed reads (which are all that read there), so
// that holding each field against them costs no call to the stream.  A
// failed read, and the scope's end, forget the count.  Scopes nest: only
// the outermost counts.
class LeftScope {
  public:
    LeftScope();
    ~LeftScope();
    LeftScope(const LeftScope &) = delete;
    LeftScope &operator=(const LeftScope &) = delete;

  private:
    StreamScope stream_;
    bool outer_;
};
// The typed reads: n bytes of file were read (or, with ok false, a read
// failed).
void consumed(KxOBJ file, std::uint64_t n, bool ok);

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
