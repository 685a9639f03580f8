// The IFF-85 chunk reader and the ByteRun1 row decoder of libkxiff.
#include "iff85.h"
#include "iff_bytes.h"
#include "iff_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ifftest::chunk;
using ifftest::group;
using ifftest::Stream;

namespace {

// The id is unpacked from its top byte down: 0x464F524D gives 0x46 'F', 0x4F 'O', 0x52 'R', 0x4D
// 'M', the order the four characters have in the file.
std::string id_text(KxLONG id) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>(id >> shift);
    return s;
}

// A client that opens every group it meets and writes what it entered into
// a trace: "FORM:TEST{DATA }" and so on; it reads as many bytes of each
// plain chunk as `take` says (all when negative).
struct TraceClient {
    // The frame must stay the first member: the reader knows the client only by a pointer to its
    // frame, and client_of casts that pointer back to the whole struct.
    IFFClientFrame frame;
    std::string *trace;
    int take;
};

TraceClient *client_of(IFFGroupContext *context) {
    return reinterpret_cast<TraceClient *>(context->frame);
}

// Walks the group of parent's current chunk into the trace.
IFFP read_group(IFFGroupContext *parent, IFFP (*next)(IFFGroupContext *)) {
    TraceClient *client = client_of(parent);
    std::string &trace = *client->trace;
    // The heading is written before the group is opened, from the parent's current chunk, so a
    // group that fails to open still leaves its name in the trace.
    trace += id_text(parent->chunk_id) + ":" + id_text(parent->subtype) + "{";
    IFFP result = ifftest::walk_group(parent, next, [&](IFFGroupContext *context, IFFP id) {
        trace += id_text(id) + " ";
        char bytes[64];
        // At most 64 bytes of a chunk are read, whatever its size. A take larger than the chunk
        // makes IFFReadBytes refuse, and then the trace shows the id without data.
        KxLONG n = client->take < 0 ? context->chunk_size : client->take;
        if (n > static_cast<KxLONG>(sizeof bytes)) n = sizeof bytes;
        if (IFFReadBytes(context, bytes, n) == IFF_OKAY) trace += std::string(bytes, n) + " ";
    });
    if (result == IFF_OKAY) trace += "}";
    return result;
}

// A FORM is walked with GetF1ChunkHdr, which calls back into these procedures for nested groups;
// prop_proc uses GetPChunkHdr, since a PROP may hold plain chunks alone.
IFFP form_proc(IFFGroupContext *parent) {
    return read_group(parent, GetF1ChunkHdr);
}
IFFP prop_proc(IFFGroupContext *parent) {
    return read_group(parent, GetPChunkHdr);
}
IFFP list_proc(IFFGroupContext *parent) {
    TraceClient *client = client_of(parent);
    *client->trace += "LIST:" + id_text(parent->subtype) + "[";
    // The same frame is passed on, so the groups inside the list come back to this client and
    // client_of keeps working there.
    IFFP result = ReadIList(parent, parent->frame);
    *client->trace += "]";
    return result;
}
IFFP cat_proc(IFFGroupContext *parent) {
    *client_of(parent)->trace += "CAT[";
    IFFP result = ReadICat(parent);
    *client_of(parent)->trace += "]";
    return result;
}

struct Walk {
    IFFP result;
    std::string trace;
};

Walk walk(const std::string &bytes, int take = -1) {
    Walk w{0, ""};
    // The procedures go in the frame's order: LIST, PROP, FORM, CAT. The client holds the address
    // of w.trace, so w must outlive the ReadIFF call.
    TraceClient client{{list_proc, prop_proc, form_proc, cat_proc}, &w.trace, take};
    Stream stream(bytes);
    w.result = ReadIFF(stream, &client.frame);
    return w;
}

// n FORMs of type NEST, each inside the one before, with a DATA chunk in the
// innermost.
std::string nested_forms(int n) {
    std::string body = chunk("DATA", "ab");
    // Wraps from the inside out, so n is the number of groups open at once when the DATA chunk is
    // reached; the 64 and 65 cases of the malformed table rest on that count.
    for (int i = 0; i < n; ++i)
        body = group("FORM", "NEST", body);
    return body;
}

} // namespace

TEST(Iff85, FileShorterThanAHeaderIsNoIff) {
    IFFGroupContext context;
    IFFClientFrame frame{};
    // The length is given because the literal holds zero bytes. A chunk header is 8 bytes, id and
    // size, so seven are one short.
    Stream seven(std::string("FORM\0\0\0", 7));
    EXPECT_EQ(OpenRIFF(seven, &context, &frame), IFF_NOT_IFF);
    Stream eight(std::string("FORM\0\0\0\0", 8));
    EXPECT_EQ(OpenRIFF(eight, &context, &frame), IFF_OKAY);
    EXPECT_EQ(context.bound, 8);
    EXPECT_EQ(context.parent, nullptr);
    EXPECT_EQ(FileLength(nullptr), IFF_NO_FILE);
    EXPECT_EQ(OpenRIFF(nullptr, &context, &frame), IFF_NO_FILE);
}

TEST(Iff85, WalkEntersEveryGroupAndSkipsWhatTheClientLeaves) {
    // ODD has 3 bytes and a pad byte; the client reads one byte of each chunk.
    std::string file = group("FORM", "TEST", chunk("ODD ", "xyz") + chunk("EVEN", "pq"));
    Walk w = walk(file, 1);
    EXPECT_EQ(w.result, IFF_OKAY);
    EXPECT_EQ(w.trace, "FORM:TEST{ODD  x EVEN p }");

    std::string list = group("LIST", "ILBM",
                             group("PROP", "ILBM", chunk("BMHD", "b")) +
                                 group("FORM", "ILBM", chunk("BODY", "c")) +
                                 group("CAT ", "    ", group("FORM", "XYZW", chunk("DATA", "d"))));
    w = walk(list);
    EXPECT_EQ(w.result, IFF_OKAY);
    EXPECT_EQ(w.trace, "LIST:ILBM[PROP:ILBM{BMHD b }FORM:ILBM{BODY c }CAT[FORM:XYZW{DATA d }]]");
}

TEST(Iff85, ReadingBeyondTheChunkConsumesNothing) {
    Stream stream(group("FORM", "TEST", chunk("DATA", "abcd")));
    IFFClientFrame frame{};
    IFFGroupContext file, form;
    ASSERT_EQ(OpenRIFF(stream, &file, &frame), IFF_OKAY);
    ASSERT_EQ(GetChunkHdr(&file), IFF_ID_FORM);
    EXPECT_EQ(file.subtype, IFF_MAKE_ID('T', 'E', 'S', 'T'));
    ASSERT_EQ(OpenRGroup(&file, &form), IFF_OKAY);
    // 8 bytes of FORM header, 4 of type, 8 of DATA header and 4 of data: the form ends at offset
    // 24.
    EXPECT_EQ(form.bound, 24);
    ASSERT_EQ(GetChunkHdr(&form), IFF_MAKE_ID('D', 'A', 'T', 'A'));
    char bytes[5] = {};
    EXPECT_EQ(IFFReadBytes(&form, bytes, 5), IFF_SHORT_CHUNK);
    EXPECT_EQ(IFFReadBytes(&form, bytes, -1), IFF_CLIENT_ERROR);
    // Both refused reads left the context alone: position is still 20, where the data begins, so
    // the full read below gets all four bytes.
    EXPECT_EQ(form.bytes_read, 0);
    EXPECT_EQ(form.position, 24 - 4);
    EXPECT_EQ(IFFReadBytes(&form, bytes, 4), IFF_OKAY);
    EXPECT_EQ(std::string(bytes, 4), "abcd");
    EXPECT_EQ(GetChunkHdr(&form), IFF_END_MARK);
    EXPECT_EQ(CloseRGroup(&form), IFF_OKAY);
    EXPECT_EQ(file.position, 24);
    EXPECT_EQ(file.bytes_read, 16); // the type and the DATA chunk: the whole FORM
    EXPECT_EQ(GetChunkHdr(&file), IFF_END_MARK);
}

// Each case: the bytes, the result of the walk.
TEST(Iff85, MalformedStructureIsRefused) {
    const std::string data = chunk("DATA", "ab");
    std::string negative_size = "FORM" + ifftest::be32(0x80000000u) + "TEST";
    // DATA claims 6 bytes where the form has 2 left: its data starts at offset 20 and would end at
    // 26, past the form's bound of 22.
    std::string size_past_group =
        group("FORM", "TEST", std::string("DATA") + ifftest::be32(6) + "ab");
    std::string size_past_file = "FORM" + ifftest::be32(100) + "TEST" + data;
    // Built by hand because chunk() would pad the odd sizes. The list's 19 bytes are exactly its
    // type and the 15 of the inner form, so it ends at the odd offset 27.
    std::string odd_bound =
        "LIST" + ifftest::be32(4 + 15) + "ILBM" + "FORM" + ifftest::be32(7) + "ILBMabc";
    // The top bit of the first character makes the id negative as a KxLONG. The literal is split
    // because A is a hex digit and would join the escape.
    std::string bad_id = group("FORM", "TEST",
                               chunk("\x81"
                                     "AAA",
                                     "ab"));
    std::string zero_id = group("FORM", "TEST", chunk(std::string(4, '\0').c_str(), "ab"));
    std::string short_tail = group("FORM", "TEST", data + "DA");
    struct Case {
        const char *name;
        std::string bytes;
        IFFP result;
    } cases[] = {
        {"outermost plain chunk", data, IFF_NOT_IFF},
        {"outermost PROP", group("PROP", "TEST", data), IFF_NOT_IFF},
        {"negative size", negative_size, IFF_BAD_IFF},
        {"size past its group", size_past_group, IFF_BAD_IFF},
        {"size past the file", size_past_file, IFF_BAD_IFF},
        {"odd group bound", odd_bound, IFF_BAD_IFF},
        {"negative id", bad_id, IFF_BAD_IFF},
        {"zero id", zero_id, IFF_BAD_IFF},
        {"a header cut short", short_tail, IFF_BAD_IFF},
        {"PROP inside a FORM", group("FORM", "TEST", group("PROP", "TEST", data)), IFF_BAD_IFF},
        {"group inside a PROP",
         group("LIST", "TEST", group("PROP", "TEST", group("FORM", "TEST", data))), IFF_BAD_IFF},
        {"PROP after a FORM in a LIST",
         group("LIST", "TEST", group("FORM", "TEST", data) + group("PROP", "TEST", data)),
         IFF_BAD_IFF},
        {"BODY directly in a LIST", group("LIST", "ILBM", chunk("BODY", "ab")), IFF_BAD_IFF},
        {"PROP in a CAT", group("CAT ", "TEST", group("PROP", "TEST", data)), IFF_BAD_IFF},
        {"group without its type", "FORM" + ifftest::be32(2) + "TE", IFF_SHORT_CHUNK},
        {"64 nested groups", nested_forms(64), IFF_OKAY},
        {"65 nested groups", nested_forms(65), IFF_BAD_IFF},
        {"1000 nested groups", nested_forms(1000), IFF_BAD_IFF},
        {"1000 nested lists",
         [] {
             // Lists recurse through list_proc and ReadIList rather than walk_group, so the depth
             // limit is tested on this path too; the innermost form is well formed.
             std::string body = group("FORM", "TEST", chunk("DATA", "ab"));
             for (int i = 0; i < 1000; ++i)
                 body = group("LIST", "TEST", body);
             return body;
         }(),
         IFF_BAD_IFF},
    };
    for (const Case &c : cases)
        EXPECT_EQ(walk(c.bytes).result, c.result) << c.name;
}

TEST(Iff85, WalkEndingOnAPlainChunkIsNoIff) {
    // A form procedure that answers the id of the chunk it stopped at.
    IFFClientFrame frame{nullptr, nullptr,
                         [](IFFGroupContext *parent) {
                             IFFGroupContext form;
                             OpenRGroup(parent, &form);
                             // The positive id is neither IFF_OKAY nor a negative result code;
                             // ReadIFF is expected to turn it into IFF_NOT_IFF rather than pass it
                             // on.
                             return GetChunkHdr(&form);
                         },
                         nullptr};
    Stream stream(group("FORM", "TEST", chunk("DATA", "ab")));
    EXPECT_EQ(ReadIFF(stream, &frame), IFF_NOT_IFF);
    // Without procedures every group is skipped.
    IFFClientFrame none{};
    Stream list(group("LIST", "TEST", group("FORM", "TEST", chunk("DATA", "ab"))));
    EXPECT_EQ(ReadIFF(list, &none), IFF_OKAY);
}

TEST(Iff85, UnPackRowDecodesRunsWithinBothCounts) {
    // In "literal then run" the control byte 2 copies 3 bytes and 0xFE, -2 when signed, repeats
    // the next byte 3 times, giving 6 row bytes from 6 source bytes.
    struct Case {
        const char *name;
        std::string source;
        int row_bytes;
        int result;
        std::string row; // what was written
        // On failure the source stops after the control byte that could not be carried out: in a
        // row of 5, "abc" leaves room for 2, the run needs 3, and 1 + 3 + 1 = 5 source bytes are
        // used.
        size_t consumed;
    } cases[] = {
        {"literal then run",
         std::string("\x02"
                     "abc"
                     "\xfe"
                     "d",
                     6),
         6, 0, "abcddd", 6},
        {"row one byte short",
         std::string("\x02"
                     "abc"
                     "\xfe"
                     "d",
                     6),
         5, 1, "abc", 5},
        {"-128 is skipped",
         std::string("\x80\x00"
                     "a"
                     "\x80\xff"
                     "b",
                     6),
         3, 0, "abb", 6},
        {"source ends in a literal",
         std::string("\x03"
                     "ab",
                     3),
         4, 1, "", 1},
        {"source ends before a run byte", std::string("\xfd", 1), 4, 1, "", 1},
        {"no source at all", std::string(), 2, 1, "", 0},
        {"empty row",
         std::string("\x00"
                     "a",
                     2),
         0, 0, "", 0},
        {"longest run",
         std::string("\x81"
                     "z",
                     2),
         128, 0, std::string(128, 'z'), 2},
    };
    for (const Case &c : cases) {
        // Longer than the longest run of 128, and filled with a marker so that a byte written just
        // past the expected output is seen.
        std::vector<KxUBYTE> row(200, '#');
        const KxUBYTE *src = reinterpret_cast<const KxUBYTE *>(c.source.data());
        KxUBYTE *dst = row.data();
        EXPECT_EQ(UnPackRow(&src, &dst, static_cast<KxWORD>(c.source.size()),
                            static_cast<KxWORD>(c.row_bytes)),
                  c.result)
            << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char *>(row.data()), dst - row.data()), c.row)
            << c.name;
        EXPECT_EQ(static_cast<size_t>(src - reinterpret_cast<const KxUBYTE *>(c.source.data())),
                  c.consumed)
            << c.name;
        EXPECT_EQ(row[c.row.size()], '#') << c.name; // nothing beyond what was produced
    }
}
