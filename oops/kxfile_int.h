// Inside the kernel: the own record of a file object, the socket side that
// the file class hands socket objects to, and the registration of a kernel
// class, with or without a locale table of its own (the file, IFF and colour
// classes).
#ifndef KXFILE_INT_H
#define KXFILE_INT_H

#include "kxfile.h"
#include "kxsystem.h"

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

// The class record is the guard: a registration that failed is tried again
// by the next call, and the class's free-class message forgets the class, so
// that a later object system registers it anew.
class LocaleClass {
  public:
    LocaleClass(const char *section, KxLOCALESTR *builtin, int count)
        : section_(section), builtin_(builtin), count_(count) {}
    // A class without texts: no table is opened or closed.
    LocaleClass() = default;

    bool registered() const { return cl_ != nullptr; }

    // Opens the table (null without one), has make create the class with
    // it, and keeps both; when make fails the table is closed again.
    template <class Make> KxCLASS *create(KxAPP *app, Make make) {
        KxLOCALESTR *texts =
            count_ ? KxAppOpenLocale(app, "kxkernel", section_, builtin_, count_) : nullptr;
        KxCLASS *cl = make(texts);
        if (!cl) {
            if (count_) KxAppCloseLocale(app, texts, count_);
            return nullptr;
        }
        app_ = app;
        texts_ = texts;
        cl_ = cl;
        return cl;
    }

    // Text i of the opened table, or the built-in one.
    const char *text(int i) const {
        return texts_ && texts_[i].text ? texts_[i].text : builtin_[i].text;
    }

    // The free-class message: for the class's own record, closes the table
    // and forgets the class.  Answers 0 for any record.
    KxTAGDATA free_class(KxOBJ rec) {
        if (cl_ && rec == &cl_->object) {
            if (count_) KxAppCloseLocale(app_, texts_, count_);
            app_ = nullptr;
            texts_ = nullptr;
            cl_ = nullptr;
        }
        return 0;
    }

  private:
    const char *section_ = nullptr;
    KxLOCALESTR *builtin_ = nullptr;
    int count_ = 0;
    KxAPP *app_ = nullptr;
    KxLOCALESTR *texts_ = nullptr;
    KxCLASS *cl_ = nullptr;
};

} // namespace kx

#endif
