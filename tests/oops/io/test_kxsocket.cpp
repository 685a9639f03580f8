// Socket streams: the packed blocks on the wire, read back across block
// boundaries, hostile blocks refused, a closed peer, TCP on the loopback
// between objects, threads and processes, and waits that let the other
// user-level threads run.
#include "alloc_failure.h"
#include "file_fixture.h"
#include "kxcolor.h"
#include "kxpackrow.h"
#include "uxthr.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
#include <string>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using kxtest::be32;
using kxtest::hex;

namespace {

class SocketTest : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        // A SIGPIPE would end the test program: a peer that has gone must
        // show as a failure, never as the signal.
        std::signal(SIGPIPE, SIG_DFL);
    }

    // A client object on one end of a Unix socket pair; the other end raw.
    struct Pair {
        KxOBJ obj = nullptr;
        int peer = -1;
    };
    static Pair socket_pair() {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return {};
        KxOBJ obj = KxObjectCreate(KxFILE_CLID, KxFA_Mode, "c", KxFA_Socket, sv[0], KxTAG_END);
        if (!obj) close(sv[0]);
        return {obj, sv[1]};
    }

    static KxOBJ server(KxULONG *error = nullptr) {
        return KxObjectCreate(KxFILE_CLID, KxFA_Mode, "s", KxFA_Port, 0, KxRA_Error, error,
                              KxTAG_END);
    }
    static int port_of(KxOBJ obj) {
        KxTAGDATA port = 0;
        KxGetAttrs(obj, KxFA_Port, &port, KxTAG_END);
        return static_cast<int>(port);
    }
    static KxOBJ client(int port, const char *host = "127.0.0.1", KxULONG *error = nullptr,
                        const char *mode = "c") {
        return KxObjectCreate(KxFILE_CLID, KxFA_Mode, mode, KxFA_Host, host, KxFA_Port, port,
                              KxRA_Error, error, KxTAG_END);
    }
    static KxTAGDATA accept(KxOBJ srv, KxULONG *error = nullptr) {
        return KxFileCall(srv, KxFM_ACCEPTSOCKET, error);
    }
    static KxTAGDATA flush(KxOBJ f) { return KxFileCall(f, KxFM_FLUSH, 0); }

    // Raw ends: blocking reads and writes of whole byte strings.
    static std::string raw_read(int fd, size_t n) {
        std::string b(n, '\0');
        size_t got = 0;
        while (got < n) {
            ssize_t r = ::read(fd, b.data() + got, n - got);
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        b.resize(got);
        return b;
    }
    // Whatever has arrived, without waiting.
    static std::string raw_pending(int fd) {
        std::string all;
        char b[4096];
        ssize_t r;
        while ((r = recv(fd, b, sizeof b, MSG_DONTWAIT)) > 0) all.append(b, static_cast<size_t>(r));
        return all;
    }
    static bool raw_write(int fd, const std::string &bytes) {
        return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // One block as it travels: the length word and the packed bytes.
    static std::string block(const std::string &packed) {
        return be32(static_cast<KxULONG>(packed.size())) + packed;
    }
    // Reads one block from a raw end and unpacks it.
    static std::string raw_block(int fd) {
        std::string head = raw_read(fd, 4);
        if (head.size() != 4) return "(no block)";
        KxULONG n = 0;
        for (unsigned char c : head) n = n << 8 | c;
        std::string packed = raw_read(fd, n);
        std::string data(65536, '\0');
        auto *source = reinterpret_cast<KxUBYTE *>(packed.data());
        auto *dest = reinterpret_cast<KxUBYTE *>(data.data());
        data.resize(static_cast<size_t>(KxUnPackRow(&source, &dest, static_cast<KxLONG>(n), 65536)));
        return data;
    }
};

std::string pattern(size_t n, unsigned seed = 1) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char &c : s) c = static_cast<char>(rng());
    return s;
}

bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

} // namespace

// ---------------------------------------------------------------------------
// Blocks on the wire

TEST_F(SocketTest, WrittenBytesTravelAsPackedBlocks) {
    Pair p = socket_pair();
    ASSERT_NE(p.obj, nullptr);
    EXPECT_EQ(flush(p.obj), 0u); // nothing pending: nothing sent
    EXPECT_EQ(write(p.obj, "AAABC"), 1u);
    EXPECT_EQ(raw_pending(p.peer), ""); // small writes wait in the buffer
    EXPECT_EQ(flush(p.obj), 5u);
    EXPECT_EQ(hex(raw_pending(p.peer)), "00 00 00 05 fe 41 01 42 43");

    // Zero sizes and counts write nothing.
    EXPECT_EQ(write(p.obj, ""), 1u);
    EXPECT_EQ(KxFileCall(p.obj, KxFM_FWRITE, 4, 0, "abcd"), 0u);
    EXPECT_EQ(flush(p.obj), 0u);
    EXPECT_EQ(raw_pending(p.peer), "");

    EXPECT_EQ(write(p.obj, "0123456789"), 1u);
    EXPECT_EQ(flush(p.obj), 10u);
    EXPECT_EQ(raw_block(p.peer), "0123456789");

    // A full buffer goes at once; one byte more stays pending.
    const std::string full = pattern(65536);
    EXPECT_EQ(write(p.obj, full), 1u);
    EXPECT_EQ(raw_block(p.peer), full);
    EXPECT_EQ(flush(p.obj), 0u);
    EXPECT_EQ(write(p.obj, full + "!"), 1u);
    EXPECT_EQ(raw_block(p.peer), full);
    EXPECT_EQ(raw_pending(p.peer), "");
    EXPECT_EQ(flush(p.obj), 1u);
    EXPECT_EQ(hex(raw_pending(p.peer)), "00 00 00 02 00 21");

    // Bytes written in pieces join the pending block.
    EXPECT_EQ(write(p.obj, full.substr(0, 40000)), 1u);
    EXPECT_EQ(write(p.obj, full.substr(40000)), 1u);
    EXPECT_EQ(raw_block(p.peer), full);

    // Deletion sends what is pending and closes the connection.
    EXPECT_EQ(KxFileCall(p.obj, KxFM_WRITELONG, 258), 1u);
    KxObjectDelete(p.obj);
    EXPECT_EQ(hex(raw_read(p.peer, 100)), "00 00 00 05 ff 00 01 01 02");
    close(p.peer);
    EXPECT_TRUE(reports().empty());
}

TEST_F(SocketTest, ReadsCrossBlockBoundariesAndSkipEmptyBlocks) {
    Pair p = socket_pair();
    ASSERT_NE(p.obj, nullptr);
    ASSERT_TRUE(raw_write(p.peer, block("\x03" "abcd") + block("") + block("\x80") +
                                      block("\x09" "0123456789") + block("\xfd" "z")));
    EXPECT_EQ(read(p.obj, 10), "abcd012345");
    EXPECT_EQ(read(p.obj, 4), "6789");
    EXPECT_EQ(read(p.obj, 4), "zzzz");
    EXPECT_EQ(error_of(p.obj), 0u);
    KxObjectDelete(p.obj);
    close(p.peer);
}

TEST_F(SocketTest, AnObjectSavedOnOneEndLoadsOnTheOther) {
    ASSERT_EQ(KxRegisterColorClass(&app), 1);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    KxOBJ a = KxObjectCreate(KxFILE_CLID, KxFA_Mode, "c", KxFA_Socket, sv[0], KxTAG_END);
    KxOBJ b = KxObjectCreate(KxFILE_CLID, KxFA_Mode, "c", KxFA_Socket, sv[1], KxTAG_END);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const KxCOLOR teal{0, 0.5, 0.5, 1};
    KxOBJ sent = KxObjectCreate(KxCOLOR_CLID, KxRA_Name, "Teal", KxCOLA_Color, &teal, KxTAG_END);
    ASSERT_EQ(KxObjectSave(sent, KxRA_FileObject, a, KxTAG_END), 1u);
    EXPECT_GT(flush(a), 0u);
    KxOBJ got = KxObjectLoad(nullptr, KxRA_FileObject, b, KxTAG_END);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got->name, "Teal");
    KxCOLOR c{};
    KxGetAttrs(got, KxCOLA_Color, &c, KxTAG_END);
    EXPECT_EQ(c.g, 0.5);
    EXPECT_EQ(c.a, 1.0);
    for (KxOBJ o : {sent, got, a, b}) KxObjectDelete(o);
}

TEST_F(SocketTest, PositionAndAttributes) {
    Pair p = socket_pair();
    ASSERT_NE(p.obj, nullptr);
    EXPECT_EQ(seek(p.obj, 10, 0), 0u);
    EXPECT_EQ(tell(p.obj), static_cast<KxTAGDATA>(-1));
    EXPECT_EQ(texts(), std::vector<std::string>{"KxFM_TELL with a socket"});
    KxTAGDATA fd = 0, stream = 1, port = 1;
    KxGetAttrs(p.obj, KxFA_Socket, &fd, KxRA_SysObject, &stream, KxFA_Port, &port, KxTAG_END);
    EXPECT_NE(fd, 0u);
    EXPECT_EQ(stream, 0u);
    EXPECT_EQ(port, 0u); // a client has none
    KxObjectDelete(p.obj);
    EXPECT_FALSE(is_open(static_cast<int>(fd))); // the object owned it
    close(p.peer);
}

// Both ends created, a block sent and read and both deleted, with each of
// their allocations failing in turn: every run ends cleanly, with nothing of
// the buffers left behind.
TEST_F(SocketTest, ATransferSurvivesShortMemory) {
    const int runs = kxtest::each_allocation_failing([] {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
        KxOBJ a = KxObjectCreate(KxFILE_CLID, KxFA_Mode, "c", KxFA_Socket, sv[0], KxTAG_END);
        KxOBJ b = KxObjectCreate(KxFILE_CLID, KxFA_Mode, "c", KxFA_Socket, sv[1], KxTAG_END);
        // A failed creation leaves its descriptor to the caller.
        if (!a) close(sv[0]);
        if (!b) close(sv[1]);
        bool ok = a && b && write(a, "hello") && flush(a) == 5 && read(b, 5) == "hello";
        if (a) KxObjectDelete(a);
        if (b) KxObjectDelete(b);
        return ok;
    });
    EXPECT_GT(runs, 3) << "creations and three buffers allocate";
}

// ---------------------------------------------------------------------------
// Broken peers and hostile blocks

// A block that cannot be read whole fails the read with a number, and the
// stream has lost its block boundaries: the connection counts as broken,
// so that a good block sent afterwards is not read either.
TEST_F(SocketTest, HostileBlocksFailTheReadAndBreakTheConnection) {
    std::string runs;
    for (int i = 0; i < 513; ++i) runs += "\x81" + std::string(1, '\0');
    struct Case {
        const char *what;
        std::string bytes;
        bool peer_leaves;
    } cases[] = {
        {"length above 66048", be32(66049) + std::string(16, '\0'), false},
        {"length word cut short", std::string("\0\0", 2), true},
        {"peer gone inside a block", be32(10) + "\x09" "AB", true},
        {"literal longer than the block", block("\x05" "AB"), false},
        {"more than 65536 bytes", block(runs), false},
        {"literal cut by the block's end", block(std::string("\x00" "A" "\x05", 3)), false},
        {"run cut by the block's end", block(std::string("\x00" "A" "\xfe", 3)), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Pair p = socket_pair();
        ASSERT_NE(p.obj, nullptr);
        ASSERT_TRUE(raw_write(p.peer, c.bytes));
        if (c.peer_leaves) close(p.peer);
        EXPECT_EQ(read(p.obj, 8), "");
        EXPECT_EQ(error_of(p.obj), KxFERR_UNKNOWN);
        if (!c.peer_leaves) {
            raw_write(p.peer, block(std::string("\0x", 2))); // may find it shut
            KxSetAttrs(p.obj, KxRA_Error, 0, KxTAG_END);
            EXPECT_EQ(read(p.obj, 1), "");
            EXPECT_EQ(error_of(p.obj), KxFERR_UNKNOWN);
            close(p.peer);
        }
        KxObjectDelete(p.obj);
    }
}

TEST_F(SocketTest, AReadFailingMidwayTellsItsCount) {
    Pair p = socket_pair();
    ASSERT_NE(p.obj, nullptr);
    ASSERT_TRUE(raw_write(p.peer, block("\x03" "abcd")));
    close(p.peer);
    EXPECT_EQ(read(p.obj, 10), "abcd"); // the count through KxFA_Actual
    EXPECT_EQ(error_of(p.obj), KxFERR_UNKNOWN);
    KxObjectDelete(p.obj);
}

// No SIGPIPE ends the process: the flush answers 0, a write of a full block
// reports, each leaves a number, and the thread's next connection works.
TEST_F(SocketTest, AClosedPeerFailsFlushAndWriteAndTheNextConnectionWorks) {
    Pair p = socket_pair();
    ASSERT_NE(p.obj, nullptr);
    close(p.peer);
    EXPECT_EQ(write(p.obj, "0123456789"), 1u); // only buffered
    EXPECT_EQ(flush(p.obj), 0u);
    EXPECT_EQ(error_of(p.obj), KxFERR_UNKNOWN);
    EXPECT_TRUE(reports().empty());

    KxSetAttrs(p.obj, KxRA_Error, 0, KxTAG_END);
    EXPECT_EQ(write(p.obj, pattern(65536)), 0u);
    EXPECT_EQ(error_of(p.obj), KxFERR_UNKNOWN);
    EXPECT_EQ(texts(), std::vector<std::string>{"FATAL SOCKET"});
    KxObjectDelete(p.obj);

    Pair next = socket_pair();
    ASSERT_NE(next.obj, nullptr);
    EXPECT_EQ(write(next.obj, "ok"), 1u);
    EXPECT_EQ(flush(next.obj), 2u);
    EXPECT_EQ(raw_block(next.peer), "ok");
    KxObjectDelete(next.obj);
    close(next.peer);
}

// ---------------------------------------------------------------------------
// TCP on the loopback

TEST_F(SocketTest, ServerOnAnAssignedPortAndClients) {
    KxOBJ srv = server();
    ASSERT_NE(srv, nullptr);
    const int port = port_of(srv);
    EXPECT_GT(port, 0);

    // Nothing accepted yet: the listening socket carries no data.
    EXPECT_EQ(read(srv, 1), "");
    EXPECT_EQ(error_of(srv), KxFERR_UNKNOWN);
    EXPECT_EQ(write(srv, "lost"), 0u);
    EXPECT_EQ(texts(), std::vector<std::string>{"FATAL SOCKET"});

    KxOBJ c = client(port);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(accept(srv), 1u);
    const double half = 0.5;
    EXPECT_EQ(KxFileCall(c, KxFM_WRITELONG, 258), 1u);
    EXPECT_EQ(KxFileCall(c, KxFM_WRITESTR, "hello"), 1u);
    EXPECT_EQ(flush(c), 10u);
    KxLONG l = 0;
    EXPECT_EQ(KxFileCall(srv, KxFM_READLONG, &l), 1u);
    EXPECT_EQ(l, 258);
    EXPECT_EQ(read(srv, 6), std::string("hello", 6));
    EXPECT_EQ(KxFileCall(srv, KxFM_WRITEFLOAT, &half), 1u);
    EXPECT_EQ(flush(srv), 8u);
    double d = 0;
    EXPECT_EQ(KxFileCall(c, KxFM_READFLOAT, &d), 1u);
    EXPECT_EQ(d, 0.5);

    // Closing the accepted connection sends what is pending; the client then
    // reads to the end.
    EXPECT_EQ(write(srv, "bye"), 1u);
    EXPECT_EQ(KxFileCall(srv, KxFM_CLOSEACCEPTEDSOCKET, 0), kx::word(srv));
    EXPECT_EQ(read(c, 3), "bye");
    EXPECT_EQ(read(c, 1), "");
    EXPECT_EQ(error_of(c), KxFERR_UNKNOWN);
    KxObjectDelete(c);

    // The next client, by name; with a host, a mode of a file makes a client
    // too.
    c = client(port, "localhost", nullptr, "r+");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(accept(srv), 1u);
    EXPECT_EQ(write(c, "again"), 1u);
    EXPECT_EQ(flush(c), 5u);
    EXPECT_EQ(read(srv, 5), "again");
    KxObjectDelete(c);
    KxObjectDelete(srv);
}

// A second accept over an open connection first sends what is pending on it
// and closes it; its unread bytes go with it.
TEST_F(SocketTest, AcceptOverAnOpenConnectionFlushesAndClosesIt) {
    KxOBJ srv = server();
    ASSERT_NE(srv, nullptr);
    KxOBJ a = client(port_of(srv));
    ASSERT_EQ(accept(srv), 1u);
    EXPECT_EQ(write(a, "unread"), 1u);
    EXPECT_EQ(flush(a), 6u);
    EXPECT_EQ(read(srv, 2), "un");
    EXPECT_EQ(write(srv, "abc"), 1u);

    KxOBJ b = client(port_of(srv));
    ASSERT_EQ(accept(srv), 1u);
    EXPECT_EQ(read(a, 3), "abc");
    EXPECT_EQ(read(a, 1), ""); // closed behind them
    EXPECT_EQ(write(b, "x"), 1u);
    EXPECT_EQ(flush(b), 1u);
    EXPECT_EQ(read(srv, 1), "x");
    for (KxOBJ o : {a, b, srv}) KxObjectDelete(o);
}

TEST_F(SocketTest, FailedCreationsLeaveANumberAndNoObject) {
    KxOBJ closed = server();
    ASSERT_NE(closed, nullptr);
    const int refused_port = port_of(closed);
    KxObjectDelete(closed);
    struct Case {
        const char *what;
        std::function<KxOBJ(KxULONG *)> create;
    } cases[] = {
        {"client without host",
         [](KxULONG *e) {
             return KxObjectCreate(KxFILE_CLID, KxFA_Mode, "c", KxFA_Port, 80, KxRA_Error, e,
                                   KxTAG_END);
         }},
        {"host without mode",
         [](KxULONG *e) {
             return KxObjectCreate(KxFILE_CLID, KxFA_Host, "127.0.0.1", KxFA_Port, 80, KxRA_Error,
                                   e, KxTAG_END);
         }},
        {"unknown service",
         [](KxULONG *e) {
             return KxObjectCreate(KxFILE_CLID, KxFA_Mode, "c", KxFA_Host, "127.0.0.1",
                                   KxFA_Service, "kx-no-such-service", KxRA_Error, e, KxTAG_END);
         }},
        {"server with an unknown service",
         [](KxULONG *e) {
             return KxObjectCreate(KxFILE_CLID, KxFA_Mode, "s", KxFA_Service,
                                   "kx-no-such-service", KxRA_Error, e, KxTAG_END);
         }},
        {"port out of range",
         [](KxULONG *e) {
             return KxObjectCreate(KxFILE_CLID, KxFA_Mode, "s", KxFA_Port, 70000, KxRA_Error, e,
                                   KxTAG_END);
         }},
        {"connection refused",
         [refused_port](KxULONG *e) { return client(refused_port, "127.0.0.1", e); }},
        {"bad descriptor",
         [](KxULONG *e) {
             return KxObjectCreate(KxFILE_CLID, KxFA_Mode, "c", KxFA_Socket, -7, KxRA_Error, e,
                                   KxTAG_END);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KxULONG error = 0;
        errno = ENOENT; // a stale number that must not show
        EXPECT_EQ(c.create(&error), nullptr);
        EXPECT_EQ(error, KxFERR_UNKNOWN);
    }
    EXPECT_EQ(KxClassFind(KxFILE_CLID)->total_instances, 0u);
    EXPECT_TRUE(reports().empty());
}

// A descriptor given to a creation that fails stays the caller's.
TEST_F(SocketTest, AFailedCreationLeavesAnAdoptedDescriptorOpen) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    KxULONG error = 0;
    EXPECT_EQ(KxObjectCreate(KxFILE_CLID, KxFA_Mode, "s", KxFA_Socket, sv[0], KxRA_Error, &error,
                             KxTAG_END),
              nullptr); // a connected socket cannot listen
    EXPECT_NE(error, 0u);
    EXPECT_TRUE(is_open(sv[0]));
    close(sv[0]);
    close(sv[1]);
}

TEST_F(SocketTest, AcceptFailsOnAnythingButAServer) {
    Pair p = socket_pair();
    ASSERT_NE(p.obj, nullptr);
    KxULONG error = 0;
    EXPECT_EQ(accept(p.obj, &error), 0u);
    EXPECT_EQ(error, KxFERR_UNKNOWN);
    EXPECT_EQ(error_of(p.obj), KxFERR_UNKNOWN);
    KxObjectDelete(p.obj);
    close(p.peer);
}

// ---------------------------------------------------------------------------
// Threads and processes

namespace {

struct Rendezvous {
    int port = 0;
    volatile int stage = 0; // 1: the initial thread accepts; 2: it reads
    bool ran_while_accepting = false;
    bool ran_while_reading = false;
    bool sent = false;
};

// Waits a millisecond through the program's select: lets other threads run.
void nap() {
    struct timeval tv = {0, 1000};
    select(0, nullptr, nullptr, nullptr, &tv);
}

void peer_thread(KxTAGDATA arg, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA,
                 KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA,
                 KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA, KxTAGDATA) {
    auto *r = reinterpret_cast<Rendezvous *>(arg);
    for (int i = 0; i < 5000 && r->stage != 1; ++i) nap();
    r->ran_while_accepting = r->stage == 1;
    KxOBJ c = KxObjectCreate(KxFILE_CLID, KxFA_Mode, "c", KxFA_Host, "127.0.0.1", KxFA_Port,
                             r->port, KxTAG_END);
    if (!c) return;
    for (int i = 0; i < 5000 && r->stage != 2; ++i) nap();
    r->ran_while_reading = r->stage == 2;
    KxSendMsg(c, KxFM_WRITE, KxFA_Buffer, "ping", KxFA_Length, 4, KxTAG_END);
    r->sent = KxFileCall(c, KxFM_FLUSH, 0) == 4;
    KxObjectDelete(c);
}

} // namespace

TEST_F(SocketTest, OtherThreadsRunWhileAServerAcceptsAndAReaderWaits) {
    ux_thread_init();
    KxOBJ srv = server();
    ASSERT_NE(srv, nullptr);
    Rendezvous r;
    r.port = port_of(srv);
    ux_thread_t *t = ux_thread_alloc();
    ux_thread_start_func(t, peer_thread);
    ux_thread_arg(t, 0, reinterpret_cast<KxTAGDATA>(&r));
    ux_thread_stack_size(t, 256 * 1024);
    ASSERT_EQ(ux_thread_run(t), 0);
    r.stage = 1;
    ASSERT_EQ(accept(srv), 1u);
    r.stage = 2;
    EXPECT_EQ(read(srv, 4), "ping");
    ux_thread_join(t);
    ux_thread_free(t);
    EXPECT_TRUE(r.ran_while_accepting);
    EXPECT_TRUE(r.ran_while_reading);
    EXPECT_TRUE(r.sent);
    KxObjectDelete(srv);
}

// 1 MiB of random bytes from a child process, written and read in pieces of
// varied sizes.
TEST_F(SocketTest, OneMebibyteBetweenTwoProcesses) {
    KxOBJ srv = server();
    ASSERT_NE(srv, nullptr);
    const int port = port_of(srv);
    const std::string data = pattern(1 << 20, 77);
    const size_t sizes[] = {1, 7, 4096, 65536, 65537, 100000, 3};

    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        KxOBJ c = client(port);
        if (!c) _exit(2);
        for (size_t done = 0, i = 0; done < data.size(); ++i) {
            size_t n = std::min(sizes[i % 7], data.size() - done);
            if (!KxSendMsg(c, KxFM_WRITE, KxFA_Buffer, data.data() + done, KxFA_Length, n,
                           KxTAG_END))
                _exit(3);
            done += n;
        }
        KxObjectDelete(c); // sends the last block
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    ASSERT_EQ(accept(srv), 1u);
    std::string got;
    for (size_t i = 0; got.size() < data.size(); ++i) {
        std::string piece = read(srv, std::min(sizes[(i + 3) % 7], data.size() - got.size()));
        if (piece.empty()) break;
        got += piece;
    }
    EXPECT_TRUE(got == data) << got.size() << " bytes arrived";
    EXPECT_EQ(read(srv, 1), ""); // and then the end
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    KxObjectDelete(srv);
}
