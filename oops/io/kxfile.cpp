// The file class kxfile: files (and, through the socket side, TCP streams)
// behind one set of messages, typed values most significant byte first,
// error numbers for failures, a search path and a few path operations.
#include "kxfile_int.h"
#include "kxconfig_int.h"
#include "kxerrdb.h"
#include "kxmemory.h"
#include "kxroot.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kModule = "kxfile";

// The texts of socket set-up failures.
constexpr int kTextCount = 9;
KxLOCALESTR builtin_texts[kTextCount] = {
    {"StartupError", "Startup error: %s\n", 0},
    {"SubsystemNotReady", "Network subsystem not ready", 0},
    {"VersionNotSupported", "Requested socket version not supported", 0},
    {"ServiceNotFound", "Service %s not found", 0},
    {"UnknownHost", "Unknown host %s", 0},
    {"CannotCreateSocket", "Cannot create socket", 0},
    {"CannotOpenConnection", "Failed to open connection to %s server", 0},
    {"CannotBindSocket", "Cannot bind socket", 0},
    {"CannotAcceptSocket", "Cannot accept socket", 0},
};

const KxERRORTEXT error_texts[] = {KxFILE_ERRORS(KX_ERROR_ENTRY)};

kx::ClassRegistration registration("kxfile", builtin_texts, kTextCount);

// A copy goes through "<destination>_temp".
constexpr size_t kTempNameSize = PATH_MAX + sizeof "_temp";
constexpr size_t kCopyChunk = 4096;
constexpr size_t kReadBuffer = 64 * 1024;

template <class T> KxTAGDATA w(T v) { return kx::word(v); }
const KxTAGDATA kMinusOne = static_cast<KxTAGDATA>(-1);

KxFILEDATA *data_of(KxCLASS *cl, KxOBJ obj) {
    return static_cast<KxFILEDATA *>(KxInstData(cl, obj));
}

template <class T> T *ptr(KxTAGDATA v) { return reinterpret_cast<T *>(v); }

const KxTAG *find(KxULONG ident, KxTAG *tags) { return KxTagFind(ident, tags); }

using kx::put;

// Copies source into a buffer of KxFILE_PATHSIZE bytes; false when it does
// not fit.
bool copy_path(char *destination, const char *source) {
    size_t n = std::strlen(source);
    if (n >= KxFILE_PATHSIZE) return false;
    std::memcpy(destination, source, n + 1);
    return true;
}

// ---------------------------------------------------------------------------
// Error numbers

void set_error(KxFILEDATA *fd, KxULONG code, KxULONG *errword) {
    fd->error = code;
    if (errword) *errword = code;
}

// The number for the system's error number at the moment of the call.
void set_errno(KxFILEDATA *fd, KxULONG *errword) {
    set_error(fd, kx::file_error_for_errno(errno), errword);
}

// A transfer that moved less than asked, with errno cleared before it: a
// read that met no system error met the end of the file.
void set_short_read(KxFILEDATA *fd) {
    set_error(fd, errno ? kx::file_error_for_errno(errno) : KxFERR_TRUNCATED, nullptr);
}

// ---------------------------------------------------------------------------
// Opening

// The error number for what a path is, when it is not a plain file.
KxULONG kind_error(mode_t mode) {
    if (S_ISREG(mode)) return 0;
    if (S_ISDIR(mode)) return KxFERR_ISDIR;
    if (S_ISFIFO(mode)) return KxFERR_FIFO;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return KxFERR_DEVICE;
    if (S_ISSOCK(mode)) return KxFERR_SOCKET;
    return KxFERR_UNKNOWN;
}

// Input comes from plain files only: a FIFO waits for a writer, a device
// may never end, a folder has no bytes.  The path is opened without waiting
// (O_NONBLOCK), examined through the descriptor it gave, so that what is
// examined is what is read, and only then made blocking.  The descriptor, or
// -1 with the error number in code.
int open_plain(const char *path, int access, KxULONG *code) {
    *code = 0;
    errno = 0;
    int d = open(path, access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st;
    if (d < 0) {
        const int e = errno;
        // A socket, or a device without its driver, does not open at all.
        if ((e == ENXIO || e == ENODEV || e == EOPNOTSUPP) && stat(path, &st) == 0 &&
            kind_error(st.st_mode))
            *code = kind_error(st.st_mode);
        else
            *code = kx::file_error_for_errno(e);
        return -1;
    }
    if (fstat(d, &st) != 0)
        *code = kx::file_error_for_errno(errno);
    else if (KxULONG k = kind_error(st.st_mode))
        *code = k;
    else if (int flags = fcntl(d, F_GETFL); flags < 0 || fcntl(d, F_SETFL, flags & ~O_NONBLOCK) < 0)
        *code = kx::file_error_for_errno(errno);
    if (!*code) return d;
    close(d);
    return -1;
}

// A stream on path with a standard I/O mode: reading modes ("r", "rb",
// "r+" ...) through open_plain, the others as the standard open makes them.
// Null with the error number in code.  With buffer, a reading stream gets a
// buffer of its own, which the caller frees after closing the stream.
FILE *open_stream(const char *path, const char *mode, KxULONG *code = nullptr,
                  char **buffer = nullptr) {
    KxULONG ignored;
    if (!code) code = &ignored;
    *code = 0;
    if (buffer) *buffer = nullptr;
    if (mode[0] != 'r') {
        errno = 0;
        FILE *f = std::fopen(path, mode);
        if (!f) *code = kx::file_error_for_errno(errno);
        return f;
    }
    const int d = open_plain(path, std::strchr(mode, '+') ? O_RDWR : O_RDONLY, code);
    if (d < 0) return nullptr;
    errno = 0;
    FILE *f = fdopen(d, mode);
    if (!f) {
        *code = kx::file_error_for_errno(errno);
        close(d);
        return nullptr;
    }
    // Readers go through whole files a few bytes at a time: a buffer of
    // some pages makes one system call per 64 KiB rather than per block.
    // The C library sizes a buffer it allocates itself by the block and
    // ignores the size asked, so the buffer is given.  Without memory for
    // it the stream keeps its own.
    if (buffer) {
        char *b = static_cast<char *>(std::malloc(kReadBuffer));
        if (b && std::setvbuf(f, b, _IOFBF, kReadBuffer) == 0)
            *buffer = b;
        else
            std::free(b);
    }
    return f;
}

// Closes the object's stream, then frees the buffer the stream used.
void close_stream(KxFILEDATA *fd) {
    if (fd->stream) std::fclose(fd->stream);
    fd->stream = nullptr;
    std::free(fd->stream_buffer);
    fd->stream_buffer = nullptr;
}

// ---------------------------------------------------------------------------
// Moving bytes

// A file object belongs to one thread at a time, and the threads switch
// only where they yield: the stream needs no lock of its own per call.
size_t kx_read(KxFILEDATA *fd, void *buffer, size_t size, size_t count) {
    if (size == 0 || count == 0) return 0;
    if (fd->is_socket) {
        if (count > SIZE_MAX / size) return errno = EINVAL, 0;
        return kx::socket_read(fd, buffer, size * count) / size;
    }
    if (!fd->stream) return errno = EBADF, 0;
    return fread_unlocked(buffer, size, count, fd->stream);
}

size_t kx_write(KxFILEDATA *fd, const void *buffer, size_t size, size_t count) {
    if (size == 0 || count == 0) return 0;
    if (fd->is_socket) {
        if (count > SIZE_MAX / size) return errno = EINVAL, 0;
        size_t moved = kx::socket_write(fd, buffer, size * count);
        if (moved == size * count) return count;
        int e = errno; // the report must not replace the failure's own number
        KX_ERROR(kModule, "FATAL SOCKET");
        errno = e;
        return moved / size;
    }
    if (!fd->stream) return errno = EBADF, 0;
    return std::fwrite(buffer, size, count, fd->stream);
}

// Copies n bytes between blocks that do not overlap.  Most reads take a
// header or a few values: up to 32 bytes are copied in line, as two words
// from each end that meet or overlap in the middle.
inline void copy_small(void *to, const void *from, size_t n) {
    auto *d = static_cast<unsigned char *>(to);
    const auto *s = static_cast<const unsigned char *>(from);
    const auto pair = [d, s, n](auto word) {
        constexpr size_t w = sizeof word;
        decltype(word) head, tail;
        std::memcpy(&head, s, w);
        std::memcpy(&tail, s + n - w, w);
        std::memcpy(d, &head, w);
        std::memcpy(d + n - w, &tail, w);
    };
    if (n > 32) {
        std::memcpy(d, s, n);
    } else if (n >= 16) {
        pair(__uint128_t{});
    } else if (n >= 8) {
        pair(std::uint64_t{});
    } else if (n >= 4) {
        pair(std::uint32_t{});
    } else if (n) {
        d[0] = s[0];
        d[n / 2] = s[n / 2];
        d[n - 1] = s[n - 1];
    }
}

// n bytes or an error number; the count moved goes to moved.
bool read_exact(KxFILEDATA *fd, void *buffer, size_t n, size_t *moved = nullptr) {
#ifdef __GLIBC__
    // Readers take a few bytes at a time: bytes the stream's buffer holds
    // are copied from there, as the unlocked character reads take theirs.
    if (FILE *f = fd->is_socket ? nullptr : fd->stream;
        f && n && static_cast<size_t>(f->_IO_read_end - f->_IO_read_ptr) >= n) {
        copy_small(buffer, f->_IO_read_ptr, n);
        f->_IO_read_ptr += n;
        if (moved) *moved = n;
        return true;
    }
#endif
    errno = 0;
    size_t got = n ? kx_read(fd, buffer, 1, n) : 0;
    if (moved) *moved = got;
    if (got == n) return true;
    set_short_read(fd);
    return false;
}

bool write_exact(KxFILEDATA *fd, const void *buffer, size_t n, size_t *moved = nullptr) {
    errno = 0;
    size_t put_count = n ? kx_write(fd, buffer, 1, n) : 0;
    if (moved) *moved = put_count;
    if (put_count == n) return true;
    set_error(fd, errno ? kx::file_error_for_errno(errno) : KxFERR_UNKNOWN, nullptr);
    return false;
}

// Typed values: n bytes, most significant first.
std::uint64_t read_be(const KxUBYTE *b, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | b[i];
    return v;
}

void write_be(KxUBYTE *b, std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i, v >>= 8) b[i] = static_cast<KxUBYTE>(v);
}

// Typed values are read one message each, so their path is short: from a
// file, straight out of the stream's buffer (a byte is a load while the
// buffer holds it; refills are the stream's, one system call per buffer).
bool read_value(KxFILEDATA *fd, int n, std::uint64_t *value) {
    if (FILE *f = fd->is_socket ? nullptr : fd->stream) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) {
            const int c = getc_unlocked(f);
            if (c == EOF) {
                // A read error leaves its number; the end of the file has
                // none.
                set_error(fd, ferror_unlocked(f) && errno ? kx::file_error_for_errno(errno)
                                                          : KxFERR_TRUNCATED,
                          nullptr);
                return false;
            }
            v = v << 8 | static_cast<unsigned>(c);
        }
        *value = v;
        return true;
    }
    KxUBYTE b[8];
    if (!read_exact(fd, b, static_cast<size_t>(n))) return false;
    *value = read_be(b, n);
    return true;
}

// The n bytes at b, most significant first.
template <int N> std::uint64_t from_be(const unsigned char *b) {
    if constexpr (std::endian::native == std::endian::big) {
        return read_be(b, N);
    } else if constexpr (N == 8) {
        std::uint64_t v;
        std::memcpy(&v, b, 8);
        return __builtin_bswap64(v);
    } else if constexpr (N == 4) {
        std::uint32_t v;
        std::memcpy(&v, b, 4);
        return __builtin_bswap32(v);
    } else if constexpr (N == 2) {
        std::uint16_t v;
        std::memcpy(&v, b, 2);
        return __builtin_bswap16(v);
    } else {
        return b[0];
    }
}

template <int N> bool read_value(KxFILEDATA *fd, std::uint64_t *value) {
    FILE *f = fd->is_socket ? nullptr : fd->stream;
#ifdef __GLIBC__
    // The whole value in the stream's buffer: taken from there as the
    // unlocked character reads of the C library take theirs.
    if (f && f->_IO_read_end - f->_IO_read_ptr >= N) {
        *value = from_be<N>(reinterpret_cast<const unsigned char *>(f->_IO_read_ptr));
        f->_IO_read_ptr += N;
        return true;
    }
#endif
    return read_value(fd, N, value);
}

KxTAGDATA write_value(KxFILEDATA *fd, std::uint64_t value, int n) {
    KxUBYTE b[8];
    write_be(b, value, n);
    return write_exact(fd, b, static_cast<size_t>(n)) ? 1 : 0;
}

// Reads n bytes into the object at destination (n is its size): integers
// and the bit patterns of floats alike.
template <class T> KX_HANDLER KxTAGDATA read_typed(KxFILEDATA *fd, KxTAGDATA destination) {
    static_assert(sizeof(T) <= 8);
    if (!destination) return 0;
    std::uint64_t v;
    if (!read_value<sizeof(T)>(fd, &v)) return 0;
    if constexpr (sizeof(T) == 8) {
        std::memcpy(ptr<T>(destination), &v, 8);
    } else if constexpr (sizeof(T) == 4) {
        auto u = static_cast<std::uint32_t>(v);
        std::memcpy(ptr<T>(destination), &u, 4);
    } else if constexpr (sizeof(T) == 2) {
        auto u = static_cast<std::uint16_t>(v);
        std::memcpy(ptr<T>(destination), &u, 2);
    } else {
        *ptr<KxUBYTE>(destination) = static_cast<KxUBYTE>(v);
    }
    return 1;
}

// The bit pattern of the float at source.
template <class T> KxTAGDATA write_float(KxFILEDATA *fd, KxTAGDATA source) {
    if (!source) return 0;
    if constexpr (sizeof(T) == 8) {
        std::uint64_t v;
        std::memcpy(&v, ptr<T>(source), 8);
        return write_value(fd, v, 8);
    } else {
        std::uint32_t v;
        std::memcpy(&v, ptr<T>(source), 4);
        return write_value(fd, v, 4);
    }
}

// The Buffer, Length and Actual of KxFM_READ and KxFM_WRITE.  A length must
// fit the 32-bit count that Actual receives.
struct Transfer {
    void *buffer = nullptr;
    size_t length = 0;
    KxULONG *actual = nullptr;
};

// One walk of the list: raw reads are frequent (a few bytes each in many
// readers).  The first item of each kind counts.
[[gnu::always_inline]] inline bool transfer_args(KxTAG *tags, Transfer *t) {
    const KxTAG *b = nullptr, *l = nullptr, *a = nullptr;
    // The list nearly every reader sends, Buffer, Length and perhaps Actual
    // in that order, is taken as it stands.
    if (tags && tags[0].ident == KxFA_Buffer && tags[1].ident == KxFA_Length &&
        (tags[2].ident == KxTAG_END ||
         (tags[2].ident == KxFA_Actual && tags[3].ident == KxTAG_END))) {
        b = tags;
        l = tags + 1;
        a = tags[2].ident == KxFA_Actual ? tags + 2 : nullptr;
    } else {
        for (KxTAG *item : kx::Tags(tags)) {
            switch (item->ident) {
            case KxFA_Buffer: b = b ? b : item; break;
            case KxFA_Length: l = l ? l : item; break;
            case KxFA_Actual: a = a ? a : item; break;
            default: break;
            }
        }
    }
    if (!b || !l || l->value > UINT32_MAX) return false;
    if (!b->value && l->value) return false;
    t->buffer = ptr<void>(b->value);
    t->length = static_cast<size_t>(l->value);
    t->actual = a ? ptr<KxULONG>(a->value) : nullptr;
    return true;
}

// KxFM_READ and KxFM_WRITE: move is read_exact or write_exact.
template <class Move> KxTAGDATA KxFileTransfer(KxFILEDATA *fd, KxTAG *tags, Move move) {
    Transfer t;
    if (!transfer_args(tags, &t)) return 0;
    size_t moved = 0;
    bool ok = move(fd, t.buffer, t.length, &moved);
    if (t.actual) *t.actual = static_cast<KxULONG>(moved);
    return ok ? 1 : 0;
}

// The read goes in as a call of its own type, so that the few bytes most
// reads take are copied where the list is looked at.
KX_HANDLER KxTAGDATA read_message(KxFILEDATA *fd, KxTAG *tags) {
    return KxFileTransfer(fd, tags, [](KxFILEDATA *f, void *buffer, size_t n, size_t *moved) {
        return read_exact(f, buffer, n, moved);
    });
}

// The string and its terminator, through the object's own KxFM_WRITE.
KxTAGDATA KxFileWriteStr(KxOBJ obj, const char *s) {
    if (!s) s = "";
    KxTAG tags[] = {{KxFA_Buffer, w(s)}, {KxFA_Length, std::strlen(s) + 1}, {KxTAG_END, 0}};
    return KxSendMsgA(obj, KxFM_WRITE, 0, 0, tags);
}

// Reads up to and with a 0 byte, at most limit bytes.  At the end of the
// file a 0 byte is stored in place of the next character.
KxTAGDATA KxFileReadStr(KxFILEDATA *fd, KxTAG *tags) {
    const KxTAG *b = find(KxFA_Buffer, tags), *l = find(KxFA_Length, tags);
    if (!fd->stream || !b || !b->value || !l) return 0;
    char *buffer = ptr<char>(b->value);
    const KxTAGDATA limit = l->value;
    KxTAGDATA stored = 0;
    errno = 0;
    while (stored < limit) {
        int c = std::getc(fd->stream);
        if (c == EOF) {
            buffer[stored++] = '\0';
            set_short_read(fd);
            break;
        }
        buffer[stored++] = static_cast<char>(c);
        if (c == 0) break;
    }
    return stored;
}

// ---------------------------------------------------------------------------
// Position

KxTAGDATA KxFileSeek(KxFILEDATA *fd, KxTAG *tags) {
    const KxTAG *o = find(KxFA_Offset, tags), *wh = find(KxFA_Whence, tags);
    if (!o || !wh) return kMinusOne;
    if (fd->is_socket) return 0;
    if (!fd->stream) return kMinusOne;
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (wh->value > 2) return kMinusOne;
    // The offset is a signed word: 64 bits here, so files past 4 GiB seek.
    auto offset = static_cast<off_t>(static_cast<intptr_t>(o->value));
    errno = 0;
    if (fseeko(fd->stream, offset, whence[wh->value]) == 0) return 0;
    set_errno(fd, nullptr);
    return kMinusOne;
}

// A stream without a position answers -1, never a position it does not
// have.
KX_HANDLER KxTAGDATA KxFileTell(KxFILEDATA *fd) {
    if (fd->is_socket) {
        KX_ERROR(kModule, "KxFM_TELL with a socket");
        return kMinusOne;
    }
    if (!fd->stream) return kMinusOne;
#ifdef __GLIBC__
    // A stream that reads from its own buffer, with nothing written and
    // nothing pushed back, knows where the system's position stands (at
    // the end of what it has read ahead): the position is that less what
    // is still to be taken, the sum the C library makes behind its lock.
    if (const FILE *f = fd->stream; f->_offset >= 0 && f->_IO_buf_base &&
                                    f->_IO_write_ptr == f->_IO_write_base &&
                                    f->_IO_read_base >= f->_IO_buf_base &&
                                    f->_IO_read_ptr <= f->_IO_read_end &&
                                    f->_IO_read_end <= f->_IO_buf_end)
        return static_cast<KxTAGDATA>(f->_offset - (f->_IO_read_end - f->_IO_read_ptr));
#endif
    errno = 0;
    off_t pos = ftello(fd->stream);
    if (pos < 0) {
        set_errno(fd, nullptr);
        return kMinusOne;
    }
    return static_cast<KxTAGDATA>(pos);
}

// ---------------------------------------------------------------------------
// Lines, characters and formatted input (file streams only)

KxTAGDATA KxFileGets(KxFILEDATA *fd, KxTAG *tags) {
    const KxTAG *b = find(KxFA_Buffer, tags), *l = find(KxFA_Length, tags);
    if (!fd->stream || !b || !b->value || !l || l->value == 0) return 0;
    int size = l->value > INT_MAX ? INT_MAX : static_cast<int>(l->value);
    return w(std::fgets(ptr<char>(b->value), size, fd->stream));
}

KxTAGDATA KxFileScan(KxFILEDATA *fd, const char *format, KxTAG *tags) {
    void *args[KxFILE_MAXSCANARGS] = {};
    int n = 0;
    for (KxTAG *t : kx::Tags(tags)) {
        if (t->ident != KxFA_ScanArg) continue;
        if (n == KxFILE_MAXSCANARGS) {
            KX_ERROR(kModule, "Too many parameters");
            return 0;
        }
        args[n++] = ptr<void>(t->value);
    }
    if (!fd->stream || !format) return 0;
    // Pointers beyond those the format asks for are not touched.
    int r = std::fscanf(fd->stream, format, args[0], args[1], args[2], args[3], args[4], args[5],
                        args[6], args[7], args[8], args[9]);
    return static_cast<KxTAGDATA>(static_cast<intptr_t>(r));
}

KxTAGDATA KxFlush(KxFILEDATA *fd) {
    if (fd->is_socket) return kx::socket_flush(fd);
    if (!fd->stream) return kMinusOne;
    errno = 0;
    if (std::fflush(fd->stream) == 0) return 0;
    // Buffered data that could not be written is an error like any other.
    set_errno(fd, nullptr);
    return kMinusOne;
}

KxTAGDATA signed_word(int v) { return static_cast<KxTAGDATA>(static_cast<intptr_t>(v)); }

// ---------------------------------------------------------------------------
// Operations that need no open file

KxTAGDATA KxCreateFileErrorString(KxULONG code, char *buffer, const char *argument) {
    if (!buffer) return 0;
    auto text = ptr<const char>(KxSendClassMsgA(KxERRDB_CLID, KxEDM_GETERRORSTRING, 0, 0,
                                                 reinterpret_cast<KxTAG *>(KxTAGDATA{code})));
    if (!text) {
        buffer[0] = '\0';
        return 0;
    }
    // A text entered by another module is a format only where it takes no
    // more than the one name passed here; any other is reported and shown as
    // it stands.
    const char *name = argument ? argument : "";
    int n;
    if (KxFormatFits(text, "%s")) {
        n = std::snprintf(buffer, KxFILE_ERRORSTRING_SIZE, text, name);
    } else {
        KX_ERROR(kModule, "Error text %u takes more than a file name: %s",
                 static_cast<unsigned>(code), text);
        n = std::snprintf(buffer, KxFILE_ERRORSTRING_SIZE, "%s", text);
    }
    if (n < 0) buffer[0] = '\0';
    return 1;
}

KxTAGDATA KxStatus(const char *path, KxFILESTATUS *status) {
    struct stat st;
    if (!path || !status || stat(path, &st) != 0) return 0;
    status->size = st.st_size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX
                                                                 : static_cast<KxULONG>(st.st_size);
    status->ctime = static_cast<KxULONG>(st.st_ctime);
    status->mtime = static_cast<KxULONG>(st.st_mtime);
    return 1;
}

KxTAGDATA KxGetHostName(KxTAGDATA size, char *buffer) {
    if (!buffer || size == 0) return 0;
    size_t n = size > 4096 ? 4096 : static_cast<size_t>(size);
    // A name longer than the buffer fails, and leaves the buffer terminated.
    int r = gethostname(buffer, n);
    buffer[n - 1] = '\0';
    return r == 0 ? 1 : 0;
}

// A stream that is closed once, and whose close counts: buffered data that
// cannot be written shows only there.
class Stream {
  public:
    Stream(const char *path, const char *mode) : f_(open_stream(path, mode)) {}
    ~Stream() {
        if (f_) std::fclose(f_);
    }
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;
    explicit operator bool() const { return f_ != nullptr; }
    FILE *get() const { return f_; }
    bool close() {
        FILE *f = f_;
        f_ = nullptr;
        return f && std::fclose(f) == 0;
    }

  private:
    FILE *f_;
};

// Copies until the end of from; a read error or a short write fails.
bool copy_stream(FILE *from, FILE *to) {
    char buffer[kCopyChunk];
    for (;;) {
        size_t n = std::fread(buffer, 1, sizeof buffer, from);
        if (n == 0) return !std::ferror(from);
        if (std::fwrite(buffer, 1, n, to) != n) return false;
    }
}

// created tells whether the destination was opened (and so made or cut).
bool copy_path_to_path(const char *source, const char *destination, bool *created = nullptr) {
    Stream in(source, "rb");
    if (!in) return false;
    Stream out(destination, "wb");
    if (!out) return false;
    if (created) *created = true;
    bool ok = copy_stream(in.get(), out.get());
    ok = in.close() && ok;
    return out.close() && ok;
}

// Through a temporary file, so that a destination that names the source by
// another path is not truncated before it has been read.
KxTAGDATA KxCopyFile(const char *source, const char *destination) {
    if (!source || !destination || std::strcmp(source, destination) == 0) return 0;
    char temp[kTempNameSize];
    int n = std::snprintf(temp, sizeof temp, "%s_temp", destination);
    if (n < 0 || static_cast<size_t>(n) >= sizeof temp) return 0;
    bool created = false;
    bool ok = copy_path_to_path(source, temp, &created) && copy_path_to_path(temp, destination);
    if (created) std::remove(temp);
    return ok ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Creation and deletion

struct OpenArgs {
    char *name = nullptr;
    const char *mode = nullptr;
    const char *searchpath = nullptr;
    char *fullpath = nullptr;
    KxULONG *errword = nullptr;
    kx::SocketArgs socket{nullptr, 0, nullptr, -1, nullptr};
};

OpenArgs open_args(KxTAG *tags) {
    OpenArgs a;
    for (KxTAG *t : kx::Tags(tags)) {
        switch (t->ident) {
        case KxFA_Name: a.name = ptr<char>(t->value); break;
        case KxFA_Mode: a.mode = ptr<const char>(t->value); break;
        case KxFA_SearchPath: a.searchpath = ptr<const char>(t->value); break;
        case KxFA_FullPath: a.fullpath = ptr<char>(t->value); break;
        case KxFA_Host: a.socket.host = ptr<const char>(t->value); break;
        // Values outside a port's or a descriptor's range are refused by
        // the socket side, never cut down to one in range.
        case KxFA_Port: a.socket.port = t->value <= 65535 ? static_cast<int>(t->value) : -1; break;
        case KxFA_Service: a.socket.service = ptr<const char>(t->value); break;
        case KxFA_Socket: {
            auto v = static_cast<intptr_t>(t->value);
            a.socket.adopt = v >= -1 && v <= INT_MAX ? static_cast<int>(v) : -2;
            break;
        }
        case KxRA_Error: a.errword = ptr<KxULONG>(t->value); break;
        default: break;
        }
    }
    a.socket.mode = a.mode;
    return a;
}

bool wants_socket(const OpenArgs &a) {
    return a.socket.host || (a.mode && (a.mode[0] == 'c' || a.mode[0] == 's'));
}

// Opens fd->path; 0, or the error number.
KxULONG open_path(KxFILEDATA *fd, const char *mode, char *fullpath) {
    KxULONG code = 0;
    fd->stream = open_stream(fd->path, mode, &code, &fd->stream_buffer);
    if (!fd->stream) return code;
    if (fullpath) std::memcpy(fullpath, fd->path, std::strlen(fd->path) + 1);
    return 0;
}

// The name's base name in each directory of the search path, left to right;
// an empty entry is the current directory.  0, or the error number of the
// last failure.
KxULONG open_on_search_path(KxFILEDATA *fd, const OpenArgs &a) {
    const char *base = a.name;
    if (const char *s = std::strrchr(base, '\\')) base = s + 1;
    if (const char *s = std::strrchr(base, '/')) base = s + 1;
    const size_t baselen = std::strlen(base);
    KxULONG code = KxFERR_NOENT;
    for (const char *entry = a.searchpath;;) {
        const char *end = std::strchr(entry, ';');
        size_t len = end ? static_cast<size_t>(end - entry) : std::strlen(entry);
        bool slash = len > 0 && entry[len - 1] != '/' && entry[len - 1] != '\\';
        if (len + slash + baselen < KxFILE_PATHSIZE) {
            std::memcpy(fd->path, entry, len);
            if (slash) fd->path[len++] = '/';
            std::memcpy(fd->path + len, base, baselen + 1);
            kx::convert_slashes(fd->path);
            code = open_path(fd, a.mode, a.fullpath);
            if (!code) return 0;
        } else {
            code = KxFERR_NOENT; // too long to name a file
        }
        if (!end) return code;
        entry = end + 1;
    }
}

// A failed creation: the object goes through the root class only, since
// nothing of this class's part is held yet.
KxTAGDATA abandon(KxCLASS *cl, KxOBJ obj, KxTAGDATA memparam) {
    KxInheritA(cl, obj, KxRM_DELETE, memparam, 0, nullptr);
    return 0;
}

KxTAGDATA KxFileOpen(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = ptr<KxOBJECT>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    KxFILEDATA *fd = data_of(cl, obj);
    OpenArgs a = open_args(tags);
    kx::convert_slashes(a.name);

    if (wants_socket(a)) {
        errno = 0;
        if (kx::socket_open(fd, a.socket)) return w(obj);
        if (a.errword) *a.errword = kx::file_error_for_errno(errno);
        return abandon(cl, obj, p1);
    }
    if (!a.name || !a.name[0]) {
        if (a.errword) *a.errword = KxFERR_NOENT;
        return abandon(cl, obj, p1);
    }
    if (!a.mode) a.mode = "r";
    if (!copy_path(fd->path, a.name)) {
        errno = ENAMETOOLONG;
        set_errno(fd, a.errword);
        return abandon(cl, obj, p1);
    }
    KxULONG code = open_path(fd, a.mode, a.fullpath);
    // A file that exists but cannot be opened is not looked for elsewhere.
    if (code == KxFERR_NOENT && a.searchpath) code = open_on_search_path(fd, a);
    if (!code) return w(obj);
    set_error(fd, code, a.errword);
    return abandon(cl, obj, p1);
}

// The deletion answers 0, whatever the root answers.
KxTAGDATA KxFileClose(KxCLASS *cl, KxOBJ obj, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    KxFILEDATA *fd = data_of(cl, obj);
    close_stream(fd);
    if (fd->is_socket) kx::socket_close(fd);
    KxInheritA(cl, obj, KxRM_DELETE, p1, p2, tags);
    return 0;
}

// Closes, deletes the file, then deletes the object through its whole class
// chain, so that every level releases what it holds.
KxTAGDATA KxFileRemove(KxCLASS *cl, KxOBJ obj) {
    KxFILEDATA *fd = data_of(cl, obj);
    close_stream(fd);
    if (fd->path[0]) unlink(fd->path);
    KxSendMsgA(obj, KxRM_DELETE, 0, 0, nullptr);
    return 0;
}

// ---------------------------------------------------------------------------
// Attributes

KxTAGDATA KxFileSet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    KxFILEDATA *fd = data_of(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_SET, tags, [fd](KxTAG *t) {
        if (t->ident != KxRA_Error) return false;
        fd->error = static_cast<KxULONG>(t->value);
        return true;
    });
}

KxTAGDATA KxFileGet(KxCLASS *cl, KxOBJ obj, KxTAG *tags) {
    KxFILEDATA *fd = data_of(cl, obj);
    return kx::walk_attrs(cl, obj, KxRM_GET, tags, [fd](KxTAG *t) {
        switch (t->ident) {
        case KxRA_Error: put(t, fd->error); return true;
        case KxRA_SysObject: put(t, w(fd->stream)); return true;
        case KxFA_Name: put(t, w(fd->path)); return true;
        case KxFA_Port: put(t, signed_word(fd->port)); return true;
        case KxFA_Socket: put(t, signed_word(fd->socket)); return true;
        default: return false;
        }
    });
}

// Every message but the reads and the position.
KX_HANDLER KxTAGDATA file_message(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                  KxTAGDATA p2, KxTAG *tags) {
    const auto arg = reinterpret_cast<KxTAGDATA>(tags);
    // Messages that need no open file: obj may be the class record.
    switch (msg) {
    case KxRM_CREATE: return KxFileOpen(cl, obj, p1, p2, tags);
    // Answered here, 0 for any record, and not passed up: the root has
    // nothing to free for this class.
    case KxRCM_FREECLASS: registration.free_class(obj); return 0;
    // Two objects on one stream would both close it: a file object is not
    // copied.
    case KxRM_COPY: return 0;
    case KxFM_CREATEERRORSTRING:
        return KxCreateFileErrorString(static_cast<KxULONG>(p1), ptr<char>(p2),
                                       ptr<const char>(arg));
    case KxFM_STATUS: return KxStatus(ptr<const char>(p1), ptr<KxFILESTATUS>(arg));
    case KxFM_RENAME:
        return p1 && arg && std::rename(ptr<const char>(p1), ptr<const char>(arg)) == 0;
    case KxFM_REMOVEFILE: return arg && unlink(ptr<const char>(arg)) == 0;
    case KxFM_GETHOSTNAME: return KxGetHostName(p1, ptr<char>(arg));
    case KxFM_MAKEDIR: return arg && mkdir(ptr<const char>(arg), 0755) == 0;
    case KxFM_COPYFILE: return KxCopyFile(ptr<const char>(p1), ptr<const char>(arg));
    case KxFCM_REMOVEDIR: return arg && rmdir(ptr<const char>(arg)) == 0;
    default: break;
    }
    // The rest work on an object's own part, which a class record has not.
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    if (msg < KxFM_READ || msg > KxFCM_REMOVEDIR) {
        switch (msg) {
        case KxRM_DELETE: return KxFileClose(cl, obj, p1, p2, tags);
        case KxRM_SET: return KxFileSet(cl, obj, tags);
        case KxRM_GET: return KxFileGet(cl, obj, tags);
        default: return KxInheritA(cl, obj, msg, p1, p2, tags);
        }
    }
    KxFILEDATA *fd = data_of(cl, obj);
    FILE *f = fd->stream;
    switch (msg) {
    case KxFM_READBYTE: return read_typed<KxUBYTE>(fd, arg);
    case KxFM_READSTR: return KxFileReadStr(fd, tags);
    case KxFM_WRITE: return KxFileTransfer(fd, tags, write_exact);
    case KxFM_WRITELONG: return write_value(fd, arg & 0xFFFFFFFFu, 4);
    case KxFM_WRITEWORD: return write_value(fd, arg & 0xFFFFu, 2);
    case KxFM_WRITEBYTE: return write_value(fd, arg & 0xFFu, 1);
    case KxFM_WRITEFLOAT: return write_float<KxFLOAT>(fd, arg);
    case KxFM_WRITEFLOAT32: return write_float<KxFLOAT32>(fd, arg);
    case KxFM_WRITESTR: return KxFileWriteStr(obj, ptr<const char>(arg));
    case KxFM_SEEK: return KxFileSeek(fd, tags);
    case KxFM_REMOVE: return KxFileRemove(cl, obj);
    case KxFM_GETS: return KxFileGets(fd, tags);
    case KxFM_SCAN: return KxFileScan(fd, ptr<const char>(p1), tags);
    case KxFM_FLUSH: return KxFlush(fd);
    case KxFM_FERROR: return f && std::ferror(f) ? 1 : 0;
    case KxFM_PUTC: return f ? signed_word(std::fputc(static_cast<int>(arg & 0xFF), f)) : kMinusOne;
    case KxFM_FREAD: return kx_read(fd, ptr<void>(arg), p1, p2);
    case KxFM_FWRITE: return kx_write(fd, ptr<const void>(arg), p1, p2);
    case KxFM_GETC: return f ? signed_word(std::fgetc(f)) : kMinusOne;
    case KxFM_PUTS: return f && arg && std::fputs(ptr<const char>(arg), f) >= 0 ? 1 : 0;
    case KxFM_ACCEPTSOCKET: return kx::socket_accept(fd, ptr<KxULONG>(arg)) ? 1 : 0;
    case KxFM_CLOSEACCEPTEDSOCKET:
        if (fd->has_accepted) kx::socket_close_accepted(fd);
        return w(obj);
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

// Reads and the position first, each handed on in a tail call: readers
// send them by the thousand, a few bytes each.  None is a message of the
// class record.
KxTAGDATA kx::file_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    if (!KxIsClassRecord(obj)) {
        const auto arg = reinterpret_cast<KxTAGDATA>(tags);
        switch (msg) {
        case KxFM_READ: return read_message(data_of(cl, obj), tags);
        case KxFM_READLONG: return read_typed<KxLONG>(data_of(cl, obj), arg);
        case KxFM_READWORD: return read_typed<KxWORD>(data_of(cl, obj), arg);
        case KxFM_READFLOAT: return read_typed<KxFLOAT>(data_of(cl, obj), arg);
        case KxFM_READFLOAT32: return read_typed<KxFLOAT32>(data_of(cl, obj), arg);
        case KxFM_TELL: return KxFileTell(data_of(cl, obj));
        default: break;
        }
    }
    return file_message(cl, obj, msg, p1, p2, tags);
}

bool kx::file_read(KxFILEDATA *fd, void *buffer, size_t n) { return read_exact(fd, buffer, n); }

KxTAGDATA kx::file_tell(KxFILEDATA *fd) { return KxFileTell(fd); }

KxULONG kx::file_error_for_errno(int e) {
    switch (e) {
    case ENOENT:
    case ENAMETOOLONG: return KxFERR_NOENT; // the name names no file
    case EACCES: return KxFERR_ACCESS;
    case EISDIR: return KxFERR_ISDIR;
    case EROFS: return KxFERR_ROFS;
    case EIO: return KxFERR_TRUNCATED;
    case EFBIG: return KxFERR_TOOBIG;
    case ENOSPC: return KxFERR_NOSPACE;
    default: return KxFERR_UNKNOWN;
    }
}

extern "C" int KxRegisterFileClass(KxAPP *app) {
    if (registration.registered()) return 1;
    if (!KxRegisterErrorDatabaseClass(app)) return 0;
    KxCLASS *cl = registration.create(app, [](KxLOCALESTR *texts) {
        return KxClassCreate(KxROOT_CLID, KxFILE_CLID, kx::file_dispatch, sizeof(KxFILEDATA),
                             KxRCA_Name, "kxfile", KxRCA_Organization, "Tarnwell", KxRCA_Library,
                             "kxkernel", KxRCA_Locale, texts, KxRCA_LocaleCount, kTextCount,
                             KxTAG_END);
    });
    if (!cl) return 0;
    KxRegisterErrorTexts(error_texts, sizeof error_texts / sizeof error_texts[0]);
    return 1;
}

extern "C" int KxOpenPlainFile(const char *path, KxULONG *error) {
    KxULONG code = KxFERR_NOENT;
    const int d = path && path[0] ? open_plain(path, O_RDONLY, &code) : -1;
    if (error && d < 0) *error = code;
    return d;
}

extern "C" int KxIsAbsolutePath(const char *path) { return path && path[0] == '/' ? 1 : 0; }

namespace {
// The later of the last '/' and the last '\\', or null.
const char *last_separator(const char *path) {
    const char *s = nullptr;
    for (const char *p = path; *p; ++p)
        if (*p == '/' || *p == '\\') s = p;
    return s;
}
} // namespace

extern "C" char *KxFileNameOfPath(const char *path) {
    if (!path) return nullptr;
    const char *s = last_separator(path);
    return const_cast<char *>(s ? s + 1 : path);
}

extern "C" char *KxDirectoryOfPath(const char *path, char *destination) {
    if (!destination) return nullptr;
    const char *s = path ? last_separator(path) : nullptr;
    if (s) {
        size_t n = static_cast<size_t>(s - path);
        std::memmove(destination, path, n);
        destination[n] = '\0';
    } else {
        std::strcpy(destination, ".");
    }
    kx::convert_slashes(destination);
    return destination;
}
