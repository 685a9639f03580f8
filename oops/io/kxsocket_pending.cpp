// The socket side of the file class is not in the kernel yet: a creation
// that asks for a socket fails as an unsupported protocol (the file class
// records the unknown system error), and no object ever carries a socket.
// This file leaves once socket streams come.
#include "kxfile_int.h"

#include <cerrno>

bool kx::socket_open(KxFILEDATA *, const SocketArgs &) {
    errno = EPROTONOSUPPORT;
    return false;
}

bool kx::socket_read(KxFILEDATA *, void *, size_t) {
    errno = ENOTCONN;
    return false;
}

bool kx::socket_write(KxFILEDATA *, const void *, size_t) {
    errno = ENOTCONN;
    return false;
}

KxTAGDATA kx::socket_flush(KxFILEDATA *) { return 0; }

bool kx::socket_accept(KxFILEDATA *fd, KxULONG *errword) {
    fd->error = file_error_for_errno(ENOTCONN);
    if (errword) *errword = fd->error;
    return false;
}

void kx::socket_close_accepted(KxFILEDATA *fd) { fd->has_accepted = 0; }

void kx::socket_close(KxFILEDATA *fd) { fd->is_socket = 0; }
