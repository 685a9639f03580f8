// The output library stand-in: the output settings base and its answers for
// a format of one colour channel, begin output on a subclass's file object,
// the stored part, the pairing registry, and the channel classes.
#include "file_fixture.h"
#include "kxdtype.h"
#include "kxfrio.h"
#include "kxmodel.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The last argument travels in the tag-list slot whatever it is: a text, a number cast to a
// pointer or null. The casts drop const so that literals fit, and the receiver reads the slot
// according to the message.
KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, const void *arg) {
    return KxSendMsgA(obj, msg, p1, p2, reinterpret_cast<KxTAG *>(const_cast<void *>(arg)));
}

// The result starts at 0, so an attribute that nothing writes reads the same as one answered with
// 0. Tests that must tell the two apart start from another value and call the library directly.
KxTAGDATA get(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

// What a channel enumeration sends its target.
struct Sent {
    // The name is copied into a string, so it can be compared after the sender's text is gone. The
    // other fields keep the raw words, including the address of the sub-channel names.
    KxULONG msg;
    KxTAGDATA type;
    std::string name;
    KxTAGDATA components;
    KxTAGDATA sub_names;
};
// The dispatch function has no context argument, so it records here, and SetUp empties the vector
// before each test.
std::vector<Sent> sent;
constexpr KxCLID kTarget = 9300;
constexpr KxULONG kChannelMsg = 9300000;

KxTAGDATA target_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    // Messages to the class record come through this function too and go up unchanged, as does
    // everything but the one enumeration message.
    if (msg != kChannelMsg || KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    const KxTAG *n = KxTagFind(KxOA_Components, tags), *s = KxTagFind(KxOA_SubChannelNames, tags);
    // 99 marks a tag that was absent from the list, which a 0 could not tell from a tag sent with
    // value 0. The name has no such fallback: p2 must point to a text, because a string cannot be
    // built from null.
    sent.push_back({msg, p1, reinterpret_cast<const char *>(p2), n ? n->value : 99, s ? s->value : 99});
    return 1;
}

// A settings class under the base whose file object is a file image.
constexpr KxCLID kSettings = 9301;
// The test creates and deletes this object; the settings class merely hands out its address when
// asked.
KxOBJ held_file = nullptr;

KxTAGDATA settings_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    // Gets sent to the class record are not for an instance and go up to the base.
    if (msg == KxRM_GET && !KxIsClassRecord(obj))
        return kx::walk_attrs(cl, obj, msg, tags, [](KxTAG *t) {
            // False leaves the tag to the superclass, so width, height and the other settings are
            // still answered by the base; true ends the search for this tag.
            if (t->ident != KxOA_FileObject) return false;
            *reinterpret_cast<KxTAGDATA *>(t->value) = kx::word(held_file);
            return true;
        });
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

class FrioTest : public FileTest {
  protected:
    void SetUp() override {
        // The base fixture comes first, before the library setups that take app. A failed
        // assertion in SetUp keeps the test body from running on a half-made library.
        FileTest::SetUp();
        sent.clear();
        held_file = nullptr;
        ASSERT_EQ(KxDtSetup(&app), 1);
        ASSERT_EQ(KxFrioSetup(&app), 1);
    }
};

} // namespace

TEST_F(FrioTest, OutputSettingsAnswerForAFormatOfOneColourChannel) {
    // The channel count, names and size are given here. The component count, selected channel and
    // sample type checked below are not, so those answers come from the class itself.
    KxOBJ out = KxObjectCreate(KxOUTPUT_CLID, KxOA_Extension, ".img", KxOA_Channels, 1, KxRA_Name, "Out0",
                               KxOA_FileName, "a.img", KxOA_Width, 3, KxOA_Height, 2, KxTAG_END);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out->name, "Out0");
    EXPECT_TRUE(KxObjectIsOfKind(out, KxMODEL_CLID));
    EXPECT_STREQ(reinterpret_cast<const char *>(get(out, KxOA_Extension)), ".img");
    EXPECT_STREQ(reinterpret_cast<const char *>(get(out, KxOA_FileName)), "a.img");
    EXPECT_EQ(get(out, KxOA_Width), 3u);
    EXPECT_EQ(get(out, KxOA_Height), 2u);
    EXPECT_EQ(get(out, KxOA_Channels), 1u);
    EXPECT_EQ(get(out, KxOA_FileObject), 0u);
    EXPECT_EQ(get(out, KxOA_Components), 3u);
    EXPECT_EQ(get(out, KxOA_Selected), 431u);
    EXPECT_EQ(get(out, KxOA_SampleType), KxTAGDATA{KxSAMPLE_BYTE});
    // The names form an array ended by a null pointer, so with three components index 3 is the
    // terminator. The address is kept to compare with what the enumeration sends.
    const auto *sub = reinterpret_cast<const char *const *>(get(out, KxOA_SubChannelNames));
    ASSERT_NE(sub, nullptr);
    EXPECT_STREQ(sub[0], "Red");
    EXPECT_STREQ(sub[2], "Blue");
    EXPECT_EQ(sub[3], nullptr);

    // The channel id sits in the argument slot as a plain number. An accepted channel answers the
    // object itself, and a refused one answers 0.
    EXPECT_EQ(send(out, KxOM_SELECTCHANNEL, 0, 0, reinterpret_cast<void *>(KxTAGDATA{431})), kx::word(out));
    EXPECT_EQ(send(out, KxOM_SELECTCHANNEL, 0, 0, reinterpret_cast<void *>(KxTAGDATA{423})), 0u);
    EXPECT_EQ(send(out, KxOM_SELECTCHANNELBYNAME, 0, 0, "Color"), kx::word(out));
    EXPECT_EQ(send(out, KxOM_SELECTCHANNELBYNAME, 0, 0, "Alpha"), 0u);
    // A query answers 1, not the object. "Color1" begins with the right name and must still be
    // refused, so the match covers the whole text.
    EXPECT_EQ(send(out, KxOM_QUERYCHANNEL, 0, 0, "Color"), 1u);
    EXPECT_EQ(send(out, KxOM_QUERYCHANNEL, 0, 0, "Color1"), 0u);
    EXPECT_EQ(send(out, KxOM_COPYTORAWIMAGE, 0, 0, nullptr), 0u);

    // The enumeration needs an object to report to, so a small class is made under the root whose
    // dispatch records what arrives.
    ASSERT_NE(KxClassCreate(KxROOT_CLID, kTarget, target_dispatch, 0, KxTAG_END), nullptr);
    KxOBJ target = KxObjectCreate(kTarget, KxTAG_END);
    // The caller picks the message number: it goes in the argument slot, and the enumeration sends
    // it to the target given in p1, once for the single channel.
    EXPECT_EQ(send(out, KxOM_ENUMCHANNELS, kx::word(target), 0, reinterpret_cast<void *>(KxTAGDATA{kChannelMsg})), 1u);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, KxTAGDATA{KxSAMPLE_BYTE});
    EXPECT_EQ(sent[0].name, "Color");
    EXPECT_EQ(sent[0].components, 3u);
    // The addresses are compared, not the texts: the enumeration must pass on the same array that
    // the attribute answers.
    EXPECT_EQ(sent[0].sub_names, kx::word(sub));
    KxObjectDelete(target);

    // Without a file object of a subclass there is nothing to begin.
    EXPECT_EQ(send(out, KxOM_BEGIN, 0, 0, nullptr), 0u);
    // Ending is answered with 1 even though the begin before it was refused.
    EXPECT_EQ(send(out, KxOM_END, 0, 0, nullptr), 1u);

    // A copy has texts of its own.
    auto copy = reinterpret_cast<KxOBJ>(send(out, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    // The name is changed in the original after the copying. If both objects shared one text, the
    // copy would now show "b.img" or point to released memory.
    KxSetAttrs(out, KxOA_FileName, "b.img", KxTAG_END);
    EXPECT_STREQ(reinterpret_cast<const char *>(get(copy, KxOA_FileName)), "a.img");
    KxObjectDelete(copy);
    KxObjectDelete(out);
}

// Begin output gives the subclass's file object the picture's size, for
// still pictures and animations alike.
TEST_F(FrioTest, BeginOutputSizesTheSubclassesFileObject) {
    // The braces give both constants the same type, without which the list in the loop could not
    // be deduced.
    for (KxCLID base : {KxCLID{KxOUTPUT_CLID}, KxCLID{KxANIMOUTPUT_CLID}}) {
        SCOPED_TRACE(base);
        // Adding the base's id gives each round a class id of its own, since the class of the
        // first round is still registered in the second.
        const KxCLID id = kSettings + base;
        ASSERT_NE(KxClassCreate(base, id, settings_dispatch, 0, KxTAG_END), nullptr);
        KxOBJ out = KxObjectCreate(id, KxOA_Width, 7, KxOA_Height, 5, KxTAG_END);
        ASSERT_NE(out, nullptr);
        // The file gets a name and a mode but no size, so the 7 and 5 read back below can come
        // only from the begin message. It is made after the settings object, which is asked for it
        // when output begins.
        held_file = KxObjectCreate(KxDTFILE_CLID, KxDFA_Name, "x.img", KxDFA_Mode, 1, KxTAG_END);
        ASSERT_NE(held_file, nullptr);
        const bool still = base == KxOUTPUT_CLID;
        // Still and animated output have their own begin and end messages, so the pair is chosen
        // by the base. Begin answers the object on success, where the plain base answered 0.
        EXPECT_EQ(send(out, still ? KxOM_BEGIN : KxAOM_BEGIN, 0, 0, nullptr), kx::word(out));
        EXPECT_EQ(get(held_file, KxIDA_Width), 7u);
        EXPECT_EQ(get(held_file, KxIDA_Height), 5u);
        EXPECT_EQ(send(out, still ? KxOM_END : KxAOM_END, 0, 0, nullptr), 1u);
        // The settings class gives out the file without owning it, so the test deletes both
        // objects itself.
        KxObjectDelete(held_file);
        KxObjectDelete(out);
    }
}

// Behind the stored-object header: width, height and the file name; a name
// that cannot be read back is not written.
TEST_F(FrioTest, TheStoredPartIsReadAsWritten) {
    KxOBJ out = KxObjectCreate(KxOUTPUT_CLID, KxOA_FileName, "pictures/frame.img", KxOA_Width, 640,
                               KxOA_Height, 480, KxTAG_END);
    // The mode allows reading as well as writing, because the same file object is used for the
    // load below.
    KxOBJ file = open("stored.dat", "w+b");
    ASSERT_TRUE(KxObjectSave(out, KxRA_FileObject, file, KxTAG_END));
    // The bytes are read by file name while the object still has the file open, so what it has
    // buffered must be written out first.
    KxFileCall(file, KxFM_FLUSH, 0);
    const std::string bytes = kxtest::read_file("stored.dat");
    // The tail is 30 bytes: three big-endian numbers of 4 bytes each, then the 18 characters of
    // the name without a terminator.
    EXPECT_EQ(bytes.substr(bytes.size() - 30),
              kxtest::be32(640) + kxtest::be32(480) + kxtest::be32(18) + "pictures/frame.img");
    // The save left the position at the end of the file; the load must start from the first byte.
    seek(file, 0, 0);
    KxOBJ back = KxObjectLoad(nullptr, KxRA_FileObject, file, KxTAG_END);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(get(back, KxOA_FileName)), "pictures/frame.img");
    EXPECT_EQ(get(back, KxOA_Width), 640u);
    EXPECT_EQ(get(back, KxOA_Height), 480u);
    KxObjectDelete(back);
    KxObjectDelete(file);

    // Damaged lengths fail the load.
    for (KxULONG length : {0xFFFFFFFFu, 256u, 19u}) {
        std::string damaged = bytes;
        // The length field starts 22 bytes before the end: its own 4 bytes and the 18 of the name.
        // The rest of the file stays intact, so the length alone must cause the failure.
        damaged.replace(bytes.size() - 22, 4, kxtest::be32(length));
        kxtest::write_file("damaged.dat", damaged);
        KxOBJ f = open("damaged.dat", "rb");
        EXPECT_EQ(KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END), nullptr) << length;
        KxObjectDelete(f);
    }
    // Neither is a name longer than a name holds written, nor is a save
    // without a file object made.
    KxSetAttrs(out, KxOA_FileName, std::string(KxOUTPUT_NAMESIZE, 'n').c_str(), KxTAG_END);
    file = open("long.dat", "wb");
    EXPECT_FALSE(KxObjectSave(out, KxRA_FileObject, file, KxTAG_END));
    EXPECT_FALSE(send(out, KxRM_WRITE, 0, 0, nullptr));
    KxObjectDelete(file);
    KxObjectDelete(out);
}

TEST_F(FrioTest, PairingsAreRecorded) {
    // The pairing is sent to the class, not to an object, with one id in p1 and the other in the
    // argument slot.
    EXPECT_EQ(KxSendClassMsgA(KxOUTPUT_CLID, KxOM_PAIR, 857, 0, reinterpret_cast<KxTAG *>(KxTAGDATA{856})), 1u);
    KxDTRECORD r;
    // The record is expected at index 0, so nothing else may be recorded for this class earlier in
    // the test. It is asserted because r is read right after.
    ASSERT_TRUE(KxDtRecordAt(KxOUTPUT_CLID, 0, &r));
    EXPECT_EQ(r.msg, KxOM_PAIR);
    EXPECT_EQ(r.p1, 857u);
    EXPECT_EQ(r.argument, 856u);
    EXPECT_EQ(KxClassFind(KxRAWIMAGESETTINGS_CLID)->super, KxClassFind(KxOUTPUT_CLID));
    EXPECT_EQ(KxClassFind(KxANIMOUTPUT_CLID)->super, KxClassFind(KxOUTPUT_CLID));
}

namespace {

// A class made under a channel of the table, answering one word of its
// own, as a plug-in's glow channels do.
const KxTAGDATA own_ids[] = {9431500, 9431501, 9431502, 0};
KxTAGDATA own_channel_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                               KxTAG *tags) {
    // The test is on the class now handling the message, not on the record asked. A request to
    // 9432 fails it first, is inherited by 9431 and passes there, so 9432 gets the same keys. 9433
    // lies under another channel and does not reach it.
    if (msg == KxRM_GETCLATTR && KxIsClassRecord(obj) && cl->object.clid == 9431)
        return kx::walk_attrs(cl, obj, msg, tags, [](KxTAG *t) {
            if (t->ident != KxCHA_SubChannelKeys) return false;
            kx::put(t, kx::word(own_ids));
            return true;
        });
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

// Each channel answers from its own row; a class under one answers what
// its nearest row does, but for the words it answers itself.  The
// component count is the stand-in's own attribute, never 209505.
TEST_F(FrioTest, ChannelClassesAnswerTheirNamesAndSubChannels) {
    // The three registrations must succeed before the classes below are made, since two of those
    // use a registered channel as their superclass.
    ASSERT_TRUE(KxRegisterColorChannelClass(&app) && KxRegisterZChannelClass(&app) &&
                KxRegisterFloatChannelClass(&app));
    ASSERT_NE(KxClassCreate(KxCOLORCHANNEL_CLID, 9431, own_channel_dispatch, 0, KxRCA_Name, "Own",
                            KxTAG_END),
              nullptr);
    // No name is given here, so the table leaves the name of 9432 unchecked.
    ASSERT_NE(KxClassCreate(9431, 9432, own_channel_dispatch, 0, KxTAG_END), nullptr);
    ASSERT_NE(KxClassCreate(KxFLOATCHANNEL_CLID, 9433, own_channel_dispatch, 0, KxRCA_Name, "Size",
                            KxTAG_END),
              nullptr);
    struct Case {
        // A null name means the name is not compared. A null first key or first name means the
        // answer must be 0, except that own_keys overrules first_key and demands the array of ids.
        KxCLID id;
        KxCLID super;
        const char *name;
        const char *first_key, *first_name;
        bool own_keys;
        KxTAGDATA components;
    } cases[] = {
        {431, KxCHANNEL_CLID, "Color", "R", "Red", false, 3},
        {423, KxCHANNEL_CLID, "Alpha", nullptr, nullptr, false, 1},
        {424, KxCHANNEL_CLID, "Depth", nullptr, nullptr, false, 1},
        {432, KxCHANNEL_CLID, "Float", nullptr, nullptr, false, 1},
        {427, KxCHANNEL_CLID, "Illumination", "R", "Red", false, 3},
        {460, KxCHANNEL_CLID, "Transparency", "R", "Red", false, 3},
        {463, KxCHANNEL_CLID, "Reflection", "R", "Red", false, 3},
        {462, KxCHANNEL_CLID, "Optical thickness", nullptr, nullptr, false, 1},
        {422, KxCHANNEL_CLID, "Normal", "X", "X", false, 3},
        {425, KxCHANNEL_CLID, "Ray", "X", "X", false, 3},
        {457, KxCHANNEL_CLID, "RN", nullptr, nullptr, false, 1},
        {458, KxCHANNEL_CLID, "Reflected ray", "X", "X", false, 3},
        {467, KxCHANNEL_CLID, "Turbidity", nullptr, nullptr, false, 1},
        {1514, KxCHANNEL_CLID, "Bump", nullptr, nullptr, false, 1},
        {9431, 431, "Own", nullptr, "Red", true, 3},
        {9432, 9431, nullptr, nullptr, "Red", true, 3},
        {9433, 432, "Size", nullptr, nullptr, false, 1},
        {427, KxCHANNEL_CLID, "Illumination", "R", "Red", false, 3},
        {460, KxCHANNEL_CLID, "Transparency", "R", "Red", false, 3},
        {463, KxCHANNEL_CLID, "Reflection", "R", "Red", false, 3},
        {462, KxCHANNEL_CLID, "Optical thickness", nullptr, nullptr, false, 1},
        {422, KxCHANNEL_CLID, "Normal", "X", "X", false, 3},
        {425, KxCHANNEL_CLID, "Ray", "X", "X", false, 3},
        {457, KxCHANNEL_CLID, "RN", nullptr, nullptr, false, 1},
        {458, KxCHANNEL_CLID, "Reflected ray", "X", "X", false, 3},
        {467, KxCHANNEL_CLID, "Turbidity", nullptr, nullptr, false, 1},
        {1514, KxCHANNEL_CLID, "Bump", nullptr, nullptr, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // The class word starts at 99 and must come back as 0, which shows that it was really
        // written. The others start at 0, so for them an unanswered attribute looks like a 0.
        KxTAGDATA name = 0, keys = 0, names = 0, n = 0, word = 99;
        KxGetClassAttrs(c.id, KxRCA_Name, &name, KxCHA_SubChannelKeys, &keys, KxCHA_SubChannelNames,
                        &names, KxCHA_Components, &n, KxCHA_ClassWord, &word, KxTAG_END);
        if (c.name) {
            EXPECT_STREQ(reinterpret_cast<const char *>(name), c.name);
        }
        EXPECT_EQ(n, c.components);
        EXPECT_EQ(word, 0u);
        EXPECT_EQ(KxClassFind(c.id)->super, KxClassFind(c.super));
        // This case must be tried first: the class's own keys are numbers, and reading the first
        // one as a text address, as the next branch does, would be invalid.
        if (c.own_keys) {
            EXPECT_EQ(keys, kx::word(own_ids));
        } else if (c.first_key) {
            EXPECT_STREQ(reinterpret_cast<const char *const *>(keys)[0], c.first_key);
        } else {
            EXPECT_EQ(keys, 0u);
        }
        if (c.first_name) {
            EXPECT_STREQ(reinterpret_cast<const char *const *>(names)[0], c.first_name);
        } else {
            EXPECT_EQ(names, 0u);
        }
        // The buffer has the full size of a channel name because the message is given it to edit
        // in place. These classes answer 0 and must leave the text as it was.
        char buffer[KxCHANNEL_NAMESIZE] = "Color";
        EXPECT_EQ(KxSendClassMsgA(c.id, KxCHM_RENAME, 0, 0, reinterpret_cast<KxTAG *>(buffer)), 0u);
        EXPECT_STREQ(buffer, "Color");
    }
    // The base has no row: nothing to answer.
    KxTAGDATA keys = 1, n = 1;
    KxGetClassAttrs(KxCHANNEL_CLID, KxCHA_SubChannelKeys, &keys, KxCHA_Components, &n, KxTAG_END);
    EXPECT_EQ(keys, 0u);
    EXPECT_EQ(n, 0u);
}
