// The output settings classes of the Cineon, Targa, PPM and FLC plug-ins:
// what they share (names, the file object from begin to end output, copies,
// storing), the options of each and their notices, the channel questions of
// Cineon and Targa, and copies of loaded pictures into raw images.
#include "../image_host.h"
#include "kxcineon.h"
#include "kxfrio.h"
#include "kxmodel.h"
#include "kxocine.h"
#include "kxoflc.h"
#include "kxoppm.h"
#include "kxotga.h"
#include "kxppm.h"
#include "kxsettings.h"
#include "kxtga.h"

#include <cstring>
#include <filesystem>
#include <utility>

using imagetest::attr;
using imagetest::every_byte;
using imagetest::Picture;
using imagetest::send;

namespace {

// One row per settings class: what its objects are called, and the class of the file object that
// begin output makes. `animation` decides which begin message a test sends and which base class it
// expects.
struct Format {
    const char *name;
    KxCLID id;
    const char *prefix;
    const char *extension;
    KxCLID file_class;
    bool animation;
};

// Tests pick rows by place (0 Cineon, 1 Targa, 2 PPM, 3 FLC), so a new format belongs at the end;
// put earlier, it would hand those tests another class's settings.
const Format kFormats[] = {
    {"Cineon", KxOCINE_CLID, "Cineon", ".cin", KxCINEON_CLID, false},
    {"Targa", KxOTGA_CLID, "Targa", ".tga", KxTGA_CLID, false},
    {"PPM", KxOPPM_CLID, "PPM", ".ppm", KxPPM_CLID, false},
    {"FLC", KxOFLC_CLID, "FLC", ".flc", KxDTFLC_CLID, true},
};

// Widening through the signed pointer-sized integer keeps the sign, so a selector such as -1
// travels in the pointer argument and can be read back as -1.
const void *word_arg(long v) { return reinterpret_cast<const void *>(static_cast<std::intptr_t>(v)); }

// The animated format starts its output with a message of its own; tests that run over all the
// formats go through here to send the right one.
KxULONG begin_of(const Format &f) { return f.animation ? KxAOM_BEGIN : KxOM_BEGIN; }

// The settings own what this returns. It is null before begin output and after end output, so
// tests also use it to see whether an output is open.
KxOBJ file_of(KxOBJ settings) { return reinterpret_cast<KxOBJ>(attr(settings, KxOA_FileObject)); }

// The class's own count of its living objects. Comparing it before and after a step shows a file
// object or raw image left behind that no test variable points to.
KxTAGDATA instances(KxCLID id) {
    KxTAGDATA n = 0;
    KxGetClassAttrs(id, KxRCA_Instances, &n, KxTAG_END);
    return n;
}

// A dependent that records the updates it hears: (changed tag, value).
constexpr KxCLID kListener = 9400;
// Shared by all listeners and emptied in SetUp. Tests compare the whole list, so an extra notice
// or a changed order fails them as much as a missing one.
std::vector<std::pair<KxULONG, KxTAGDATA>> heard;

// For an update the last argument carries the changed tag's number, not a tag list, so it is cast
// back to a number and must not be walked. Messages to the class record go on to the root class,
// since they concern the class and not a listener.
KxTAGDATA listener_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg == KxRM_UPDATE && !KxIsClassRecord(obj)) {
        heard.push_back({static_cast<KxULONG>(reinterpret_cast<KxTAGDATA>(tags)), p1});
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// A target of channel enumerations: what each message carried.
struct Channel {
    KxTAGDATA type;
    // Held as a copy, so names compare by their text and outlast the message; `sub_names` below
    // compares by address.
    std::string name;
    KxTAGDATA components;
    KxTAGDATA sub_names;
    bool operator==(const Channel &) const = default;
};
constexpr KxCLID kTarget = 9401;
// The number is the test's own choice: the enumeration is told which message to send, and the
// target recognises its channels by it.
constexpr KxULONG kChannelMsg = 9401000;
std::vector<Channel> channels;
// What the target answers to each channel. A test sets it to zero to stop an enumeration, and
// SetUp puts it back to 1 for the next test.
KxTAGDATA target_answer = 1;

KxTAGDATA target_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    if (msg != kChannelMsg || KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    // 99 stands for a tag that was not sent, which keeps it apart from a tag sent with the value
    // 0, as alpha channels do for their sub-channel names.
    const KxTAG *n = KxTagFind(KxOA_Components, tags), *s = KxTagFind(KxOA_SubChannelNames, tags);
    channels.push_back({p1, reinterpret_cast<const char *>(p2), n ? n->value : 99, s ? s->value : 99});
    return target_answer;
}

// Opens the four plug-ins and two helper classes for each test: a listener that fills `heard` and
// a target that fills `channels`. The helpers below make settings, store them in a scene file and
// read them back, or write a picture through them. What a helper returns belongs to the test,
// which deletes it.
class SettingsTest : public imagetest::ImageHost {
  protected:
    // The colour channel class's own array of names, borrowed and not to be freed. Tests compare
    // its address with what the settings give, so an equal copy of the array would not pass.
    const char *const *colour_names = nullptr;

    void SetUp() override {
        ImageHost::SetUp();
        heard.clear();
        channels.clear();
        target_answer = 1;
        ASSERT_EQ(KxFrioSetup(&app), 1);
        // The order counts: the test of the libraries' announcements expects the catalogue records
        // in the order of opening here.
        for (const char *lib : {"libkxcineon.so", "libkxtga.so", "libkxppm.so", "libkxflc.so"}) open_plugin(lib);
        ASSERT_NE(KxClassCreate(KxROOT_CLID, kListener, listener_dispatch, 0, KxTAG_END), nullptr);
        ASSERT_NE(KxClassCreate(KxROOT_CLID, kTarget, target_dispatch, 0, KxTAG_END), nullptr);
        KxTAGDATA names = 0;
        KxGetClassAttrs(KxCOLORCHANNEL_CLID, KxCHA_SubChannelNames, &names, KxTAG_END);
        colour_names = reinterpret_cast<const char *const *>(names);
    }

    // Settings of the format for an output of w x h pixels to name.
    static KxOBJ output(const Format &f, const char *name, int w = 4, int h = 3) {
        // Creation comes first and may fail, which the short-memory test relies on seeing as null.
        // No file object is made here, even with the name set; that waits for begin output.
        KxOBJ s = KxObjectCreate(f.id, KxTAG_END);
        if (s) KxSetAttrs(s, KxOA_FileName, name, KxOA_Width, w, KxOA_Height, h, KxTAG_END);
        return s;
    }

    // Whatever was set before this call goes unheard, so tests give starting values first. The
    // caller owns the listener and, in these tests, deletes it after the model.
    static KxOBJ listen_to(KxOBJ model) {
        KxOBJ l = KxObjectCreate(kListener, KxTAG_END);
        KxSendMsgA(model, KxMM_ADDDEPENDENT, KxMDF_SYNC | KxMDF_NOREF, 0, reinterpret_cast<KxTAG *>(l));
        return l;
    }

    static std::vector<Channel> enumerate(KxOBJ settings) {
        channels.clear();
        KxOBJ target = KxObjectCreate(kTarget, KxTAG_END);
        // The receiver travels in the first argument and the number of the message to send it in
        // the last. The channels arrive while this call runs, so the target can be deleted
        // straight after it.
        send(settings, KxOM_ENUMCHANNELS, kx::word(target), 0, reinterpret_cast<void *>(KxTAGDATA{kChannelMsg}));
        KxObjectDelete(target);
        return channels;
    }

    // Saved into a file and loaded back as a new object; the file's bytes
    // in *bytes.
    static KxOBJ store_and_load(KxOBJ obj, std::string *bytes) {
        KxOBJ file = KxObjectCreate(KxFILE_CLID, KxFA_Name, "scene.dat", KxFA_Mode, "w+b", KxTAG_END);
        if (!file || !KxObjectSave(obj, KxRA_FileObject, file, KxTAG_END)) return nullptr;
        // The bytes are read below by file name, past this open file object, so anything still in
        // its buffer must reach the disk first.
        KxFileCall(file, KxFM_FLUSH, 0);
        *bytes = kxtest::read_file("scene.dat");
        // Saving left the position at the end of the scene; loading through the same object has to
        // start again at offset 0.
        KxSendMsg(file, KxFM_SEEK, KxFA_Offset, 0, KxFA_Whence, 0, KxTAG_END);
        KxOBJ back = KxObjectLoad(nullptr, KxRA_FileObject, file, KxTAG_END);
        KxObjectDelete(file);
        return back;
    }

    // For scenes a test has edited byte by byte: stores the bytes under the same name as
    // store_and_load and loads them through a fresh file object opened for reading.
    static KxOBJ load_bytes(const std::string &bytes) {
        kxtest::write_file("scene.dat", bytes);
        KxOBJ file = KxObjectCreate(KxFILE_CLID, KxFA_Name, "scene.dat", KxFA_Mode, "rb", KxTAG_END);
        KxOBJ back = KxObjectLoad(nullptr, KxRA_FileObject, file, KxTAG_END);
        KxObjectDelete(file);
        return back;
    }

    // Writes the picture through the settings as the host does: begin
    // output, begin, each row to each group selected through the settings,
    // end, end output.
    static bool write_through(KxOBJ s, const Picture &p, const std::vector<long> &groups) {
        // Nothing has been started when this fails, so there is nothing to end.
        if (!send(s, KxOM_BEGIN, 0, 0, nullptr)) return false;
        KxOBJ f = file_of(s);
        bool ok = f && send(f, KxIDM_BEGIN, 0, 0, nullptr);
        for (int y = 0; ok && y < p.height; ++y)
            for (long g : groups) {
                // Two kinds of selector mean a one-channel row: Cineon's negative numbers for its
                // black-and-white channels, and Targa's alpha class number. Other selectors take
                // three bytes a pixel from the colours.
                const bool alpha = g < 0 || g == KxALPHACHANNEL_CLID;
                // The selection goes to the settings but the row to the file object, so the
                // settings must pass it on. It is made again before each row because the groups
                // take turns within a row.
                ok = ok && send(s, KxOM_SELECTCHANNEL, 0, 0, word_arg(g)) &&
                     send(f, KxIDM_SETROW, y, alpha ? 1 : 3,
                          alpha ? &p.alpha[static_cast<size_t>(y) * p.width]
                                : &p.rgb[static_cast<size_t>(y) * p.width * 3]);
            }
        // `ok` stands last so that the end is still sent after a failed row; put first, it would
        // skip the message. The line below does the same for end output, which would otherwise
        // leave the file object in place.
        ok = f && send(f, KxIDM_END, 0, 0, nullptr) && ok;
        return send(s, KxOM_END, 0, 0, nullptr) && ok;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// What the four classes share

TEST_F(SettingsTest, ObjectsAreNamedByTheFormatAndCounted) {
    for (const Format &f : kFormats) {
        SCOPED_TRACE(f.name);
        std::vector<KxOBJ> made;
        // The number in the name starts at 0 for each class, so the first three settings of Cineon
        // are Cineon0, Cineon1 and Cineon2, whatever the classes before it made.
        for (int i = 0; i < 3; ++i) {
            made.push_back(KxObjectCreate(f.id, KxTAG_END));
            ASSERT_NE(made.back(), nullptr);
            EXPECT_EQ(std::string(made.back()->name), f.prefix + std::to_string(i));
        }
        EXPECT_STREQ(reinterpret_cast<const char *>(attr(made[0], KxOA_Extension)), f.extension);
        // Fresh still-picture settings have one channel, the colours. The animated format answers
        // 0.
        EXPECT_EQ(attr(made[0], KxOA_Channels), f.animation ? 0u : 1u);
        EXPECT_TRUE(KxObjectIsOfKind(made[0], f.animation ? KxANIMOUTPUT_CLID : KxOUTPUT_CLID));
        for (KxOBJ o : made) KxObjectDelete(o);
    }
}

// The file object lives from begin output to end output, made again for
// another file name, and never outlives its settings.
TEST_F(SettingsTest, TheFileObjectLivesFromBeginToEndOutput) {
    for (const Format &f : kFormats) {
        // This test sends the still pictures' begin and end messages, which the animated format
        // does not use.
        if (f.animation) continue;
        SCOPED_TRACE(f.name);
        KxOBJ s = output(f, "first.img");
        ASSERT_TRUE(send(s, KxOM_BEGIN, 0, 0, nullptr));
        KxOBJ first = file_of(s);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->clid, f.file_class);
        EXPECT_EQ(attr(first, KxIDA_Width), 4u);
        EXPECT_EQ(attr(first, KxIDA_Height), 3u);
        EXPECT_EQ(attr(first, KxDFA_Mode), 1u);
        ASSERT_TRUE(send(s, KxOM_BEGIN, 0, 0, nullptr));
        EXPECT_EQ(file_of(s), first) << "kept for the same file";
        // Another file name: the picture goes there, not into the last
        // output's file.
        KxSetAttrs(s, KxOA_FileName, "second.img", KxTAG_END);
        ASSERT_TRUE(send(s, KxOM_BEGIN, 0, 0, nullptr));
        // A count of one shows that the object for first.img was deleted when the one for
        // second.img was made, and not merely replaced in the attribute.
        EXPECT_EQ(instances(f.file_class), 1u);
        EXPECT_STREQ(reinterpret_cast<const char *>(attr(file_of(s), KxDFA_Name)), "second.img");
        // A copy never shares the output; ending it leaves the first's.
        auto copy = reinterpret_cast<KxOBJ>(send(s, KxRM_COPY, 0, 0, nullptr));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(file_of(copy), nullptr);
        // The copy has no output open. What matters is the next line: the original's file object
        // must still exist after this.
        send(copy, KxOM_END, 0, 0, nullptr);
        EXPECT_EQ(instances(f.file_class), 1u);
        KxObjectDelete(copy);
        EXPECT_TRUE(send(s, KxOM_END, 0, 0, nullptr));
        EXPECT_EQ(file_of(s), nullptr);
        EXPECT_EQ(instances(f.file_class), 0u);
        // Deleted in the middle of an output, settings take their file
        // object with them: nothing is left to write into them later.
        const long blocks = KxTestLiveBlocks();
        KxOBJ t = output(f, "third.img");
        ASSERT_TRUE(send(t, KxOM_BEGIN, 0, 0, nullptr));
        KxObjectDelete(t);
        EXPECT_EQ(instances(f.file_class), 0u);
        EXPECT_EQ(KxTestLiveBlocks(), blocks);
        KxObjectDelete(s);
    }
}

TEST_F(SettingsTest, AFileObjectThatCannotBeMadeFailsBeginOutput) {
    for (const Format &f : kFormats) {
        SCOPED_TRACE(f.name);
        // The folder does not exist, so creating the file object fails. The settings must then
        // hold no half-made object and must carry its error number themselves, where the host can
        // ask for it.
        KxOBJ s = output(f, "no/such/folder/out.img");
        EXPECT_EQ(send(s, begin_of(f), 0, 0, nullptr), 0u);
        EXPECT_EQ(file_of(s), nullptr);
        EXPECT_EQ(attr(s, KxRA_Error), KxTAGDATA{KxFERR_NOENT});
        KxObjectDelete(s);
    }
}

// Stored behind the base's part: each class's own fields, read back.
TEST_F(SettingsTest, SettingsAreStoredWithTheScene) {
    struct Case {
        const Format &format;
        // Values inside each class's bounds, so they must come back unchanged. Cineon's 2 colour
        // groups and 2 black-and-white channels fill its limit exactly: 2 * 3 + 2 = 8.
        std::vector<KxTAG> set;
        // Numbers are stored high byte first. PPM's two fields take two bytes each: type 1 is 00
        // 01 and 40000 is 9c 40. That string is given its length because it starts with a zero
        // byte.
        std::string tail; // the bytes behind the base's part
    } cases[] = {
        {kFormats[0], {{KxOCINEA_ColourGroups, 2}, {KxOCINEA_BWChannels, 2}, {KxOCINEA_Bits, 12}},
         kxtest::be32(2) + kxtest::be32(2) + kxtest::be32(12)},
        {kFormats[1], {{KxOTGAA_Alpha, 1}}, kxtest::be32(1)},
        {kFormats[2], {{KxOPPMA_Type, 1}, {KxOPPMA_Maximum, 40000}}, std::string("\0\1\x9c\x40", 4)},
        {kFormats[3], {{KxOFLCA_Speed, 25}}, kxtest::be32(25)},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.format.name);
        KxOBJ s = output(c.format, "pictures/out.img", 640, 480);
        // The lists in the table have no end mark, and the set message below reads tags until it
        // meets one.
        c.set.push_back({KxTAG_END, 0});
        KxSendMsgA(s, KxRM_SET, 0, 0, c.set.data());
        std::string bytes;
        KxOBJ back = store_and_load(s, &bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->clid, c.format.id);
        EXPECT_STREQ(back->name, s->name);
        EXPECT_EQ(bytes.substr(bytes.size() - c.tail.size()), c.tail);
        // Counting back from the end: the class's own fields, the 16 characters of
        // "pictures/out.img", then three 32-bit numbers, the width, the height and that length of
        // 16. For PPM, with 4 bytes of its own, they start 32 bytes before the end.
        EXPECT_EQ(bytes.substr(bytes.size() - c.tail.size() - 16 - 12, 12),
                  kxtest::be32(640) + kxtest::be32(480) + kxtest::be32(16));
        for (const KxTAG &t : c.set) {
            if (t.ident == KxTAG_END) continue;
            EXPECT_EQ(attr(back, t.ident), t.value) << t.ident;
        }
        EXPECT_STREQ(reinterpret_cast<const char *>(attr(back, KxOA_FileName)), "pictures/out.img");
        // Sent directly and not through a save or load, these messages come without a file object.
        // They must answer zero, as a failure.
        EXPECT_EQ(send(s, KxRM_WRITE, 0, 0, nullptr), 0u) << "no file object to write to";
        EXPECT_EQ(send(s, KxRM_READ, 0, 0, nullptr), 0u);
        KxObjectDelete(back);
        KxObjectDelete(s);
    }
}

TEST_F(SettingsTest, SettingsSurviveShortMemory) {
    for (const Format &f : kFormats) {
        SCOPED_TRACE(f.name);
        const int runs = kxtest::each_allocation_failing([&] {
            KxOBJ s = output(f, "out.img");
            if (!s) return false;
            // The copy is what gets stored, so one run goes through creating, copying, saving and
            // loading. The run counts as a success only when the loaded object exists.
            auto copy = reinterpret_cast<KxOBJ>(send(s, KxRM_COPY, 0, 0, nullptr));
            std::string bytes;
            KxOBJ back = copy ? store_and_load(copy, &bytes) : nullptr;
            if (back) KxObjectDelete(back);
            if (copy) KxObjectDelete(copy);
            KxObjectDelete(s);
            return back != nullptr;
        });
        EXPECT_GT(runs, 3);
    }
}

// Channel names are the class's name, then with the index appended, and
// are cut to their buffer: a long channel class name never runs past it.
TEST(SettingsNames, AreIndexedAndCutToTheirBuffer) {
    using kx::plugin::settings::indexed_name;
    // Four bytes more than the size of 8 given to the function. They are filled with '#'
    // beforehand, and a write past the given size would change them.
    char b[12];
    struct Case {
        // Of 8 bytes, 7 hold characters and one the closing zero: "Alpha" with 12 just fits, while
        // "Alphabet" with -7 loses its last letter and the number. Index 0 adds nothing, and a
        // null base counts as empty. The lowest int is written as a subtraction because 2147483648
        // does not fit an int.
        const char *base;
        int index;
        const char *name;
    } cases[] = {{"Alpha", 0, "Alpha"}, {"Alpha", 12, "Alpha12"}, {"Alphabetical", 0, "Alphabe"},
                 {"Alphabet", -7, "Alphabe"}, {"Alpha", -2147483647 - 1, "Alpha-2"}, {nullptr, 3, "3"}};
    for (const Case &c : cases) {
        std::memset(b, '#', sizeof b);
        indexed_name(b, 8, c.base, c.index);
        EXPECT_STREQ(b, c.name);
        EXPECT_EQ(std::string(b + 8, 4), "####");
    }
}

// ---------------------------------------------------------------------------
// Cineon

TEST_F(SettingsTest, CineonKeepsItsCountsWithinEightChannels) {
    struct Case {
        // A colour group takes three of the eight channels, so black-and-white channels are kept
        // to 8 - 3 * groups: 7 asked beside one group gives 5, beside none gives 7. Raising the
        // groups later cuts them too: 8 become 5 when a group is added. Groups stay within 0 to 2
        // and bits within 1 to 32.
        std::vector<std::pair<KxULONG, long>> sets;
        long colour, bw, bits;
    } cases[] = {
        {{}, 1, 0, 10},
        {{{KxOCINEA_BWChannels, 7}}, 1, 5, 10},
        {{{KxOCINEA_ColourGroups, 0}, {KxOCINEA_BWChannels, 7}}, 0, 7, 10},
        {{{KxOCINEA_ColourGroups, 0}, {KxOCINEA_BWChannels, 8}, {KxOCINEA_ColourGroups, 1}}, 1, 5, 10},
        {{{KxOCINEA_BWChannels, 2}, {KxOCINEA_ColourGroups, 2}}, 2, 2, 10},
        {{{KxOCINEA_ColourGroups, 5}}, 2, 0, 10},
        {{{KxOCINEA_ColourGroups, -1}, {KxOCINEA_BWChannels, -3}}, 0, 0, 10},
        {{{KxOCINEA_Bits, 0}}, 1, 0, 1},
        {{{KxOCINEA_Bits, 33}}, 1, 0, 32},
        {{{KxOCINEA_Bits, -8}}, 1, 0, 1},
    };
    for (const Case &c : cases) {
        KxOBJ s = KxObjectCreate(KxOCINE_CLID, KxTAG_END);
        // One call for each value, so every set meets the limits left by the one before it; the
        // order in the table is part of each case.
        for (auto [tag, v] : c.sets) KxSetAttrs(s, tag, v, KxTAG_END);
        EXPECT_EQ(static_cast<long>(attr(s, KxOCINEA_ColourGroups)), c.colour);
        EXPECT_EQ(static_cast<long>(attr(s, KxOCINEA_BWChannels)), c.bw);
        EXPECT_EQ(static_cast<long>(attr(s, KxOCINEA_Bits)), c.bits);
        KxObjectDelete(s);
    }
    // Read from a scene, the counts are kept within the same bounds.
    KxOBJ s = KxObjectCreate(KxOCINE_CLID, KxTAG_END);
    std::string bytes;
    // Only the stored bytes are wanted here; the loaded object is deleted at once.
    KxObjectDelete(store_and_load(s, &bytes));
    // The class's three numbers are the last 12 bytes of the scene. Two groups leave room for 8 -
    // 6 = 2 channels, so the stored 7 is read as 2, and 99 bits as 32.
    bytes.replace(bytes.size() - 12, 12, kxtest::be32(2) + kxtest::be32(7) + kxtest::be32(99));
    KxOBJ back = load_bytes(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(attr(back, KxOCINEA_ColourGroups), 2u);
    EXPECT_EQ(attr(back, KxOCINEA_BWChannels), 2u);
    EXPECT_EQ(attr(back, KxOCINEA_Bits), 32u);
    KxObjectDelete(back);
    KxObjectDelete(s);
}

TEST_F(SettingsTest, CineonTellsItsDependentsTheValuesGiven) {
    KxOBJ s = KxObjectCreate(KxOCINE_CLID, KxOCINEA_BWChannels, 1, KxTAG_END);
    KxOBJ l = listen_to(s);
    KxSetAttrs(s, KxOCINEA_BWChannels, 7, KxTAG_END);
    KxSetAttrs(s, KxOCINEA_Bits, 40, KxTAG_END);
    // Notices carry the number asked for, not the one kept: 7 is heard although 5 is stored. A
    // change of the channel count is preceded by a notice about the channels as a whole; a change
    // of the bits is not.
    const std::vector<std::pair<KxULONG, KxTAGDATA>> want = {
        {KxON_Channels, 0}, {KxOCINEA_BWChannels, 7}, {KxOCINEA_Bits, 40}};
    EXPECT_EQ(heard, want);
    EXPECT_EQ(attr(s, KxOCINEA_BWChannels), 5u);
    KxObjectDelete(s);
    KxObjectDelete(l);
}

TEST_F(SettingsTest, CineonNamesEnumeratesAndSelectsItsChannels) {
    KxOBJ s = KxObjectCreate(KxOCINE_CLID, KxOCINEA_BWChannels, 2, KxTAG_END);
    const auto sub = kx::word(colour_names);
    const std::vector<Channel> want = {{KxSAMPLE_U12IN16, "Color", 3, sub},
                                       {KxSAMPLE_U12IN16, "Alpha", 1, 0},
                                       {KxSAMPLE_U12IN16, "Alpha1", 1, 0}};
    EXPECT_EQ(enumerate(s), want);
    target_answer = 0;
    // One channel and not none: the target is asked about the first, and its zero answer keeps the
    // others from being sent.
    EXPECT_EQ(enumerate(s).size(), 1u) << "a zero answer stops";
    // Names select by their place, whatever the counts.
    struct Case {
        const char *name;
        // Colour groups count up from 1 and black-and-white channels down from -1, which leaves 0
        // free for "no such channel". So "Color2", at index 2, selects 3 and "Alpha5" selects -6.
        // "Color3" and "Alpha6" are past the last names known.
        long selector;
    } cases[] = {{"Color", 1}, {"Color2", 3}, {"Alpha", -1}, {"Alpha5", -6}, {"Alpha6", 0}, {"Color3", 0}, {"Depth", 0}};
    for (const Case &c : cases) {
        const KxTAGDATA answer = send(s, KxOM_SELECTCHANNELBYNAME, 0, 0, c.name);
        EXPECT_EQ(answer, c.selector ? kx::word(s) : 0u) << c.name;
        if (c.selector) {
            EXPECT_EQ(static_cast<long>(static_cast<std::intptr_t>(attr(s, KxOA_Selected))), c.selector) << c.name;
        }
    }
    // A query asks whether the channel is there.
    EXPECT_EQ(send(s, KxOM_QUERYCHANNEL, 0, 0, "Alpha1"), kx::word(s));
    // These settings have one colour group and two black-and-white channels, so "Alpha2" and
    // "Color1" are refused here, although selecting by name does not look at the counts.
    EXPECT_EQ(send(s, KxOM_QUERYCHANNEL, 0, 0, "Alpha2"), 0u);
    EXPECT_EQ(send(s, KxOM_QUERYCHANNEL, 0, 0, "Color1"), 0u);
    // The selected channel's layout, from the bits without a file object.
    send(s, KxOM_SELECTCHANNEL, 0, 0, word_arg(-1));
    EXPECT_EQ(attr(s, KxOA_Components), 1u);
    EXPECT_EQ(attr(s, KxOA_SubChannelNames), 0u);
    // The smallest type that holds the bits: up to 8 a byte, up to 12 the 12-bit type, up to 16
    // the 16-bit type, and beyond that a double. 17 is the first value past the last whole-number
    // type.
    for (auto [bits, type] : {std::pair{8, KxSAMPLE_BYTE}, std::pair{12, KxSAMPLE_U12IN16},
                              std::pair{16, KxSAMPLE_U16IN32}, std::pair{17, KxSAMPLE_DOUBLE}}) {
        KxSetAttrs(s, KxOCINEA_Bits, bits, KxTAG_END);
        EXPECT_EQ(attr(s, KxOA_SampleType), KxTAGDATA(type)) << bits;
    }
    send(s, KxOM_SELECTCHANNEL, 0, 0, word_arg(1));
    EXPECT_EQ(attr(s, KxOA_Components), 3u);
    EXPECT_EQ(attr(s, KxOA_SubChannelNames), sub);
    KxObjectDelete(s);
}

// During an output the file object answers for the channels, and is left
// selected as the settings select.
TEST_F(SettingsTest, CineonAsksItsFileObjectDuringAnOutput) {
    KxOBJ s = output(kFormats[0], "out.cin");
    // Set before begin output because the file object takes its layout from the settings when it
    // is made.
    KxSetAttrs(s, KxOCINEA_BWChannels, 1, KxOCINEA_Bits, 16, KxTAG_END);
    ASSERT_TRUE(send(s, KxOM_BEGIN, 0, 0, nullptr));
    KxOBJ f = file_of(s);
    EXPECT_EQ(attr(f, KxCINA_Bits), 16u);
    EXPECT_EQ(attr(f, KxCINA_BWChannels), 1u);
    EXPECT_EQ(send(s, KxOM_SELECTCHANNEL, 0, 0, word_arg(-1)), 1u);
    EXPECT_EQ(attr(f, KxIDA_Components), 1u);
    // With an output open, the selection is answered from the file, which has a single
    // black-and-white channel, so a second one is refused.
    EXPECT_EQ(send(s, KxOM_SELECTCHANNEL, 0, 0, word_arg(-2)), 0u) << "the file has one";
    // The colours are selected before enumerating. Listing the two channels passes through the
    // black-and-white one, so the three components checked afterwards show that the earlier
    // selection was restored.
    send(s, KxOM_SELECTCHANNEL, 0, 0, word_arg(1));
    EXPECT_EQ(enumerate(s).size(), 2u);
    EXPECT_EQ(attr(f, KxIDA_Components), 3u) << "selected back";
    EXPECT_EQ(attr(s, KxOA_SampleType), KxTAGDATA{KxSAMPLE_U16IN32});
    send(s, KxOM_END, 0, 0, nullptr);
    KxObjectDelete(s);
}

// A picture of one colour group and one black-and-white channel at 10
// bits, as a raw image: a layer of each, of the file's sample type.
TEST_F(SettingsTest, CineonCopiesAPictureIntoARawImage) {
    const Picture p = every_byte(6, 4, true);
    KxOBJ s = output(kFormats[0], "in.cin", 6, 4);
    KxSetAttrs(s, KxOCINEA_BWChannels, 1, KxTAG_END);
    ASSERT_TRUE(write_through(s, p, {1, -1}));
    KxOBJ image = load("in.cin");
    ASSERT_NE(image, nullptr);
    auto raw = reinterpret_cast<KxOBJ>(send(s, KxOM_COPYTORAWIMAGE, 0, 0, image));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->clid, KxCLID{KxRAWIMAGE_CLID});
    EXPECT_EQ(attr(raw, KxLYA_Count), 2u);
    EXPECT_EQ(attr(raw, KxLYA_ChannelClass), 431u) << "the colour layer selected";
    EXPECT_STREQ(reinterpret_cast<const char *>(attr(raw, KxLYA_Name)), "Color");
    EXPECT_EQ(attr(raw, KxIDA_SampleType), KxTAGDATA{KxSAMPLE_U12IN16});
    std::vector<std::uint8_t> rgb(18), alpha(6);
    // The file holds 10 bits a sample and the row is asked for in bytes. Ten bits are finer than
    // eight, so each byte must come back exactly as it was written.
    ASSERT_TRUE(send(raw, KxIDM_GETROW, 3, 3, rgb.data()));
    EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), p.rgb.begin() + 3 * 18));
    // The copy leaves the colour layer selected, so the alpha layer has to be chosen before its
    // rows and layout can be read.
    ASSERT_TRUE(send(raw, KxLYM_SELECTBYNAME, 0, 0, "Alpha"));
    EXPECT_EQ(attr(raw, KxIDA_Components), 1u);
    EXPECT_EQ(attr(raw, KxIDA_SampleType), KxTAGDATA{KxSAMPLE_U12IN16});
    ASSERT_TRUE(send(raw, KxIDM_GETROW, 2, 1, alpha.data()));
    EXPECT_TRUE(std::equal(alpha.begin(), alpha.end(), p.alpha.begin() + 2 * 6));
    KxObjectDelete(raw);
    // Only a Cineon picture is copied.
    EXPECT_EQ(send(s, KxOM_COPYTORAWIMAGE, 0, 0, nullptr), 0u);
    // The picture is loaded outside the loop, so the failing allocations are those of the copy
    // alone. The same picture must stay usable from one failed run to the next.
    const int runs = kxtest::each_allocation_failing([&] {
        auto r = reinterpret_cast<KxOBJ>(send(s, KxOM_COPYTORAWIMAGE, 0, 0, image));
        if (r) KxObjectDelete(r);
        return r != nullptr;
    });
    EXPECT_GT(runs, 3);
    KxObjectDelete(image);
    KxObjectDelete(s);
}

// ---------------------------------------------------------------------------
// Targa

TEST_F(SettingsTest, TargaTellsEverySetAndKeepsAlphaAsOne) {
    KxOBJ s = KxObjectCreate(KxOTGA_CLID, KxTAG_END);
    KxOBJ l = listen_to(s);
    // Any value other than zero means on, so 5 is kept as 1, while the notice below still carries
    // the 5 that was given.
    KxSetAttrs(s, KxOTGAA_Alpha, 5, KxTAG_END);
    EXPECT_EQ(attr(s, KxOTGAA_Alpha), 1u);
    const std::vector<std::pair<KxULONG, KxTAGDATA>> want = {{KxON_Settings, 0}, {KxOTGAA_Alpha, 5}};
    EXPECT_EQ(heard, want);
    KxObjectDelete(s);
    KxObjectDelete(l);
}

TEST_F(SettingsTest, TargaSelectsItsChannelsByClass) {
    KxOBJ s = KxObjectCreate(KxOTGA_CLID, KxTAG_END);
    const auto sub = kx::word(colour_names);
    EXPECT_EQ(send(s, KxOM_SELECTCHANNEL, 0, 0, word_arg(KxALPHACHANNEL_CLID)), 0u) << "alpha is off";
    EXPECT_EQ(send(s, KxOM_SELECTCHANNELBYNAME, 0, 0, "Alpha"), 0u);
    EXPECT_EQ(send(s, KxOM_QUERYCHANNEL, 0, 0, "Alpha"), 0u);
    EXPECT_EQ(enumerate(s), (std::vector<Channel>{{KxSAMPLE_BYTE, "Color", 3, sub}}));
    KxSetAttrs(s, KxOTGAA_Alpha, 1, KxTAG_END);
    // By name the answer is the settings object, while the query a few lines down answers plain 1.
    // Cineon answers both with the object, so callers can rely only on zero or not zero.
    EXPECT_EQ(send(s, KxOM_SELECTCHANNELBYNAME, 0, 0, "Alpha"), kx::word(s));
    EXPECT_EQ(attr(s, KxOA_Selected), KxTAGDATA{KxALPHACHANNEL_CLID});
    EXPECT_EQ(attr(s, KxOA_Components), 1u);
    EXPECT_EQ(attr(s, KxOA_SubChannelNames), 0u);
    EXPECT_EQ(send(s, KxOM_QUERYCHANNEL, 0, 0, "Alpha"), 1u);
    EXPECT_EQ(send(s, KxOM_SELECTCHANNEL, 0, 0, word_arg(424)), 0u);
    EXPECT_EQ(enumerate(s), (std::vector<Channel>{{KxSAMPLE_BYTE, "Color", 3, sub}, {KxSAMPLE_BYTE, "Alpha", 1, 0}}));
    target_answer = 0;
    EXPECT_EQ(send(s, KxOM_ENUMCHANNELS, 0, 0, word_arg(kChannelMsg)), 0u);
    KxObjectDelete(s);
}

// Written with alpha through the settings: 32 bits a pixel, top to bottom.
TEST_F(SettingsTest, TargaWritesAlphaThroughItsSettings) {
    const Picture p = every_byte(5, 3, true);
    KxOBJ s = output(kFormats[1], "out.tga", 5, 3);
    KxSetAttrs(s, KxOTGAA_Alpha, 1, KxTAG_END);
    // Targa's channels are selected by class number, not by Cineon's counting selectors.
    ASSERT_TRUE(write_through(s, p, {KxCOLORCHANNEL_CLID, KxALPHACHANNEL_CLID}));
    const std::string b = kxtest::read_file("out.tga");
    // 18 bytes of header and four bytes for each of 5 * 3 pixels make 78, with nothing after the
    // samples.
    ASSERT_EQ(b.size(), 18u + 4 * 5 * 3);
    EXPECT_EQ(b[16], 32);
    EXPECT_EQ(b[17], 0x20);
    // Targa stores a pixel as blue, green, red, alpha, so the picture's red, green and blue are
    // taken in reverse.
    const std::string first_pixel{char(p.rgb[2]), char(p.rgb[1]), char(p.rgb[0]), char(p.alpha[0])};
    EXPECT_EQ(b.substr(18, 4), first_pixel);
    KxObjectDelete(s);
}

TEST_F(SettingsTest, TargaCopiesWholePicturesOnly) {
    const Picture p = every_byte(6, 4, true);
    KxOBJ s = output(kFormats[1], "in.tga", 6, 4);
    KxSetAttrs(s, KxOTGAA_Alpha, 1, KxTAG_END);
    ASSERT_TRUE(write_through(s, p, {KxCOLORCHANNEL_CLID, KxALPHACHANNEL_CLID}));
    KxOBJ image = load("in.tga");
    ASSERT_NE(image, nullptr);
    auto raw = reinterpret_cast<KxOBJ>(send(s, KxOM_COPYTORAWIMAGE, 0, 0, image));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(attr(raw, KxLYA_Count), 2u);
    EXPECT_EQ(attr(raw, KxLYA_ChannelClass), 431u);
    std::vector<std::uint8_t> alpha(6);
    ASSERT_TRUE(send(raw, KxLYM_SELECT, 0, 0, word_arg(KxALPHACHANNEL_CLID)));
    ASSERT_TRUE(send(raw, KxIDM_GETROWRAW, 3, 0, alpha.data()));
    // Row 3 of a picture 6 pixels wide starts at 3 * 6 = 18. The raw row needs no scaling, since
    // the samples are already bytes.
    EXPECT_TRUE(std::equal(alpha.begin(), alpha.end(), p.alpha.begin() + 18));
    KxObjectDelete(raw);
    // A file cut after it was loaded: the copy fails and leaves nothing.
    std::filesystem::resize_file("in.tga", 18 + 4 * 6 * 2);
    // Both counts are taken with the picture and the settings alive, so any rise comes from the
    // copy that failed, such as a raw image with part of its layers.
    const long blocks = KxTestLiveBlocks();
    const KxTAGDATA raws = instances(KxRAWIMAGE_CLID);
    EXPECT_EQ(send(s, KxOM_COPYTORAWIMAGE, 0, 0, image), 0u);
    EXPECT_EQ(instances(KxRAWIMAGE_CLID), raws);
    EXPECT_EQ(KxTestLiveBlocks(), blocks);
    KxObjectDelete(image);
    KxObjectDelete(s);
}

// ---------------------------------------------------------------------------
// PPM

TEST_F(SettingsTest, PpmKeepsAnUnsignedMaximumAndHandsByteFilesAtMost255) {
    KxOBJ s = output(kFormats[2], "out.ppm");
    KxOBJ l = listen_to(s);
    // The maximum is kept within 1 to 65535: 0 and -5 become 1, and 70000 becomes 65535. 40000 is
    // above the signed 16-bit range and would turn negative if it were read back as signed.
    for (auto [given, kept] : {std::pair{40000L, 40000L}, std::pair{0L, 1L}, std::pair{70000L, 65535L},
                               std::pair{-5L, 1L}, std::pair{1000L, 1000L}}) {
        KxSetAttrs(s, KxOPPMA_Maximum, given, KxTAG_END);
        EXPECT_EQ(static_cast<long>(attr(s, KxOPPMA_Maximum)), kept) << given;
    }
    KxSetAttrs(s, KxOPPMA_Type, 7, KxTAG_END);
    EXPECT_EQ(attr(s, KxOPPMA_Type), 1u);
    EXPECT_EQ(heard.back(), (std::pair<KxULONG, KxTAGDATA>{KxOPPMA_Type, 7}));
    // Five sets of the maximum and one of the type: each set gives exactly one notice, with no
    // general one in front as Targa has.
    EXPECT_EQ(heard.size(), 6u);
    // The maximum was last set to 1000. A byte file is given 255 and the text file after it the
    // full 1000, so the limit applies to what is handed over and leaves the setting itself alone.
    for (auto [type, maximum] : {std::pair{1, 255u}, std::pair{0, 1000u}}) {
        KxSetAttrs(s, KxOPPMA_Type, type, KxTAG_END);
        ASSERT_TRUE(send(s, KxOM_BEGIN, 0, 0, nullptr));
        EXPECT_EQ(attr(file_of(s), KxPPMA_Maximum), maximum);
        EXPECT_STREQ(reinterpret_cast<const char *>(attr(file_of(s), KxPPMA_Type)), type ? "P6" : "P3");
        EXPECT_EQ(attr(file_of(s), KxIDA_Width), 4u);
        // A begin for the same file name keeps the file object it finds, so the output has to end
        // before the next type can be seen in a new one.
        send(s, KxOM_END, 0, 0, nullptr);
    }
    KxObjectDelete(s);
    KxObjectDelete(l);
}

// A scene saved before the class had its fields keeps the defaults.
TEST_F(SettingsTest, PpmSettingsOfTheFirstVersionKeepTheDefaults) {
    // Values other than the defaults, so that 0 and 255 read back below can only mean the stored
    // fields were not used.
    KxOBJ s = KxObjectCreate(KxOPPM_CLID, KxOPPMA_Type, 1, KxOPPMA_Maximum, 100, KxTAG_END);
    std::string bytes;
    KxObjectDelete(store_and_load(s, &bytes));
    const std::string stored = kxtest::pair(KxOPPM_CLID, 1);
    const size_t at = bytes.find(stored);
    ASSERT_NE(at, std::string::npos);
    // Turns the stored class version from 1 into 0. The type and the maximum, two bytes each at
    // the end, are then cut off as well, so the scene holds what version 0 would have written.
    bytes.replace(at, stored.size(), kxtest::pair(KxOPPM_CLID, 0));
    bytes.resize(bytes.size() - 4);
    KxOBJ back = load_bytes(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(attr(back, KxOPPMA_Type), 0u);
    EXPECT_EQ(attr(back, KxOPPMA_Maximum), 255u);
    KxObjectDelete(back);
    KxObjectDelete(s);
}

// ---------------------------------------------------------------------------
// FLC, and the libraries

TEST_F(SettingsTest, FlcTellsSetListsThatHoldItsSpeed) {
    KxOBJ s = KxObjectCreate(KxOFLC_CLID, KxTAG_END);
    EXPECT_EQ(attr(s, KxOFLCA_Speed), 2u);
    KxOBJ l = listen_to(s);
    KxSetAttrs(s, KxOA_Width, 9, KxTAG_END);
    // A list without the speed causes no notice at all.
    EXPECT_TRUE(heard.empty());
    KxSetAttrs(s, KxOA_Width, 8, KxOFLCA_Speed, 30, KxTAG_END);
    // Once the speed is in the list, all its tags are told, in the list's order, the width
    // included.
    const std::vector<std::pair<KxULONG, KxTAGDATA>> want = {{KxOA_Width, 8}, {KxOFLCA_Speed, 30}};
    EXPECT_EQ(heard, want);
    EXPECT_EQ(attr(s, KxOFLCA_Speed), 30u);
    KxObjectDelete(s);
    KxObjectDelete(l);
}

TEST_F(SettingsTest, TheLibrariesRegisterPairAndAnnounceTheirSettings) {
    std::vector<KxTAGDATA> announced;
    for (int i = 0; i < KxDtRecordCount(KxCLASSCATALOGUE_CLID); ++i) {
        KxDTRECORD r;
        KxDtRecordAt(KxCLASSCATALOGUE_CLID, i, &r);
        announced.push_back(r.p1);
    }
    // The PPM and FLC settings are announced here too, though the pairs checked below name Cineon
    // and Targa alone.
    EXPECT_EQ(announced, (std::vector<KxTAGDATA>{KxOCINE_CLID, KxOTGA_CLID, KxOPPM_CLID, KxOFLC_CLID}));
    std::vector<std::pair<KxTAGDATA, KxTAGDATA>> pairs;
    for (int i = 0; i < KxDtRecordCount(KxOUTPUT_CLID); ++i) {
        KxDTRECORD r;
        KxDtRecordAt(KxOUTPUT_CLID, i, &r);
        // The first number is the settings class and the second the class of the picture files it
        // belongs to.
        pairs.push_back({r.p1, r.argument});
    }
    const std::vector<std::pair<KxTAGDATA, KxTAGDATA>> want = {{KxOCINE_CLID, KxCINEON_CLID},
                                                               {KxOTGA_CLID, KxTGA_CLID}};
    EXPECT_EQ(pairs, want);
    for (const Format &f : kFormats) EXPECT_NE(KxClassFind(f.id), nullptr) << f.name;
    const char *name = nullptr;
    KxGetClassAttrs(KxOFLC_CLID, KxRCA_Name, &name, KxTAG_END);
    EXPECT_STREQ(name, "FLC");
    KxTAGDATA version = 0;
    KxGetClassAttrs(KxOPPM_CLID, KxRCA_Version, &version, KxTAG_END);
    // The same version that stored scenes carry for this class; the test of first-version scenes
    // looks for it in the bytes, so the two change together.
    EXPECT_EQ(version, 1u);
}
