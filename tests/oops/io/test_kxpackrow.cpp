// Row run-length coding: the packer's exact bytes, the unpacker's bounds,
// and random rows that pack within their bound and unpack back.
#include "kxpackrow.h"
#include "file_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using kxtest::hex;

namespace {

using Bytes = std::vector<KxUBYTE>;

Bytes bytes_of(const std::string &s) { return Bytes(s.begin(), s.end()); }
std::string text_of(const Bytes &b, size_t n) { return std::string(b.begin(), b.begin() + n); }

// The packed bytes of row, with the pointers checked: the source moves by
// the row's size, the destination by the result, which keeps within the
// bound.
std::string pack(const Bytes &row) {
    Bytes out(KxPACKROW_BOUND(row.size()));
    KxUBYTE *source = const_cast<KxUBYTE *>(row.data()), *dest = out.data();
    KxLONG n = KxPackRow(&source, &dest, static_cast<KxLONG>(row.size()));
    EXPECT_EQ(source, row.data() + row.size());
    EXPECT_EQ(dest, out.data() + n);
    EXPECT_LE(static_cast<size_t>(n), out.size());
    return text_of(out, static_cast<size_t>(n));
}

struct Unpacked {
    std::string bytes;    // what was produced
    KxLONG result;
    size_t source_used;
};

// Unpacks into a buffer of exactly dstcount bytes.
Unpacked unpack(const Bytes &packed, KxLONG srccount, KxLONG dstcount) {
    Bytes out(static_cast<size_t>(dstcount) + 1, 0xEE);
    KxUBYTE *source = const_cast<KxUBYTE *>(packed.data()), *dest = out.data();
    KxLONG n = KxUnPackRow(&source, &dest, srccount, dstcount);
    EXPECT_EQ(dest, out.data() + n);
    EXPECT_EQ(out[static_cast<size_t>(dstcount)], 0xEE); // nothing past the count
    return {text_of(out, static_cast<size_t>(n)), n, static_cast<size_t>(source - packed.data())};
}

Bytes repeated(KxUBYTE b, size_t n) { return Bytes(n, b); }

Bytes counting(size_t n) {
    Bytes r(n);
    for (size_t i = 0; i < n; ++i) r[i] = static_cast<KxUBYTE>(i);
    return r;
}

} // namespace

TEST(PackRow, ExactBytes) {
    struct Case {
        Bytes row;
        std::string packed;
    } cases[] = {
        {bytes_of("AAABC"), "fe 41 01 42 43"},           // a run of three, then a literal
        {{0, 0, 1}, "ff 00 00 01"},                       // a pair at the start is a run
        {{1, 0, 0, 2}, "03 01 00 00 02"},                 // a pair inside a literal stays
        {{1, 0, 0, 0}, "00 01 fe 00"},
        {{1, 2, 3, 3, 3, 4}, "01 01 02 fe 03 00 04"},     // literal, run, literal
        {{7}, "00 07"},
        {repeated(0x5A, 128), "81 5a"},
        {repeated(0x5A, 129), "81 5a 00 5a"},            // run of 128, literal of 1
        {repeated(0x5A, 130), "81 5a ff 5a"},            // run of 128, run of 2
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(hex(std::string(c.row.begin(), c.row.end())));
        std::string packed = pack(c.row);
        EXPECT_EQ(hex(packed), c.packed);
        Bytes p = bytes_of(packed);
        Unpacked u = unpack(p, static_cast<KxLONG>(p.size()), static_cast<KxLONG>(c.row.size()));
        EXPECT_EQ(u.bytes, std::string(c.row.begin(), c.row.end()));
        EXPECT_EQ(u.source_used, p.size());
    }
}

TEST(PackRow, LiteralsHoldAtMost128Bytes) {
    Bytes row = counting(129);
    std::string packed = pack(row);
    ASSERT_EQ(packed.size(), 131u);
    EXPECT_EQ(static_cast<KxUBYTE>(packed[0]), 0x7F);
    EXPECT_EQ(packed.substr(1, 128), std::string(row.begin(), row.begin() + 128));
    EXPECT_EQ(hex(packed.substr(129)), "00 80");
}

TEST(PackRow, NothingForAnEmptyRow) {
    KxUBYTE row[1] = {1}, out[4] = {9, 9, 9, 9};
    KxUBYTE *source = row, *dest = out;
    EXPECT_EQ(KxPackRow(&source, &dest, 0), 0);
    EXPECT_EQ(KxPackRow(&source, &dest, -3), 0);
    EXPECT_EQ(source, row);
    EXPECT_EQ(dest, out);
    EXPECT_EQ(out[0], 9);
}

// The unpacker stops at the first literal or run that does not fit either
// count, writes nothing of it and leaves the source behind its control byte.
TEST(UnPackRow, StopsWhereACountEnds) {
    struct Case {
        Bytes packed;
        KxLONG srccount, dstcount;
        std::string produced;
        size_t source_used;
    } cases[] = {
        {{0x80, 0x02, 'A', 'B', 'C'}, 5, 3, "ABC", 5},   // -128 is skipped
        {{0x80, 0x02, 'A', 'B', 'C'}, 5, 2, "", 2},      // the literal does not fit
        {{0x05, 'A', 'B'}, 3, 10, "", 1},                 // a literal cut short
        {{0xFE, 'A'}, 2, 2, "", 1},                       // a run of 3 into 2
        {{0xFE}, 1, 10, "", 1},                           // a run without its byte
        {{0x00, 'A', 0xFF, 'B'}, 4, 2, "A", 3},           // the run does not fit
        {{0x00, 'A', 0xFF, 'B'}, 4, 3, "ABB", 4},
        {{0x00, 'A', 0xFF, 'B'}, 2, 10, "A", 2},          // the source count ends first
        {{0x00, 'A', 0x00, 'B'}, 4, 1, "A", 2},           // the destination fills first
        {{0x00, 'A'}, 0, 10, "", 0},
        {{0x00, 'A'}, 2, 0, "", 0},
        {{0x00, 'A'}, -1, 10, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(hex(std::string(c.packed.begin(), c.packed.end())) + " s=" +
                     std::to_string(c.srccount) + " d=" + std::to_string(c.dstcount));
        Unpacked u = unpack(c.packed, c.srccount, c.dstcount);
        EXPECT_EQ(u.bytes, c.produced);
        EXPECT_EQ(u.result, static_cast<KxLONG>(c.produced.size()));
        EXPECT_EQ(u.source_used, c.source_used);
    }
}

// Rows mixing runs of every length with literal stretches: each packs
// within n + (n + 127) / 128 bytes and unpacks back whole.
TEST(PackRow, RandomRowsRoundTripWithinTheBound) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 2000; ++round) {
        size_t n = 1 + rng() % (round < 1000 ? 300 : 70000);
        Bytes row;
        while (row.size() < n) {
            size_t k = 1 + rng() % (rng() % 4 == 0 ? 300 : 6);
            KxUBYTE b = static_cast<KxUBYTE>(rng() % (round % 3 == 0 ? 2 : 256));
            if (rng() % 2)
                row.insert(row.end(), k, b);
            else
                for (size_t i = 0; i < k; ++i) row.push_back(static_cast<KxUBYTE>(rng()));
        }
        row.resize(n);
        Bytes packed = bytes_of(pack(row));
        ASSERT_LE(packed.size(), n + (n + 127) / 128);
        Unpacked u = unpack(packed, static_cast<KxLONG>(packed.size()), static_cast<KxLONG>(n));
        ASSERT_EQ(u.bytes, std::string(row.begin(), row.end())) << "round " << round;
        ASSERT_EQ(u.source_used, packed.size());
    }
}
