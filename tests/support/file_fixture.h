// The object system with the file, IFF and error-database classes
// registered, run in a scratch directory (reports land in its kxerror.log),
// and helpers for the bytes of files and for running a step in a child
// process.
#ifndef FILE_FIXTURE_H
#define FILE_FIXTURE_H

#include "oops_fixture.h"
#include "test_support.h"
#include "kxerrdb.h"
#include "kxfile.h"
#include "kxiff.h"
#include "kxobjio.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace kxtest {

// "00 0a ff": the bytes in hexadecimal.
inline std::string hex(const std::string &bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, out.empty() ? "%02x" : " %02x", c);
        out += b;
    }
    return out;
}

// Bytes as a plain file holds them, most significant first: a 32-bit
// number, a (class id, version) pair of a stored-object header, doubles.
inline std::string be32(KxULONG v) {
    std::string b;
    for (int s = 24; s >= 0; s -= 8) b += static_cast<char>(v >> s);
    return b;
}
inline std::string pair(KxCLID id, KxUWORD version) {
    return be32(id) + static_cast<char>(version >> 8) + static_cast<char>(version);
}
inline std::string be_doubles(const std::vector<double> &values) {
    std::string b;
    for (double d : values) {
        auto bits = std::bit_cast<std::uint64_t>(d);
        for (int s = 56; s >= 0; s -= 8) b += static_cast<char>(bits >> s);
    }
    return b;
}

inline void write_file(const std::string &path, const std::string &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
}

// Runs step in a child process and answers its exit status, or -1 when it
// did not exit normally.  The child leaves with _exit: it must not run the
// parent's test teardown a second time.
inline int in_child(const std::function<int()> &step) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) _exit(step());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace kxtest

class FileTest : public OopsTest {
  protected:
    kxtest::ScratchDir dir;

    void SetUp() override {
        OopsTest::SetUp();
        ASSERT_EQ(KxRegisterIFFClass(&app), 1);
    }

    static KxULONG error_of(KxOBJ obj) {
        KxTAGDATA e = 0;
        KxGetAttrs(obj, KxRA_Error, &e, KxTAG_END);
        return static_cast<KxULONG>(e);
    }

    static std::string error_text(KxULONG code, const char *argument) {
        char text[KxFILE_ERRORSTRING_SIZE];
        KxCLASS *file = KxClassFind(KxFILE_CLID);
        if (!KxFileCall(&file->object, KxFM_CREATEERRORSTRING, code, text, argument))
            return "(none)";
        return text;
    }

    // A plain file object, or null with the creation's error number in
    // *error.
    static KxOBJ open(const char *name, const char *mode, KxULONG *error = nullptr) {
        return KxObjectCreate(KxFILE_CLID, KxFA_Name, name, KxFA_Mode, mode, KxRA_Error, error,
                              KxTAG_END);
    }

    // A long, a word, a float and a float32, read in that order.
    struct Typed {
        KxLONG l = 0;
        KxWORD w = 0;
        double d = 0;
        float f = 0;
    };
    static bool read_typed(KxOBJ f, Typed *t) {
        return KxFileCall(f, KxFM_READLONG, &t->l) && KxFileCall(f, KxFM_READWORD, &t->w) &&
               KxFileCall(f, KxFM_READFLOAT, &t->d) && KxFileCall(f, KxFM_READFLOAT32, &t->f);
    }

    static KxTAGDATA tell(KxOBJ f) { return KxFileCall(f, KxFM_TELL, 0); }
    static KxTAGDATA seek(KxOBJ f, long long offset, int whence) {
        return KxSendMsg(f, KxFM_SEEK, KxFA_Offset, offset, KxFA_Whence, whence, KxTAG_END);
    }
    static KxTAGDATA write(KxOBJ f, const std::string &bytes) {
        return KxSendMsg(f, KxFM_WRITE, KxFA_Buffer, bytes.data(), KxFA_Length, bytes.size(),
                         KxTAG_END);
    }
    static std::string read(KxOBJ f, size_t n) {
        std::string b(n, '\0');
        KxULONG actual = 0;
        KxSendMsg(f, KxFM_READ, KxFA_Buffer, b.data(), KxFA_Length, n, KxFA_Actual, &actual,
                  KxTAG_END);
        b.resize(actual);
        return b;
    }
};

#endif
