// IFF chunk streams: the bytes of FORM and chunks, reading chunk by chunk,
// either byte order for typed values, the error numbers, and hostile
// lengths.
#include "alloc_failure.h"
#include "file_fixture.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

using kxtest::hex;
using kxtest::read_file;
using kxtest::write_file;

namespace {

constexpr KxULONG kTest = KxIFF_ID('T', 'E', 'S', 'T');
constexpr KxULONG kData = KxIFF_ID('D', 'A', 'T', 'A');

KxTAGDATA begin_read(KxOBJ f, KxULONG *id) { return KxFileCall(f, KxIFFM_BEGINREAD, id); }
KxTAGDATA end_read(KxOBJ f) { return KxFileCall(f, KxIFFM_ENDREAD, 0); }
KxTAGDATA skip(KxOBJ f) { return KxFileCall(f, KxIFFM_SKIP, 0); }
KxTAGDATA begin_write(KxOBJ f, KxULONG id) { return KxFileCall(f, KxIFFM_BEGINWRITE, id); }
KxTAGDATA end_write(KxOBJ f) { return KxFileCall(f, KxIFFM_ENDWRITE, 0); }

// "ID  " + length, most significant byte first.
std::string header(const char *id, KxULONG length) {
    std::string h(id, 4);
    for (int shift = 24; shift >= 0; shift -= 8) h += static_cast<char>(length >> shift);
    return h;
}

// The FORM TEST with one DATA chunk of 01 02 03.
const char *const kFormBytes = "46 4f 52 4d 00 00 00 10 54 45 53 54 "
                               "44 41 54 41 00 00 00 04 01 02 03 00";

struct IffTest : FileTest {
    KxOBJ create(const char *name, const char *mode, KxULONG *id, KxULONG *type,
                 KxULONG *error = nullptr, KxTAGDATA order = 1) {
        return KxObjectCreate(KxIFF_CLID, KxFA_Name, name, KxFA_Mode, mode, KxIFFA_Id, id,
                              KxIFFA_Type, type, KxIFFA_ByteOrder, order, KxRA_Error, error,
                              KxTAG_END);
    }

    void write_form(const char *name) {
        KxULONG id = KxIFF_FORM, type = kTest;
        KxOBJ f = create(name, "wb", &id, &type);
        ASSERT_NE(f, nullptr);
        ASSERT_NE(begin_write(f, kData), 0u);
        ASSERT_EQ(write(f, "\x01\x02\x03"), 1u);
        ASSERT_EQ(end_write(f), kx::word(f));
        KxObjectDelete(f);
    }

    static KxTAGDATA position(KxOBJ f) { return tell(f); }
};

} // namespace

TEST_F(IffTest, FormWithOneChunkCountsThePadByte) {
    write_form("form.iff");
    EXPECT_EQ(hex(read_file("form.iff")), kFormBytes);
    EXPECT_TRUE(reports().empty());
}

TEST_F(IffTest, FormReadsBackChunkByChunk) {
    write_form("form.iff");
    KxULONG id = 0, type = 0;
    KxOBJ f = create("form.iff", "rb", &id, &type);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(id, KxIFF_FORM);
    EXPECT_EQ(type, kTest);
    KxULONG chunk = 0;
    ASSERT_EQ(begin_read(f, &chunk), 1u);
    EXPECT_EQ(chunk, kData);
    EXPECT_EQ(hex(read(f, 3)), "01 02 03");
    EXPECT_EQ(end_read(f), 1u); // the pad byte is read, 4 consumed = length 4
    EXPECT_EQ(position(f), 24u);
    EXPECT_EQ(end_read(f), 1u); // the FORM: type and padded chunk, 16
    EXPECT_EQ(error_of(f), 0u);
    KxObjectDelete(f);
    EXPECT_TRUE(reports().empty());
}

TEST_F(IffTest, EmptyChunkHasNoPad) {
    KxULONG id = KxIFF_LIST;
    KxOBJ f = create("empty.iff", "wb", &id, nullptr);
    ASSERT_NE(begin_write(f, kData), 0u);
    ASSERT_EQ(end_write(f), kx::word(f));
    KxObjectDelete(f);
    EXPECT_EQ(hex(read_file("empty.iff")), "4c 49 53 54 00 00 00 08 44 41 54 41 00 00 00 00");
}

// Typed values reversed, chunk ids and lengths not; the caller's values stay.
TEST_F(IffTest, LittleEndianTypedValuesInsideBigEndianChunks) {
    KxULONG id = KxIFF_FORM, type = kTest;
    KxOBJ f = create("le.iff", "wb", &id, &type, nullptr, 0);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(begin_write(f, kData), 0u);
    double one = 1.0;
    float one32 = 1.0f;
    EXPECT_EQ(KxFileCall(f, KxFM_WRITELONG, 258), 1u);
    EXPECT_EQ(KxFileCall(f, KxFM_WRITEWORD, 258), 1u);
    EXPECT_EQ(KxFileCall(f, KxFM_WRITEFLOAT, &one), 1u);
    EXPECT_EQ(KxFileCall(f, KxFM_WRITEFLOAT32, &one32), 1u);
    EXPECT_EQ(KxFileCall(f, KxFM_WRITEBYTE, 7), 1u);
    EXPECT_EQ(KxFileCall(f, KxFM_WRITESTR, "ab"), 1u);
    EXPECT_EQ(one, 1.0);
    EXPECT_EQ(one32, 1.0f);
    ASSERT_EQ(end_write(f), kx::word(f));
    KxObjectDelete(f);
    EXPECT_EQ(hex(read_file("le.iff")), "46 4f 52 4d 00 00 00 22 54 45 53 54 "
                                        "44 41 54 41 00 00 00 16 "
                                        "02 01 00 00 02 01 00 00 00 00 00 00 f0 3f "
                                        "00 00 80 3f 07 61 62 00");

    KxULONG rid = 0;
    f = create("le.iff", "rb", &rid, nullptr, nullptr, 0);
    ASSERT_NE(f, nullptr);
    KxTAGDATA order = 9;
    KxGetAttrs(f, KxIFFA_ByteOrder, &order, KxTAG_END);
    EXPECT_EQ(order, 0u);
    KxULONG chunk;
    ASSERT_EQ(read(f, 4), "TEST");
    ASSERT_EQ(begin_read(f, &chunk), 1u);
    Typed t;
    EXPECT_TRUE(read_typed(f, &t));
    EXPECT_EQ(t.l, 258);
    EXPECT_EQ(t.w, 258);
    EXPECT_EQ(t.d, 1.0);
    EXPECT_EQ(t.f, 1.0f);
    // The switch works at any time: the same bytes once more, the other way.
    ASSERT_EQ(seek(f, -18, SEEK_CUR), 0u);
    KxSetAttrs(f, KxIFFA_ByteOrder, 1, KxTAG_END);
    KxLONG l = 0;
    EXPECT_EQ(KxFileCall(f, KxFM_READLONG, &l), 1u);
    EXPECT_EQ(l, 0x02010000);
    KxObjectDelete(f);
}

// A creation with "rb" and no id is a plain file object with the switch.
TEST_F(IffTest, WithoutAnIdAStreamIsAPlainFile) {
    write_file("plain.bin", "\x01\x02\x03\x04");
    KxOBJ f = KxObjectCreate(KxIFF_CLID, KxFA_Name, "plain.bin", KxFA_Mode, "rb",
                             KxIFFA_ByteOrder, 0, KxTAG_END);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(position(f), 0u);
    KxLONG v = 0;
    EXPECT_EQ(KxFileCall(f, KxFM_READLONG, &v), 1u);
    EXPECT_EQ(v, 0x04030201);
    KxObjectDelete(f);
}

// ---------------------------------------------------------------------------
// Error numbers

TEST_F(IffTest, FileThatIsNotIff) {
    write_file("cat.iff", header("CAT ", 4) + "TEST");
    KxULONG id = 0, error = 0;
    EXPECT_EQ(create("cat.iff", "rb", &id, nullptr, &error), nullptr);
    EXPECT_EQ(error, KxIFFERR_NOTIFF);
    EXPECT_EQ(error_text(error, "cat.iff"), "cat.iff is not Tarnwell4D IFF File");
    // Too short for a header at all, and a FORM without its type.
    write_file("short.iff", "FOR");
    EXPECT_EQ(create("short.iff", "rb", &id, nullptr, &error), nullptr);
    write_file("notype.iff", header("FORM", 0));
    KxULONG type = 0;
    error = 0;
    EXPECT_EQ(create("notype.iff", "rb", &id, &type, &error), nullptr);
    EXPECT_EQ(error, KxIFFERR_NOTIFF);
    // A missing file keeps the file class's number.
    EXPECT_EQ(create("missing.iff", "rb", &id, nullptr, &error), nullptr);
    EXPECT_EQ(error, KxFERR_NOENT);
    EXPECT_EQ(KxClassFind(KxIFF_CLID)->total_instances, 0u);
}

// A stored length that does not count the pad: the pad read makes the count
// one more than the length, and the position goes back to the chunk's end.
TEST_F(IffTest, OddStoredLength) {
    write_file("odd.iff", header("FORM", 4 + 8 + 4) + "TEST" + header("DATA", 3) +
                              std::string("\x01\x02\x03\x00", 4));
    KxULONG id, type, chunk;
    KxOBJ f = create("odd.iff", "rb", &id, &type);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(begin_read(f, &chunk), 1u);
    ASSERT_EQ(read(f, 3).size(), 3u);
    EXPECT_EQ(end_read(f), 0u);
    EXPECT_EQ(position(f), 23u);
    EXPECT_EQ(error_of(f), KxIFFERR_CORRUPTED);
    EXPECT_EQ(error_text(error_of(f), "odd.iff"), "odd.iff file is corrupted");
    KxObjectDelete(f);
}

TEST_F(IffTest, PartlyReadChunkEndsAtItsEndOrIsSkipped) {
    write_form("form.iff");
    for (bool use_skip : {false, true}) {
        KxULONG id, type, chunk;
        KxOBJ f = create("form.iff", "rb", &id, &type);
        ASSERT_EQ(begin_read(f, &chunk), 1u);
        read(f, 1);
        if (use_skip) {
            EXPECT_EQ(skip(f), 1u);
            EXPECT_EQ(error_of(f), 0u);
        } else {
            EXPECT_EQ(end_read(f), 0u);
            EXPECT_EQ(error_of(f), KxIFFERR_CORRUPTED);
        }
        EXPECT_EQ(position(f), 24u);
        KxObjectDelete(f);
    }
}

TEST_F(IffTest, UnbalancedEndsAreReported) {
    KxULONG id = KxIFF_FORM;
    KxOBJ f = create("u.iff", "wb", &id, nullptr);
    EXPECT_EQ(end_write(f), kx::word(f)); // the outer chunk, ended by hand
    EXPECT_EQ(end_write(f), 0u);
    EXPECT_EQ(end_read(f), 0u);
    EXPECT_EQ(skip(f), 0u);
    KxObjectDelete(f); // ends nothing more: reported again
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "Unbalanced BEGINWRITE/ENDWRITE", "Unbalanced BEGINREAD/ENDREAD",
                           "Unbalanced BEGINREAD/SKIP", "Unbalanced BEGINWRITE/ENDWRITE"}));
    EXPECT_EQ(hex(read_file("u.iff")), "46 4f 52 4d 00 00 00 00");
}

// The deletion ends the chunk the creation began; a reader may leave chunks
// open, and deleting it frees them.
TEST_F(IffTest, DeletionEndsTheOuterChunkAndFreesOpenOnes) {
    KxULONG id = KxIFF_FORM, type = kTest;
    KxOBJ f = create("auto.iff", "wb", &id, &type);
    ASSERT_NE(begin_write(f, kData), 0u);
    write(f, "x");
    ASSERT_EQ(end_write(f), kx::word(f));
    KxObjectDelete(f);
    EXPECT_EQ(hex(read_file("auto.iff")),
              "46 4f 52 4d 00 00 00 0e 54 45 53 54 44 41 54 41 00 00 00 02 78 00");

    KxULONG chunk;
    f = create("auto.iff", "rb", &id, &type);
    ASSERT_EQ(begin_read(f, &chunk), 1u);
    KxObjectDelete(f); // two open chunks, freed (the sanitizer build sees leaks)
    EXPECT_TRUE(reports().empty());
}

// Removing the file deletes the object through every level: open chunks are
// freed, nothing more is written.
TEST_F(IffTest, RemoveDeletesThroughEveryLevel) {
    KxULONG id = KxIFF_FORM;
    KxOBJ f = create("rm.iff", "wb", &id, nullptr);
    ASSERT_NE(begin_write(f, kData), 0u);
    EXPECT_EQ(KxFileCall(f, KxFM_REMOVE, 0), 0u);
    EXPECT_NE(access("rm.iff", F_OK), 0);
    EXPECT_EQ(KxClassFind(KxIFF_CLID)->total_instances, 0u);
}

// ---------------------------------------------------------------------------
// Hostile lengths: each ends the read with an error, never a loop or a read
// outside the chunk.

TEST_F(IffTest, ChunkLengthsThatCannotBeAreRefused) {
    const std::string type = "TEST";
    const struct {
        const char *what;
        bool in_form; // false: a chunk at the top of a plain stream
        std::string bytes;
    } cases[] = {
        {"negative", true, header("FORM", 4 + 8) + type + header("DATA", 0xFFFFFFF0u)},
        {"larger than the file", false, header("DATA", 1000) + "abcd"},
        {"negative at the top", false, header("DATA", 0x80000000u) + "abcd"},
    };
    for (const auto &c : cases) {
        write_file("bad.iff", c.bytes);
        KxULONG id, t, chunk = 0;
        KxOBJ f = c.in_form ? create("bad.iff", "rb", &id, &t)
                            : KxObjectCreate(KxIFF_CLID, KxFA_Name, "bad.iff", KxTAG_END);
        ASSERT_NE(f, nullptr) << c.what;
        const KxTAGDATA before = position(f);
        EXPECT_EQ(begin_read(f, &chunk), 0u) << c.what;
        EXPECT_EQ(chunk, kData) << c.what;
        EXPECT_EQ(position(f), before + 8) << c.what; // the header only
        EXPECT_EQ(error_of(f), KxIFFERR_CORRUPTED) << c.what;
        EXPECT_EQ(skip(f), c.in_form ? 1u : 0u) << c.what; // the refused chunk was not pushed
        KxObjectDelete(f);
    }
    // An outer FORM longer than the file is a damaged IFF file.
    write_file("bad.iff", header("FORM", 100) + type);
    KxULONG id, error = 0;
    EXPECT_EQ(create("bad.iff", "rb", &id, nullptr, &error), nullptr);
    EXPECT_EQ(error, KxIFFERR_CORRUPTED);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Unbalanced BEGINREAD/SKIP",
                                                 "Unbalanced BEGINREAD/SKIP"}));
}

// A writer that was interrupted before it wrote the FORM's length back left
// 0 there: the inner chunk runs past the FORM's stated end and is still read.
// The FORM's own end then fails without sending the reader back.
TEST_F(IffTest, InnerChunkPastAnUnwrittenFormLength) {
    write_file("cut.iff", header("FORM", 0) + "TEST" + header("DATA", 4) + "abcd");
    KxULONG id, type, chunk = 0;
    KxOBJ f = create("cut.iff", "rb", &id, &type);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(type, kTest);
    ASSERT_EQ(begin_read(f, &chunk), 1u);
    EXPECT_EQ(chunk, kData);
    EXPECT_EQ(read(f, 4), "abcd");
    EXPECT_EQ(end_read(f), 1u);
    EXPECT_EQ(position(f), 24u);
    EXPECT_EQ(error_of(f), 0u);
    EXPECT_EQ(end_read(f), 0u); // the FORM: 16 read where 0 was stated
    EXPECT_EQ(position(f), 24u);
    EXPECT_EQ(error_of(f), KxIFFERR_CORRUPTED);
    KxObjectDelete(f);
    EXPECT_TRUE(reports().empty());
}

// FORMs nested in FORMs as deep as a hostile file likes: the 257th level is
// refused, so a reader that follows the nesting stays within its stack.
TEST_F(IffTest, NestingDeeperThanTheLimitIsRefused) {
    constexpr int kLevels = 300;
    std::string bytes;
    for (int level = kLevels; level >= 1; --level)
        bytes = header("FORM", static_cast<KxULONG>(4 + bytes.size())) + "TEST" + bytes;
    write_file("deep.iff", bytes);
    KxULONG id, type, chunk = 0;
    KxOBJ f = create("deep.iff", "rb", &id, &type);
    ASSERT_NE(f, nullptr);
    int depth = 1;
    while (begin_read(f, &chunk)) {
        ASSERT_EQ(read(f, 4), "TEST");
        ++depth;
    }
    EXPECT_EQ(depth, 256);
    EXPECT_EQ(error_of(f), KxIFFERR_CORRUPTED);
    EXPECT_EQ(position(f), 256u * 12 + 8); // the refused header only
    KxObjectDelete(f);
}

// A reader that went past a chunk's end is not sent back to read it again.
TEST_F(IffTest, SkipNeverGoesBackwards) {
    write_file("two.iff", header("FORM", 4 + 8 + 8) + "TEST" + header("DATA", 0) +
                              header("NEXT", 0));
    KxULONG id, type, chunk;
    KxOBJ f = create("two.iff", "rb", &id, &type);
    ASSERT_EQ(begin_read(f, &chunk), 1u);
    read(f, 4); // beyond the empty chunk
    EXPECT_EQ(skip(f), 0u);
    EXPECT_EQ(position(f), 24u);
    EXPECT_EQ(error_of(f), KxIFFERR_CORRUPTED);
    KxObjectDelete(f);
}

// The bytes left to the innermost open chunk's end, as a reader checks a
// count against them: inside a chunk, past it, back in the FORM, and on a
// plain stream the bytes to the end of the file.  It is not set.
TEST_F(IffTest, BytesLeftToTheInnermostChunkEnd) {
    write_file("left.iff", header("FORM", 4 + 8 + 6 + 8 + 2) + "TEST" + header("DATA", 6) +
                               "abcdef" + header("NEXT", 2) + "gh");
    KxULONG id, type, chunk;
    KxOBJ f = create("left.iff", "rb", &id, &type);
    ASSERT_NE(f, nullptr);
    auto left = [&f] {
        KxTAGDATA n = 99;
        EXPECT_EQ(KxGetAttrs(f, KxIFFA_BytesLeft, &n, KxTAG_END), 0u);
        return n;
    };
    EXPECT_EQ(left(), 24u); // the FORM's data after its type
    ASSERT_EQ(begin_read(f, &chunk), 1u);
    EXPECT_EQ(left(), 6u);
    read(f, 2);
    EXPECT_EQ(left(), 4u);
    read(f, 6); // past the chunk's end, into the next header
    EXPECT_EQ(left(), 0u);
    EXPECT_EQ(skip(f), 0u);
    EXPECT_EQ(left(), 8u); // back in the FORM, 2 bytes into NEXT's header
    EXPECT_NE(KxSetAttrs(f, KxIFFA_BytesLeft, 5, KxTAG_END), 0u);
    EXPECT_EQ(texts().size(), 1u); // the set is refused as an undefined attribute
    KxObjectDelete(f);

    f = KxObjectCreate(KxIFF_CLID, KxFA_Name, "left.iff", KxFA_Mode, "rb", KxTAG_END);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(left(), 36u);
    read(f, 32);
    EXPECT_EQ(left(), 4u);
    KxObjectDelete(f);
}

// A chunk longer than its header can hold is not ended with a wrong length
// (a sparse file: nothing of it is written).
TEST_F(IffTest, ChunkTooLongForItsHeader) {
    KxULONG id = KxIFF_FORM;
    KxOBJ f = create("huge.iff", "wb", &id, nullptr);
    ASSERT_NE(begin_write(f, kData), 0u);
    ASSERT_EQ(seek(f, 1LL << 31, SEEK_CUR), 0u);
    write(f, "x");
    EXPECT_EQ(end_write(f), 0u);
    EXPECT_EQ(error_of(f), KxFERR_TOOBIG);
    KxObjectDelete(f);
}

// ---------------------------------------------------------------------------
// A failed seek while the length is written back fails the chunk's end.  The
// failure is made by a subclass whose seeks fail once asked to.

namespace {
bool fail_seeks;
KxTAGDATA failing_seek(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                       KxTAG *tags) {
    if (msg == KxFM_SEEK && fail_seeks) return static_cast<KxTAGDATA>(-1);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}
} // namespace

TEST_F(IffTest, LengthPatchWhoseSeekFails) {
    ASSERT_NE(KxClassCreate(KxIFF_CLID, 900, failing_seek, 0, KxTAG_END), nullptr);
    KxOBJ f = KxObjectCreate(900, KxFA_Name, "seek.iff", KxFA_Mode, "wb", KxTAG_END);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(begin_write(f, kData), 0u);
    write(f, "ab");
    fail_seeks = true;
    EXPECT_EQ(end_write(f), 0u);
    fail_seeks = false;
    KxObjectDelete(f);
    EXPECT_EQ(hex(read_file("seek.iff")), "44 41 54 41 00 00 00 00 61 62");
}

// The reads and positions that a chunk's begin and end take, and those of
// the bytes left, are the stream's own messages: a subclass sees each one.
namespace {
int seen_reads, seen_tells;
KxTAGDATA counting(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                   KxTAG *tags) {
    seen_reads += msg == KxFM_READ;
    seen_tells += msg == KxFM_TELL;
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}
} // namespace

TEST_F(IffTest, ChunkReadsOfASubclassAreItsOwnMessages) {
    write_form("form.iff");
    ASSERT_NE(KxClassCreate(KxIFF_CLID, 901, counting, 0, KxTAG_END), nullptr);
    KxULONG id = 0, type = 0, chunk = 0;
    KxOBJ f = KxObjectCreate(901, KxFA_Name, "form.iff", KxFA_Mode, "rb", KxIFFA_Id, &id,
                             KxIFFA_Type, &type, KxTAG_END);
    ASSERT_NE(f, nullptr);
    seen_reads = seen_tells = 0;
    ASSERT_EQ(begin_read(f, &chunk), 1u);
    EXPECT_EQ(chunk, kData);
    EXPECT_EQ(seen_reads, 1);
    EXPECT_EQ(seen_tells, 1);
    KxTAGDATA left = 0;
    KxGetAttrs(f, KxIFFA_BytesLeft, &left, KxTAG_END);
    EXPECT_EQ(left, 4u);
    EXPECT_EQ(seen_tells, 2);
    EXPECT_EQ(hex(read(f, 3)), "01 02 03");
    EXPECT_EQ(end_read(f), 1u); // with the pad
    EXPECT_EQ(seen_reads, 3);
    EXPECT_EQ(seen_tells, 3);
    KxObjectDelete(f);
    EXPECT_TRUE(reports().empty());
}

// Writing a stream and reading it back with each allocation failing in turn:
// every run ends with its objects deleted and its open chunks freed.
TEST_F(IffTest, WriteAndReadSurviveShortMemory) {
    const int runs = kxtest::each_allocation_failing([this] {
        KxULONG id = KxIFF_FORM, type = kTest;
        KxOBJ w = create("short.iff", "wb", &id, &type);
        if (!w) return false;
        bool ok = begin_write(w, kData) && write(w, "\x01\x02\x03") && end_write(w);
        KxObjectDelete(w);
        if (!ok) return false;
        KxULONG chunk = 0;
        KxOBJ r = create("short.iff", "rb", &id, &type);
        if (!r) return false;
        ok = begin_read(r, &chunk) && chunk == kData && read(r, 3) == "\x01\x02\x03" &&
             end_read(r);
        KxObjectDelete(r);
        return ok;
    });
    EXPECT_NE(runs, 1) << "the operation allocates";
    EXPECT_EQ(hex(read_file("short.iff")), kFormBytes);
}

// Typed values come whole wherever they fall against the stream's buffer
// (a value across each refill, at every offset), in both byte orders, mixed
// with raw reads, characters taken from the stream itself and a seek; a
// value cut by the end of the file gives 0 and the truncation number.
TEST_F(IffTest, TypedValuesAcrossTheStreamsBuffer) {
    constexpr int kValues = 20000; // some 80 KB: many refills of any buffer size
    for (KxTAGDATA order : {KxTAGDATA{1}, KxTAGDATA{0}}) {
        SCOPED_TRACE(order ? "big-endian" : "little-endian");
        std::string bytes = "x"; // every value at an odd offset
        auto put = [&](std::uint64_t v, int n) {
            for (int i = 0; i < n; ++i)
                bytes += static_cast<char>(v >> (8 * (order ? n - 1 - i : i)));
        };
        for (int i = 0; i < kValues; ++i) {
            put(0x01020304u * static_cast<std::uint32_t>(i), 4);
            put(static_cast<std::uint16_t>(i * 7), 2);
            put(std::bit_cast<std::uint32_t>(static_cast<float>(i) / 8), 4);
        }
        bytes += "\x11\x22\x33"; // three bytes of a long
        kxtest::write_file("values.bin", bytes);
        KxOBJ f = KxObjectCreate(KxIFF_CLID, KxFA_Name, "values.bin", KxFA_Mode, "rb",
                                 KxIFFA_ByteOrder, order, KxTAG_END);
        ASSERT_NE(f, nullptr);
        KxTAGDATA stream = 0;
        KxGetAttrs(f, KxRA_SysObject, &stream, KxTAG_END);
        EXPECT_EQ(std::fgetc(reinterpret_cast<FILE *>(stream)), 'x');
        int wrong = 0;
        for (int i = 0; i < kValues; ++i) {
            KxLONG l = 0;
            KxWORD w = 0;
            float v = 0;
            if (i == kValues / 2) { // back and forth again
                ASSERT_EQ(seek(f, -10, SEEK_CUR), 0u);
                ASSERT_EQ(KxFileCall(f, KxFM_READLONG, &l), 1u);
                ASSERT_EQ(seek(f, 6, SEEK_CUR), 0u);
            }
            const bool ok = KxFileCall(f, KxFM_READLONG, &l) && KxFileCall(f, KxFM_READWORD, &w) &&
                            KxFileCall(f, KxFM_READFLOAT32, &v);
            wrong += !ok || static_cast<std::uint32_t>(l) != 0x01020304u * static_cast<std::uint32_t>(i) ||
                     static_cast<std::uint16_t>(w) != static_cast<std::uint16_t>(i * 7) ||
                     v != static_cast<float>(i) / 8;
        }
        EXPECT_EQ(wrong, 0);
        KxLONG cut = 0;
        EXPECT_EQ(KxFileCall(f, KxFM_READLONG, &cut), 0u);
        EXPECT_EQ(error_of(f), KxFERR_TRUNCATED);
        KxObjectDelete(f);
    }
}
