// Reading a kernel file object through a buffer of the reader's own: many
// small reads (packet headers, numbers of a text format) cost no message
// each, and nothing is ever asked of the file beyond its end, so that a
// short file shows as a failed read of the reader, not as a file error.
//
// The bytes of the file stand in the buffer at addresses that agree with
// their file positions modulo 64: the system's copy out of the page cache
// runs several times slower when the two are out of step within a cache
// line.
//
// A regular file is mapped in place of the buffer: its bytes are handed out
// where the system keeps them, with no copy into a buffer first.  Pipes,
// sockets and whatever cannot be mapped are read into the buffer.  A
// mapped file that shrinks while it is read cannot fault the program: the
// pages past its new end read as zeros and the reader stops being intact,
// which the caller asks after each row it takes (intact).
//
// A Reader is plain data that starts cleared (all zero), so that it can
// live in an object's instance data; release frees its buffer.
#ifndef KXREADER_H
#define KXREADER_H

#include "kxoops.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kx::plugin {

// The size of the file behind a file object; its position is kept.  False
// when the file has no size to find (a socket).
bool file_size(KxOBJ file, std::uint64_t *size);

// The buffer of a reader of rows stored one after another: large enough
// that a read of the file costs little per byte, small enough to stay in
// the processor's cache while its rows are copied out.
constexpr std::size_t kRowsBuffer = 131072;

struct Reader {
    KxOBJ file;
    KxUBYTE *buffer;       // file position start is at buffer[0]
    KxUBYTE *storage;      // the allocation buffer lies in
    std::size_t capacity;  // bytes the buffer holds (mapped: the file's size)
    std::size_t allocated; // bytes the storage was allocated for
    std::size_t fill;      // bytes of the buffer that hold file data
    std::size_t pos;       // next byte within the buffer
    std::uint64_t start;   // file position of buffer[0]
    std::uint64_t size;    // the file's size
    int guard;             // mapped: its slot in the guarded mappings, plus 1

    // Takes the file from its current position on: mapped where it can be
    // and may_map allows, else with a buffer of capacity bytes (allocated
    // once, kept across attaches).  False when the file's size cannot be
    // found or no buffer can be had.
    bool attach(KxOBJ f, std::size_t capacity = 65536, bool may_map = true);
    // Frees the buffer (or unmaps the file) and forgets the file.
    void release();
    // False once bytes handed out may not be the file's: the file shrank
    // under its mapping.  Bytes read since then are zeros.
    bool intact() const;
    bool mapped() const { return guard != 0; }

    std::uint64_t tell() const { return start + pos; }
    std::uint64_t remaining() const { return size - tell(); }
    // Positions the reader; false beyond the end of the file or when the
    // file cannot be positioned.
    bool seek(std::uint64_t position);
    // Exactly n bytes, or false (what was there is consumed).
    bool read(void *destination, std::size_t n) {
        if (fill - pos >= n) {
            std::memcpy(destination, buffer + pos, n);
            pos += n;
            return true;
        }
        return read_slow(static_cast<KxUBYTE *>(destination), n);
    }
    // n contiguous bytes of the file, read in place: valid until the next
    // call; null when the file ends first or n exceeds the buffer.
    const KxUBYTE *view(std::size_t n) {
        if (fill - pos >= n) {
            const KxUBYTE *at = buffer + pos;
            pos += n;
            return at;
        }
        return view_slow(n);
    }
    // n contiguous bytes at file position position, read in place; null as
    // for view, or when the file cannot be positioned.
    const KxUBYTE *view_at(std::uint64_t position, std::size_t n) {
        return seek(position) ? view(n) : nullptr;
    }
    // The next byte, or -1 at the end of the file or on a read error.
    int get() { return pos < fill ? buffer[pos++] : get_slow(); }
    // The next byte without taking it, or -1.
    int peek() {
        if (pos < fill || refill()) return buffer[pos];
        return -1;
    }

  private:
    bool map(std::uint64_t here);
    void unmap();
    // Places buffer for file position start: keeps the bytes in step.
    void place();
    bool refill();
    bool read_slow(KxUBYTE *destination, std::size_t n);
    const KxUBYTE *view_slow(std::size_t n);
    int get_slow() { return refill() ? buffer[pos++] : -1; }
};

} // namespace kx::plugin

#endif
