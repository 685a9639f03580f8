// The kit's buffered file reader and its row loops: every byte of the
// file where it belongs, whatever the mix of requests and wherever the
// reading starts, and the pixel loops against plain ones at every length
// around their vector steps.
#include "file_fixture.h"
#include "kxpixels.h"
#include "kxreader.h"

#include <cstdint>
#include <string>
#include <vector>
#include <unistd.h>

using kx::plugin::Reader;

namespace {

KxUBYTE byte_at(std::uint64_t i) { return static_cast<KxUBYTE>(i * 7 + (i >> 8)); }

// Each test runs on the file mapped and on the file read into the buffer.
class ReaderTest : public FileTest, public testing::WithParamInterface<bool> {
  protected:
    static constexpr std::uint64_t kSize = 70000;
    std::string path;
    KxOBJ file = nullptr;
    Reader in{};

    void SetUp() override {
        FileTest::SetUp();
        path = dir.path() + "/bytes";
        std::string bytes(kSize, '\0');
        for (std::uint64_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>(byte_at(i));
        kxtest::write_file(path, bytes);
        file = open(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
    }
    void TearDown() override {
        in.release();
        if (file) KxObjectDelete(file);
        FileTest::TearDown();
    }

    // The bytes at the reader's position as the file holds them.
    static bool same(const KxUBYTE *got, std::uint64_t at, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            if (got[i] != byte_at(at + i)) return false;
        return true;
    }
};

// Requests of every kind, some larger than the buffer, from several
// starting places: every byte is the file's, and bytes seen in place lie at
// addresses in step with their file positions.
TEST_P(ReaderTest, EveryByteArrivesWhateverTheRequestsAndStart) {
    const std::size_t sizes[] = {1, 3, 100, 4095, 4096, 5000, 64, 2};
    for (std::uint64_t start : {0, 1, 17, 63, 64, 4095}) {
        SCOPED_TRACE(start);
        ASSERT_EQ(seek(file, static_cast<long long>(start), 0), 0u);
        ASSERT_TRUE(in.attach(file, 4096, GetParam()));
        std::uint64_t at = start;
        std::vector<KxUBYTE> out(8192);
        for (int step = 0; at < kSize; ++step) {
            const std::size_t n = std::min<std::uint64_t>(sizes[step % 8], kSize - at);
            switch (step % 3) {
            case 0:
                ASSERT_TRUE(in.read(out.data(), n)) << at;
                ASSERT_TRUE(same(out.data(), at, n)) << at;
                break;
            case 1: {
                if (n > in.capacity) {
                    EXPECT_EQ(in.view(n), nullptr);
                    ASSERT_TRUE(in.seek(at));
                    continue;
                }
                const KxUBYTE *v = in.view(n);
                ASSERT_NE(v, nullptr) << at;
                ASSERT_TRUE(same(v, at, n)) << at;
                EXPECT_EQ((reinterpret_cast<std::uintptr_t>(v) - at) % 64, 0u) << at;
                break;
            }
            default:
                ASSERT_EQ(in.get(), byte_at(at)) << at;
                at += 1;
                continue;
            }
            at += n;
            ASSERT_EQ(in.tell(), at);
        }
        EXPECT_EQ(in.get(), -1);
    }
}

TEST_P(ReaderTest, NothingIsGivenBeyondTheEnd) {
    ASSERT_TRUE(in.attach(file, 4096, GetParam()));
    const KxUBYTE *last = in.view_at(kSize - 10, 10);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(same(last, kSize - 10, 10));
    EXPECT_EQ(in.view_at(kSize - 10, 11), nullptr);
    EXPECT_EQ(in.view_at(kSize + 1, 1), nullptr);
    EXPECT_FALSE(in.seek(kSize + 1));
    KxUBYTE out[16];
    ASSERT_TRUE(in.seek(kSize - 5));
    EXPECT_FALSE(in.read(out, 6));
    EXPECT_EQ(in.peek(), -1);
    // Back in the file, reading goes on.
    const KxUBYTE *first = in.view_at(100, 4096);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(same(first, 100, 4096));
}

// A regular file is mapped when the caller allows it; a file cut under the
// mapping reads as zeros past its new end, and the reader is no longer
// intact from the first byte it lost.
TEST_P(ReaderTest, AFileCutUnderTheReaderIsNoticed) {
    ASSERT_TRUE(in.attach(file, 4096, GetParam()));
    EXPECT_EQ(in.mapped(), GetParam());
    const std::uint64_t keep = 20000;
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(keep)), 0);
    std::vector<KxUBYTE> out(1000);
    ASSERT_TRUE(in.seek(0));
    // Read, a buffer that would reach past the cut fails whole.
    for (std::uint64_t at = 0; at + 1000 <= keep - 4096; at += 1000) {
        ASSERT_TRUE(in.read(out.data(), 1000)) << at;
        ASSERT_TRUE(same(out.data(), at, 1000)) << at;
        ASSERT_TRUE(in.intact()) << at;
    }
    // Past the cut: the bytes are not the file's, and the reader says so
    // (mapped), or the read fails (read).
    bool lost = false;
    for (std::uint64_t at = in.tell(); at + 1000 <= kSize && !lost; at += 1000)
        lost = !in.read(out.data(), 1000) || !in.intact();
    EXPECT_TRUE(lost);
}

INSTANTIATE_TEST_SUITE_P(MappedAndRead, ReaderTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &p) { return p.param ? "Mapped" : "Read"; });

// ---------------------------------------------------------------------------
// Row loops

void plain_bgra(const KxUBYTE *in, KxUBYTE *out, std::size_t n) {
    for (std::size_t x = 0; x < n; ++x)
        for (int c = 0; c < 3; ++c) out[3 * x + c] = in[4 * x + 2 - c];
}
void plain_bgr(const KxUBYTE *in, KxUBYTE *out, std::size_t n) {
    for (std::size_t x = 0; x < n; ++x)
        for (int c = 0; c < 3; ++c) out[3 * x + c] = in[3 * x + 2 - c];
}
void plain_fourth(const KxUBYTE *in, KxUBYTE *out, std::size_t n) {
    for (std::size_t x = 0; x < n; ++x) out[x] = in[4 * x + 3];
}
void plain_copy(const KxUBYTE *in, KxUBYTE *out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
}
void copy_streamed(const KxUBYTE *in, KxUBYTE *out, std::size_t n) { kx::plugin::copy_row(in, out, n, true); }
void copy_cached(const KxUBYTE *in, KxUBYTE *out, std::size_t n) { kx::plugin::copy_row(in, out, n, false); }

struct Loop {
    const char *name;
    void (*fast)(const KxUBYTE *, KxUBYTE *, std::size_t);
    void (*plain)(const KxUBYTE *, KxUBYTE *, std::size_t);
    std::size_t in_bytes, out_bytes; // per pixel
};

// Every length around the vector steps, at several offsets of the output:
// the pixels are the plain loop's, and nothing beyond the row is written.
TEST(PixelLoops, MatchThePlainLoopsAndStayInTheRow) {
    const Loop loops[] = {
        {"bgra_to_rgb", kx::plugin::bgra_to_rgb, plain_bgra, 4, 3},
        {"bgr_to_rgb", kx::plugin::bgr_to_rgb, plain_bgr, 3, 3},
        {"fourth_bytes", kx::plugin::fourth_bytes, plain_fourth, 4, 1},
        {"copy_row streamed", copy_streamed, plain_copy, 1, 1},
        {"copy_row cached", copy_cached, plain_copy, 1, 1},
    };
    std::vector<KxUBYTE> in(4 * 300 + 1);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = byte_at(i);
    for (const Loop &loop : loops) {
        for (std::size_t n : {0, 1, 2, 5, 6, 7, 15, 16, 17, 21, 31, 32, 33, 64, 65, 100, 129, 300}) {
            for (std::size_t offset : {0, 1, 3, 16}) {
                SCOPED_TRACE(std::string(loop.name) + " pixels " + std::to_string(n) + " offset " +
                             std::to_string(offset));
                const std::size_t bytes = n * loop.out_bytes;
                std::vector<KxUBYTE> want(bytes), got(offset + bytes + 32, 0xA5);
                loop.plain(in.data() + 1, want.data(), n);
                loop.fast(in.data() + 1, got.data() + offset, n);
                EXPECT_EQ(std::vector<KxUBYTE>(got.begin() + offset, got.begin() + offset + bytes), want);
                for (std::size_t i = 0; i < got.size(); ++i) {
                    const bool outside = i < offset || i >= offset + bytes;
                    ASSERT_TRUE(!outside || got[i] == 0xA5) << "byte " << i;
                }
            }
        }
    }
}

// Rows long enough for the processor's string move, their destination in
// step with the source within a page, just ahead of it (where the copy goes
// another way) and further on: every byte arrives, none beyond the row.
TEST(PixelLoops, LongRowsCopyWhereverTheirDestinationLies) {
    std::vector<KxUBYTE> buffer(3 * 8192 + 64);
    for (std::size_t n : {511, 512, 513, 520, 6143}) {
        for (std::size_t gap : {8192, 8192 + 8, 8192 + 63, 8192 + 64, 8192 + 65, 10195}) {
            SCOPED_TRACE(testing::Message() << n << " bytes, destination " << gap << " ahead");
            for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = i < gap ? byte_at(i) : 0xA5;
            const KxUBYTE *in = buffer.data() + 1;
            KxUBYTE *out = buffer.data() + 1 + gap;
            for (bool stream : {false, true}) {
                kx::plugin::copy_row(in, out, n, stream);
                for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(out[i], byte_at(i + 1)) << i;
                for (KxUBYTE *at = out + n; at < buffer.data() + buffer.size(); ++at)
                    ASSERT_EQ(*at, 0xA5);
            }
        }
    }
}

// Three fields of 32-bit words, in both byte orders, at every length around
// the four-pixel steps: the samples of a plain reading, nothing past the row.
TEST(PixelLoops, FieldsOfWordsBecomeSamples) {
    struct Fields {
        KxULONG shift[3], mask[3];
        int up;
    } layouts[] = {{{22, 12, 2}, {1023, 1023, 1023}, 2}, {{0, 11, 22}, {2047, 2047, 1023}, 0},
                   {{24, 16, 8}, {255, 255, 255}, 8}, {{0, 4, 8}, {15, 15, 15}, 4}};
    std::vector<KxUBYTE> in(4 * 40);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = byte_at(i * 13);
    for (const Fields &f : layouts) {
        for (bool little : {false, true}) {
            for (std::size_t n : {0, 1, 3, 4, 5, 7, 8, 9, 33, 40}) {
                SCOPED_TRACE(testing::Message() << "shift " << f.shift[0] << " little " << little << " pixels " << n);
                std::vector<KxUWORD> got(3 * n + 8, 0xA5A5);
                kx::plugin::fields_to_words(in.data(), little, f.shift, f.mask, f.up, got.data(), n);
                for (std::size_t x = 0; x < n; ++x) {
                    const KxUBYTE *b = &in[4 * x];
                    const KxULONG w = little ? KxULONG{b[0]} | KxULONG{b[1]} << 8 | KxULONG{b[2]} << 16 | KxULONG{b[3]} << 24
                                             : KxULONG{b[3]} | KxULONG{b[2]} << 8 | KxULONG{b[1]} << 16 | KxULONG{b[0]} << 24;
                    for (int i = 0; i < 3; ++i)
                        ASSERT_EQ(got[3 * x + i], ((w >> f.shift[i]) & f.mask[i]) << f.up) << x << " " << i;
                }
                for (std::size_t i = 3 * n; i < got.size(); ++i) ASSERT_EQ(got[i], 0xA5A5) << i;
            }
        }
    }
}

} // namespace
