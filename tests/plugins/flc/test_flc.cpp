// The FLC plug-in: the stream writer (exact bytes of its chunks, its limits,
// its failures) and the FLC file class (palette, error diffusion, frames as
// the host sends them, its buffers and the writer record's lifetime).  Files
// are checked byte by byte and through a small decoder of the three chunk
// types the writer uses.
#include "../image_host.h"
#include "kxdtflc.h"
#include "kxflc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using imagetest::attr;
using imagetest::send;

namespace {

using Bytes = std::vector<std::uint8_t>;

unsigned u16(const std::string &s, size_t at) {
    return static_cast<std::uint8_t>(s.at(at)) | static_cast<std::uint8_t>(s.at(at + 1)) << 8;
}
std::uint32_t u32(const std::string &s, size_t at) { return u16(s, at) | u16(s, at + 2) << 16; }
std::uint8_t byte(const std::string &s, size_t at) { return static_cast<std::uint8_t>(s.at(at)); }

// A file decoded: the 64-level palette and every frame's indices.
struct Decoded {
    unsigned width = 0, height = 0, frames = 0, speed = 0;
    Bytes palette; // 768 entries of 0..63
    std::vector<Bytes> pictures;
    std::vector<size_t> offsets; // where each frame starts
};

// Decodes what the writer writes, checking every size and count against
// the bytes that are there; a fault fails the test and stops.
::testing::AssertionResult decode(const std::string &f, Decoded *d) {
    auto fail = [](const std::string &why) { return ::testing::AssertionFailure() << why; };
    if (f.size() < 128 || u16(f, 4) != 0xAF12) return fail("no FLC header");
    if (u32(f, 0) != f.size()) return fail("file size field " + std::to_string(u32(f, 0)));
    d->frames = u16(f, 6);
    d->width = u16(f, 8);
    d->height = u16(f, 10);
    d->speed = u32(f, 16);
    const size_t w = d->width, h = d->height;
    Bytes picture(w * h, 0);
    size_t at = 128;
    while (at < f.size()) {
        if (f.size() - at < 16 || u16(f, at + 4) != 0xF1FA) return fail("bad frame header");
        const size_t size = u32(f, at), end = at + size;
        if (size < 16 || end > f.size()) return fail("frame size out of the file");
        d->offsets.push_back(at);
        size_t c = at + 16;
        for (unsigned k = u16(f, at + 6); k > 0; --k) {
            if (end - c < 6) return fail("chunk header out of the frame");
            const size_t csize = u32(f, c), cend = c + csize;
            if (csize < 6 || cend > end) return fail("chunk size out of the frame");
            const unsigned type = u16(f, c + 4);
            size_t p = c + 6;
            auto need = [&](size_t n) { return cend - p >= n; };
            if (type == 11) {
                if (csize != 778 || u16(f, p) != 1 || byte(f, p + 2) || byte(f, p + 3))
                    return fail("colour chunk");
                d->palette.assign(f.begin() + static_cast<long>(p + 4), f.begin() + static_cast<long>(p + 772));
                p += 772;
            } else if (type == 15) {
                for (size_t y = 0; y < h; ++y) {
                    if (!need(1)) return fail("byte run out of the chunk");
                    ++p; // the packet count, not needed
                    for (size_t x = 0; x < w;) {
                        if (!need(1)) return fail("byte run out of the chunk");
                        const auto n = static_cast<std::int8_t>(byte(f, p++));
                        const size_t count = n < 0 ? static_cast<size_t>(-n) : static_cast<size_t>(n);
                        if (n == 0 || x + count > w || !need(n < 0 ? count : 1))
                            return fail("byte run packet");
                        for (size_t i = 0; i < count; ++i)
                            picture[y * w + x + i] = byte(f, n < 0 ? p + i : p);
                        p += n < 0 ? count : 1;
                        x += count;
                    }
                }
            } else if (type == 12) {
                if (!need(4)) return fail("line delta header");
                const size_t first = u16(f, p), lines = u16(f, p + 2);
                p += 4;
                if (first >= h || first + lines > h) return fail("line delta lines");
                for (size_t y = first; y < first + lines; ++y) {
                    if (!need(1)) return fail("line delta out of the chunk");
                    size_t x = 0;
                    for (unsigned n = byte(f, p++); n > 0; --n) {
                        if (!need(2)) return fail("line delta packet");
                        x += byte(f, p);
                        const auto size_byte = static_cast<std::int8_t>(byte(f, p + 1));
                        p += 2;
                        if (size_byte < 0 || x + static_cast<size_t>(size_byte) > w ||
                            !need(static_cast<size_t>(size_byte)))
                            return fail("line delta literal");
                        for (int i = 0; i < size_byte; ++i) picture[y * w + x++] = byte(f, p++);
                        if (x > w) return fail("skip past the row");
                    }
                }
            } else {
                return fail("chunk type " + std::to_string(type));
            }
            if (p != cend) return fail("chunk of type " + std::to_string(type) + " not used up");
            c = cend;
        }
        if (c != end) return fail("frame not used up");
        d->pictures.push_back(picture);
        at = end;
    }
    if (d->pictures.size() != d->frames) return fail("frame count field");
    return ::testing::AssertionSuccess();
}

// A cube palette of 8-bit colours, for frames written to the writer.
Bytes a_palette() {
    Bytes p(768);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 7);
    return p;
}

class FlcTest : public imagetest::ImageHost {
  protected:
    void *lib = nullptr;
    decltype(&KxFLCWriteBegin) write_begin = nullptr;
    decltype(&KxFLCWriteFrame) write_frame = nullptr;
    decltype(&KxFLCWriteEnd) write_end = nullptr;
    decltype(&KxFLCReadBegin) read_begin = nullptr;
    decltype(&KxFLCReadFrame) read_frame = nullptr;
    decltype(&KxFLCReadEnd) read_end = nullptr;

    void SetUp() override {
        ImageHost::SetUp();
        KxRandomReset();
        open_plugin("libkxflc.so");
        const std::string path = std::string(KX_PLUGIN_DIR) + "/libkxflc.so";
        lib = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(lib, nullptr);
        write_begin = reinterpret_cast<decltype(write_begin)>(dlsym(lib, "KxFLCWriteBegin"));
        write_frame = reinterpret_cast<decltype(write_frame)>(dlsym(lib, "KxFLCWriteFrame"));
        write_end = reinterpret_cast<decltype(write_end)>(dlsym(lib, "KxFLCWriteEnd"));
        read_begin = reinterpret_cast<decltype(read_begin)>(dlsym(lib, "KxFLCReadBegin"));
        read_frame = reinterpret_cast<decltype(read_frame)>(dlsym(lib, "KxFLCReadFrame"));
        read_end = reinterpret_cast<decltype(read_end)>(dlsym(lib, "KxFLCReadEnd"));
        ASSERT_TRUE(write_begin && write_frame && write_end && read_begin && read_frame && read_end);
    }

    void TearDown() override {
        if (lib) dlclose(lib);
        ImageHost::TearDown();
    }

    // The writer on a new file: frames given in order, then ended; the
    // results of each frame in *results.
    std::string write_frames(const std::vector<Bytes> &frames, int w, int h, int speed = 100,
                             std::vector<int> *results = nullptr) {
        KxOBJ file = open("out.flc", "wb");
        EXPECT_NE(file, nullptr);
        KxFLC *flc = write_begin(file, "out.flc", w, h, speed);
        EXPECT_NE(flc, nullptr);
        const Bytes palette = a_palette();
        for (size_t n = 0; flc && n < frames.size(); ++n) {
            const int r = write_frame(flc, static_cast<KxLONG>(n), frames[n].data(), palette.data());
            if (results) results->push_back(r);
            EXPECT_TRUE(results || r) << "frame " << n;
        }
        EXPECT_EQ(write_end(flc), results ? write_end(flc) : 1);
        KxFreeMem(flc, sizeof(KxFLC));
        KxObjectDelete(file);
        return kxtest::read_file("out.flc");
    }
};

// Pixels without a leading run: each differs from the one beside it.
Bytes no_runs(int w, int h) {
    Bytes b(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b[static_cast<size_t>(y) * w + x] = static_cast<std::uint8_t>(x * 3 + y + (x & 1) * 100);
    return b;
}

} // namespace

// ---------------------------------------------------------------------------
// The stream writer

TEST_F(FlcTest, AFirstFrameIsThePaletteAndByteRunLines) {
    const Bytes frame = no_runs(320, 200);
    const std::string f = write_frames({frame}, 320, 200, 500);
    ASSERT_EQ(f.size(), 65728u);
    EXPECT_EQ(f.substr(4, 2), "\x12\xAF");
    EXPECT_EQ(f.substr(6, 2), std::string("\x01\x00", 2));
    EXPECT_EQ(f.substr(12, 4), std::string("\x08\x00\x03\x00", 4));
    EXPECT_EQ(u32(f, 16), 500u);
    EXPECT_EQ(f.substr(20, 108), std::string(108, '\0'));
    EXPECT_EQ(u32(f, 128), 65600u);
    EXPECT_EQ(u16(f, 128 + 6), 2u);
    // The colour chunk: one packet of 256 colours, each component >> 2.
    EXPECT_EQ(u32(f, 144), 778u);
    EXPECT_EQ(u16(f, 148), 11u);
    const Bytes palette = a_palette();
    for (int i = 0; i < 768; ++i) ASSERT_EQ(byte(f, 154 + i), palette[i] >> 2) << i;
    // The byte-run chunk: per row a count and literal packets 127, 127, 66.
    EXPECT_EQ(u32(f, 922), 200u * 324 + 6);
    EXPECT_EQ(u16(f, 926), 15u);
    const std::string row0 = f.substr(928, 324);
    EXPECT_EQ(byte(row0, 0), 3);
    EXPECT_EQ(byte(row0, 1), 0x81);
    EXPECT_EQ(byte(row0, 129), 0x81);
    EXPECT_EQ(byte(row0, 257), 256 - 66);
    EXPECT_EQ(row0.substr(258), std::string(frame.begin() + 254, frame.begin() + 320));
    Decoded d;
    ASSERT_TRUE(decode(f, &d));
    EXPECT_EQ(d.pictures, std::vector<Bytes>{frame});
}

TEST_F(FlcTest, ALeadingRunIsReplicated) {
    struct Case {
        int run; // equal pixels at the row's start
        Bytes packets; // count bytes of the row's packets, with the run's value
    } cases[] = {
        {300, {127, 127, 46, 256 - 20}},
        {9, {9, 256 - 11}},
        {8, {256 - 20}}, // too short to be a run
        {20, {20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.run);
        const int w = c.run == 300 ? 320 : 20;
        Bytes frame = no_runs(w, 1);
        for (int x = 0; x < c.run; ++x) frame[x] = 9;
        const std::string f = write_frames({frame}, w, 1);
        size_t p = 928;
        EXPECT_EQ(byte(f, p++), c.packets.size());
        for (std::uint8_t n : c.packets) {
            ASSERT_EQ(byte(f, p), n);
            p += n < 128 ? 2 : 1 + (256 - n);
        }
        EXPECT_EQ(p, f.size());
        Decoded d;
        ASSERT_TRUE(decode(f, &d));
        EXPECT_EQ(d.pictures.at(0), frame);
    }
}

TEST_F(FlcTest, LaterFramesAreLineDeltasAndUnchangedOnesHaveNoChunks) {
    const Bytes first = no_runs(320, 200);
    Bytes second = first;
    second[10 * 320 + 300] ^= 0xFF;
    const std::string f = write_frames({first, second, second}, 320, 200);
    Decoded d;
    ASSERT_TRUE(decode(f, &d));
    ASSERT_EQ(d.offsets.size(), 3u);
    const std::string delta = f.substr(d.offsets[1], d.offsets[2] - d.offsets[1]);
    const std::string want = std::string("\x22\0\0\0\xFA\xF1\x01\0", 8) + std::string(8, '\0') +
                             std::string("\x12\0\0\0\x0C\0\x0A\0\x01\0", 10) +
                             std::string("\x03\xFF\0\x2D\0\0\x01", 7) + static_cast<char>(second[3500]);
    EXPECT_EQ(delta, want);
    EXPECT_EQ(f.substr(d.offsets[2]), std::string("\x10\0\0\0\xFA\xF1", 6) + std::string(10, '\0'));
    EXPECT_EQ(d.pictures, (std::vector<Bytes>{first, second, second}));
    EXPECT_EQ(d.frames, 3u);
}

// Random frames with random changes, up to the widest row: whatever the
// rows hold, the work buffer takes them, the packet counts fit their byte
// and every frame decodes to what was given.
TEST_F(FlcTest, EveryFrameDecodesAsGivenUpToTheWidestRow) {
    std::mt19937 random(7);
    for (int w : {1, 127, 255, 256, 383, KxFLC_MAXWIDTH}) {
        SCOPED_TRACE(w);
        const int h = w > 1000 ? 2 : 5;
        std::vector<Bytes> frames;
        Bytes frame(static_cast<size_t>(w) * h);
        for (auto &b : frame) b = static_cast<std::uint8_t>(random());
        frames.push_back(frame);
        for (int n = 0; n < 4; ++n) {
            // Every pixel, one pixel, the row but its first pixel, a few.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool change = n == 0 || (n == 1 && x == w - 1 && y == h - 1) ||
                                        (n == 2 && x > 0) || (n == 3 && random() % 5 == 0);
                    if (change) frame[static_cast<size_t>(y) * w + x] ^= 1 + random() % 255;
                }
            frames.push_back(frame);
        }
        const std::string f = write_frames(frames, w, h);
        Decoded d;
        ASSERT_TRUE(decode(f, &d));
        EXPECT_EQ(d.pictures, frames);
        if (w == KxFLC_MAXWIDTH) {
            // A row changed but for its first pixel: one skip and 254 literal packets.
            EXPECT_EQ(byte(f, d.offsets[3] + 26), 255);
        }
    }
}

TEST_F(FlcTest, TheWriterRefusesWhatItsFieldsCannotHold) {
    KxOBJ file = open("out.flc", "wb");
    struct Size {
        KxLONG w, h;
        bool taken;
    } sizes[] = {{0, 1, false},     {1, 0, false},  {KxFLC_MAXWIDTH + 1, 1, false},
                 {65536, 1, false}, {1, 65536, false}, {-1, 5, false},
                 {KxFLC_MAXWIDTH, 65535, true}, {1, 1, true}};
    for (const Size &s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        KxFLC *flc = write_begin(file, "out.flc", s.w, s.h, 0);
        EXPECT_EQ(flc != nullptr, s.taken);
        if (flc) KxFreeMem(flc, sizeof(KxFLC));
    }
    EXPECT_EQ(write_begin(nullptr, "x", 1, 1, 0), nullptr);
    KxObjectDelete(file);
    // Reading is not done: the pointers stay as they were.
    KxLONG w = 5, h = 6;
    EXPECT_EQ(read_begin("out.flc", &w, &h), nullptr);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(read_frame(nullptr, 0, nullptr), 1);
    EXPECT_EQ(read_end(nullptr), 1);
}

// Frames are taken only as 0, 1, 2 ...: a frame out of order, or any frame
// after one that failed, is refused, and the end then answers 0.
TEST_F(FlcTest, FramesOutOfOrderOrAfterAFailureAreRefused) {
    const Bytes frame(4, 1), palette = a_palette();
    struct Case {
        std::vector<KxLONG> numbers;
        std::vector<int> results;
    } cases[] = {
        {{7, 0, 1}, {0, 0, 0}},
        {{0, 2, 1}, {1, 0, 0}},
        {{0, 1, 1}, {1, 1, 0}},
    };
    for (const Case &c : cases) {
        KxOBJ file = open("out.flc", "wb");
        KxFLC *flc = write_begin(file, "out.flc", 2, 2, 0);
        std::vector<int> results;
        for (KxLONG n : c.numbers) results.push_back(write_frame(flc, n, frame.data(), palette.data()));
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(write_end(flc), 0);
        KxFreeMem(flc, sizeof(KxFLC));
        KxObjectDelete(file);
        // What was written before the failure stays a file that decodes.
        Decoded d;
        EXPECT_TRUE(decode(kxtest::read_file("out.flc"), &d));
        EXPECT_EQ(d.frames, static_cast<unsigned>(std::count(c.results.begin(), c.results.end(), 1)));
    }
    EXPECT_EQ(write_frame(nullptr, 0, frame.data(), palette.data()), 0);
    EXPECT_EQ(write_end(nullptr), 0);
}

// The file size is a 32-bit field: a frame that would carry the file past
// it is refused.
TEST_F(FlcTest, AFrameBeyondTheLargestFileSizeIsRefused) {
    KxOBJ file = open("out.flc", "wb");
    KxFLC *flc = write_begin(file, "out.flc", 2, 1, 0);
    const Bytes frame(2, 3), palette = a_palette();
    ASSERT_EQ(write_frame(flc, 0, frame.data(), palette.data()), 1);
    flc->written = 0xFFFFFFFFu - 16; // as if the file had grown that far
    EXPECT_EQ(write_frame(flc, 1, frame.data(), palette.data()), 1) << "16 bytes still fit";
    EXPECT_EQ(write_frame(flc, 2, frame.data(), palette.data()), 0);
    EXPECT_EQ(flc->written, 0xFFFFFFFFu);
    EXPECT_EQ(flc->frames, 2);
    EXPECT_EQ(write_end(flc), 0);
    KxFreeMem(flc, sizeof(KxFLC));
    KxObjectDelete(file);
}

TEST_F(FlcTest, The65536thFrameIsRefused) {
    KxOBJ file = open("out.flc", "wb");
    KxFLC *flc = write_begin(file, "out.flc", 1, 1, 0);
    const Bytes frame(1, 3), palette = a_palette();
    bool all = true;
    for (KxLONG n = 0; n < KxFLC_MAXFRAMES; ++n) all = write_frame(flc, n, frame.data(), palette.data()) && all;
    EXPECT_TRUE(all);
    EXPECT_EQ(write_frame(flc, KxFLC_MAXFRAMES, frame.data(), palette.data()), 0);
    EXPECT_EQ(write_end(flc), 0);
    KxFreeMem(flc, sizeof(KxFLC));
    KxObjectDelete(file);
    const std::string f = kxtest::read_file("out.flc");
    EXPECT_EQ(u16(f, 6), 65535u);
    EXPECT_EQ(u32(f, 0), f.size());
}

TEST_F(FlcTest, AFullDiskFailsFramesAndTheEnd) {
    KxOBJ file = open("/dev/full", "wb");
    ASSERT_NE(file, nullptr);
    KxFLC *flc = write_begin(file, "/dev/full", 320, 200, 0);
    ASSERT_NE(flc, nullptr); // the header waits in the file's buffer
    const Bytes frame = no_runs(320, 200), palette = a_palette();
    EXPECT_EQ(write_frame(flc, 0, frame.data(), palette.data()), 0);
    EXPECT_EQ(write_frame(flc, 1, frame.data(), palette.data()), 0);
    EXPECT_EQ(write_end(flc), 0);
    EXPECT_EQ(flc->frames, 0);
    EXPECT_EQ(flc->slots[0], nullptr);
    EXPECT_EQ(flc->slots[1], nullptr);
    const std::vector<std::string> want = {"Deltafile write error", "Deltafile write error",
                                           "Error updating FLC header"};
    EXPECT_EQ(texts(), want);
    KxFreeMem(flc, sizeof(KxFLC));
    KxObjectDelete(file);
}

// ---------------------------------------------------------------------------
// The FLC file class

namespace {

// A colour-reduction class of 16 colours: a cube cell (red, green, blue
// levels r, g, b) goes to r / 4 + 2 * (g / 4) + 4 * b.
constexpr int kReducedColours = 16;

KxTAGDATA reduction_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    if (msg == KxCRM_INDEX) {
        const auto *c = reinterpret_cast<const double *>(p1);
        const int r = static_cast<int>(c[0] * 7 + 0.5), g = static_cast<int>(c[1] * 7 + 0.5),
                  b = static_cast<int>(c[2] * 3 + 0.5);
        *reinterpret_cast<KxLONG *>(tags) = r / 4 + 2 * (g / 4) + 4 * b;
        return 1;
    }
    if (msg == KxRM_GET)
        return kx::walk_attrs(cl, obj, msg, tags, [](KxTAG *t) {
            if (t->ident != KxCRA_Colours) return false;
            *reinterpret_cast<KxTAGDATA *>(t->value) = kReducedColours;
            return true;
        });
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// A picture of rows of red, green, blue bytes.
struct Rgb {
    int w, h;
    Bytes bytes;
    Rgb(int w_, int h_, std::uint8_t r, std::uint8_t g, std::uint8_t b) : w(w_), h(h_) {
        for (int i = 0; i < w * h; ++i) bytes.insert(bytes.end(), {r, g, b});
    }
    void set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        const size_t at = (static_cast<size_t>(y) * w + x) * 3;
        bytes[at] = r;
        bytes[at + 1] = g;
        bytes[at + 2] = b;
    }
    const std::uint8_t *row(int y) const { return &bytes[static_cast<size_t>(y) * w * 3]; }
};

Rgb gradient(int w, int h, int shift) {
    Rgb p(w, h, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.set(x, y, static_cast<std::uint8_t>(x * 255 / w + shift), static_cast<std::uint8_t>(y * 255 / h),
                  static_cast<std::uint8_t>((x + y + shift) * 3));
    return p;
}

} // namespace

class FlcClassTest : public FlcTest {
  protected:
    // An FLC file object as the settings make it, given the picture's size
    // as the output base gives it.
    static KxOBJ flc_object(const char *name, int w, int h, KxLONG fps = 2, KxULONG *error = nullptr) {
        KxOBJ o = KxObjectCreate(KxDTFLC_CLID, KxDFA_Mode, 1, KxDFA_Name, name, KxDTFLCA_Speed, fps,
                                 KxRA_Error, error, KxTAG_END);
        if (o) KxSetAttrs(o, KxIDA_Width, w, KxIDA_Height, h, KxTAG_END);
        return o;
    }

    // One frame as the host sends it: numbered, begun, its rows, ended.
    static bool frame(KxOBJ o, const Rgb &p, KxLONG number) {
        KxSetAttrs(o, KxDAA_Frame, number, KxTAG_END);
        bool ok = send(o, KxIDM_BEGIN, 0, 0, nullptr) != 0;
        for (int y = 0; y < p.h; ++y) ok = send(o, KxIDM_SETROW, y, 3, p.row(y)) && ok;
        return send(o, KxIDM_END, 0, 0, nullptr) && ok;
    }

    // An animation of the pictures into name, decoded.
    static Decoded animate(const std::vector<Rgb> &pictures, const char *name = "anim.flc", KxLONG fps = 2) {
        KxOBJ o = flc_object(name, pictures.at(0).w, pictures.at(0).h, fps);
        EXPECT_NE(o, nullptr);
        EXPECT_TRUE(send(o, KxDAM_BEGINANIMATION, 0, 0, nullptr));
        for (size_t n = 0; n < pictures.size(); ++n) EXPECT_TRUE(frame(o, pictures[n], static_cast<KxLONG>(n)));
        EXPECT_TRUE(send(o, KxDAM_ENDANIMATION, 0, 0, nullptr));
        KxObjectDelete(o);
        Decoded d;
        EXPECT_TRUE(decode(kxtest::read_file(name), &d));
        return d;
    }
};

TEST_F(FlcClassTest, ThePaletteIsTheColourCube) {
    const Decoded d = animate({Rgb(2, 2, 0, 0, 0)});
    ASSERT_EQ(d.palette.size(), 768u);
    struct Entry {
        int index;
        std::uint8_t r, g, b; // 8-bit
    } entries[] = {{7, 255, 0, 0}, {56, 0, 255, 0}, {192, 0, 0, 255}, {255, 255, 255, 255},
                   {164, 146, 146, 170}, {0, 0, 0, 0}, {1, 36, 0, 0}, {64, 0, 0, 85}};
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(d.palette[3 * e.index], e.r >> 2);
        EXPECT_EQ(d.palette[3 * e.index + 1], e.g >> 2);
        EXPECT_EQ(d.palette[3 * e.index + 2], e.b >> 2);
    }
}

// The error of a pixel reaches the next pixel in the row's direction: a
// pixel of (129, 129, 130) alone is cube colour 164, but after (128, 128,
// 128) (also 164, error (-18, -18, -42)) it falls to 3 + 3 * 8 + 1 * 64,
// whatever the random factor in 1..2.
TEST_F(FlcClassTest, ErrorsAreDiffusedInSerpentineOrder) {
    Rgb p(2, 2, 0, 0, 0);
    p.set(0, 0, 128, 128, 128);
    p.set(1, 0, 129, 129, 130);
    p.set(0, 1, 129, 129, 130); // row 1 runs right to left
    p.set(1, 1, 128, 128, 128);
    Rgb alone(1, 1, 129, 129, 130);
    EXPECT_EQ(animate({alone}).pictures.at(0), Bytes{164});
    const Decoded d = animate({p});
    // Row 0's errors reach row 1 too; with them row 1's pixels land lower.
    EXPECT_EQ(d.pictures.at(0)[0], 164);
    EXPECT_EQ(d.pictures.at(0)[1], 91);
    Rgb row1(2, 2, 0, 0, 0);
    row1.set(0, 1, 129, 129, 130);
    row1.set(1, 1, 128, 128, 128);
    EXPECT_EQ(animate({row1}).pictures.at(0), (Bytes{0, 0, 91, 164}));
}

TEST_F(FlcClassTest, ACubeColourMapsToItselfWhateverTheRandomFactor) {
    const Rgb one(16, 8, 146, 146, 170);
    for (int draws : {0, 1, 1000}) {
        for (int i = 0; i < draws; ++i) KxRandom();
        const Decoded d = animate({one, one});
        EXPECT_EQ(d.pictures.at(0), Bytes(16 * 8, 164));
        EXPECT_EQ(d.pictures.at(1), Bytes(16 * 8, 164));
    }
}

TEST_F(FlcClassTest, OneSeedGivesTheSameFile) {
    const std::vector<Rgb> frames = {gradient(33, 17, 0), gradient(33, 17, 5), gradient(33, 17, 5),
                                     gradient(33, 17, 40)};
    KxRandomReset();
    const Decoded first = animate(frames, "first.flc");
    KxRandomReset();
    const Decoded second = animate(frames, "second.flc");
    EXPECT_EQ(kxtest::read_file("first.flc"), kxtest::read_file("second.flc"));
    EXPECT_EQ(first.pictures, second.pictures);
    EXPECT_EQ(first.frames, 4u);
    // Drawn on from there, the factors differ, and so do the indices.
    const Decoded third = animate(frames, "third.flc");
    EXPECT_NE(first.pictures, third.pictures);
}

TEST_F(FlcClassTest, RowsAreKeptInTrueColour) {
    const Rgb p = gradient(5, 3, 0);
    KxOBJ o = flc_object("anim.flc", 5, 3);
    EXPECT_EQ(attr(o, KxIDA_Components), 3u);
    // Before the animation, and outside the picture, rows fail.
    EXPECT_EQ(send(o, KxIDM_SETROW, 0, 3, p.row(0)), 0u);
    ASSERT_TRUE(send(o, KxDAM_BEGINANIMATION, 0, 0, nullptr));
    ASSERT_TRUE(send(o, KxIDM_BEGIN, 0, 0, nullptr));
    for (int y = 0; y < 3; ++y) ASSERT_TRUE(send(o, KxIDM_SETROW, y, 3, p.row(y)));
    Bytes row(15);
    for (int y = 0; y < 3; ++y) {
        ASSERT_TRUE(send(o, KxIDM_GETROW, y, 3, row.data()));
        EXPECT_EQ(row, Bytes(p.row(y), p.row(y) + 15));
    }
    for (KxTAGDATA bad : {KxTAGDATA{3}, ~KxTAGDATA{0}}) {
        EXPECT_EQ(send(o, KxIDM_SETROWRAW, bad, 0, p.row(0)), 0u);
        EXPECT_EQ(send(o, KxIDM_GETROWRAW, bad, 0, row.data()), 0u);
    }
    EXPECT_TRUE(send(o, KxIDM_END, 0, 0, nullptr));
    EXPECT_TRUE(send(o, KxDAM_ENDANIMATION, 0, 0, nullptr));
    KxObjectDelete(o);
}

// The frames per second become milliseconds per frame in the header.
TEST_F(FlcClassTest, TheSpeedIsWrittenInMilliseconds) {
    struct Case {
        KxLONG fps;
        unsigned ms;
    } cases[] = {{2, 500}, {3, 333}, {1, 1000}, {25, 40}, {2001, 1}, {5000, 1}, {0, 0}, {-4, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fps);
        EXPECT_EQ(animate({Rgb(1, 1, 0, 0, 0)}, "anim.flc", c.fps).speed, c.ms);
    }
    KxOBJ o = KxObjectCreate(KxDTFLC_CLID, KxDFA_Mode, 1, KxDFA_Name, "x.flc", KxTAG_END);
    EXPECT_EQ(attr(o, KxDTFLCA_Speed), 2u);
    KxSetAttrs(o, KxDTFLCA_Speed, 12, KxTAG_END);
    EXPECT_EQ(attr(o, KxDTFLCA_Speed), 12u);
    KxObjectDelete(o);
}

// The frames are numbered by the class: a host that starts at 7 still gets
// a file whose first frame is whole.
TEST_F(FlcClassTest, FramesAreNumberedPerAnimation) {
    const Rgb a(3, 2, 255, 0, 0), b(3, 2, 0, 0, 255);
    KxOBJ o = flc_object("anim.flc", 3, 2);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(send(o, KxDAM_BEGINANIMATION, 0, 0, nullptr));
        EXPECT_TRUE(frame(o, a, 7));
        EXPECT_TRUE(frame(o, b, 7));
        EXPECT_TRUE(send(o, KxDAM_ENDANIMATION, 0, 0, nullptr));
        Decoded d;
        ASSERT_TRUE(decode(kxtest::read_file("anim.flc"), &d));
        EXPECT_EQ(d.pictures, (std::vector<Bytes>{Bytes(6, 7), Bytes(6, 192)}));
        // The file object stays at the end of the header: a second
        // animation on it rewrites the file from there.
        KxSendMsg(reinterpret_cast<KxOBJ>(attr(o, KxDFA_FileObject)), KxFM_SEEK, KxFA_Offset, 0,
                  KxFA_Whence, 0, KxTAG_END);
    }
    KxObjectDelete(o);
}

TEST_F(FlcClassTest, ReadModeDoesNotBeginAnAnimation) {
    kxtest::write_file("some.flc", std::string(200, 'x'));
    KxOBJ o = KxObjectCreate(KxDTFLC_CLID, KxDFA_Name, "some.flc", KxDFA_Mode, 0, KxTAG_END);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(send(o, KxDAM_BEGINANIMATION, 0, 0, nullptr), 0u);
    EXPECT_EQ(send(o, KxDAM_ENDANIMATION, 0, 0, nullptr), kx::word(o));
    KxObjectDelete(o);
}

// A host's colour reduction of 16 colours decides the indices; the palette
// holds its entries' cube colours and is black beyond them.
TEST_F(FlcClassTest, AColourReductionObjectChoosesTheIndices) {
    ASSERT_NE(KxClassCreate(KxROOT_CLID, KxCOLORREDUCTION_CLID, reduction_dispatch, 0, KxTAG_END), nullptr);
    const Decoded d = animate({gradient(40, 20, 0), gradient(40, 20, 9)});
    Bytes want(768, 0);
    for (int b = 0; b < 4; ++b)
        for (int g = 0; g < 8; ++g)
            for (int r = 0; r < 8; ++r) {
                const int i = r / 4 + 2 * (g / 4) + 4 * b;
                want[3 * i] = static_cast<std::uint8_t>(static_cast<int>(r / 7.0 * 255 + 0.5) >> 2);
                want[3 * i + 1] = static_cast<std::uint8_t>(static_cast<int>(g / 7.0 * 255 + 0.5) >> 2);
                want[3 * i + 2] = static_cast<std::uint8_t>(static_cast<int>(b / 3.0 * 255 + 0.5) >> 2);
            }
    EXPECT_EQ(d.palette, want);
    for (const Bytes &p : d.pictures)
        for (std::uint8_t i : p) ASSERT_LT(i, kReducedColours);
}

// Host input the writer cannot take: the animation does not begin, and
// nothing is left allocated.
TEST_F(FlcClassTest, SizesTheFileCannotHoldDoNotBegin) {
    for (int w : {0, KxFLC_MAXWIDTH + 1, 65536}) {
        SCOPED_TRACE(w);
        KxOBJ o = flc_object("anim.flc", w, 1);
        const long blocks = KxTestLiveBlocks();
        EXPECT_EQ(send(o, KxDAM_BEGINANIMATION, 0, 0, nullptr), 0u);
        EXPECT_EQ(KxTestLiveBlocks(), blocks);
        EXPECT_EQ(send(o, KxIDM_SETROW, 0, 3, Bytes(3 * 70000).data()), 0u);
        KxObjectDelete(o);
    }
}

TEST_F(FlcClassTest, OnAFullDiskFramesAndTheEndFail) {
    const Rgb p = gradient(320, 200, 0);
    KxOBJ o = flc_object("/dev/full", 320, 200);
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(send(o, KxDAM_BEGINANIMATION, 0, 0, nullptr));
    EXPECT_FALSE(frame(o, p, 0));
    EXPECT_FALSE(frame(o, p, 1));
    EXPECT_EQ(send(o, KxDAM_ENDANIMATION, 0, 0, nullptr), 0u);
    KxObjectDelete(o);
}

// The writer record and every buffer go with the end of the animation, and
// with the object when it is deleted in the middle of one.
TEST_F(FlcClassTest, NothingOutlivesTheAnimationOrTheObject) {
    const Rgb p = gradient(20, 10, 0);
    const long before = KxTestLiveBlocks();
    KxOBJ o = flc_object("anim.flc", 20, 10);
    const long made = KxTestLiveBlocks();
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(send(o, KxDAM_BEGINANIMATION, 0, 0, nullptr));
        EXPECT_EQ(send(o, KxDAM_BEGINANIMATION, 0, 0, nullptr), 0u) << "begun already";
        EXPECT_TRUE(frame(o, p, round));
        EXPECT_TRUE(frame(o, p, round + 1));
        EXPECT_TRUE(send(o, KxDAM_ENDANIMATION, 0, 0, nullptr));
        EXPECT_EQ(KxTestLiveBlocks(), made);
    }
    ASSERT_TRUE(send(o, KxDAM_BEGINANIMATION, 0, 0, nullptr));
    EXPECT_TRUE(frame(o, p, 0));
    KxObjectDelete(o);
    EXPECT_EQ(KxTestLiveBlocks(), before);
}

TEST_F(FlcClassTest, BeginningAnAnimationSurvivesShortMemory) {
    ASSERT_NE(KxClassCreate(KxROOT_CLID, KxCOLORREDUCTION_CLID, reduction_dispatch, 0, KxTAG_END), nullptr);
    const Rgb p = gradient(6, 4, 0);
    KxOBJ o = flc_object("anim.flc", 6, 4);
    kxtest::each_allocation_failing([&] {
        if (!send(o, KxDAM_BEGINANIMATION, 0, 0, nullptr)) return false;
        const bool ok = frame(o, p, 0);
        return send(o, KxDAM_ENDANIMATION, 0, 0, nullptr) && ok;
    });
    KxObjectDelete(o);
}
