// The socket side of the file class: a TCP client connection, or a server
// that listens and accepts one connection at a time, carrying the bytes of
// the file messages as a stream of blocks.  A block is a 32-bit length N,
// most significant byte first, and N bytes that ByteRun1 unpacks to 1 to
// 65536 data bytes.
//
// Every wait (connect, accept, a send that finds the socket full, a receive
// that finds nothing) goes through the program's select, which blocks only
// the calling user-level thread: the other threads run meanwhile.  The calls
// themselves never block: the listening socket is non-blocking, sends and
// receives ask for it call by call.
#include "kxfile_int.h"
#include "kxmemory.h"
#include "kxpackrow_int.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr size_t kBlockSize = 65536;                         // data bytes of a block
constexpr KxULONG kPackedMost = KxPACKROW_BOUND(kBlockSize); // 66048
constexpr size_t kPackedSize = 4 + kPackedMost;              // length word and packed data
constexpr int kClientSendBuffer = 65536;
constexpr int kBacklog = 2;

// Failures that no system call reports (a name that is not found, a block
// that breaks the format) take a system error number that the file class
// turns into its unknown-error number, never a stale one.
constexpr int kLookupFailed = EADDRNOTAVAIL;
constexpr int kBadBlock = EPROTO;

bool fail(int e) {
    errno = e;
    return false;
}

// Closes a descriptor without disturbing the errno of the failure that led
// to it.
void close_keeping_errno(int s) {
    int e = errno;
    close(s);
    errno = e;
}

// select can watch descriptors below FD_SETSIZE only.
bool selectable(int s) { return s >= 0 && s < FD_SETSIZE; }

// Waits until s can be read (or written).  No time-out.
bool wait_for(int s, bool writing) {
    for (;;) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        int n = select(s + 1, writing ? nullptr : &set, writing ? &set : nullptr, nullptr, nullptr);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

bool would_block(int e) { return e == EAGAIN || e == EWOULDBLOCK; }

// Sends n bytes.  A peer that has gone fails with EPIPE instead of raising
// SIGPIPE; interrupted calls are always repeated.
bool send_all(int s, const KxUBYTE *p, size_t n) {
    while (n > 0) {
        ssize_t r = send(s, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0) {
            p += r;
            n -= static_cast<size_t>(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else if (r == 0 || would_block(errno)) {
            if (!wait_for(s, true)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Receives n bytes; a peer that closes the connection first fails it.
bool receive_all(int s, KxUBYTE *p, size_t n) {
    while (n > 0) {
        ssize_t r = recv(s, p, n, MSG_DONTWAIT);
        if (r > 0) {
            p += r;
            n -= static_cast<size_t>(r);
        } else if (r == 0) {
            return fail(ECONNRESET);
        } else if (errno == EINTR) {
            continue;
        } else if (would_block(errno)) {
            if (!wait_for(s, false)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// The connection that reads and writes use.
int connection(const KxFILEDATA *fd) { return fd->has_accepted ? fd->accepted_socket : fd->socket; }

// A listening socket carries no data: reads and writes fail at once, and
// nothing written is kept for a connection accepted later.
bool has_connection(const KxFILEDATA *fd) {
    if (!fd->is_socket || (fd->is_server && !fd->has_accepted)) return fail(ENOTCONN);
    return true;
}

// A block cut short or refused leaves the stream without a known block
// boundary: the connection is shut down, so that every later read and write
// on it fails, and the unread bytes go.  A listening socket is never shut
// down (that would end its listening).
bool break_connection(KxFILEDATA *fd) {
    int e = errno;
    if (has_connection(fd)) shutdown(connection(fd), SHUT_RDWR);
    fd->read_fill = fd->read_pos = 0;
    return fail(e);
}

KxUBYTE *alloc_buffer(KxUBYTE **slot, size_t size) {
    if (!*slot) *slot = static_cast<KxUBYTE *>(KxAllocMem(static_cast<long>(size), 0));
    if (!*slot) errno = ENOMEM;
    return *slot;
}

void free_buffer(KxUBYTE **slot, size_t size) {
    if (*slot) KxFreeMem(*slot, static_cast<long>(size));
    *slot = nullptr;
}

// Packs size bytes of data (1 to 65536) behind the length word and sends
// the block.
bool send_packed(KxFILEDATA *fd, const KxUBYTE *data, size_t size) {
    KxUBYTE *packed = fd->packed_buffer;
    auto *source = const_cast<KxUBYTE *>(data);
    KxUBYTE *dest = packed + 4;
    auto n = static_cast<KxULONG>(KxPackRow(&source, &dest, static_cast<KxLONG>(size)));
    packed[0] = static_cast<KxUBYTE>(n >> 24);
    packed[1] = static_cast<KxUBYTE>(n >> 16);
    packed[2] = static_cast<KxUBYTE>(n >> 8);
    packed[3] = static_cast<KxUBYTE>(n);
    if (send_all(connection(fd), packed, n + 4)) return true;
    return break_connection(fd);
}

// The pending data counts as gone whether or not the send succeeds.
bool send_pending(KxFILEDATA *fd) {
    size_t n = fd->write_fill;
    fd->write_fill = 0;
    return send_packed(fd, fd->write_buffer, n);
}

// Receives blocks until one holds data.  A length beyond the largest block,
// a block cut short and packed data that does not unpack whole into at most
// 65536 bytes (data left over, or a literal or run cut by the block's end)
// fail the read and break the connection.
bool receive_block(KxFILEDATA *fd) {
    const int s = connection(fd);
    KxUBYTE *packed = fd->packed_buffer;
    do {
        if (!receive_all(s, packed, 4)) return break_connection(fd);
        const KxULONG n = KxULONG{packed[0]} << 24 | KxULONG{packed[1]} << 16 |
                          KxULONG{packed[2]} << 8 | packed[3];
        if (n > kPackedMost) return errno = kBadBlock, break_connection(fd);
        if (!receive_all(s, packed + 4, n)) return break_connection(fd);
        KxUBYTE *source = packed + 4, *dest = fd->read_buffer;
        bool cut = false;
        KxLONG got = kx::unpack_row(&source, &dest, static_cast<KxLONG>(n), kBlockSize, &cut);
        if (cut || source != packed + 4 + n) return errno = kBadBlock, break_connection(fd);
        fd->read_fill = static_cast<KxULONG>(got);
        fd->read_pos = 0;
    } while (fd->read_fill == 0);
    return true;
}

bool resolve(const char *host, in_addr *address) {
    if (inet_pton(AF_INET, host, address) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return fail(kLookupFailed);
    *address = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// A new stream socket of the Internet family, or -1.
int new_socket() {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s >= 0 && !selectable(s)) {
        close(s);
        return fail(EMFILE), -1;
    }
    return s;
}

// Connects without blocking the process: an interrupted or pending connect
// goes on in the background, and its result is read once the socket can be
// written.
bool connect_to(int s, const sockaddr_in &address) {
    int flags = fcntl(s, F_GETFL);
    if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) return false;
    bool ok = connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (!ok && (errno == EINPROGRESS || errno == EINTR) && wait_for(s, true)) {
        int error = 0;
        socklen_t len = sizeof error;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) == 0) {
            ok = error == 0;
            if (!ok) errno = error;
        }
    }
    if (ok && fcntl(s, F_SETFL, flags) < 0) ok = false;
    return ok;
}

bool open_client(KxFILEDATA *fd, const kx::SocketArgs &a, int port) {
    if (a.adopt >= 0) { // a connected descriptor, used as it is
        fd->socket = a.adopt;
        return true;
    }
    if (!a.host) return fail(kLookupFailed);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (!resolve(a.host, &address.sin_addr)) return false;
    int s = new_socket();
    if (s < 0) return false;
    if (!connect_to(s, address)) {
        close_keeping_errno(s);
        return false;
    }
    int size = kClientSendBuffer;
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    fd->socket = s;
    return true;
}

bool open_server(KxFILEDATA *fd, const kx::SocketArgs &a, int port) {
    const bool adopted = a.adopt >= 0;
    int s = adopted ? a.adopt : new_socket();
    if (s < 0) return false;
    auto give_up = [&] {
        if (!adopted) close_keeping_errno(s);
        return false;
    };
    if (!adopted) {
        int on = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
            bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            return give_up();
    }
    if (port == 0) {
        sockaddr_in bound{};
        socklen_t len = sizeof bound;
        if (getsockname(s, reinterpret_cast<sockaddr *>(&bound), &len) == 0 &&
            bound.sin_family == AF_INET)
            port = ntohs(bound.sin_port);
    }
    if (listen(s, kBacklog) != 0) return give_up();
    int flags = fcntl(s, F_GETFL);
    if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) return give_up();
    fd->socket = s;
    fd->port = port;
    fd->is_server = 1;
    return true;
}

} // namespace

bool kx::socket_open(KxFILEDATA *fd, const SocketArgs &a) {
    fd->socket = fd->accepted_socket = -1;
    if (!a.mode) return fail(EINVAL);
    if (a.port < 0 || a.port > 65535) return fail(EINVAL);
    if (a.adopt < -1) return fail(EBADF);
    if (a.adopt >= 0 && !selectable(a.adopt)) return fail(EMFILE);
    const char m = a.mode[0];
    const bool client = m == 'c' || m == 'w' || (m != 's' && a.host);
    int port = a.port;
    if (a.service && !(client && a.adopt >= 0)) {
        const servent *service = getservbyname(a.service, "tcp");
        if (!service) return fail(kLookupFailed);
        port = ntohs(static_cast<uint16_t>(service->s_port));
    }
    if (!(client ? open_client(fd, a, port) : open_server(fd, a, port))) {
        fd->socket = -1;
        return false;
    }
    fd->is_socket = 1;
    return true;
}

size_t kx::socket_read(KxFILEDATA *fd, void *buffer, size_t n) {
    if (!has_connection(fd) || !alloc_buffer(&fd->packed_buffer, kPackedSize)) return 0;
    if (!fd->read_buffer) {
        if (!alloc_buffer(&fd->read_buffer, kBlockSize)) return 0;
        fd->read_fill = fd->read_pos = 0;
    }
    auto *out = static_cast<KxUBYTE *>(buffer);
    size_t done = 0;
    while (done < n) {
        if (fd->read_pos >= fd->read_fill && !receive_block(fd)) return done;
        size_t k = fd->read_fill - fd->read_pos;
        if (k > n - done) k = n - done;
        std::memcpy(out + done, fd->read_buffer + fd->read_pos, k);
        fd->read_pos += static_cast<KxULONG>(k);
        done += k;
    }
    return done;
}

size_t kx::socket_write(KxFILEDATA *fd, const void *buffer, size_t n) {
    if (!has_connection(fd) || !alloc_buffer(&fd->packed_buffer, kPackedSize) ||
        !alloc_buffer(&fd->write_buffer, kBlockSize))
        return 0;
    const auto *in = static_cast<const KxUBYTE *>(buffer);
    size_t taken = 0, sent = 0;
    while (taken < n) {
        if (fd->write_fill == 0 && n - taken >= kBlockSize) {
            // A whole block of the caller's: packed straight from there.
            if (!send_packed(fd, in + taken, kBlockSize)) return sent;
            sent = taken += kBlockSize;
            continue;
        }
        size_t k = kBlockSize - fd->write_fill;
        if (k > n - taken) k = n - taken;
        std::memcpy(fd->write_buffer + fd->write_fill, in + taken, k);
        fd->write_fill += static_cast<KxULONG>(k);
        taken += k;
        if (fd->write_fill == kBlockSize) {
            if (!send_pending(fd)) return sent;
            sent = taken;
        }
    }
    return n;
}

KxTAGDATA kx::socket_flush(KxFILEDATA *fd) {
    const KxULONG pending = fd->write_fill;
    if (pending == 0) return 0;
    if (send_pending(fd)) return pending;
    fd->error = file_error_for_errno(errno);
    return 0;
}

bool kx::socket_accept(KxFILEDATA *fd, KxULONG *errword) {
    if (fd->has_accepted) socket_close_accepted(fd);
    if (!fd->is_socket || !fd->is_server) {
        errno = EINVAL;
    } else {
        for (;;) {
            int s = accept4(fd->socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (s >= 0 && !selectable(s)) {
                close(s);
                errno = EMFILE;
                break;
            }
            if (s >= 0) {
                fd->accepted_socket = s;
                fd->has_accepted = 1;
                fd->read_fill = fd->read_pos = 0;
                return true;
            }
            // A peer that gave up before it was accepted: wait for the next.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (!would_block(errno) || !wait_for(fd->socket, false)) break;
        }
    }
    fd->error = file_error_for_errno(errno);
    if (errword) *errword = fd->error;
    return false;
}

void kx::socket_close_accepted(KxFILEDATA *fd) {
    if (!fd->has_accepted) return;
    socket_flush(fd);
    shutdown(fd->accepted_socket, SHUT_RDWR);
    close(fd->accepted_socket);
    fd->accepted_socket = -1;
    fd->has_accepted = 0;
    fd->read_fill = fd->read_pos = 0;
}

void kx::socket_close(KxFILEDATA *fd) {
    if (fd->has_accepted)
        socket_close_accepted(fd);
    else
        socket_flush(fd);
    if (fd->socket >= 0) close(fd->socket);
    fd->socket = -1;
    free_buffer(&fd->read_buffer, kBlockSize);
    free_buffer(&fd->write_buffer, kBlockSize);
    free_buffer(&fd->packed_buffer, kPackedSize);
    fd->read_fill = fd->read_pos = fd->write_fill = 0;
    fd->is_socket = 0;
}
