// The image library stand-in: rows converted between bytes and raw samples,
// the file image's file, the loader list and the recording registries.
#include "alloc_failure.h"
#include "file_fixture.h"
#include "kxdtype.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A test image under 201 that keeps one raw row in memory and answers the
// layout it is given.
constexpr KxCLID kMemImage = 9100;
constexpr KxULONG kMemLayout = 9100500; // argument: pointer to a Layout

// Tests fill this by position, so the field order matters: {1, KxSAMPLE_BYTE, 100} is one
// component of bytes with maximum 100, and writes stays true.
struct Layout {
    int components = 3;
    int type = KxSAMPLE_BYTE;
    // A negative maximum is not answered by the test class; the query then goes on to the base
    // class.
    long max = 255;
    bool writes = true; // a get raw row writes the kept row
};

// raw serves both directions: a set raw row replaces it and a get raw row copies it out, whatever
// row number is asked for. Tests also write to it directly to plant samples that no byte row could
// produce.
struct MemState {
    Layout layout;
    std::vector<unsigned char> raw; // the last raw row set, or the one to give
    KxTAGDATA last_row = 0;
    int sets = 0;
};

// One state is shared by every image of the test class, which is created with no instance data of
// its own. It outlives a single test, so SetUp has to reset it.
MemState &mem() {
    static MemState s;
    return s;
}

// These widths have to match the element type that check_integer_type is instantiated with, or the
// sample count read back is wrong. Any type not named here counts as one byte.
size_t sample_bytes(int type) {
    return type == KxSAMPLE_U16IN32 ? 4 : type == KxSAMPLE_DOUBLE ? 8 : type == KxSAMPLE_U12IN16 ? 2 : 1;
}

// Stands in for an image format: it answers its layout and moves raw rows, while the byte row
// messages fall through to the base, whose conversion is under test. That conversion comes back
// here through the raw row messages. Messages to the class record go straight up, since the width
// is asked of an object.
KxTAGDATA mem_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                       KxTAG *tags) {
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    MemState &m = mem();
    const Layout &l = m.layout;
    switch (msg) {
    case KxRM_GET:
        // Returning true marks an item as answered here; false leaves it to the superclass.
        return kx::walk_attrs(cl, obj, msg, tags, [&](KxTAG *t) {
            // Writes a whole KxTAGDATA word through the address in the item, so a caller has to
            // supply a variable of that size.
            auto put = [t](KxTAGDATA v) { *reinterpret_cast<KxTAGDATA *>(t->value) = v; };
            switch (t->ident) {
            case KxIDA_Components: put(kx::word(l.components)); return true;
            case KxIDA_SampleType: put(kx::word(l.type)); return true;
            case KxIDA_Maximum:
                if (l.max < 0) return false; // the base's answer
                put(kx::word(l.max));
                return true;
            default: return false;
            }
        });
    // The row's address travels in the tag list's place. Its length is worked out from the width
    // the object has now and the current layout: 256 pixels of one KxSAMPLE_U12IN16 component make
    // 512 bytes.
    case KxIDM_SETROWRAW: {
        KxTAGDATA width = 0;
        KxGetAttrs(obj, KxIDA_Width, &width, KxTAG_END);
        const auto *b = reinterpret_cast<const unsigned char *>(tags);
        m.raw.assign(b, b + width * l.components * sample_bytes(l.type));
        m.last_row = p1;
        ++m.sets;
        return 1;
    }
    case KxIDM_GETROWRAW:
        // Copies the whole kept row without looking at the width, so a test has to plant exactly
        // as many samples as the image's row holds. With writes off the receiving buffer is left
        // as the base passed it.
        if (l.writes) std::memcpy(tags, m.raw.data(), m.raw.size());
        m.last_row = p1;
        return 1;
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

template <class T> std::vector<unsigned char> raw_of(const std::vector<T> &v) {
    std::vector<unsigned char> b(v.size() * sizeof(T));
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

// The size of b has to be a multiple of sizeof(T), because the copy takes all of its bytes.
// Copying, instead of casting the pointer, avoids alignment and aliasing trouble.
template <class T> std::vector<T> values_of(const std::vector<unsigned char> &b) {
    std::vector<T> v(b.size() / sizeof(T));
    std::memcpy(v.data(), b.data(), b.size());
    return v;
}

// Many messages here take a row, a name or an object where the tag list normally goes; this puts
// the casts for that in one place.
KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, const void *arg) {
    return KxSendMsgA(obj, msg, p1, p2, reinterpret_cast<KxTAG *>(const_cast<void *>(arg)));
}

// Bytes 0 to 255, one per sample of a one-component row.
std::vector<unsigned char> ramp() {
    std::vector<unsigned char> b(256);
    for (int i = 0; i < 256; ++i) b[i] = static_cast<unsigned char>(i);
    return b;
}

// Gives each test the image library and the in-memory image class on top of the file fixture. The
// fixture owns image: a test that stores an object there leaves its deletion to make or TearDown.
class DtypeTest : public FileTest {
  protected:
    KxOBJ image = nullptr;

    void SetUp() override {
        FileTest::SetUp();
        // The library has to be set up first, because the test class is created under its image
        // data class.
        ASSERT_EQ(KxDtSetup(&app), 1);
        mem() = MemState{};
        ASSERT_NE(KxClassCreate(KxIMAGEDATA_CLID, kMemImage, mem_dispatch, 0, KxTAG_END), nullptr);
    }

    void TearDown() override {
        if (image) KxObjectDelete(image);
        FileTest::TearDown();
    }

    // The test's image; one made before is deleted.
    KxOBJ make(int width, const Layout &l, int height = 4) {
        // The layout is put in place before the object is created, so that a query during creation
        // already sees it. The kept raw row is not cleared; a test that reads before writing has
        // to plant one.
        if (image) KxObjectDelete(image);
        mem().layout = l;
        image = KxObjectCreate(kMemImage, KxIDA_Width, width, KxIDA_Height, height, KxTAG_END);
        return image;
    }
};

// Raw value r for byte v is the nearest to v * max / 255, and byte b for r
// the nearest to r * 255 / max: |2 (r 255 - v max)| <= 255.
template <class T> void check_integer_type(KxOBJ image, int type, long max) {
    SCOPED_TRACE(testing::Message() << "type " << type << " max " << max);
    const std::vector<unsigned char> bytes = ramp();
    ASSERT_TRUE(send(image, KxIDM_SETROW, 0, 1, bytes.data()));
    const std::vector<T> raw = values_of<T>(mem().raw);
    ASSERT_EQ(raw.size(), 256u);
    // Integer form of the nearest-value rule, free of rounding in the test itself. For max 100 and
    // v 128 the exact value is 50.2, so raw is 50 and the left side is 2 * |12750 - 12800| = 100,
    // within 255.
    for (long v = 0; v < 256; ++v)
        EXPECT_LE(2 * std::labs(static_cast<long>(raw[v]) * 255 - v * max), 255) << v;
    std::vector<unsigned char> back(256);
    // Row 0 was written, but row 3 is asked for: the image keeps a single row, so the samples are
    // the same, and last_row shows that the row number reaches the subclass.
    ASSERT_TRUE(send(image, KxIDM_GETROW, 3, 1, back.data()));
    EXPECT_EQ(mem().last_row, 3u);
    for (long v = 0; v < 256; ++v) {
        // From 255 upwards the raw steps are fine enough for each byte to come back unchanged.
        // Below that several bytes share a raw value, so only nearness is checked: with max 100,
        // raw 50 stands for 127.5, and both 127 and 128 pass.
        if (max >= 255)
            EXPECT_EQ(back[v], v);
        else
            EXPECT_LE(2 * std::labs(static_cast<long>(back[v]) * max - static_cast<long>(raw[v]) * 255), max);
    }
}

} // namespace

// The maxima 100 and 1 lie below 255 and take the nearness branch of check_integer_type; the
// others take the exact round trip.
TEST_F(DtypeTest, ConvertsBytesToRawSamplesAndBack) {
    struct Case {
        int type;
        long max;
    } cases[] = {{KxSAMPLE_BYTE, 255},     {KxSAMPLE_BYTE, 100},    {KxSAMPLE_BYTE, 1},
                 {KxSAMPLE_U12IN16, 4095}, {KxSAMPLE_U12IN16, 1023}, {KxSAMPLE_U16IN32, 65535},
                 {KxSAMPLE_U16IN32, 1000}};
    for (const Case &c : cases) {
        ASSERT_NE(make(256, {1, c.type, c.max}), nullptr);
        if (c.type == KxSAMPLE_BYTE) check_integer_type<KxUBYTE>(image, c.type, c.max);
        if (c.type == KxSAMPLE_U12IN16) check_integer_type<KxUWORD>(image, c.type, c.max);
        if (c.type == KxSAMPLE_U16IN32) check_integer_type<KxULONG>(image, c.type, c.max);
    }
}

// Every raw value of 16-bit samples, and values beyond the maximum, against
// the nearest byte computed in integers.
TEST_F(DtypeTest, EverySixteenBitSampleBecomesTheNearestByte) {
    for (long max : {1L, 100L, 1000L, 1023L, 4095L, 65535L}) {
        SCOPED_TRACE(max);
        std::vector<KxUWORD> raw;
        for (long r = 0; r <= max; ++r) raw.push_back(static_cast<KxUWORD>(r));
        // Adds samples just above and far above the maximum. For max 1 the row is 0, 1, 2, 65535;
        // for max 65535 the value 65536 does not fit into 16 bits and is left out.
        for (long r : {max + 1, 65535L})
            if (r <= 65535) raw.push_back(static_cast<KxUWORD>(r));
        ASSERT_NE(make(static_cast<int>(raw.size()), {1, KxSAMPLE_U12IN16, max}), nullptr);
        mem().raw = raw_of(raw);
        std::vector<unsigned char> out(raw.size());
        ASSERT_TRUE(send(image, KxIDM_GETROW, 0, 1, out.data()));
        for (size_t i = 0; i < raw.size(); ++i) {
            // Samples above the maximum count as the maximum. The expected byte is r * 255 / max
            // rounded with halves going up: r 50 of max 100 gives (25500 + 100) / 200 = 128. This
            // pins down the tie that check_integer_type leaves open.
            const long r = std::min<long>(raw[i], max);
            ASSERT_EQ(out[i], (2 * r * 255 + max) / (2 * max)) << raw[i];
        }
    }
}

TEST_F(DtypeTest, DoublesRunFromZeroToOne) {
    ASSERT_NE(make(256, {1, KxSAMPLE_DOUBLE, 1}), nullptr);
    ASSERT_TRUE(send(image, KxIDM_SETROW, 0, 1, ramp().data()));
    const std::vector<double> raw = values_of<double>(mem().raw);
    // The comparison is exact, so the conversion has to give the same double as the division;
    // multiplying by a rounded 1 / 255 could differ in the last bit.
    for (int v = 0; v < 256; ++v) EXPECT_EQ(raw[v], v / 255.0);

    ASSERT_NE(make(6, {1, KxSAMPLE_DOUBLE, 1}), nullptr);
    // Covers below the range, both ends, a tie, above the range and not-a-number. 0.5 becomes
    // 127.5 and rounds up to 128; not-a-number has to become 0.
    mem().raw = raw_of(std::vector<double>{-0.5, 0.0, 0.5, 1.0, 2.0,
                                           std::numeric_limits<double>::quiet_NaN()});
    std::vector<unsigned char> out(6);
    ASSERT_TRUE(send(image, KxIDM_GETROW, 0, 1, out.data()));
    EXPECT_EQ(out, (std::vector<unsigned char>{0, 0, 128, 255, 255, 0}));
}

// Raw samples above the maximum read as the maximum; what the subclass does
// not write reads as the maximum too.
TEST_F(DtypeTest, RawSamplesBeyondTheMaximumAndUnwrittenOnesReadAsTheMaximum) {
    ASSERT_NE(make(3, {1, KxSAMPLE_U12IN16, 1023}), nullptr);
    mem().raw = raw_of(std::vector<KxUWORD>{1023, 4000, 65535});
    std::vector<unsigned char> out(3);
    ASSERT_TRUE(send(image, KxIDM_GETROW, 0, 1, out.data()));
    EXPECT_EQ(out, (std::vector<unsigned char>{255, 255, 255}));
    for (int type : {KxSAMPLE_BYTE, KxSAMPLE_U12IN16, KxSAMPLE_U16IN32, KxSAMPLE_DOUBLE}) {
        // The layout is swapped under the existing image of width 3, giving nine samples. Maximum
        // -1 makes the base supply its own maximum, and writes is off, so the samples are whatever
        // the base had put in its buffer beforehand.
        mem().layout = {3, type, -1, false};
        // Filled with 7 so that a 255 can only come from the conversion.
        std::vector<unsigned char> rgb(9, 7);
        ASSERT_TRUE(send(image, KxIDM_GETROW, 0, 3, rgb.data()));
        EXPECT_EQ(rgb, std::vector<unsigned char>(9, 255)) << type;
    }
}

TEST_F(DtypeTest, ComponentCountsConvertBetweenOneAndThree) {
    ASSERT_NE(make(2, {3, KxSAMPLE_BYTE, 255}), nullptr);
    const std::vector<unsigned char> rgb = {1, 2, 3, 4, 5, 6};
    mem().raw = rgb;
    std::vector<unsigned char> one(2), three(6), none(4);
    // Going from three components to one takes the first of each pixel, not an average, which
    // would give 2 and 5 here.
    ASSERT_TRUE(send(image, KxIDM_GETROW, 0, 1, one.data()));
    EXPECT_EQ(one, (std::vector<unsigned char>{1, 4}));
    // A component count of 0 asks for the image's own count, three in this layout. Counts of 2 and
    // 4 are refused below.
    ASSERT_TRUE(send(image, KxIDM_GETROW, 0, 0, three.data()));
    EXPECT_EQ(three, rgb);
    EXPECT_FALSE(send(image, KxIDM_GETROW, 0, 2, none.data()));
    EXPECT_FALSE(send(image, KxIDM_GETROW, 0, 4, none.data()));
    // Going from one component to three repeats the value, so 1, 4 becomes 1, 1, 1, 4, 4, 4.
    ASSERT_TRUE(send(image, KxIDM_SETROW, 0, 1, one.data()));
    EXPECT_EQ(mem().raw, (std::vector<unsigned char>{1, 1, 1, 4, 4, 4}));

    mem().layout = {1, KxSAMPLE_BYTE, 255};
    ASSERT_TRUE(send(image, KxIDM_SETROW, 0, 3, rgb.data()));
    EXPECT_EQ(mem().raw, (std::vector<unsigned char>{1, 4}));
    ASSERT_TRUE(send(image, KxIDM_GETROW, 0, 3, three.data()));
    EXPECT_EQ(three, (std::vector<unsigned char>{1, 1, 1, 4, 4, 4}));
}

TEST_F(DtypeTest, RowsOutsideThePictureAreRefused) {
    ASSERT_NE(make(2, {3, KxSAMPLE_BYTE, 255}, 2), nullptr);
    std::vector<unsigned char> row(6);
    mem().raw = row;
    // With height 2 the last valid row is 1. Row 2 and a negative row, which arrives as a huge
    // unsigned word, have to fail.
    EXPECT_TRUE(send(image, KxIDM_GETROW, 1, 3, row.data()));
    EXPECT_FALSE(send(image, KxIDM_GETROW, 2, 3, row.data()));
    EXPECT_FALSE(send(image, KxIDM_SETROW, static_cast<KxTAGDATA>(-1), 3, row.data()));
    // The refused row must not have reached the subclass at all.
    EXPECT_EQ(mem().sets, 0);
    EXPECT_NE(send(image, KxIDM_BEGIN, 0, 0, nullptr), 0u);
    // Without a width there is no picture: begin answers 0 and even row 0 is refused.
    KxSetAttrs(image, KxIDA_Width, 0, KxTAG_END);
    EXPECT_EQ(send(image, KxIDM_BEGIN, 0, 0, nullptr), 0u);
    EXPECT_FALSE(send(image, KxIDM_GETROW, 0, 3, row.data()));
}

// ---------------------------------------------------------------------------
// The file image

namespace {

// Asks the file class for its number of live objects. The tests below use it to tell whether an
// image deleted its file or left it alone.
KxULONG file_instances() {
    KxTAGDATA n = 0;
    KxGetClassAttrs(KxFILE_CLID, KxRCA_Instances, &n, KxTAG_END);
    return static_cast<KxULONG>(n);
}

} // namespace

TEST_F(DtypeTest, AFileImageOpensItsFileOrTakesTheOneHandedIn) {
    KxULONG error = 0;
    EXPECT_EQ(KxObjectCreate(KxDTFILE_CLID, KxDFA_Name, "missing.img", KxRA_Error, &error, KxTAG_END),
              nullptr);
    EXPECT_EQ(error, KxFERR_NOENT);
    EXPECT_EQ(file_instances(), 0u);

    KxOBJ img = KxObjectCreate(KxDTFILE_CLID, KxDFA_Name, "new.img", KxDFA_Mode, 1, KxTAG_END);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(file_instances(), 1u);
    const char *name = nullptr;
    KxTAGDATA mode = 0;
    KxOBJ file = nullptr;
    KxGetAttrs(img, KxDFA_Name, &name, KxDFA_Mode, &mode, KxDFA_FileObject, &file, KxTAG_END);
    EXPECT_STREQ(name, "new.img");
    EXPECT_EQ(mode, 1u);
    EXPECT_NE(file, nullptr);
    KxObjectDelete(img);
    EXPECT_EQ(file_instances(), 0u) << "deleted with the image";

    // Handed in, the file is held all the same; set to null, it is the
    // holder's again.
    KxOBJ own = open("new.img", "rb");
    ASSERT_NE(own, nullptr);
    img = KxObjectCreate(KxDTFILE_CLID, KxDFA_FileObject, own, KxTAG_END);
    ASSERT_NE(img, nullptr);
    // Setting the file to null takes it away from the image, so deleting the image leaves the one
    // instance alive.
    KxSetAttrs(img, KxDFA_FileObject, 0, KxTAG_END);
    KxObjectDelete(img);
    EXPECT_EQ(file_instances(), 1u);
    img = KxObjectCreate(KxDTFILE_CLID, KxDFA_FileObject, own, KxTAG_END);
    ASSERT_NE(img, nullptr);
    // This time the image still holds the file and deletes it as well; own must not be used after
    // this.
    KxObjectDelete(img);
    EXPECT_EQ(file_instances(), 0u);
}

// An animation is a file image that takes frame numbers and the begin and
// end of the animation, which the base itself answers with the object.
TEST_F(DtypeTest, AnAnimationImageTakesFrameNumbers) {
    KxOBJ anim = KxObjectCreate(KxDTANIMATION_CLID, KxDFA_Name, "anim.img", KxDFA_Mode, 1,
                                KxDAA_Frame, 4, KxTAG_END);
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(KxObjectIsOfKind(anim, KxDTFILE_CLID));
    // Starts at 99 so that the 0 expected below has to be written by the get.
    KxTAGDATA frame = 99, mode = 0;
    KxGetAttrs(anim, KxDAA_Frame, &frame, KxDFA_Mode, &mode, KxTAG_END);
    EXPECT_EQ(frame, 0u) << "set by the host, not at creation";
    EXPECT_EQ(mode, 1u);
    KxSetAttrs(anim, KxDAA_Frame, 3, KxTAG_END);
    KxGetAttrs(anim, KxDAA_Frame, &frame, KxTAG_END);
    EXPECT_EQ(frame, 3u);
    EXPECT_EQ(KxSendMsgA(anim, KxDAM_BEGINANIMATION, 0, 0, nullptr), kx::word(anim));
    EXPECT_EQ(KxSendMsgA(anim, KxDAM_ENDANIMATION, 0, 0, nullptr), kx::word(anim));
    EXPECT_EQ(KxSendClassMsgA(KxDTANIMATION_CLID, KxDAM_BEGINANIMATION, 0, 0, nullptr), 0u);
    KxObjectDelete(anim);
}

// Its own set-row appends the raw row; writing, end flushes the file and
// fails when that fails, without closing it.
TEST_F(DtypeTest, AFileImageAppendsRawRowsAndFlushesAtTheEnd) {
    KxOBJ img = KxObjectCreate(KxDTFILE_CLID, KxDFA_Name, "rows.img", KxDFA_Mode, 1, KxIDA_Width, 2,
                               KxIDA_Height, 2, KxIDA_Components, 1, KxIDA_SampleType,
                               KxSAMPLE_U12IN16, KxTAG_END);
    ASSERT_NE(img, nullptr);
    // Two pixels of one 16-bit component make four bytes a row, stored in the machine's own byte
    // order.
    const KxUWORD row[] = {0x0102, 0x0304};
    EXPECT_TRUE(send(img, KxIDM_SETROWRAW, 0, 0, row));
    EXPECT_TRUE(send(img, KxIDM_SETROWRAW, 1, 0, row));
    EXPECT_TRUE(send(img, KxIDM_END, 0, 0, nullptr));
    // Read while the image still exists, so the eight bytes can only be there because end flushed
    // them.
    EXPECT_EQ(kxtest::read_file("rows.img"), std::string(reinterpret_cast<const char *>(row), 4) +
                                                 std::string(reinterpret_cast<const char *>(row), 4));
    KxObjectDelete(img);

    // On Linux, writes to /dev/full fail for lack of space. Six bytes fit into the stream's
    // buffer, so the row itself succeeds and the failure shows up at the flush in end.
    img = KxObjectCreate(KxDTFILE_CLID, KxDFA_Name, "/dev/full", KxDFA_Mode, 1, KxIDA_Width, 2,
                         KxIDA_Height, 1, KxTAG_END);
    ASSERT_NE(img, nullptr);
    const unsigned char rgb[6] = {};
    EXPECT_TRUE(send(img, KxIDM_SETROWRAW, 0, 0, rgb)) << "still in the stream's buffer";
    EXPECT_FALSE(send(img, KxIDM_END, 0, 0, nullptr));
    KxOBJ file = nullptr;
    KxGetAttrs(img, KxDFA_FileObject, &file, KxTAG_END);
    EXPECT_NE(file, nullptr);
    KxObjectDelete(img);
}

// ---------------------------------------------------------------------------
// The loader list and the registries

namespace {

// Loader classes under 204 that refuse every file, storing their id as the
// error number when odd, or accept it (9104).
int attempts[5];

// One dispatcher serves all four loader classes and tells them apart by the id of the class it is
// called for. An attempt is counted before the superclass opens the file, so a load of a missing
// file counts too.
KxTAGDATA loader_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    if (msg != KxRM_CREATE) return KxInheritA(cl, obj, msg, p1, p2, tags);
    const KxCLID id = cl->object.clid;
    ++attempts[id - 9100];
    auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, obj, msg, p1, p2, tags));
    // When the superclass fails, null is passed on and the error it stored is left untouched.
    if (!o || id == 9104) return kx::word(o);
    if (id % 2) {
        // The creation tags have to carry KxRA_Error, as the result of the search is used
        // directly.
        auto *e = reinterpret_cast<KxULONG *>(KxTagFind(KxRA_Error, tags)->value);
        *e = id;
    }
    // The caller receives null and could not release the object, so it has to be deleted here
    // together with its open file.
    KxObjectDelete(o);
    return 0;
}

KxOBJ load(const char *name, KxULONG *error) {
    return reinterpret_cast<KxOBJ>(KxSendClassMsgA(KxIMAGELOADER_CLID, KxILM_LOAD, kx::word(name),
                                                   kx::word(error), nullptr));
}

void add_loader(KxCLID id) {
    KxSendClassMsgA(KxIMAGELOADER_CLID, KxILM_ADDLOADER, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{id}));
}

} // namespace

// Loader 9101 stores its own number, 9102 nothing, 9103 its own number, and
// 9104 takes every file.  A loader that names its refusal has not recognised
// a file it stores that number for.
TEST_F(DtypeTest, TheLoaderListTriesItsLoadersInOrderAndKeepsTheFirstRecognisersError) {
    // The counters are global and would otherwise carry over when the test is repeated in one
    // process.
    std::memset(attempts, 0, sizeof attempts);
    // Creating a loader class does not put it on the list, which is why the first load still finds
    // no loaders.
    for (KxCLID id = 9101; id <= 9104; ++id)
        ASSERT_NE(KxClassCreate(KxDTFILE_CLID, id, loader_dispatch, 0, KxTAG_END), nullptr);
    kxtest::write_file("pic.img", "data");
    KxULONG error = 77;
    EXPECT_EQ(load("pic.img", &error), nullptr);
    EXPECT_EQ(error, KxILERR_NOLOADER) << "no loaders";
    auto text = reinterpret_cast<const char *>(KxSendClassMsgA(
        KxERRDB_CLID, KxEDM_GETERRORSTRING, 0, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{KxILERR_NOLOADER})));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "No image loader recognises the file %s");

    add_loader(9101);
    add_loader(9102);
    add_loader(9101);
    EXPECT_EQ(load("pic.img", &error), nullptr);
    EXPECT_EQ(error, 9101u) << "9101 names no refusal: it recognised the file";
    // Declares 9101 as the error number by which loader 9101 says that a file is not its own. From
    // here on that error no longer ends up as the result of a load.
    EXPECT_EQ(KxSendClassMsgA(KxIMAGELOADER_CLID, KxILM_SETREFUSAL, 9101, 0,
                              reinterpret_cast<KxTAG *>(KxTAGDATA{9101})),
              1u);
    EXPECT_EQ(KxSendClassMsgA(KxIMAGELOADER_CLID, KxILM_SETREFUSAL, 9199, 0,
                              reinterpret_cast<KxTAG *>(KxTAGDATA{1})),
              0u)
        << "not a loader";
    EXPECT_EQ(load("pic.img", &error), nullptr);
    EXPECT_EQ(error, KxILERR_NOLOADER) << "9101 refused it, 9102 stored nothing";
    add_loader(9103);
    EXPECT_EQ(load("pic.img", &error), nullptr);
    EXPECT_EQ(error, 9103u) << "after a refusal";
    EXPECT_EQ(load("missing.img", &error), nullptr);
    EXPECT_EQ(error, KxFERR_NOENT) << "the file image's own error, from the first loader";
    // Four loads have run since 9101 was added: three of pic.img and one of missing.img.
    EXPECT_EQ(attempts[1], 4) << "added twice, tried once a load";

    add_loader(9104);
    // Loader 9103 still stores its error before 9104 is reached, so an error does not stop the
    // search. It is reported only when no later loader accepts the file; on success the error is
    // 0.
    KxOBJ obj = load("pic.img", &error);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->clid, 9104u);
    EXPECT_EQ(error, 0u);
    KxObjectDelete(obj);
    // Counts the five add messages, the repeated 9101 included; the loads and refusal settings are
    // not among them.
    EXPECT_EQ(KxDtRecordCount(KxIMAGELOADER_CLID), 5);
}

TEST_F(DtypeTest, RegistriesRecordWhatTheyAreSentUntilTheirClassIsFreed) {
    char name[] = "Targa";
    EXPECT_EQ(KxSendClassMsgA(KxCLASSCATALOGUE_CLID, KxCCM_ADDOUTPUTFORMAT, 553, 0,
                              reinterpret_cast<KxTAG *>(name)),
              1u);
    // Changing the caller's buffer after the call shows below whether the registry kept a copy or
    // only the pointer.
    name[0] = 'X';
    EXPECT_EQ(KxSendClassMsgA(KxSETTINGSWINDOWS_CLID, KxSWM_ADDWINDOW, 552, 553,
                              reinterpret_cast<KxTAG *>(const_cast<char *>("Targa options"))),
              1u);
    KxDTRECORD r;
    ASSERT_TRUE(KxDtRecordAt(KxCLASSCATALOGUE_CLID, 0, &r));
    EXPECT_EQ(r.msg, KxCCM_ADDOUTPUTFORMAT);
    EXPECT_EQ(r.p1, 553u);
    EXPECT_STREQ(r.text, "Targa") << "a copy";
    ASSERT_TRUE(KxDtRecordAt(KxSETTINGSWINDOWS_CLID, 0, &r));
    EXPECT_EQ(r.p1, 552u);
    EXPECT_EQ(r.p2, 553u);
    EXPECT_STREQ(r.text, "Targa options");
    EXPECT_FALSE(KxDtRecordAt(KxSETTINGSWINDOWS_CLID, 1, &r));

    KxOopsFree(&app);
    EXPECT_EQ(KxDtRecordCount(KxCLASSCATALOGUE_CLID), 0);
    EXPECT_EQ(KxDtRecordCount(KxSETTINGSWINDOWS_CLID), 0);
    // A new object system registers the classes anew.
    app = KxAPP{};
    // The order counts: the report hook goes into the fresh record, then the object system starts,
    // then the root class is registered, and only then the library's classes. The fixture is left
    // with a working system to tear down.
    app.kxerror = collect_report;
    ASSERT_TRUE(KxOopsInit(&app));
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    EXPECT_EQ(KxDtSetup(&app), 1);
    EXPECT_NE(KxClassFind(KxIMAGEDATA_CLID), nullptr);
}

// ---------------------------------------------------------------------------
// The raw image

namespace {

KxOBJ raw_image(int width, int height) {
    return KxObjectCreate(KxRAWIMAGE_CLID, KxIDA_Width, width, KxIDA_Height, height, KxRIA_Layers, 1,
                          KxTAG_END);
}

// A layer is identified by its channel class and its index within that class, so index 0 may occur
// once for each channel.
KxTAGDATA add_layer(KxOBJ raw, long index, KxCLID channel, int type, int components, const char *name) {
    return KxSendMsg3(raw, KxLYM_ADD, index, channel, KxIDA_SampleType, type, KxIDA_Components,
                      components, KxLYA_Name, name, KxTAG_END);
}

// The channel class number itself goes where the tag list would be, widened to pointer size first.
KxTAGDATA select_layer(KxOBJ raw, long index, KxCLID channel) {
    return send(raw, KxLYM_SELECT, static_cast<KxTAGDATA>(index), 0,
                reinterpret_cast<const void *>(static_cast<KxTAGDATA>(channel)));
}

KxTAGDATA get(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

} // namespace

// Layers of their own layouts, selected by channel class and index or by
// name; rows reach the selected one, as raw rows or through the base's
// conversion.
TEST_F(DtypeTest, ARawImageKeepsLayersOfTheirOwnLayout) {
    image = raw_image(3, 2);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(get(image, KxRIA_Layers), 1u);
    std::vector<unsigned char> row(9);
    EXPECT_FALSE(send(image, KxIDM_GETROWRAW, 0, 0, row.data())) << "no layer yet";
    ASSERT_TRUE(add_layer(image, 0, 431, KxSAMPLE_U12IN16, 3, "Color"));
    ASSERT_TRUE(add_layer(image, 0, 423, KxSAMPLE_BYTE, 1, "Alpha"));
    ASSERT_TRUE(add_layer(image, 1, 423, KxSAMPLE_DOUBLE, 1, "Alpha1"));
    // Refused in turn: a pair of channel and index already present, an unknown sample type, and
    // five components. The count of 3 below shows that none of them left a layer behind.
    EXPECT_FALSE(add_layer(image, 1, 423, KxSAMPLE_BYTE, 1, "again")) << "a layer is added once";
    EXPECT_FALSE(add_layer(image, 2, 423, 9, 1, "no type"));
    EXPECT_FALSE(add_layer(image, 2, 423, KxSAMPLE_BYTE, 5, "five"));
    EXPECT_EQ(get(image, KxLYA_Count), 3u);
    EXPECT_STREQ(reinterpret_cast<const char *>(get(image, KxLYA_Name)), "Alpha1") << "the one added";

    ASSERT_TRUE(select_layer(image, 0, 431));
    EXPECT_EQ(get(image, KxIDA_Components), 3u);
    EXPECT_EQ(get(image, KxIDA_SampleType), KxTAGDATA{KxSAMPLE_U12IN16});
    // The maximum was not given when the layer was added; it follows from the sample type.
    EXPECT_EQ(get(image, KxIDA_Maximum), 4095u);
    // With maximum 4095, 2048 gives 127.53 and so byte 128, while 1 to 6 stay below half a step
    // and become 0.
    const KxUWORD colour[9] = {0, 4095, 2048, 1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(send(image, KxIDM_SETROWRAW, 1, 0, colour));
    std::vector<unsigned char> bytes(9);
    ASSERT_TRUE(send(image, KxIDM_GETROW, 1, 3, bytes.data()));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0, 255, 128, 0, 0, 0, 0, 0, 0}));

    ASSERT_TRUE(send(image, KxLYM_SELECTBYNAME, 0, 0, "Alpha"));
    EXPECT_EQ(get(image, KxLYA_ChannelClass), 423u);
    EXPECT_EQ(get(image, KxLYA_Index), 0u);
    const unsigned char alpha[3] = {9, 8, 7};
    ASSERT_TRUE(send(image, KxIDM_SETROW, 0, 1, alpha));
    std::vector<unsigned char> back(3);
    ASSERT_TRUE(send(image, KxIDM_GETROWRAW, 0, 0, back.data()));
    EXPECT_EQ(back, (std::vector<unsigned char>{9, 8, 7}));
    // Unknown layers leave the selection as it was.
    EXPECT_FALSE(send(image, KxLYM_SELECTBYNAME, 0, 0, "Depth"));
    EXPECT_FALSE(select_layer(image, 2, 423));
    EXPECT_EQ(get(image, KxLYA_ChannelClass), 423u);

    // The colour layer kept its row; rows beyond the picture are refused.
    ASSERT_TRUE(select_layer(image, 0, 431));
    KxUWORD again[9] = {};
    ASSERT_TRUE(send(image, KxIDM_GETROWRAW, 1, 0, again));
    EXPECT_TRUE(std::equal(again, again + 9, colour));
    EXPECT_FALSE(send(image, KxIDM_GETROWRAW, 2, 0, again));
    // A layer keeps the size it was made for: once the picture's size
    // changes, its rows are refused.
    KxSetAttrs(image, KxIDA_Width, 4, KxTAG_END);
    EXPECT_FALSE(send(image, KxIDM_GETROWRAW, 0, 0, again));
}

TEST_F(DtypeTest, ARawImageCopiesItsLayers) {
    image = raw_image(2, 1);
    ASSERT_TRUE(add_layer(image, 0, 431, KxSAMPLE_BYTE, 3, "Color"));
    const unsigned char rgb[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(send(image, KxIDM_SETROWRAW, 0, 0, rgb));
    auto copy = reinterpret_cast<KxOBJ>(send(image, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    const unsigned char other[6] = {};
    // Overwrites the original after the copy was made; pixels shared between the two would now
    // read as zeros in the copy.
    ASSERT_TRUE(send(image, KxIDM_SETROWRAW, 0, 0, other));
    unsigned char got[6] = {};
    ASSERT_TRUE(send(copy, KxIDM_GETROWRAW, 0, 0, got));
    EXPECT_TRUE(std::equal(got, got + 6, rgb)) << "its own pixels";
    ASSERT_NE(get(copy, KxLYA_Name), 0u);
    EXPECT_NE(get(copy, KxLYA_Name), get(image, KxLYA_Name)) << "its own name";
    // Assigned, an image takes the source's layers.
    KxOBJ empty = raw_image(5, 5);
    // The target starts as 5 by 5 without layers. As rows are refused when the picture's size
    // differs from the layer's, the read below also shows that the source's size came along.
    ASSERT_EQ(send(empty, KxRM_ASSIGN, 0, 0, copy), 1u);
    EXPECT_EQ(get(empty, KxLYA_Count), 1u);
    ASSERT_TRUE(send(empty, KxIDM_GETROWRAW, 0, 0, got));
    EXPECT_TRUE(std::equal(got, got + 6, rgb));
    KxObjectDelete(empty);
    KxObjectDelete(copy);

    // Whichever allocation fails, creating, adding or copying has to give up cleanly. The lambda
    // answers true only when the copy was made, and it deletes whatever exists on each path; a
    // failed add skips the copy.
    const int runs = kxtest::each_allocation_failing([&] {
        KxOBJ raw = raw_image(3, 3);
        if (!raw) return false;
        const bool ok = add_layer(raw, 0, 431, KxSAMPLE_DOUBLE, 3, "Color") &&
                        add_layer(raw, 0, 423, KxSAMPLE_BYTE, 1, "Alpha");
        auto c = ok ? reinterpret_cast<KxOBJ>(send(raw, KxRM_COPY, 0, 0, nullptr)) : nullptr;
        if (c) KxObjectDelete(c);
        KxObjectDelete(raw);
        return c != nullptr;
    });
    EXPECT_GT(runs, 5);
}
