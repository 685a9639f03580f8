// Inside the version-3 reader: what its modules share.
#ifndef V3READ_H
#define V3READ_H

#include "kxfile.h"
#include "kxv3io.h"
#include "kxvector.h"

#include <cstdint>

namespace kx::v3 {

// The reading scope's count of bytes left (see LeftScope).
struct LeftCount {
    bool active = false;
    bool known = false;
    KxOBJ file = nullptr;
    std::uint64_t left = 0;
};
inline LeftCount left_count;

// The bytes left asked of the stream, and counted from there inside a
// reading scope.
std::uint64_t ask_bytes_left(KxOBJ file);

// The bytes from the file's position to the end of the innermost open chunk
// (to the end of the file for a plain file object).  Every field is held
// against them: counted, they are a compare.
inline std::uint64_t bytes_left(KxOBJ file) {
    const LeftCount &c = left_count;
    if (c.known && c.file == file) return c.left;
    return ask_bytes_left(file);
}
// The stream scope's stream: its kind and byte order.
struct StreamKnown {
    bool active = false;
    KxOBJ order_file = nullptr;
    bool big = true;
    KxOBJ kind_file = nullptr;
    bool iff = false;
};
inline StreamKnown stream_known;

// Inside a stream scope the stream's kind and byte order are asked once:
// nothing read there changes them.  Scopes nest: only the outermost
// forgets.
class StreamScope {
  public:
    StreamScope() : outer_(!stream_known.active) {
        if (outer_) stream_known = StreamKnown{true, nullptr, true, nullptr, false};
    }
    ~StreamScope() {
        if (outer_) stream_known = StreamKnown{};
    }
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
    LeftScope() : outer_(!left_count.active) {
        if (outer_) left_count = LeftCount{true, false, nullptr, 0};
    }
    ~LeftScope() {
        if (outer_) left_count = LeftCount{};
    }
    LeftScope(const LeftScope &) = delete;
    LeftScope &operator=(const LeftScope &) = delete;

  private:
    StreamScope stream_;
    bool outer_;
};
// The typed reads: n bytes of file were read (or, with ok false, a read
// failed).
inline void consumed(KxOBJ file, std::uint64_t n, bool ok) {
    LeftCount &c = left_count;
    if (!c.known) return;
    if (!ok || c.file != file) {
        c.known = false;
        return;
    }
    c.left = n <= c.left ? c.left - n : 0;
}

// The typed reads of KxReadI8 and the others (which answer with them), in
// line for the readers' own fields: a single value is one value read of
// the stream, several go through read_words, read_longs or read_doubles.
int read_words(KxWORD *buffer, KxULONG n, KxOBJ file);
int read_longs(KxLONG *buffer, KxULONG n, KxOBJ file);
int read_doubles(KxFLOAT *buffer, KxULONG n, KxOBJ file);
int read_vectors(KxVECTOR *buffer, KxULONG n, KxOBJ file);

template <class T> int read_one(T *value, KxOBJ file, KxULONG msg) {
    const bool ok = KxFileCall(file, msg, value) != 0;
    consumed(file, ok ? sizeof(T) : 0, ok);
    return ok ? 1 : 0;
}

inline int read_i8(void *buffer, KxULONG n, KxOBJ file) {
    if (n == 0) return 1;
    const bool ok = KxSendMsg(file, KxFM_READ, KxFA_Buffer, buffer, KxFA_Length, n, KxTAG_END) != 0;
    consumed(file, n, ok);
    return ok ? 1 : 0;
}
inline int read_i16(KxWORD *buffer, KxULONG n, KxOBJ file) {
    return n == 1 ? read_one(buffer, file, KxFM_READWORD) : read_words(buffer, n, file);
}
inline int read_i32(KxLONG *buffer, KxULONG n, KxOBJ file) {
    return n == 1 ? read_one(buffer, file, KxFM_READLONG) : read_longs(buffer, n, file);
}
inline int read_c4(KxULONG *buffer, KxULONG n, KxOBJ file) {
    static_assert(sizeof(KxULONG) == sizeof(KxLONG));
    return n == 1 ? read_one(buffer, file, KxFM_READLONG)
                  : read_longs(reinterpret_cast<KxLONG *>(buffer), n, file);
}
inline int read_f64(KxFLOAT *buffer, KxULONG n, KxOBJ file) {
    return n == 1 ? read_one(buffer, file, KxFM_READFLOAT) : read_doubles(buffer, n, file);
}
inline int read_v3(KxVECTOR *buffer, KxULONG n, KxOBJ file) {
    if (n != 1) return read_vectors(buffer, n, file);
    const bool ok = KxVectorRead(buffer, file);
    consumed(file, sizeof(KxVECTOR), ok);
    return ok ? 1 : 0;
}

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
