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
};

namespace kx {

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
bool socket_open(KxFILEDATA *fd, const SocketArgs &args);
// Moves exactly n bytes; false when that is not possible.
bool socket_read(KxFILEDATA *fd, void *buffer, size_t n);
bool socket_write(KxFILEDATA *fd, const void *buffer, size_t n);
// Sends the pending block: the number of bytes that were pending, 0 when
// none were or the send failed.
KxTAGDATA socket_flush(KxFILEDATA *fd);
bool socket_accept(KxFILEDATA *fd, KxULONG *errword);
void socket_close_accepted(KxFILEDATA *fd);
// Closes every descriptor and frees the buffers.
void socket_close(KxFILEDATA *fd);

} // namespace kx

#endif
