// Inside the kernel: the own record of a file object and the socket side that
// the file class hands socket objects to.
#ifndef KXFILE_INT_H
#define KXFILE_INT_H

#include "kxfile.h"
#include "kxregister.h"

#include <cstddef>
#include <cstdio>

struct KxFILEDATA {
    FILE *stream;                // open file; null for a socket
    char *stream_buffer;         // the reading stream's buffer, null for the C library's own
    char path[KxFILE_PATHSIZE];  // the path opened; empty for a socket
    KxULONG error;               // last error number, 0 for none
    int socket;                  // client connection or listening socket
    int accepted_socket;         // connection accepted on a listening socket
    int port;                    // port a server socket is bound to
    KxULONG is_socket;           // 1 once the object carries a socket
    KxULONG has_accepted;        // 1 while an accepted connection is open
    KxUBYTE *read_buffer;        // received and unpacked data
    KxULONG read_fill, read_pos;
    KxUBYTE *write_buffer;       // data not yet sent
    KxULONG write_fill;
    KxUBYTE *packed_buffer;      // one block as it travels
    KxULONG is_server;           // 1 when socket is a listening socket
};

namespace kx {

// The file class's dispatcher, and its own answers to a raw read of n bytes
// and to the position, for a class above it whose objects' messages it
// knows to reach the file class as they stand: it may then answer them
// itself through these, as the file class would.
KxTAGDATA file_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags);
bool file_read(KxFILEDATA *fd, void *buffer, size_t n);
KxTAGDATA file_tell(KxFILEDATA *fd);

// Maps the system's error number to the file error numbers.
KxULONG file_error_for_errno(int e);

// The socket side.  Each sets errno when it fails, so that the file class
// can record the error number.
struct SocketArgs {
    const char *host;
    int port;
    const char *service;
    int adopt; // an open descriptor to take over, or -1
    const char *mode;
};
// A failed open closes what it created; a descriptor it was given to adopt
// stays the caller's.
bool socket_open(KxFILEDATA *fd, const SocketArgs &args);
// Move n bytes on the connection in use and answer how many were moved: n,
// or fewer with errno set.  Bytes written count as moved once the block that
// holds them has been sent (or is still pending).
size_t socket_read(KxFILEDATA *fd, void *buffer, size_t n);
size_t socket_write(KxFILEDATA *fd, const void *buffer, size_t n);
// Sends the pending block: the number of bytes that were pending, 0 when
// none were or the send failed (which records the error number in fd).
KxTAGDATA socket_flush(KxFILEDATA *fd);
// Flushes and closes an accepted connection still open, then waits for the
// next one.
bool socket_accept(KxFILEDATA *fd, KxULONG *errword);
// Sends the pending block, then shuts the accepted connection down and
// closes it; its unread bytes are dropped.
void socket_close_accepted(KxFILEDATA *fd);
// Sends the pending block, closes every descriptor and frees the buffers.
void socket_close(KxFILEDATA *fd);

} // namespace kx

#endif
