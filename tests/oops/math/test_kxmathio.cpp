// Storage of vectors, matrices, coordinate systems and colours through a
// file object: the exact bytes, bit-exact round trips, the stop at the first
// component a file object refuses, and reads cut short by the end of a file.
#include "file_fixture.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using kxtest::be_doubles;
using kxtest::hex;
using kxtest::read_file;
using kxtest::write_file;

namespace {

// A stand-in file object that records each double message and refuses the
// one numbered fail_at (from 1; 0 refuses none).  Reads hand out 1, 2, 3 ...
// by message number; a refused read leaves its destination alone, as the
// file class does.
constexpr KxCLID kRecorderClid = 900;
struct Call {
    KxULONG msg;
    KxTAGDATA p1, p2;
    const KxFLOAT *at;
};
std::vector<Call> calls;
size_t fail_at;

KxTAGDATA recorder_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    if (msg != KxFM_WRITEFLOAT && msg != KxFM_READFLOAT)
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    auto *at = reinterpret_cast<KxFLOAT *>(tags);
    calls.push_back({msg, p1, p2, at});
    if (calls.size() == fail_at) return 0;
    if (msg == KxFM_READFLOAT) *at = static_cast<double>(calls.size());
    return 1;
}

// Every type, filled with distinct values.
struct Values {
    KxVECTOR v{1.5, -2, 0.25};
    KxVECTOR4 v4{-1.25, -2.25, -3.25, -4.25};
    KxMATRIX m{};
    KxCOORDSYS cs{
        {-1.5, -2.5, -3.5}, {-4.5, -5.5, -6.5}, {-7.5, -8.5, -9.5}, {-10.5, -11.5, -12.5}};
    KxCOLOR c{0.1, 0.2, 0.3, 0.4};
    KxCOLOR3 c3{0.5, 0.6, 0.7};
    Values() {
        for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = i * 0.5 - 3;
    }
};

// One storage function: its call on a Values and the components it moves,
// in the order they must travel.
struct Storage {
    const char *name;
    bool writes;
    std::function<KxBOOL(Values &, KxOBJ)> call;
    std::function<std::vector<KxFLOAT *>(Values &)> components;
};

std::vector<KxFLOAT *> matrix_elements(KxMATRIX &m) {
    std::vector<KxFLOAT *> e;
    for (auto &row : m.m)
        for (KxFLOAT &x : row) e.push_back(&x);
    return e;
}
std::vector<KxFLOAT *> axes(KxCOORDSYS &s) {
    std::vector<KxFLOAT *> e;
    for (KxVECTOR *v : {&s.orig, &s.hor, &s.vert, &s.norm})
        for (KxFLOAT *x : {&v->x, &v->y, &v->z}) e.push_back(x);
    return e;
}

const std::vector<Storage> &all_storage() {
    static const std::vector<Storage> rows = {
        {"KxVectorWrite", true, [](Values &s, KxOBJ f) { return KxVectorWrite(&s.v, f); },
         [](Values &s) { return std::vector<KxFLOAT *>{&s.v.x, &s.v.y, &s.v.z}; }},
        {"KxVectorRead", false, [](Values &s, KxOBJ f) { return KxVectorRead(&s.v, f); },
         [](Values &s) { return std::vector<KxFLOAT *>{&s.v.x, &s.v.y, &s.v.z}; }},
        {"KxVector2Write", true, [](Values &s, KxOBJ f) { return KxVector2Write(&s.v, f); },
         [](Values &s) { return std::vector<KxFLOAT *>{&s.v.x, &s.v.y}; }},
        {"KxVector2Read", false, [](Values &s, KxOBJ f) { return KxVector2Read(&s.v, f); },
         [](Values &s) { return std::vector<KxFLOAT *>{&s.v.x, &s.v.y}; }},
        {"KxVector4Write", true, [](Values &s, KxOBJ f) { return KxVector4Write(&s.v4, f); },
         [](Values &s) { return std::vector<KxFLOAT *>{&s.v4.x, &s.v4.y, &s.v4.z, &s.v4.w}; }},
        {"KxVector4Read", false, [](Values &s, KxOBJ f) { return KxVector4Read(&s.v4, f); },
         [](Values &s) { return std::vector<KxFLOAT *>{&s.v4.x, &s.v4.y, &s.v4.z, &s.v4.w}; }},
        {"KxMxWrite", true, [](Values &s, KxOBJ f) { return KxMxWrite(&s.m, f); },
         [](Values &s) { return matrix_elements(s.m); }},
        {"KxMxRead", false, [](Values &s, KxOBJ f) { return KxMxRead(&s.m, f); },
         [](Values &s) { return matrix_elements(s.m); }},
        {"KxCsWrite", true, [](Values &s, KxOBJ f) { return KxCsWrite(&s.cs, f); },
         [](Values &s) { return axes(s.cs); }},
        {"KxCsRead", false, [](Values &s, KxOBJ f) { return KxCsRead(&s.cs, f); },
         [](Values &s) { return axes(s.cs); }},
        {"KxColorWrite", true, [](Values &s, KxOBJ f) { return KxColorWrite(&s.c, f); },
         [](Values &s) { return std::vector<KxFLOAT *>{&s.c.r, &s.c.g, &s.c.b, &s.c.a}; }},
        {"KxColorRead", false, [](Values &s, KxOBJ f) { return KxColorRead(&s.c, f); },
         [](Values &s) { return std::vector<KxFLOAT *>{&s.c.r, &s.c.g, &s.c.b, &s.c.a}; }},
        {"KxColor3Write", true, [](Values &s, KxOBJ f) { return KxColor3Write(&s.c3, f); },
         [](Values &s) { return std::vector<KxFLOAT *>{&s.c3.r, &s.c3.g, &s.c3.b}; }},
        {"KxColor3Read", false, [](Values &s, KxOBJ f) { return KxColor3Read(&s.c3, f); },
         [](Values &s) { return std::vector<KxFLOAT *>{&s.c3.r, &s.c3.g, &s.c3.b}; }},
    };
    return rows;
}

bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

struct MathIoTest : FileTest {
    void SetUp() override {
        FileTest::SetUp();
        calls.clear();
        fail_at = 0;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// The messages

// Each component is one message in the value form (p1 and p2 zero, the
// component's address in the place of the tag list), in order; the first
// refusal ends the call with FALSE and nothing after it is sent.  A refused
// read leaves that component and the later ones as they were.
TEST_F(MathIoTest, OneMessagePerComponentUntilTheFirstRefusal) {
    ASSERT_NE(KxClassCreate(KxROOT_CLID, kRecorderClid, recorder_dispatch, 0, KxTAG_END), nullptr);
    KxOBJ f = KxObjectCreate(kRecorderClid, KxTAG_END);
    ASSERT_NE(f, nullptr);
    for (const Storage &row : all_storage()) {
        Values probe;
        const size_t n = row.components(probe).size();
        // No refusal, then a refusal of each message in turn.
        for (size_t refuse = 0; refuse <= n; ++refuse) {
            SCOPED_TRACE(std::string(row.name) + ", refusing message " + std::to_string(refuse));
            Values s;
            const std::vector<KxFLOAT *> parts = row.components(s);
            std::vector<double> before;
            for (KxFLOAT *p : parts) before.push_back(*p);
            calls.clear();
            fail_at = refuse;
            EXPECT_EQ(row.call(s, f), refuse == 0 ? TRUE : FALSE);
            const size_t sent = refuse == 0 ? n : refuse;
            ASSERT_EQ(calls.size(), sent);
            for (size_t i = 0; i < sent; ++i) {
                EXPECT_EQ(calls[i].msg, row.writes ? KxFM_WRITEFLOAT : KxFM_READFLOAT);
                EXPECT_EQ(calls[i].p1, 0u);
                EXPECT_EQ(calls[i].p2, 0u);
                EXPECT_EQ(calls[i].at, parts[i]) << "component " << i;
            }
            for (size_t i = 0; i < n; ++i) {
                const bool read = !row.writes && i < sent && i + 1 != refuse;
                EXPECT_EQ(*parts[i], read ? static_cast<double>(i + 1) : before[i])
                    << "component " << i;
            }
        }
    }
    KxObjectDelete(f);
}

// ---------------------------------------------------------------------------
// Plain files

// Nothing but the doubles, most significant byte first.
TEST_F(MathIoTest, StoredBytesAreTheBigEndianDoublesAlone) {
    KxOBJ f = open("v.bin", "wb");
    ASSERT_NE(f, nullptr);
    const KxVECTOR v{1, -2, 0.5};
    const KxCOLOR c{0, 1, 0.25, -0.0};
    EXPECT_TRUE(KxVectorWrite(&v, f));
    EXPECT_TRUE(KxColorWrite(&c, f));
    KxObjectDelete(f);
    EXPECT_EQ(hex(read_file("v.bin")), "3f f0 00 00 00 00 00 00 c0 00 00 00 00 00 00 00 "
                                       "3f e0 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                       "3f f0 00 00 00 00 00 00 3f d0 00 00 00 00 00 00 "
                                       "80 00 00 00 00 00 00 00");

    // The matrix row by row, the system origin first, then hor, vert, norm.
    Values s;
    f = open("m.bin", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(KxMxWrite(&s.m, f));
    EXPECT_TRUE(KxCsWrite(&s.cs, f));
    EXPECT_TRUE(KxVector2Write(&s.v, f));
    KxObjectDelete(f);
    std::vector<double> expected;
    for (int i = 0; i < 16; ++i) expected.push_back(i * 0.5 - 3);
    for (double x : {-1.5, -2.5, -3.5, -4.5, -5.5, -6.5, -7.5, -8.5, -9.5, -10.5, -11.5, -12.5})
        expected.push_back(x);
    expected.push_back(1.5);
    expected.push_back(-2);
    EXPECT_EQ(hex(read_file("m.bin")), hex(be_doubles(expected)));
    EXPECT_EQ(read_file("m.bin").size(), 128u + 96u + 16u);
}

// Every type reads back what was written, bit for bit, special values too.
TEST_F(MathIoTest, EveryTypeRoundTripsBitForBit) {
    const double specials[] = {-0.0,
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::quiet_NaN(),
                               0.1,
                               1.0 / 3};
    Values out;
    int k = 0;
    for (const Storage &row : all_storage())
        if (row.writes)
            for (KxFLOAT *p : row.components(out)) *p = specials[k++ % std::size(specials)];

    KxOBJ f = open("all.bin", "wb");
    ASSERT_NE(f, nullptr);
    for (const Storage &row : all_storage())
        if (row.writes) {
            EXPECT_TRUE(row.call(out, f)) << row.name;
        }
    KxObjectDelete(f);

    Values in;
    f = open("all.bin", "rb");
    ASSERT_NE(f, nullptr);
    for (const Storage &row : all_storage())
        if (!row.writes) {
            EXPECT_TRUE(row.call(in, f)) << row.name;
        }
    EXPECT_EQ(KxFileCall(f, KxFM_GETC, 0), static_cast<KxTAGDATA>(-1)); // nothing left over
    KxObjectDelete(f);

    for (const Storage &row : all_storage()) {
        if (!row.writes) continue;
        const auto a = row.components(out), b = row.components(in);
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(same_bits(*a[i], *b[i])) << row.name << " component " << i;
    }
}

// A read that meets the end of the file fails with the file's end-of-file
// number; what was read stays, the rest is untouched.
TEST_F(MathIoTest, ReadCutShortByTheEndOfTheFile) {
    write_file("short.bin", be_doubles({1, 2}) + std::string("\x40\x08\x00", 3));
    KxOBJ f = open("short.bin", "rb");
    ASSERT_NE(f, nullptr);
    KxVECTOR v{-1, -1, -1};
    EXPECT_FALSE(KxVectorRead(&v, f));
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, 2);
    EXPECT_EQ(v.z, -1);
    EXPECT_EQ(error_of(f), KxFERR_TRUNCATED);
    KxObjectDelete(f);

    // The coordinate system stops inside hor; vert and norm are not read.
    write_file("cs.bin", be_doubles({1, 2, 3, 4}));
    f = open("cs.bin", "rb");
    ASSERT_NE(f, nullptr);
    KxCOORDSYS cs{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {9, 9, 9}};
    EXPECT_FALSE(KxCsRead(&cs, f));
    EXPECT_EQ(cs.orig.z, 3);
    EXPECT_EQ(cs.hor.x, 4);
    EXPECT_EQ(cs.hor.y, 0);
    EXPECT_EQ(cs.norm.x, 9);
    EXPECT_EQ(error_of(f), KxFERR_TRUNCATED);
    KxObjectDelete(f);

    // An empty file: not even the first element.
    write_file("empty.bin", "");
    f = open("empty.bin", "rb");
    ASSERT_NE(f, nullptr);
    KxMATRIX m;
    KxMxIdentity(&m);
    EXPECT_FALSE(KxMxRead(&m, f));
    EXPECT_EQ(m.m[0][0], 1);
    EXPECT_EQ(error_of(f), KxFERR_TRUNCATED);
    KxObjectDelete(f);
}

// The doubles go through the file object's own typed messages: a stream in
// little-endian order stores them least significant byte first.
TEST_F(MathIoTest, DoublesFollowTheStreamsByteOrder) {
    KxOBJ f = KxObjectCreate(KxIFF_CLID, KxFA_Name, "le.bin", KxFA_Mode, "wb", KxIFFA_ByteOrder, 0,
                             KxTAG_END);
    ASSERT_NE(f, nullptr);
    const KxCOLOR3 c{1, 0.5, 2};
    EXPECT_TRUE(KxColor3Write(&c, f));
    KxObjectDelete(f);
    EXPECT_EQ(hex(read_file("le.bin")), "00 00 00 00 00 00 f0 3f 00 00 00 00 00 00 e0 3f "
                                        "00 00 00 00 00 00 00 40");
}
