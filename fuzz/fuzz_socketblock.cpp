// Socket streams: the input goes into one end of a Unix socket pair, which
// is then closed; a file object on the other end reads it as blocks, in
// pieces of varied sizes (chosen by the input's first byte), until a read
// fails.  Every length on the wire is checked against what arrives.
#include "fuzz_support.h"
#include "kxfile.h"
#include "kxoops.h"

#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

// Whatever the input says, the whole of it must fit the socket's buffer:
// nothing reads it while it is written.
constexpr std::size_t kMostInput = 100000;

const std::size_t kSizes[] = {1, 3, 4, 8, 100, 4096, 65535, 65536, 65537, 70000};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    kxfuzz::app();
    if (!KxRegisterFileClass(kxfuzz::app())) return 0;
    if (size > kMostInput) size = kMostInput;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
    for (std::size_t done = 0; done < size;) {
        ssize_t n = send(sv[1], data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(sv[1]);
    KxOBJ f = KxObjectCreate(KxFILE_CLID, KxFA_Mode, "c", KxFA_Socket, sv[0], KxTAG_END);
    if (!f) {
        close(sv[0]);
        return 0;
    }
    std::vector<char> buffer(70000);
    unsigned pick = size ? data[0] : 0;
    for (int i = 0;; ++i) {
        std::size_t n = kSizes[(pick + static_cast<unsigned>(i)) % (sizeof kSizes / sizeof kSizes[0])];
        KxULONG actual = 0;
        KxTAGDATA ok = KxSendMsg(f, KxFM_READ, KxFA_Buffer, buffer.data(), KxFA_Length, n,
                                 KxFA_Actual, &actual, KxTAG_END);
        if (actual > n) __builtin_trap();
        if (!ok) break;
    }
    KxObjectDelete(f);
    return 0;
}
