// The Cineon file class: the bytes it writes, the layouts it reads (both
// byte orders, every word size, running samples, padding), its groups and
// their sample types, rows in any order, and the files it refuses.
#include "../image_host.h"
#include "cineon_files.h"
#include "kxcineon.h"

#include <bit>
#include <cmath>
#include <filesystem>

using imagetest::attr;
using imagetest::every_byte;
using imagetest::Picture;
using imagetest::send;

namespace {

const void *selector(long k) { return reinterpret_cast<const void *>(static_cast<std::intptr_t>(k)); }

bool select_group(KxOBJ obj, long k) { return send(obj, KxCINM_SELECTCHANNEL, 0, 0, selector(k)) != 0; }

std::uint32_t be32_at(const std::string &b, size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint8_t(b[at + 3]);
}

// The 10-bit sample that the image data base and the class make of a byte
// (its 12-bit value, cut to 10 bits).
std::uint32_t ten_bits(std::uint8_t v) { return ((2 * v * 4095u + 255) / 510) >> 2; }

// A stream whose end cannot be found once armed: the size patch fails.
constexpr KxCLID kBrokenFile = 9210;
bool fail_tell = false;

KxTAGDATA broken_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxFM_TELL && fail_tell && !KxIsClassRecord(obj)) return static_cast<KxTAGDATA>(-1);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

class CineonTest : public imagetest::ImageHost {
  protected:
    void SetUp() override {
        ImageHost::SetUp();
        open_plugin("libkxcineon.so");
    }

    static KxOBJ writer(const char *name, int bits, int colour, int bw, int w, int h,
                        KxULONG *error = nullptr) {
        KxOBJ obj = KxObjectCreate(KxCINEON_CLID, KxDFA_Mode, 1, KxDFA_Name, name, KxCINA_Bits, bits,
                                   KxCINA_ColourGroups, colour, KxCINA_BWChannels, bw, KxRA_Error, error,
                                   KxTAG_END);
        if (obj) KxSetAttrs(obj, KxIDA_Width, w, KxIDA_Height, h, KxTAG_END);
        return obj;
    }

    static KxOBJ reader(const char *name, KxULONG *error = nullptr) {
        return KxObjectCreate(KxCINEON_CLID, KxDFA_Name, name, KxDFA_Mode, 0, KxRA_Error, error, KxTAG_END);
    }

    // Saves the picture's colour to every colour group and its alpha to
    // every black-and-white channel; answers the file's bytes.
    static std::string save(const Picture &p, int bits, int colour, int bw) {
        KxOBJ obj = writer("out.cin", bits, colour, bw, p.width, p.height);
        EXPECT_NE(obj, nullptr);
        if (!obj) return {};
        EXPECT_TRUE(send(obj, KxIDM_BEGIN, 0, 0, nullptr));
        for (int y = 0; y < p.height; ++y) {
            for (long g = 1; g <= colour; ++g) {
                EXPECT_TRUE(select_group(obj, g));
                EXPECT_TRUE(send(obj, KxIDM_SETROW, y, 3, &p.rgb[static_cast<size_t>(y) * p.width * 3]));
            }
            for (long j = 0; j < bw; ++j) {
                EXPECT_TRUE(select_group(obj, ~j));
                EXPECT_TRUE(send(obj, KxIDM_SETROW, y, 1, &p.alpha[static_cast<size_t>(y) * p.width]));
            }
        }
        EXPECT_NE(send(obj, KxIDM_END, 0, 0, nullptr), 0u);
        KxObjectDelete(obj);
        return kxtest::read_file("out.cin");
    }

    // Colour from group 1 and alpha from black-and-white channel -1 (when
    // there is one) of a loaded file.
    static Picture load_picture(const std::string &bytes, bool with_alpha) {
        kxtest::write_file("in.cin", bytes);
        KxOBJ obj = load("in.cin");
        EXPECT_NE(obj, nullptr);
        Picture p;
        if (!obj) return p;
        EXPECT_TRUE(read_all(obj, &p, with_alpha, [](KxOBJ o, int g) { select_group(o, g ? 1 : -1); }));
        KxObjectDelete(obj);
        return p;
    }

    // Every row of group k as raw samples, widened to 64 bits (doubles are
    // scaled by 2^32 - 1 and rounded).
    static std::vector<std::uint64_t> raw_rows(KxOBJ obj, long k) {
        std::vector<std::uint64_t> out;
        if (!select_group(obj, k) || !send(obj, KxIDM_BEGIN, 0, 0, nullptr)) return out;
        const auto w = attr(obj, KxIDA_Width), h = attr(obj, KxIDA_Height);
        const auto n = attr(obj, KxIDA_Components), type = attr(obj, KxIDA_SampleType);
        std::vector<std::uint8_t> row(w * n * 8);
        for (KxTAGDATA y = 0; y < h; ++y) {
            if (!send(obj, KxIDM_GETROWRAW, y, 0, row.data())) return {};
            for (KxTAGDATA i = 0; i < w * n; ++i) {
                switch (type) {
                case KxSAMPLE_BYTE: out.push_back(row[i]); break;
                case KxSAMPLE_U12IN16: out.push_back(reinterpret_cast<const std::uint16_t *>(row.data())[i]); break;
                case KxSAMPLE_U16IN32: out.push_back(reinterpret_cast<const std::uint32_t *>(row.data())[i]); break;
                default: out.push_back(std::llround(reinterpret_cast<const double *>(row.data())[i] * 4294967295.0));
                }
            }
        }
        send(obj, KxIDM_END, 0, 0, nullptr);
        return out;
    }

    // What the class delivers of the samples of cinfiles::sample for group
    // k, channels slots (-1 absent), in sample type type.
    static std::vector<std::uint64_t> expected(const cinfiles::FileShape &s, std::vector<int> slots, int type) {
        std::vector<std::uint64_t> out;
        const int top = type == KxSAMPLE_BYTE ? 8 : type == KxSAMPLE_U12IN16 ? 12 : 16;
        for (std::uint32_t y = 0; y < s.height; ++y)
            for (std::uint32_t x = 0; x < s.width; ++x)
                for (int k : slots) {
                    if (k < 0) {
                        out.push_back(0);
                        continue;
                    }
                    const int b = s.channels[k].bits;
                    const std::uint64_t v = cinfiles::sample(s, x, y, static_cast<size_t>(k));
                    if (type == KxSAMPLE_DOUBLE)
                        out.push_back(std::llround(static_cast<double>(v) / ((std::uint64_t{1} << b) - 1) * 4294967295.0));
                    else
                        out.push_back(b < top ? v << (top - b) : v);
                }
        return out;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Writing

TEST_F(CineonTest, OneColourGroupAtTenBitsWritesTheHeaderAndOneWordAPixel) {
    const Picture p = every_byte(5, 3, false);
    const std::string b = save(p, 10, 1, 0);
    ASSERT_EQ(b.size(), 3848u + 4 * 5 * 3);
    EXPECT_EQ(kxtest::hex(b.substr(0, 16)), "80 2a 5f d7 00 00 0f 08 00 00 04 00 00 00 0b 08");
    EXPECT_EQ(be32_at(b, 20), b.size());
    EXPECT_EQ(b.substr(24, 8), std::string("V4.5\0\0\0\0", 8));
    EXPECT_EQ(b[193], 3);
    EXPECT_EQ(b[680], 0);
    EXPECT_EQ(b[681], 5);
    EXPECT_EQ(kxtest::hex(b.substr(196, 28)),
              "00 01 0a 00 00 00 00 05 00 00 00 03 00 00 00 00 00 00 00 00 44 7f c0 00 7f 80 00 00");
    EXPECT_EQ(b[196 + 28 + 1], 2);
    EXPECT_EQ(b[196 + 56 + 1], 3);
    // Unused records; undefined floats; offsets of -1; film codes.
    EXPECT_EQ(kxtest::hex(b.substr(196 + 3 * 28, 12)), "ff ff ff 00 ff ff ff ff ff ff ff ff");
    EXPECT_EQ(be32_at(b, 420), 0x7F800000u);
    EXPECT_EQ(be32_at(b, 712), 0xFFFFFFFFu);
    EXPECT_EQ(be32_at(b, 980), 0x7F800000u);
    EXPECT_EQ(be32_at(b, 1024), 0xFFFFFFFFu);
    EXPECT_EQ(be32_at(b, 1072), 0x7F800000u);
    // Red in bits 31 to 22, green 21 to 12, blue 11 to 2.
    for (int i = 0; i < 15; ++i) {
        const std::uint32_t want = ten_bits(p.rgb[3 * i]) << 22 | ten_bits(p.rgb[3 * i + 1]) << 12 |
                                   ten_bits(p.rgb[3 * i + 2]) << 2;
        EXPECT_EQ(be32_at(b, 3848 + 4 * i), want) << i;
    }
}

TEST_F(CineonTest, ColourAndBlackAndWhiteAtSixteenBitsTakeTwoWordsAPixel) {
    const Picture p = every_byte(3, 2, true);
    const std::string b = save(p, 16, 1, 1);
    ASSERT_EQ(b.size(), 3848u + 8 * 3 * 2);
    EXPECT_EQ(b[193], 4);
    EXPECT_EQ(b[681], 5);
    EXPECT_EQ(b[196 + 3 * 28 + 1], 0) << "a one-channel group's designator";
    EXPECT_EQ(b[196 + 3 * 28 + 2], 16);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(be32_at(b, 3848 + 8 * i), std::uint32_t(p.rgb[3 * i] * 257u) << 16 | p.rgb[3 * i + 1] * 257u);
        EXPECT_EQ(be32_at(b, 3852 + 8 * i), std::uint32_t(p.rgb[3 * i + 2] * 257u) << 16 | p.alpha[i] * 257u);
    }
}

TEST_F(CineonTest, OneBlackAndWhiteChannelAtEightBitsTakesOneByteAPixel) {
    const Picture p = every_byte(7, 2, true);
    const std::string b = save(p, 8, 0, 1);
    ASSERT_EQ(b.size(), 3848u + 7 * 2);
    EXPECT_EQ(b[681], 1);
    EXPECT_EQ(b.substr(3848), imagetest::bytes_of(p.alpha));
}

// Every bit count from the caller's bytes and back: exact from 8 bits on,
// the top bits of each byte below.
TEST_F(CineonTest, PicturesComeBackFromEveryBitCount) {
    const Picture p = every_byte(64, 4, true);
    for (int bits : {1, 3, 7, 8, 10, 12, 16, 20, 24, 32}) {
        SCOPED_TRACE(bits);
        Picture want = p;
        if (bits < 8) {
            const auto keep = static_cast<std::uint8_t>(0xFF << (8 - bits));
            for (auto &v : want.rgb) v &= keep;
            for (auto &v : want.alpha) v &= keep;
        }
        EXPECT_EQ(load_picture(save(p, bits, 1, 1), true), want);
    }
}

TEST_F(CineonTest, BeginRefusesLayoutsNoFileCanHold) {
    struct Case {
        int bits, colour, bw;
    } cases[] = {{10, 0, 0}, {10, 2, 3}, {10, 3, 0}, {0, 1, 0}, {33, 1, 0}, {-1, 1, 0}, {10, -1, 1}, {10, 1, -1}};
    for (const Case &c : cases) {
        KxOBJ obj = writer("bad.cin", c.bits, c.colour, c.bw, 2, 2);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(send(obj, KxIDM_BEGIN, 0, 0, nullptr), 0u) << c.bits << " " << c.colour << " " << c.bw;
        KxObjectDelete(obj);
    }
    // The largest layout that fits: eight channels of 32 bits.
    KxOBJ obj = writer("big.cin", 32, 2, 2, 2, 2);
    EXPECT_NE(send(obj, KxIDM_BEGIN, 0, 0, nullptr), 0u);
    KxObjectDelete(obj);
}

TEST_F(CineonTest, RowsGoToTheirPlaceOnceEveryGroupHasThem) {
    const Picture p = every_byte(4, 3, true);
    KxOBJ obj = writer("out.cin", 8, 1, 1, 4, 3);
    ASSERT_TRUE(send(obj, KxIDM_BEGIN, 0, 0, nullptr));
    for (int y : {2, 0, 1}) {
        select_group(obj, -1);
        ASSERT_TRUE(send(obj, KxIDM_SETROW, y, 1, &p.alpha[static_cast<size_t>(y) * 4]));
        select_group(obj, 1);
        ASSERT_TRUE(send(obj, KxIDM_SETROW, y, 3, &p.rgb[static_cast<size_t>(y) * 12]));
    }
    ASSERT_NE(send(obj, KxIDM_END, 0, 0, nullptr), 0u);
    KxObjectDelete(obj);
    EXPECT_EQ(load_picture(kxtest::read_file("out.cin"), true), p);
}

// A size that cannot be written into the header fails the end.
TEST_F(CineonTest, EndFailsWhenTheSizeCannotBePatched) {
    ASSERT_NE(KxClassCreate(KxFILE_CLID, kBrokenFile, broken_dispatch, 0, KxTAG_END), nullptr);
    for (bool broken : {false, true}) {
        KxOBJ file = KxObjectCreate(kBrokenFile, KxFA_Name, "out.cin", KxFA_Mode, "wb", KxTAG_END);
        ASSERT_NE(file, nullptr);
        KxOBJ obj = KxObjectCreate(KxCINEON_CLID, KxDFA_Mode, 1, KxDFA_FileObject, file, KxTAG_END);
        ASSERT_NE(obj, nullptr);
        KxSetAttrs(obj, KxIDA_Width, 1, KxIDA_Height, 1, KxTAG_END);
        ASSERT_TRUE(send(obj, KxIDM_BEGIN, 0, 0, nullptr));
        const std::uint8_t rgb[3] = {1, 2, 3};
        ASSERT_TRUE(send(obj, KxIDM_SETROW, 0, 3, rgb));
        fail_tell = broken;
        EXPECT_EQ(send(obj, KxIDM_END, 0, 0, nullptr) != 0, !broken);
        fail_tell = false;
        KxObjectDelete(obj);
    }
}

// ---------------------------------------------------------------------------
// Reading

TEST_F(CineonTest, ReadsEveryWordSizeInBothByteOrders) {
    using cinfiles::FileShape;
    struct Case {
        const char *what;
        FileShape shape;
    } cases[] = {
        {"3 x 10 in 32", {}},
        {"3 x 10 in 32, a width past whole steps of four", {{{1, 10}, {2, 10}, {3, 10}}, 7, 2, 5}},
        {"3 x 8 in 32, a low byte unused", {{{1, 8}, {2, 8}, {3, 8}}, 5, 3, 5}},
        {"3 x 8 running on in 32", {{{1, 8}, {2, 8}, {3, 8}}, 5, 3, 133}},
        {"16 in 16, values from 32768", {{{0, 16}}, 6, 2, 3}},
        {"3 x 12 running on in 16", {{{1, 12}, {2, 12}, {3, 12}}, 7, 2, 131}},
        {"4 in 8, two a word running on", {{{0, 4}}, 9, 2, 129}},
        {"32 in 32", {{{0, 32}}, 3, 2, 5}},
        {"1 + 3 x 6 + 20 in 32", {{{0, 1}, {1, 6}, {2, 6}, {3, 6}, {0, 20}}, 5, 2, 5}},
        {"padded rows", {{{1, 10}, {2, 10}, {3, 10}}, 4, 3, 5, 0, 6}},
    };
    for (Case c : cases) {
        for (bool little : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (little ? ", little-endian" : ""));
            c.shape.little_endian = little;
            kxtest::write_file("in.cin", cinfiles::file(c.shape));
            KxOBJ obj = reader("in.cin");
            ASSERT_NE(obj, nullptr);
            // The groups as the designators make them, each of its own type.
            long colour = 0, bw = 0;
            for (size_t k = 0; k < c.shape.channels.size();) {
                const int bits = c.shape.channels[k].bits;
                const int type = bits <= 8 ? KxSAMPLE_BYTE : bits <= 12 ? KxSAMPLE_U12IN16
                               : bits <= 16 ? KxSAMPLE_U16IN32 : KxSAMPLE_DOUBLE;
                if (c.shape.channels[k].designator == 0) {
                    EXPECT_EQ(raw_rows(obj, ~bw++), expected(c.shape, {int(k)}, type));
                    ++k;
                } else {
                    EXPECT_EQ(raw_rows(obj, ++colour), expected(c.shape, {int(k), int(k) + 1, int(k) + 2}, type));
                    k += 3;
                }
            }
            EXPECT_EQ(attr(obj, KxCINA_ColourGroups), KxTAGDATA(colour));
            EXPECT_EQ(attr(obj, KxCINA_BWChannels), KxTAGDATA(bw));
            KxObjectDelete(obj);
        }
    }
}

TEST_F(CineonTest, GroupsFollowTheDesignators) {
    cinfiles::FileShape s;
    // A colour group missing green, one black-and-white channel, a channel
    // of no group, and a full colour group with the channels out of order.
    s.channels = {{1, 10}, {3, 10}, {0, 10}, {7, 10}, {3, 12}, {1, 10}, {2, 10}};
    s.packing = 5;
    s.width = 3;
    s.height = 2;
    kxtest::write_file("in.cin", cinfiles::file(s));
    KxOBJ obj = reader("in.cin");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(attr(obj, KxCINA_ColourGroups), 2u);
    EXPECT_EQ(attr(obj, KxCINA_BWChannels), 1u);
    EXPECT_EQ(raw_rows(obj, 1), expected(s, {0, -1, 1}, KxSAMPLE_U12IN16));
    EXPECT_EQ(raw_rows(obj, -1), expected(s, {2}, KxSAMPLE_U12IN16));
    EXPECT_EQ(raw_rows(obj, 2), expected(s, {5, 6, 4}, KxSAMPLE_U12IN16));
    EXPECT_EQ(attr(obj, KxIDA_Maximum), 4095u);
    // Groups that are not there: refused, and the selection stays.
    for (long k : {3L, -2L, 0L}) EXPECT_FALSE(select_group(obj, k)) << k;
    EXPECT_EQ(attr(obj, KxIDA_Components), 3u);
    KxObjectDelete(obj);
}

TEST_F(CineonTest, RowsAreFoundInAnyOrder) {
    cinfiles::FileShape s;
    s.padding = 3;
    s.height = 5;
    kxtest::write_file("in.cin", cinfiles::file(s));
    KxOBJ obj = reader("in.cin");
    ASSERT_NE(obj, nullptr);
    const auto all = raw_rows(obj, 1);
    ASSERT_EQ(all, expected(s, {0, 1, 2}, KxSAMPLE_U12IN16));
    ASSERT_TRUE(send(obj, KxIDM_BEGIN, 0, 0, nullptr));
    std::vector<std::uint16_t> row(12);
    for (int y : {4, 1, 1, 0, 3}) {
        ASSERT_TRUE(send(obj, KxIDM_GETROWRAW, y, 0, row.data()));
        EXPECT_TRUE(std::equal(row.begin(), row.end(), all.begin() + 12 * y)) << y;
    }
    EXPECT_EQ(send(obj, KxIDM_GETROWRAW, 5, 0, row.data()), 0u);
    KxObjectDelete(obj);
}

TEST_F(CineonTest, StandardHeadersOfTwoKilobytesLoad) {
    cinfiles::FileShape s;
    s.offset = 2048;
    kxtest::write_file("in.cin", cinfiles::file(s));
    KxOBJ obj = reader("in.cin");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(attr(obj, KxIDA_Width), 4u);
    EXPECT_EQ(raw_rows(obj, 1), expected(s, {0, 1, 2}, KxSAMPLE_U12IN16));
    KxObjectDelete(obj);
}

// Layouts that load but whose rows cannot be decoded: line and channel
// interleave are reported, others fail quietly.
TEST_F(CineonTest, RowsOfUndecodedLayoutsFail) {
    struct Case {
        int interleave, packing;
        const char *report;
    } cases[] = {{1, 5, "Line Interleave not supported yet"},
                 {2, 5, "Channel Interleave not supported yet"},
                 {3, 5, nullptr},
                 {0, 0, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.interleave << " " << c.packing);
        std::string bytes = cinfiles::file(cinfiles::FileShape{});
        bytes[680] = static_cast<char>(c.interleave);
        bytes[681] = static_cast<char>(c.packing);
        kxtest::write_file("in.cin", bytes);
        KxOBJ obj = reader("in.cin");
        ASSERT_NE(obj, nullptr);
        ASSERT_TRUE(send(obj, KxIDM_BEGIN, 0, 0, nullptr));
        std::vector<std::uint16_t> row(12, 7);
        EXPECT_EQ(send(obj, KxIDM_GETROWRAW, 0, 0, row.data()), 0u);
        EXPECT_EQ(row, std::vector<std::uint16_t>(12, 7));
        if (c.report) {
            EXPECT_NE(kxtest::read_file("kxerror.log").find(c.report), std::string::npos);
        }
        KxObjectDelete(obj);
    }
}

TEST_F(CineonTest, RefusesFilesItCannotRead) {
    using cinfiles::FileShape;
    auto with = [](auto change) {
        FileShape s;
        change(s);
        return cinfiles::file(s);
    };
    // The header alone and a little data: for sizes no file holds.
    auto head = [](auto change) {
        FileShape s;
        change(s);
        return cinfiles::header(s, 0) + std::string(100, 'x');
    };
    const std::string good = cinfiles::file(FileShape{});
    std::string wrong_magic = good;
    wrong_magic[0] = 0x7f;
    struct Case {
        const char *what;
        std::string bytes;
        KxULONG error;
    } cases[] = {
        {"3 bytes", good.substr(0, 3), KxCINERR_NOTCINEON},
        {"empty", "", KxCINERR_NOTCINEON},
        {"wrong magic", wrong_magic, KxCINERR_NOTCINEON},
        {"no generic header", good.substr(0, 1000), KxCINERR_CORRUPT},
        {"9 channels", with([](FileShape &s) { s.count = 9; }), KxCINERR_CORRUPT},
        {"no channels", with([](FileShape &s) { s.count = 0; }), KxCINERR_CORRUPT},
        {"bits 0", with([](FileShape &s) { s.channels[1].bits = 0; }), KxCINERR_CORRUPT},
        {"bits 33", head([](FileShape &s) { s.channels[1].bits = 33; }), KxCINERR_CORRUPT},
        {"bits 255", head([](FileShape &s) { s.channels[0].bits = 255; }), KxCINERR_CORRUPT},
        {"bits above the word", head([](FileShape &s) { s.packing = 1; }), KxCINERR_CORRUPT},
        {"no width", with([](FileShape &s) { s.width = 0; }), KxCINERR_CORRUPT},
        {"negative height", head([](FileShape &s) { s.height = 0x80000000u; }), KxCINERR_CORRUPT},
        {"huge width", head([](FileShape &s) { s.width = 0x7FFFFFFFu; }), KxCINERR_CORRUPT},
        {"huge running width", head([](FileShape &s) { s.width = 0x7FFFFFFFu; s.packing = 133; }), KxCINERR_CORRUPT},
        {"huge height", head([](FileShape &s) { s.height = 0x7FFFFFFFu; }), KxCINERR_CORRUPT},
        {"huge padding", head([](FileShape &s) { s.padding = 0xFFFFFFF0u; }), KxCINERR_CORRUPT},
        // Layouts whose rows are not decoded still hold every sample's bits.
        {"huge width, packing 0", head([](FileShape &s) { s.width = 0x7FFFFFFFu; s.packing = 0; }), KxCINERR_CORRUPT},
        {"huge height, line interleave", head([](FileShape &s) { s.height = 0x7FFFFFFFu; s.interleave = 1; }), KxCINERR_CORRUPT},
        {"ten bits short, channel interleave", head([](FileShape &s) { s.width = 27; s.height = 1; s.interleave = 2; }),
         KxCINERR_CORRUPT},
        {"a row short", good.substr(0, good.size() - 1), KxCINERR_CORRUPT},
        {"data offset in the generic header", with([](FileShape &s) { s.offset = 1000; }), KxCINERR_CORRUPT},
        {"data offset past the end", good.substr(0, 3000), KxCINERR_CORRUPT},
    };
    for (const Case &c : cases) {
        kxtest::write_file("bad.cin", c.bytes);
        KxULONG error = 0;
        KxOBJ obj = reader("bad.cin", &error);
        EXPECT_EQ(obj, nullptr) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        if (obj) KxObjectDelete(obj);
    }
    // 26 pixels of three 10-bit channels fit the 100 bytes of data: the file
    // loads, though its rows are not decoded.
    kxtest::write_file("lined.cin", head([](FileShape &s) { s.width = 26; s.height = 1; s.interleave = 2; }));
    KxOBJ lined = reader("lined.cin");
    EXPECT_NE(lined, nullptr);
    if (lined) KxObjectDelete(lined);
    EXPECT_EQ(imagetest::error_string(KxCINERR_CORRUPT), "The Cineon file seems to be corrupted: \n %s");
    EXPECT_EQ(imagetest::error_string(KxCINERR_NOTCINEON), "This is not a Cineon file: \n %s");
}

TEST_F(CineonTest, LoadAndSaveSurviveShortMemory) {
    const Picture want = every_byte(5, 4, true);
    kxtest::write_file("in.cin", save(want, 10, 1, 1));
    const int loads = kxtest::each_allocation_failing([&] {
        KxOBJ obj = load("in.cin");
        if (!obj) return false;
        Picture got;
        const bool ok = read_all(obj, &got);
        KxObjectDelete(obj);
        return ok && got.width == 5;
    });
    const int saves = kxtest::each_allocation_failing([&] {
        KxOBJ obj = writer("out.cin", 12, 1, 1, 5, 4);
        if (!obj) return false;
        const bool ok = write_all(obj, want, [](KxOBJ o, int g) { select_group(o, g ? 1 : -1); });
        KxObjectDelete(obj);
        return ok;
    });
    EXPECT_GT(loads, 3);
    EXPECT_GT(saves, 3);
}

// ---------------------------------------------------------------------------
// The library's initialisation

TEST_F(CineonTest, RegistersTheFileClassAsALoader) {
    ASSERT_NE(KxClassFind(KxCINEON_CLID), nullptr);
    EXPECT_EQ(KxClassFind(KxCINEON_CLID)->super, KxClassFind(KxDTFILE_CLID));
    KxDTRECORD r;
    ASSERT_TRUE(KxDtRecordAt(KxIMAGELOADER_CLID, 0, &r));
    EXPECT_EQ(r.argument, KxTAGDATA{KxCINEON_CLID});
    // Without the output library the settings class still comes, with the
    // settings window that needs it, and the format is announced.
    EXPECT_NE(KxClassFind(857), nullptr);
    EXPECT_NE(KxClassFind(858), nullptr);
    ASSERT_TRUE(KxDtRecordAt(KxCLASSCATALOGUE_CLID, 0, &r));
    EXPECT_EQ(r.p1, 857u);
    EXPECT_STREQ(r.text, "Cineon");
}
