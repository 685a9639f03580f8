// The file class: typed values and their bytes, strings and lines, seek and
// tell on large files, the search path, every error number with its text,
// copying and the operations that need no open file.
#include "file_fixture.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

using kxtest::hex;
using kxtest::in_child;
using kxtest::read_file;
using kxtest::write_file;

namespace {

// The message goes to the class's own object, so operations such as copying or renaming need no
// open file. The second parameter is always 0 here.
KxTAGDATA call_class(KxULONG msg, KxTAGDATA p1, KxTAGDATA arg) {
    KxCLASS *file = KxClassFind(KxFILE_CLID);
    return KxFileCall(&file->object, msg, p1, 0, arg);
}
// Pointers and integers are turned into words first. The call inside then picks the plain function
// above, because an exact match that is no template is preferred, so this does not call itself.
template <class P, class A> KxTAGDATA call_class(KxULONG msg, P p1, A arg) {
    return call_class(msg, kx::word(p1), kx::word(arg));
}

// All bits are set. Seek, tell, flush, scan and reading a character give this word when they fail
// or reach the end.
constexpr KxTAGDATA kMinusOne = static_cast<KxTAGDATA>(-1);

} // namespace

// ---------------------------------------------------------------------------
// Typed values

TEST_F(FileTest, TypedValuesAreMostSignificantByteFirstAndReadBack) {
    KxOBJ f = open("typed.bin", "wb");
    ASSERT_NE(f, nullptr);
    const double one = 1.0;
    const float one32 = 1.0f;
    EXPECT_EQ(KxFileCall(f, KxFM_WRITELONG, 258), 1u);
    EXPECT_EQ(KxFileCall(f, KxFM_WRITELONG, -2), 1u);
    // 65539 is 0x10003, and only its low 16 bits are written, as 00 03.
    EXPECT_EQ(KxFileCall(f, KxFM_WRITEWORD, 65539), 1u);
    EXPECT_EQ(KxFileCall(f, KxFM_WRITEFLOAT, &one), 1u);
    EXPECT_EQ(KxFileCall(f, KxFM_WRITEFLOAT32, &one32), 1u);
    // 257 is 0x101, so the byte written is 01.
    EXPECT_EQ(KxFileCall(f, KxFM_WRITEBYTE, 257), 1u);
    EXPECT_EQ(KxFileCall(f, KxFM_WRITESTR, "ab"), 1u);
    // A null string is written like an empty one, as a lone terminator.
    EXPECT_EQ(KxFileCall(f, KxFM_WRITESTR, nullptr), 1u);
    // The object has to go before the bytes are checked, because deleting it closes the stream and
    // writes out what is still buffered.
    KxObjectDelete(f);
    // In order, the bytes are 4 and 4 for the longs, 2 for the word, 8 and 4 for the floats, 1 for
    // the byte, 3 for "ab" with its terminator and 1 for the null string: 27 in all.
    EXPECT_EQ(hex(read_file("typed.bin")), "00 00 01 02 ff ff ff fe 00 03 "
                                           "3f f0 00 00 00 00 00 00 3f 80 00 00 01 61 62 00 00");

    f = open("typed.bin", "rb");
    ASSERT_NE(f, nullptr);
    KxLONG first = 0;
    Typed t;
    KxUBYTE byte = 0;
    EXPECT_EQ(KxFileCall(f, KxFM_READLONG, &first), 1u);
    // This takes the values in the order they were written: the second long, the word, the double
    // and the 32-bit float. The reads around it must keep to the same order.
    EXPECT_TRUE(read_typed(f, &t));
    EXPECT_EQ(KxFileCall(f, KxFM_READBYTE, &byte), 1u);
    char s[8] = "xxxxxxx";
    // The count includes the terminator, so "ab" gives 3 and the empty string after it gives 1.
    EXPECT_EQ(KxSendMsg(f, KxFM_READSTR, KxFA_Buffer, s, KxFA_Length, 8, KxTAG_END), 3u);
    EXPECT_STREQ(s, "ab");
    EXPECT_EQ(KxSendMsg(f, KxFM_READSTR, KxFA_Buffer, s, KxFA_Length, 8, KxTAG_END), 1u);
    EXPECT_STREQ(s, "");
    EXPECT_EQ(first, 258);
    EXPECT_EQ(t.l, -2);
    EXPECT_EQ(t.w, 3);
    EXPECT_EQ(t.d, 1.0);
    EXPECT_EQ(t.f, 1.0f);
    EXPECT_EQ(byte, 1);
    EXPECT_EQ(error_of(f), 0u);
    KxObjectDelete(f);
}

// A value cut by the end of the file fails with the end-of-file number, even
// when errno still holds the number of an earlier, unrelated failure.
TEST_F(FileTest, EndOfFileInsideAValueGivesTheTruncationNumber) {
    // The length is given explicitly. Two bytes are too few for the four that a long needs.
    write_file("short.bin", std::string("\x01\x02", 2));
    KxOBJ f = open("short.bin", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(open("missing.bin", "rb"), nullptr); // leaves ENOENT behind
    KxLONG v = 77;
    EXPECT_EQ(KxFileCall(f, KxFM_READLONG, &v), 0u);
    // A read that fails leaves the caller's variable as it was.
    EXPECT_EQ(v, 77);
    EXPECT_EQ(error_of(f), KxFERR_TRUNCATED);
    EXPECT_EQ(error_text(KxFERR_TRUNCATED, "short.bin"),
              "File seems to be truncated: \n short.bin");
    KxObjectDelete(f);

    write_file("five.bin", "12345");
    f = open("five.bin", "rb");
    char buffer[8];
    KxULONG actual = 0;
    // A short read answers 0 even though bytes arrived. KxFA_Actual tells how many of the eight
    // were stored, here 5.
    EXPECT_EQ(KxSendMsg(f, KxFM_READ, KxFA_Buffer, buffer, KxFA_Length, 8, KxFA_Actual, &actual,
                        KxTAG_END),
              0u);
    EXPECT_EQ(actual, 5u);
    EXPECT_EQ(error_of(f), KxFERR_TRUNCATED);
    KxObjectDelete(f);
}

TEST_F(FileTest, ReadStrStopsAtTerminatorLimitOrEnd) {
    write_file("s.bin", std::string("ab\0c", 4));
    KxOBJ f = open("s.bin", "rb");
    char b[8];
    // The filling shows which bytes were written: whatever the read does not store stays 'x'.
    std::memset(b, 'x', sizeof b);
    EXPECT_EQ(KxSendMsg(f, KxFM_READSTR, KxFA_Buffer, b, KxFA_Length, 4, KxTAG_END), 3u);
    EXPECT_EQ(std::string(b, 3), std::string("ab\0", 3));
    // The terminator was consumed along with "ab", so the next character is the one right behind
    // it.
    EXPECT_EQ(KxFileCall(f, KxFM_GETC, 0), static_cast<KxTAGDATA>('c'));
    EXPECT_EQ(error_of(f), 0u);
    // At the end: a terminator is stored, counted and the error set.
    EXPECT_EQ(KxSendMsg(f, KxFM_READSTR, KxFA_Buffer, b, KxFA_Length, 4, KxTAG_END), 1u);
    EXPECT_EQ(b[0], '\0');
    EXPECT_EQ(error_of(f), KxFERR_TRUNCATED);
    KxObjectDelete(f);

    write_file("abc.bin", "abc");
    f = open("abc.bin", "rb");
    std::memset(b, 'x', sizeof b);
    // When the limit is reached first, no terminator is added. Two characters are stored, the
    // third byte of the buffer is still 'x', and 'c' stays in the file.
    EXPECT_EQ(KxSendMsg(f, KxFM_READSTR, KxFA_Buffer, b, KxFA_Length, 2, KxTAG_END), 2u);
    EXPECT_EQ(std::string(b, 3), "abx");
    EXPECT_EQ(KxFileCall(f, KxFM_GETC, 0), static_cast<KxTAGDATA>('c'));
    KxObjectDelete(f);
}

TEST_F(FileTest, CharactersLinesAndItems) {
    KxOBJ f = open("lines.txt", "w");
    EXPECT_EQ(KxFileCall(f, KxFM_PUTC, 0x1FF), 0xFFu); // the low 8 bits
    EXPECT_EQ(KxFileCall(f, KxFM_PUTS, "\nline one\nline two"), 1u);
    const KxUWORD items[3] = {1, 2, 3};
    // The first parameter is the size of an item and the second the number of items. The answer
    // counts items, not bytes.
    EXPECT_EQ(KxFileCall(f, KxFM_FWRITE, sizeof(KxUWORD), 3, items), 3u);
    EXPECT_EQ(KxFileCall(f, KxFM_FLUSH, 0), 0u);
    EXPECT_EQ(KxFileCall(f, KxFM_FERROR, 0), 0u);
    KxObjectDelete(f);

    f = open("lines.txt", "r");
    EXPECT_EQ(KxFileCall(f, KxFM_GETC, 0), 0xFFu);
    EXPECT_EQ(KxFileCall(f, KxFM_GETC, 0), static_cast<KxTAGDATA>('\n'));
    // Six bytes hold five characters and the terminator, so the line is cut after "line " and the
    // next call goes on in the middle of it.
    char line[6];
    EXPECT_EQ(KxSendMsg(f, KxFM_GETS, KxFA_Buffer, line, KxFA_Length, sizeof line, KxTAG_END),
              kx::word(line));
    EXPECT_STREQ(line, "line ");
    char rest[32];
    KxSendMsg(f, KxFM_GETS, KxFA_Buffer, rest, KxFA_Length, sizeof rest, KxTAG_END);
    EXPECT_STREQ(rest, "one\n");
    // The second line has no newline, and the raw items follow it directly. A length of 9 allows
    // exactly its 8 characters and the terminator, so none of the item bytes are taken.
    EXPECT_EQ(KxSendMsg(f, KxFM_GETS, KxFA_Buffer, rest, KxFA_Length, 9, KxTAG_END),
              kx::word(rest));
    EXPECT_STREQ(rest, "line two");
    KxUWORD back[4] = {};
    // Four items are asked for, but only three are left in the file.
    EXPECT_EQ(KxFileCall(f, KxFM_FREAD, sizeof(KxUWORD), 4, back), 3u); // whole items only
    EXPECT_EQ(back[2], 3);
    EXPECT_EQ(error_of(f), 0u); // FREAD sets no error
    EXPECT_EQ(KxSendMsg(f, KxFM_GETS, KxFA_Buffer, rest, KxFA_Length, sizeof rest, KxTAG_END),
              0u);
    EXPECT_EQ(KxFileCall(f, KxFM_GETC, 0), kMinusOne);
    KxObjectDelete(f);
}

TEST_F(FileTest, ScanTakesTenPointersAndRefusesEleven) {
    write_file("n.txt", "1 2 3 4 5 6 7 8 9 10 11");
    KxOBJ f = open("n.txt", "r");
    int v[11] = {};
    // Eleven conversions come with eleven pointers, one more than the operation passes on, so it
    // refuses the call before it reads.
    EXPECT_EQ(KxSendMsg2(f, KxFM_SCAN, "%d %d %d %d %d %d %d %d %d %d %d", KxFA_ScanArg, &v[0],
                         KxFA_ScanArg, &v[1], KxFA_ScanArg, &v[2], KxFA_ScanArg, &v[3],
                         KxFA_ScanArg, &v[4], KxFA_ScanArg, &v[5], KxFA_ScanArg, &v[6],
                         KxFA_ScanArg, &v[7], KxFA_ScanArg, &v[8], KxFA_ScanArg, &v[9],
                         KxFA_ScanArg, &v[10], KxTAG_END),
              0u);
    EXPECT_EQ(texts(), std::vector<std::string>{"Too many parameters"});
    EXPECT_EQ(v[0], 0); // nothing read
    // The position has not moved after the refusal, so this scan starts at the first number and
    // gives v[i] the value i + 1.
    EXPECT_EQ(KxSendMsg2(f, KxFM_SCAN, "%d %d %d %d %d %d %d %d %d %d", KxFA_ScanArg, &v[0],
                         KxFA_ScanArg, &v[1], KxFA_ScanArg, &v[2], KxFA_ScanArg, &v[3],
                         KxFA_ScanArg, &v[4], KxFA_ScanArg, &v[5], KxFA_ScanArg, &v[6],
                         KxFA_ScanArg, &v[7], KxFA_ScanArg, &v[8], KxFA_ScanArg, &v[9],
                         KxTAG_END),
              10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], i + 1);
    EXPECT_EQ(KxSendMsg2(f, KxFM_SCAN, "%d", KxFA_ScanArg, &v[10], KxTAG_END), 1u);
    // All eleven numbers have been read, so there is nothing left to convert and the scan gives
    // the end-of-file answer instead of a count.
    EXPECT_EQ(KxSendMsg2(f, KxFM_SCAN, "%d", KxFA_ScanArg, &v[10], KxTAG_END), kMinusOne);
    KxObjectDelete(f);
}

// ---------------------------------------------------------------------------
// Position

// A sparse file: seek and tell beyond 4 GiB keep every bit of the offset.
TEST_F(FileTest, SeekAndTellPastFourGigabytes) {
    // This is 5 GiB + 3, or 0x140000003. An offset cut to 32 bits would become 0x40000003, and the
    // comparisons below would show it.
    const long long far = (5LL << 30) + 3;
    KxOBJ f = open("big.bin", "wb");
    ASSERT_EQ(seek(f, far, SEEK_SET), 0u);
    EXPECT_EQ(tell(f), static_cast<KxTAGDATA>(far));
    EXPECT_EQ(KxFileCall(f, KxFM_WRITELONG, 0x01020304), 1u);
    EXPECT_EQ(tell(f), static_cast<KxTAGDATA>(far + 4));
    KxObjectDelete(f);

    KxFILESTATUS status{};
    EXPECT_EQ(call_class(KxFM_STATUS, "big.bin", &status), 1u);
    // The status structure holds the size in 32 bits, so a larger file is given as the largest
    // value and not as the low bits of its size.
    EXPECT_EQ(status.size, 0xFFFFFFFFu); // does not fit 32 bits

    f = open("big.bin", "rb");
    // The file ends four bytes after the far offset, so going back 4 from the end lands exactly on
    // it.
    ASSERT_EQ(seek(f, -4, SEEK_END), 0u);
    EXPECT_EQ(tell(f), static_cast<KxTAGDATA>(far));
    ASSERT_EQ(seek(f, -far, SEEK_CUR), 0u);
    EXPECT_EQ(tell(f), 0u);
    ASSERT_EQ(seek(f, far, SEEK_CUR), 0u);
    KxLONG v = 0;
    EXPECT_EQ(KxFileCall(f, KxFM_READLONG, &v), 1u);
    EXPECT_EQ(v, 0x01020304);
    // A position before the start of the file is refused with -1.
    EXPECT_EQ(seek(f, -1, SEEK_SET), kMinusOne);
    KxObjectDelete(f);
}

// The position follows reads inside and across the stream's buffer,
// seeks both ways, and writes before and after they are flushed.
TEST_F(FileTest, TellFollowsReadsSeeksAndWrites) {
    std::string bytes(200000, '\0');
    // Without the i / 251 part the bytes would repeat every 256 places, and a read that is off by
    // a multiple of 256 would still match.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    write_file("t.bin", bytes);
    KxOBJ f = open("t.bin", "r+b");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(tell(f), 0u);
    EXPECT_EQ(read(f, 10), bytes.substr(0, 10));
    EXPECT_EQ(tell(f), 10u);
    ASSERT_EQ(seek(f, 70000, SEEK_SET), 0u);
    EXPECT_EQ(tell(f), 70000u);
    EXPECT_EQ(read(f, 5), bytes.substr(70000, 5));
    EXPECT_EQ(tell(f), 70005u);
    // The step is relative to the position seen by the caller, 70005, and not to how far the
    // stream has read ahead. It must give 70002.
    ASSERT_EQ(seek(f, -3, SEEK_CUR), 0u);
    EXPECT_EQ(tell(f), 70002u);
    EXPECT_EQ(read(f, 65536), bytes.substr(70002, 65536));
    EXPECT_EQ(tell(f), 70002u + 65536);
    // The position is 70002 + 65536 = 135538. The byte goes through unsigned char, because a value
    // above 127 would otherwise be sign-extended and differ from the character returned.
    EXPECT_EQ(KxFileCall(f, KxFM_GETC, 0), static_cast<KxTAGDATA>(static_cast<unsigned char>(bytes[135538])));
    EXPECT_EQ(tell(f), 135539u);
    // Between reading and writing on one stream, C requires a seek. This one also sets the place
    // where "abc" goes.
    ASSERT_EQ(seek(f, 100, SEEK_SET), 0u);
    EXPECT_EQ(write(f, "abc"), 1u);
    EXPECT_EQ(tell(f), 103u);
    // The flush is needed before the read below, since output may not be followed directly by
    // input on the same stream. It must not change the position either.
    EXPECT_EQ(KxFileCall(f, KxFM_FLUSH, 0), 0u);
    EXPECT_EQ(tell(f), 103u);
    EXPECT_EQ(read(f, 2), bytes.substr(103, 2));
    EXPECT_EQ(tell(f), 105u);
    ASSERT_EQ(seek(f, 99, SEEK_SET), 0u);
    // The read starts one byte before the written text and ends one byte after it, so it shows
    // that "abc" replaced exactly bytes 100 to 102.
    EXPECT_EQ(read(f, 5), bytes.substr(99, 1) + "abc" + bytes.substr(103, 1));
    EXPECT_EQ(tell(f), 104u);
    KxObjectDelete(f);
}

// A stream without a position answers -1, not 0.
TEST_F(FileTest, TellOnAStreamThatCannotTell) {
    // A FIFO has no file position, so the system refuses both tell and seek on it.
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    // With a reader at the other end, opening for writing does not wait.
    int reader = ::open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    KxOBJ f = open("pipe", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(tell(f), kMinusOne);
    EXPECT_EQ(seek(f, 0, SEEK_SET), kMinusOne);
    // The failed seek is recorded on the object, and as the system's reason has no number of its
    // own, it gets the general one.
    EXPECT_EQ(error_of(f), KxFERR_UNKNOWN);
    KxObjectDelete(f);
    close(reader);
}

// ---------------------------------------------------------------------------
// Creation

TEST_F(FileTest, BackslashesOfTheNameBecomeSlashesInPlace) {
    ASSERT_EQ(mkdir("dir", 0755), 0);
    ASSERT_EQ(mkdir("dir/sub", 0755), 0);
    write_file("dir/sub/f.txt", "x");
    // The name has to be a writable array and not a literal, because creating the object changes
    // its characters.
    char name[] = "dir\\sub\\f.txt";
    KxOBJ f = open(name, "r");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(name, "dir/sub/f.txt");
    KxTAGDATA path = 0, stream = 0;
    EXPECT_EQ(KxGetAttrs(f, KxFA_Name, &path, KxRA_SysObject, &stream, KxTAG_END), 0u);
    EXPECT_STREQ(reinterpret_cast<const char *>(path), "dir/sub/f.txt");
    // KxRA_SysObject gives the C stream itself. The stream still belongs to the file object, so it
    // is read here but not closed.
    EXPECT_EQ(std::fgetc(reinterpret_cast<FILE *>(stream)), 'x');
    KxObjectDelete(f);
}

// Entries a;;b/ for x/y/f.tga: a/f.tga, then f.tga, then b/f.tga.
TEST_F(FileTest, SearchPathTriesEachEntryWithTheBaseName) {
    ASSERT_EQ(mkdir("a", 0755), 0);
    ASSERT_EQ(mkdir("b", 0755), 0);
    write_file("b/f.tga", "B");
    // The rows depend on their order. Each step adds a file that the search reaches earlier than
    // the one before, so b/f.tga is found first, then f.tga, then a/f.tga, while the older files
    // still exist.
    struct {
        const char *expect;
        void (*prepare)();
    } cases[] = {{"b/f.tga", [] {}},
                 {"f.tga", [] { write_file("f.tga", "."); }},
                 {"a/f.tga", [] { write_file("a/f.tga", "A"); }}};
    for (const auto &c : cases) {
        c.prepare();
        char full[KxFILE_PATHSIZE] = "";
        // The odd start value shows that the error variable is written only when the creation
        // fails.
        KxULONG error = 12345;
        // The array is made anew in each round, because opening turns its backslash into a slash.
        char name[] = "x\\y/f.tga";
        KxOBJ f = KxObjectCreate(KxFILE_CLID, KxFA_Name, name, KxFA_Mode, "rb", KxFA_SearchPath,
                                 "a;;b/", KxFA_FullPath, full, KxRA_Error, &error, KxTAG_END);
        ASSERT_NE(f, nullptr) << c.expect;
        EXPECT_STREQ(full, c.expect);
        KxTAGDATA path = 0;
        KxGetAttrs(f, KxFA_Name, &path, KxTAG_END);
        EXPECT_STREQ(reinterpret_cast<const char *>(path), c.expect);
        EXPECT_EQ(error, 12345u); // untouched
        EXPECT_EQ(error_of(f), 0u);
        KxObjectDelete(f);
    }
    KxULONG error = 0;
    // No entry holds the file, so the creation fails and gives the number for a missing file.
    EXPECT_EQ(KxObjectCreate(KxFILE_CLID, KxFA_Name, "g.tga", KxFA_Mode, "rb", KxFA_SearchPath,
                             "a;b", KxRA_Error, &error, KxTAG_END),
              nullptr);
    EXPECT_EQ(error, KxFERR_NOENT);
}

TEST_F(FileTest, NamesThatAreEmptyOrDoNotFitAreRefused) {
    KxULONG error = 0;
    EXPECT_EQ(open("", "r", &error), nullptr);
    EXPECT_EQ(error, KxFERR_NOENT);
    error = 0;
    EXPECT_EQ(open(nullptr, "r", &error), nullptr);
    EXPECT_EQ(error, KxFERR_NOENT);
    // The longest name that fits leaves one byte of KxFILE_PATHSIZE for the terminator. One more
    // character no longer fits.
    std::string longest(KxFILE_PATHSIZE - 1, 'n'), too_long(KxFILE_PATHSIZE, 'n');
    write_file(longest, "ok");
    // The mode is "w", so a name that was wrongly cut instead of refused would create a file here.
    EXPECT_EQ(open(too_long.c_str(), "w", &error), nullptr);
    EXPECT_EQ(error, KxFERR_NOENT);
    KxOBJ f = open(longest.c_str(), "r", &error);
    ASSERT_NE(f, nullptr);
    KxObjectDelete(f);
    EXPECT_EQ(KxClassFind(KxFILE_CLID)->total_instances, 0u); // refused ones freed too
}

TEST_F(FileTest, MissingModeReads) {
    write_file("m.txt", "m");
    KxOBJ f = KxObjectCreate(KxFILE_CLID, KxFA_Name, "m.txt", KxTAG_END);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(KxFileCall(f, KxFM_GETC, 0), static_cast<KxTAGDATA>('m'));
    KxObjectDelete(f);
}

TEST_F(FileTest, AttributesAndTheLastUnhandledTag) {
    write_file("x", "");
    KxOBJ f = open("x", "r");
    // The stored error number can also be set from outside, and it then reads back like one set by
    // a failed operation.
    EXPECT_EQ(KxSetAttrs(f, KxRA_Error, KxFERR_NOSPACE, KxTAG_END), 0u);
    EXPECT_EQ(error_of(f), KxFERR_NOSPACE);
    KxTAGDATA name = 0, unknown = 0;
    KxTAG get[] = {{KxRA_Name, kx::word(&name)},
                   {KxATTRNUM(KxFILE_CLID, 99), kx::word(&unknown)},
                   {KxTAG_END, 0}};
    // The answer is the address of the item that no class handled, here the second one. A result
    // of 0 means that all items were handled.
    EXPECT_EQ(KxSendMsgA(f, KxRM_GET, 0, 0, get), kx::word(&get[1]));
    // KxRA_Name and KxFA_Name are different attributes: the first is the name of the object, the
    // second the path of the file.
    EXPECT_EQ(name, 0u); // the root's object name: none
    KxObjectDelete(f);
}

// ---------------------------------------------------------------------------
// Error numbers and their texts

TEST_F(FileTest, MissingFile) {
    KxULONG error = 0;
    EXPECT_EQ(open("missing.bin", "rb", &error), nullptr);
    EXPECT_EQ(error, KxFERR_NOENT);
    EXPECT_EQ(error_text(error, "missing.bin"), "No such file or directory:\n missing.bin");
}

// Root reads anything, so the attempt runs in a child that has given up its
// privileges.  The search path is not tried for a file that exists.
TEST_F(FileTest, UnreadableFile) {
    write_file("secret", "s");
    ASSERT_EQ(chmod("secret", 0600), 0);
    // The child's new user must be able to enter the test directory. Otherwise the failure would
    // come from the directory and not from the file.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir("open", 0755), 0);
    write_file("open/secret", "o");
    // This copy can be read by anyone. If the search path were tried after the refusal, the file
    // would open and the child would answer 101.
    ASSERT_EQ(chmod("open/secret", 0644), 0);
    int code = in_child([] {
        // The group has to be changed first, because after setuid the process no longer has the
        // right to change it.
        if (setgid(65534) != 0 || setuid(65534) != 0) return 100;
        KxULONG error = 0;
        KxOBJ f = KxObjectCreate(KxFILE_CLID, KxFA_Name, "secret", KxFA_Mode, "rb",
                                 KxFA_SearchPath, "open", KxRA_Error, &error, KxTAG_END);
        // The error is passed on as its distance from KxFERR_NONE, a small number that differs
        // from 100 for a failed preparation and 101 for a file that opened after all.
        return f ? 101 : static_cast<int>(error - KxFERR_NONE);
    });
    EXPECT_EQ(code, KxFERR_ACCESS - KxFERR_NONE);
    EXPECT_EQ(error_text(KxFERR_ACCESS, "secret"),
              "Permission denied for file or directory:\n secret");
}

// A folder is refused in every mode, also for reading, where the system
// would open it.
TEST_F(FileTest, DirectoryOpenedAsAFile) {
    ASSERT_EQ(mkdir("d", 0755), 0);
    for (const char *mode : {"w", "r", "rb"}) {
        KxULONG error = 0;
        EXPECT_EQ(open("d", mode, &error), nullptr) << mode;
        EXPECT_EQ(error, KxFERR_ISDIR) << mode;
    }
    EXPECT_EQ(error_text(KxFERR_ISDIR, "d"), "Can not open a directory:\n d");
    // The objects of the refused creations have been freed as well, so none is left for the caller
    // to delete.
    EXPECT_EQ(KxClassFind(KxFILE_CLID)->total_instances, 0u);
}

// Input is read from plain files only: a FIFO (with or without a writer), a
// device and a socket are refused at once in every reading mode, each with
// the number that names what it is, and so is the same path through the
// descriptor-level open that readers outside the class use.
TEST_F(FileTest, OnlyPlainFilesAreRead) {
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = dir.path() + "/sock";
    // The length must be checked before the copy, because sun_path is an array of fixed size and
    // strcpy does not know where it ends.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    // Binding creates the socket's entry in the directory, which the table below opens as "sock".
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    write_file("plain", "p");
    const struct {
        const char *path;
        KxULONG error;
        const char *text;
    } cases[] = {
        {"fifo", KxFERR_FIFO, "fifo is a FIFO"},
        {"/dev/null", KxFERR_DEVICE, "/dev/null is a device"},
        {"/dev/zero", KxFERR_DEVICE, "/dev/zero is a device"},
        {"sock", KxFERR_SOCKET, "sock is a socket"},
        {"d", KxFERR_ISDIR, "Can not open a directory:\n d"},
        {"plain", 0, ""},
    };
    // The folder for the "d" row only has to exist before the loop, since the table holds no more
    // than its name.
    ASSERT_EQ(mkdir("d", 0755), 0);
    // The first round runs without a writer at the FIFO and the second with one. In the first, a
    // plain blocking open for reading would wait forever.
    for (int writer : {-1, 1}) {
        // A writer already at the FIFO changes nothing.
        int w = writer < 0 ? -1 : ::open("fifo", O_RDWR | O_NONBLOCK);
        for (const auto &c : cases) {
            for (const char *mode : {"r", "rb", "r+"}) {
                SCOPED_TRACE(std::string(c.path) + " " + mode);
                KxULONG error = 0;
                KxOBJ f = open(c.path, mode, &error);
                // An object is expected only for the row whose error is 0. In that row the error
                // variable must also keep its 0.
                EXPECT_EQ(f != nullptr, c.error == 0);
                EXPECT_EQ(error, c.error);
                if (f) KxObjectDelete(f);
            }
            KxULONG error = 0;
            // This function returns a descriptor, or a negative number with the reason stored in
            // error. The caller has to close the descriptor.
            const int d = KxOpenPlainFile(c.path, &error);
            EXPECT_EQ(d >= 0, c.error == 0) << c.path;
            EXPECT_EQ(error, c.error) << c.path;
            if (d >= 0) {
                // Handed out blocking, as a reader expects.
                EXPECT_EQ(fcntl(d, F_GETFL) & O_NONBLOCK, 0);
                close(d);
            }
            if (c.error) {
                EXPECT_EQ(error_text(c.error, c.path), c.text);
            }
        }
        if (w >= 0) close(w);
    }
    close(listener);
    EXPECT_EQ(KxClassFind(KxFILE_CLID)->total_instances, 0u);
}

// A name longer than the system takes names no file.
TEST_F(FileTest, NameTooLongForTheSystem) {
    // All 300 characters form a single path component, while the usual Linux file systems allow
    // 255. The answer is the number for a missing file and not the one for an unknown error.
    std::string name(300, 'n');
    KxULONG error = 0;
    EXPECT_EQ(open(name.c_str(), "rb", &error), nullptr);
    EXPECT_EQ(error, KxFERR_NOENT);
}

// A read-only file system of the child's own: a mount namespace with a
// read-only tmpfs.  Where the system allows no namespace the case is skipped.
TEST_F(FileTest, ReadOnlyFileSystem) {
    ASSERT_EQ(mkdir("ro", 0755), 0);
    int code = in_child([] {
        // The first call needs privileges. Without them, a new user namespace is tried along with
        // the mount namespace, since it grants the right to mount inside it.
        if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return 200;
        // The mounts are made private first, so that the tmpfs mounted next does not spread to the
        // namespace of the parent.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 200;
        if (mount("none", "ro", "tmpfs", MS_RDONLY, nullptr) != 0) return 200;
        KxULONG error = 0;
        KxOBJ f = open("ro/new.bin", "wb", &error);
        return f ? 101 : static_cast<int>(error - KxFERR_NONE);
    });
    // The text does not depend on the child, so it is checked before the skip and holds on systems
    // without namespaces too.
    EXPECT_EQ(error_text(KxFERR_ROFS, "ro/new.bin"), "Can not write on a read only file system");
    if (code == 200) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(code, KxFERR_ROFS - KxFERR_NONE);
}

// A file-size limit in a child: the write beyond it fails with EFBIG.
TEST_F(FileTest, FileTooBig) {
    int code = in_child([] {
        // By default this signal ends the process. Once it is ignored, the write returns with
        // EFBIG and can be reported.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        // The limit applies to the whole process and cannot be raised again without privileges, so
        // it is set in a child and the other tests are not affected.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
        KxOBJ f = open("big.bin", "wb");
        if (!f) return 101;
        // The block is twice the limit of 4096 bytes, so it cannot be written whole.
        std::string block(8192, 'b');
        if (write(f, block)) return 102;
        return static_cast<int>(error_of(f) - KxFERR_NONE);
    });
    EXPECT_EQ(code, KxFERR_TOOBIG - KxFERR_NONE);
    EXPECT_EQ(error_text(KxFERR_TOOBIG, "big.bin"), "File is getting too big: \n big.bin");
}

// A full disk shows on a write larger than the stream's buffer at once, and
// on a small one when it is flushed.
TEST_F(FileTest, FullDisk) {
    // Devices are refused for reading only, so this one opens. On Linux, /dev/full answers each
    // write with the error of a full disk.
    KxOBJ f = open("/dev/full", "wb");
    ASSERT_NE(f, nullptr);
    std::string block(1 << 16, 'b');
    // The 99 is smaller than the block, so the comparison below holds only if KxFA_Actual does not
    // claim the whole length.
    KxULONG actual = 99;
    EXPECT_EQ(KxSendMsg(f, KxFM_WRITE, KxFA_Buffer, block.data(), KxFA_Length, block.size(),
                        KxFA_Actual, &actual, KxTAG_END),
              0u);
    EXPECT_LT(actual, block.size());
    EXPECT_EQ(error_of(f), KxFERR_NOSPACE);
    KxObjectDelete(f);

    f = open("/dev/full", "wb");
    // Four bytes fit in the stream's buffer, so the write succeeds. A caller who needs to know
    // that the data was stored has to check the flush.
    EXPECT_EQ(KxFileCall(f, KxFM_WRITELONG, 1), 1u); // buffered
    EXPECT_EQ(KxFileCall(f, KxFM_FLUSH, 0), kMinusOne);
    EXPECT_EQ(error_of(f), KxFERR_NOSPACE);
    EXPECT_NE(KxFileCall(f, KxFM_FERROR, 0), 0u);
    KxObjectDelete(f);
    EXPECT_EQ(error_text(KxFERR_NOSPACE, "/dev/full"), "No more space left on disk");
}

// Any other system error: a path through a plain file.
TEST_F(FileTest, OtherSystemError) {
    write_file("plain", "");
    KxULONG error = 0;
    // A path that goes through a plain file fails with ENOTDIR, for which the class has no number
    // of its own.
    EXPECT_EQ(open("plain/x", "r", &error), nullptr);
    EXPECT_EQ(error, KxFERR_UNKNOWN);
    EXPECT_EQ(error_text(error, "plain/x"), "Unknown system error");
}

TEST_F(FileTest, ErrorStringOfANumberWithoutText) {
    // The old text shows that the buffer is emptied when the number has no entry, so the caller
    // does not print a stale message.
    char text[KxFILE_ERRORSTRING_SIZE] = "old";
    // call_class passes 0 as the second parameter, which is where this message expects the buffer.
    EXPECT_EQ(call_class(KxFM_CREATEERRORSTRING, 4242, nullptr), 0u); // no buffer
    KxCLASS *file = KxClassFind(KxFILE_CLID);
    EXPECT_EQ(KxFileCall(&file->object, KxFM_CREATEERRORSTRING, 4242, text, "x"), 0u);
    EXPECT_STREQ(text, "");
    // The text for this number has no place for a name, so a null argument does no harm.
    EXPECT_EQ(error_text(KxFERR_NONE, nullptr), "No error");
}

// A text that another module entered under a number and that asks for more
// than the file's name is reported and given as it stands, never used as a
// format.
TEST_F(FileTest, ErrorTextThatIsNoFormatForANameIsShownAsItStands) {
    // The array is static because the database keeps the pointer it is given, so the text must
    // live as long as its entry.
    static const char kBad[] = "%s lost %d of %n";
    KxSendClassMsgA(KxERRDB_CLID, KxEDM_REGISTERERROR, 9100, 0,
                    reinterpret_cast<KxTAG *>(const_cast<char *>(kBad)));
    EXPECT_EQ(error_text(9100, "scene.kxd"), kBad);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].source, "kxfile");
    // The report has to name the number, so that the entry with the unsuitable text can be found.
    EXPECT_NE(reports()[0].text.find("9100"), std::string::npos) << reports()[0].text;
}

// The text is cut to the documented size, whatever the argument's length.
TEST_F(FileTest, ErrorStringIsBounded) {
    std::string argument(3000, 'a');
    // The 16 extra bytes stand behind the documented size. The first of them must still be 'z'
    // after the call, which shows that the terminator is the last byte written.
    char text[KxFILE_ERRORSTRING_SIZE + 16];
    std::memset(text, 'z', sizeof text);
    KxCLASS *file = KxClassFind(KxFILE_CLID);
    EXPECT_EQ(KxFileCall(&file->object, KxFM_CREATEERRORSTRING, KxFERR_NOENT, text,
                         argument.c_str()),
              1u);
    EXPECT_EQ(std::strlen(text), KxFILE_ERRORSTRING_SIZE - 1u);
    EXPECT_EQ(text[KxFILE_ERRORSTRING_SIZE], 'z');
}

// ---------------------------------------------------------------------------
// Copy, remove and the file system

TEST_F(FileTest, CopyLeavesNoTemporaryFile) {
    write_file("src", std::string(10000, 's'));
    // The destination already has its final contents when the call returns, and the file with
    // "_temp" added to its name is gone.
    EXPECT_EQ(call_class(KxFM_COPYFILE, "src", "dst"), 1u);
    EXPECT_EQ(read_file("dst"), std::string(10000, 's'));
    EXPECT_NE(access("dst_temp", F_OK), 0);
    // The same file under another name keeps its contents.
    EXPECT_EQ(call_class(KxFM_COPYFILE, "src", "./src"), 1u);
    // The two names differ as strings but mean one file, so opening the destination for writing
    // directly would have emptied the source.
    EXPECT_EQ(read_file("src"), std::string(10000, 's'));
    // Equal names: nothing is done.
    EXPECT_EQ(call_class(KxFM_COPYFILE, "src", "src"), 0u);
    // The missing source is noticed before the destination is touched, so the earlier copy
    // survives.
    EXPECT_EQ(call_class(KxFM_COPYFILE, "missing", "dst"), 0u);
    EXPECT_EQ(read_file("dst"), std::string(10000, 's'));
}

// A source that opens but cannot be read, and a destination whose close
// fails, are failures: no success, no temporary file left.
TEST_F(FileTest, CopyFailuresAreNotSuccesses) {
    ASSERT_EQ(mkdir("adir", 0755), 0);
    // A directory can be opened for reading, but the first read from it fails. Without a check for
    // read errors this would pass for an empty file.
    EXPECT_EQ(call_class(KxFM_COPYFILE, "adir", "dst"), 0u);
    EXPECT_NE(access("dst_temp", F_OK), 0);

    write_file("src", "small");
    // The link leads to a device that takes no data. The five bytes of the source fit in the
    // stream's buffer, so the error shows only when that buffer is written out.
    ASSERT_EQ(symlink("/dev/full", "full"), 0);
    EXPECT_EQ(call_class(KxFM_COPYFILE, "src", "full"), 0u);
    EXPECT_NE(access("full_temp", F_OK), 0);
}

TEST_F(FileTest, RemoveDeletesFileAndObject) {
    KxOBJ f = open("gone.bin", "wb");
    KxFileCall(f, KxFM_WRITELONG, 1);
    // This message deletes the object along with the file, so f must not be used or deleted after
    // it.
    EXPECT_EQ(KxFileCall(f, KxFM_REMOVE, 0), 0u);
    EXPECT_NE(access("gone.bin", F_OK), 0);
    EXPECT_EQ(KxClassFind(KxFILE_CLID)->total_instances, 0u);
}

TEST_F(FileTest, FileSystemOperationsOnTheClass) {
    // The mask is fixed so that the permission bits do not depend on the user's settings: 0777
    // without 022 is 0755.
    umask(022);
    EXPECT_EQ(call_class(KxFM_MAKEDIR, 0, "made"), 1u);
    struct stat st;
    ASSERT_EQ(stat("made", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // Making a directory that already exists is a failure, not a success without effect.
    EXPECT_EQ(call_class(KxFM_MAKEDIR, 0, "made"), 0u);
    write_file("made/f", "12345");
    KxFILESTATUS status{};
    EXPECT_EQ(call_class(KxFM_STATUS, "made/f", &status), 1u);
    ASSERT_EQ(stat("made/f", &st), 0);
    EXPECT_EQ(status.size, 5u);
    EXPECT_EQ(status.mtime, static_cast<KxULONG>(st.st_mtime));
    EXPECT_EQ(status.ctime, static_cast<KxULONG>(st.st_ctime));
    // The values 1, 2, 3 are markers. A status that cannot be read must not overwrite the caller's
    // structure.
    KxFILESTATUS untouched{1, 2, 3};
    EXPECT_EQ(call_class(KxFM_STATUS, "made/none", &untouched), 0u);
    EXPECT_EQ(untouched.size, 1u);
    // The directory still holds a file, so it is kept. It can be removed further down, once that
    // file is gone.
    EXPECT_EQ(call_class(KxFCM_REMOVEDIR, 0, "made"), 0u); // not empty
    EXPECT_EQ(call_class(KxFM_RENAME, "made/f", "made/g"), 1u);
    EXPECT_EQ(read_file("made/g"), "12345");
    EXPECT_EQ(call_class(KxFM_REMOVEFILE, 0, "made/g"), 1u);
    EXPECT_EQ(call_class(KxFM_REMOVEFILE, 0, "made/g"), 0u);
    EXPECT_EQ(call_class(KxFCM_REMOVEDIR, 0, "made"), 1u);
    EXPECT_NE(access("made", F_OK), 0);

    char host[256];
    EXPECT_EQ(call_class(KxFM_GETHOSTNAME, sizeof host, host), 1u);
    char expected[256];
    gethostname(expected, sizeof expected);
    EXPECT_STREQ(host, expected);
    // Neither byte is a terminator at the start, so the zero found in the second one must come
    // from the call.
    char tiny[2] = {'x', 'x'};
    // A host name of one character fits in two bytes together with its terminator, so failure is
    // expected only for a longer one.
    if (std::strlen(expected) > 1) {
        EXPECT_EQ(call_class(KxFM_GETHOSTNAME, sizeof tiny, tiny), 0u);
    }
    EXPECT_EQ(tiny[1], '\0'); // always terminated
}

// ---------------------------------------------------------------------------
// Path helpers

TEST(FilePaths, DirectoryAndFileNameOfPath) {
    // A path without a separator lies in ".", a file in the root has an empty directory part, and
    // a path that ends in a slash has an empty name. Backslashes separate too, and they become
    // slashes in the directory part.
    const struct {
        const char *path, *directory, *name;
    } cases[] = {{"a/b/c", "a/b", "c"},     {"c", ".", "c"},       {"/c", "", "c"},
                 {"a\\b\\c", "a/b", "c"},  {"a\\b/c", "a/b", "c"}, {"a/b\\c", "a/b", "c"},
                 {"a/", "a", ""}};
    for (const auto &c : cases) {
        char directory[32];
        EXPECT_EQ(KxDirectoryOfPath(c.path, directory), directory);
        EXPECT_STREQ(directory, c.directory) << c.path;
        EXPECT_STREQ(KxFileNameOfPath(c.path), c.name) << c.path;
        // The name is not a copy but a pointer into the given path. For "a/b/c" it is the path
        // plus 5 - 1 = 4, so it lives only as long as the path does.
        EXPECT_EQ(KxFileNameOfPath(c.path), c.path + std::strlen(c.path) - std::strlen(c.name));
    }
    EXPECT_EQ(KxIsAbsolutePath("/a"), 1);
    EXPECT_EQ(KxIsAbsolutePath("a/b"), 0);
    EXPECT_EQ(KxIsAbsolutePath(""), 0);
}
