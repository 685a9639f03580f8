// The bytes of IFF files for the tests of libkxiff: chunks with their pad
// byte, groups, and a standard I/O stream over bytes.
#ifndef IFF_BYTES_H
#define IFF_BYTES_H

#include "file_fixture.h"

#include <cstdio>
#include <string>

namespace ifftest {

using kxtest::be32;

inline std::string be16(unsigned v) {
    return std::string{static_cast<char>(v >> 8), static_cast<char>(v)};
}

// id, size, data and the pad byte of an odd size.
inline std::string chunk(const char *id, const std::string &data) {
    std::string c = std::string(id, 4) + be32(static_cast<KxULONG>(data.size())) + data;
    if (data.size() & 1) c += '\0';
    return c;
}

// A group chunk ("FORM", "LIST", "CAT ", "PROP") of a type holding body.
inline std::string group(const char *kind, const char *type, const std::string &body) {
    return chunk(kind, std::string(type, 4) + body);
}

// The bytes as a temporary file, read from offset 0.
class Stream {
  public:
    explicit Stream(const std::string &bytes) : f_(std::tmpfile()) {
        if (f_) {
            std::fwrite(bytes.data(), 1, bytes.size(), f_);
            std::rewind(f_);
        }
    }
    ~Stream() {
        if (f_) std::fclose(f_);
    }
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;
    operator FILE *() const { return f_; }

  private:
    FILE *f_;
};

} // namespace ifftest

#endif
