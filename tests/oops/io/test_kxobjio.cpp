// The stored-object header: its bytes, loading with versions, refusals, the
// version list of the read handlers, and damaged or hostile headers.
#include "alloc_failure.h"
#include "file_fixture.h"

#include <map>
#include <string>

using kxtest::be32;
using kxtest::hex;
using kxtest::pair;
using kxtest::read_file;
using kxtest::write_file;

namespace {

// Every test class stores one field, its own class id, behind the fields of
// its superclasses; reading checks it, so a field read from the wrong place
// fails the load.  The object's own class records what KxVersionForClid
// tells for each class of its chain.
std::map<KxCLID, KxULONG> versions_seen;
bool fail_reads;

KxOBJ file_of(KxTAG *tags) {
    const KxTAG *t = KxTagFind(KxRA_FileObject, tags);
    return t ? reinterpret_cast<KxOBJ>(t->value) : nullptr;
}

KxTAGDATA stored_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    const KxCLID id = cl->object.clid;
    switch (msg) {
    case KxRM_WRITE:
        if (!KxInheritA(cl, obj, msg, p1, p2, tags)) return 0;
        return KxFileCall(file_of(tags), KxFM_WRITELONG, id);
    case KxRM_READ: {
        if (!KxInheritA(cl, obj, msg, p1, p2, tags)) return 0;
        KxLONG field = -1;
        if (!KxFileCall(file_of(tags), KxFM_READLONG, &field) || field != static_cast<KxLONG>(id))
            return 0;
        if (cl == obj->kxclass) {
            versions_seen.clear();
            for (KxCLASS *c = cl; c; c = c->super)
                versions_seen[c->object.clid] = KxVersionForClid(c->object.clid, tags);
        }
        return fail_reads ? 0 : 1;
    }
    default:
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

KxCLASS *stored_class(KxCLID super, KxCLID id, KxULONG version = 0) {
    return KxClassCreate(super, id, stored_dispatch, 0, KxRCA_Version, version, KxTAG_END);
}

struct ObjIoTest : FileTest {
    void SetUp() override {
        FileTest::SetUp();
        versions_seen.clear();
        fail_reads = false;
    }

    static bool save(KxOBJ obj, const char *path) {
        KxOBJ f = open(path, "wb");
        if (!f) return false;
        bool ok = KxObjectSave(obj, KxRA_FileObject, f, KxTAG_END) != 0;
        KxObjectDelete(f);
        return ok;
    }

    static KxOBJ load(const char *path, KxOBJ into = nullptr) {
        KxOBJ f = open(path, "rb");
        if (!f) return nullptr;
        KxOBJ obj = KxObjectLoad(into, KxRA_FileObject, f, KxTAG_END);
        KxObjectDelete(f);
        return obj;
    }

    static std::string name_of(KxOBJ obj) { return obj->name ? obj->name : "(none)"; }
};

} // namespace

TEST_F(ObjIoTest, HeaderOfABoxOfClassSix) {
    ASSERT_NE(stored_class(0, 6), nullptr);
    KxOBJ box = KxObjectCreate(6, KxRA_Name, "Box", KxTAG_END);
    ASSERT_TRUE(save(box, "box.obj"));
    EXPECT_EQ(hex(read_file("box.obj")), "00 00 00 06 00 00 00 06 00 00 00 00 00 00 00 00 "
                                         "42 6f 78 00 00 00 00 06");
    KxObjectDelete(box);

    KxOBJ unnamed = KxObjectCreate(6, KxTAG_END);
    ASSERT_TRUE(save(unnamed, "unnamed.obj"));
    EXPECT_EQ(hex(read_file("unnamed.obj")).substr(0, 50),
              "00 00 00 06 00 00 00 06 00 00 00 00 00 00 00 00 00");
    KxObjectDelete(unnamed);

    KxOBJ back = load("box.obj");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->clid, 6u);
    EXPECT_EQ(name_of(back), "Box");
    EXPECT_EQ(versions_seen, (std::map<KxCLID, KxULONG>{{0, 0}, {6, 0}}));
    KxObjectDelete(back);
    EXPECT_TRUE(reports().empty());
}

// The header goes through the typed messages, so it follows a stream's byte
// order.
TEST_F(ObjIoTest, HeaderFollowsTheStreamsByteOrder) {
    ASSERT_NE(stored_class(0, 6, 0x0102), nullptr);
    KxOBJ box = KxObjectCreate(6, KxRA_Name, "B", KxTAG_END);
    KxOBJ f = KxObjectCreate(KxIFF_CLID, KxFA_Name, "le.obj", KxFA_Mode, "wb", KxIFFA_ByteOrder, 0,
                             KxTAG_END);
    ASSERT_EQ(KxObjectSave(box, KxRA_FileObject, f, KxTAG_END), 1u);
    KxObjectDelete(f);
    EXPECT_EQ(hex(read_file("le.obj")),
              "06 00 00 00 06 00 00 00 02 01 00 00 00 00 00 00 42 00 06 00 00 00");
    f = KxObjectCreate(KxIFF_CLID, KxFA_Name, "le.obj", KxFA_Mode, "rb", KxIFFA_ByteOrder, 0,
                       KxTAG_END);
    KxOBJ back = KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END);
    KxObjectDelete(f);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(versions_seen[6], 0x0102u);
    KxObjectDelete(back);
    KxObjectDelete(box);
}

TEST_F(ObjIoTest, MissingClassIsReportedAndNothingCreated) {
    write_file("x.obj", be32(8) + pair(8, 0) + pair(0, 0) + std::string("Box", 4) + be32(8));
    EXPECT_EQ(load("x.obj"), nullptr);
    EXPECT_EQ(texts(), std::vector<std::string>{"Cannot Read Object:Box\nClass Not Installed:8"});
}

TEST_F(ObjIoTest, NewerStoredVersionIsRefusedOlderLoads) {
    ASSERT_NE(stored_class(0, 6, 2), nullptr);
    write_file("v3.obj", be32(6) + pair(6, 3) + pair(0, 0) + std::string("Box", 4) + be32(6));
    EXPECT_EQ(load("v3.obj"), nullptr);
    EXPECT_EQ(texts(), std::vector<std::string>{"Cannot Read Object:Box\nNeed Newer Version:6"});
    EXPECT_EQ(KxClassFind(6)->instances, 0u);

    write_file("v1.obj", be32(6) + pair(6, 1) + pair(0, 0) + std::string("Box", 4) + be32(6));
    KxOBJ obj = load("v1.obj");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(versions_seen[6], 1u);
    KxObjectDelete(obj);
}

TEST_F(ObjIoTest, VersionForClidWithoutListOrClass) {
    KxTAG versions[] = {{7, 3}, {KxTAG_MORE, 0}, {KxTAG_END, 0}};
    KxTAG with[] = {{KxRA_ClidVersionTagList, kx::word(versions)}, {KxTAG_END, 0}};
    KxTAG without[] = {{KxRA_FileObject, 0}, {KxTAG_END, 0}};
    EXPECT_EQ(KxVersionForClid(6, with), 3u);
    EXPECT_EQ(KxVersionForClid(0, with), 0u);
    EXPECT_EQ(KxVersionForClid(5, with), 0u);
    EXPECT_EQ(KxVersionForClid(6, without), 0u);
    EXPECT_EQ(KxVersionForClid(6, nullptr), 0u);
}

// Classes 0, 2, 3 and 4 have the idents of the list controls; each is found,
// and a damaged root version does not turn the root's item into a link.
TEST_F(ObjIoTest, VersionsOfClassesWithControlIdents) {
    ASSERT_NE(stored_class(0, 2, 20), nullptr);
    ASSERT_NE(stored_class(2, 3, 30), nullptr);
    ASSERT_NE(stored_class(3, 4, 40), nullptr);
    ASSERT_NE(stored_class(4, 7, 70), nullptr);
    KxOBJ obj = KxObjectCreate(7, KxTAG_END);
    ASSERT_TRUE(save(obj, "chain.obj"));
    KxObjectDelete(obj);
    KxOBJ back = load("chain.obj");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(versions_seen,
              (std::map<KxCLID, KxULONG>{{0, 0}, {2, 20}, {3, 30}, {4, 40}, {7, 70}}));
    KxObjectDelete(back);

    std::string bytes = read_file("chain.obj");
    bytes[4 + 4 * 6 + 4] = '\x12'; // the root's version
    write_file("damaged.obj", bytes);
    back = load("damaged.obj");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(versions_seen[0], 0u);
    EXPECT_EQ(versions_seen[4], 40u);
    KxObjectDelete(back);
}

TEST_F(ObjIoTest, FailedReadDeletesOnlyWhatTheLoadCreated) {
    ASSERT_NE(stored_class(0, 6), nullptr);
    KxOBJ box = KxObjectCreate(6, KxRA_Name, "Box", KxTAG_END);
    ASSERT_TRUE(save(box, "box.obj"));
    fail_reads = true;
    EXPECT_EQ(load("box.obj"), nullptr);
    EXPECT_EQ(KxClassFind(6)->instances, 1u);
    KxOBJ given = KxObjectCreate(6, KxRA_Name, "Given", KxTAG_END);
    EXPECT_EQ(load("box.obj", given), nullptr);
    EXPECT_EQ(KxClassFind(6)->instances, 2u);
    EXPECT_EQ(name_of(given), "Box"); // renamed before the read
    KxObjectDelete(given);
    KxObjectDelete(box);
}

TEST_F(ObjIoTest, LoadingIntoAGivenObjectRenamesOnlyWithAStoredName) {
    ASSERT_NE(stored_class(0, 6), nullptr);
    KxOBJ box = KxObjectCreate(6, KxRA_Name, "Box", KxTAG_END);
    KxOBJ unnamed = KxObjectCreate(6, KxTAG_END);
    ASSERT_TRUE(save(box, "box.obj"));
    ASSERT_TRUE(save(unnamed, "unnamed.obj"));
    KxOBJ given = KxObjectCreate(6, KxRA_Name, "Given", KxTAG_END);
    EXPECT_EQ(load("unnamed.obj", given), given);
    EXPECT_EQ(name_of(given), "Given");
    EXPECT_EQ(load("box.obj", given), given);
    EXPECT_EQ(name_of(given), "Box");
    EXPECT_EQ(KxClassFind(6)->instances, 3u);
    for (KxOBJ o : {box, unnamed, given}) KxObjectDelete(o);
}

// What a write callback writes lies between the header and the fields, and
// the read callback runs at the same point.
namespace {
void write_marker(KxOBJ, KxOBJ file, KxTAGDATA data) { KxFileCall(file, KxFM_WRITELONG, data); }
KxLONG marker_read;
void read_marker(KxOBJ, KxOBJ file, KxTAGDATA) { KxFileCall(file, KxFM_READLONG, &marker_read); }
} // namespace

TEST_F(ObjIoTest, CallbacksRunRightAfterTheHeader) {
    ASSERT_NE(stored_class(0, 6), nullptr);
    KxOBJ box = KxObjectCreate(6, KxRA_Name, "B", KxTAG_END);
    KxOBJ f = open("cb.obj", "wb");
    EXPECT_EQ(KxObjectSave(box, KxRA_FileObject, f, KxRA_FileWriteObjectCallback, write_marker,
                           KxRA_FileWriteObjectData, 0x0A0B0C0D, KxTAG_END),
              1u);
    KxObjectDelete(f);
    EXPECT_EQ(hex(read_file("cb.obj")).substr(16 * 3 + 2 * 3),
              "0a 0b 0c 0d 00 00 00 06");
    f = open("cb.obj", "rb");
    KxOBJ back = KxObjectLoad(nullptr, KxRA_FileObject, f, KxRA_FileReadObjectCallback,
                              read_marker, KxTAG_END);
    KxObjectDelete(f);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(marker_read, 0x0A0B0C0D);
    KxObjectDelete(back);
    KxObjectDelete(box);
}

// ---------------------------------------------------------------------------
// Depth of the class chain

// 64 classes: 64 pairs, the last the root's; 65: the root's pair is lost and
// the reader stops after 64 pairs; 66: the top class's pair is lost too, its
// version reads as 0.
TEST_F(ObjIoTest, ChainsAtAndBeyondTheLimit) {
    for (int classes : {64, 65, 66}) {
        KxCLID top = 1000, id = top;
        ASSERT_NE(stored_class(0, id, 5), nullptr);
        for (int i = 2; i < classes; ++i, ++id) ASSERT_NE(stored_class(id, id + 1, 9), nullptr);
        KxOBJ obj = KxObjectCreate(id, KxRA_Name, "deep", KxTAG_END);
        reports().clear();
        ASSERT_TRUE(save(obj, "deep.obj")) << classes;
        EXPECT_EQ(texts(), std::vector<std::string>{"Too many hierarchy levels for class " +
                                                    std::to_string(id) +
                                                    ", version control will fail\n"});
        const std::string bytes = read_file("deep.obj");
        const KxCLID last_pair[] = {0, top, top + 1};
        EXPECT_EQ(bytes.substr(4 + 63 * 6, 4), be32(last_pair[classes - 64])) << classes;
        EXPECT_EQ(bytes.substr(4 + 64 * 6, 5), std::string("deep", 5)) << classes;
        KxOBJ back = load("deep.obj");
        ASSERT_NE(back, nullptr) << classes;
        EXPECT_EQ(versions_seen[id], 9u);
        EXPECT_EQ(versions_seen[top], classes == 66 ? 0u : 5u) << classes;
        KxObjectDelete(back);
        KxObjectDelete(obj);
        // A fresh object system for the next depth.
        KxOopsFree(&app);
        ASSERT_TRUE(KxOopsInit(&app));
        ASSERT_EQ(KxRegisterRootClass(&app), 1);
        ASSERT_EQ(KxRegisterIFFClass(&app), 1);
    }
}

// A chain that does not reach the root within 64 pairs, stored for a class
// that is not that deep, is damaged data.
TEST_F(ObjIoTest, ChainDeeperThanTheLimitIsRefused) {
    ASSERT_NE(stored_class(0, 6), nullptr);
    std::string bytes = be32(6);
    for (int i = 0; i < 64; ++i) bytes += pair(6, 0);
    write_file("loop.obj", bytes + std::string("Box", 4) + be32(6));
    EXPECT_EQ(load("loop.obj"), nullptr);
    EXPECT_EQ(texts(),
              std::vector<std::string>{"Cannot Read Object:Box\nToo many hierarchy levels:6"});
    EXPECT_EQ(KxClassFind(6)->instances, 0u);
}

// ---------------------------------------------------------------------------
// Names and damaged headers

// A name longer than the buffer is cut and terminated, and the rest of it is
// read over: the fields behind it still read right.
TEST_F(ObjIoTest, LongStoredNameIsCut) {
    ASSERT_NE(stored_class(0, 6), nullptr);
    const std::string name(300, 'n');
    KxOBJ box = KxObjectCreate(6, KxRA_Name, name.c_str(), KxTAG_END);
    ASSERT_TRUE(save(box, "long.obj"));
    KxObjectDelete(box);
    KxOBJ back = load("long.obj");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(name_of(back), name.substr(0, KxOBJIO_NAMESIZE - 1));
    KxObjectDelete(back);
}

TEST_F(ObjIoTest, ClassIdsNoClassCanHaveAreRefused) {
    ASSERT_NE(stored_class(0, 6), nullptr);
    write_file("bad.obj", be32(6) + pair(6, 0) + pair(0xFFFFFFFFu, 0) + pair(0, 0) +
                              std::string("Box", 4) + be32(6));
    EXPECT_EQ(load("bad.obj"), nullptr);
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "Cannot Read Object:Box\nClass Not Installed:4294967295"});
}

// A stored name is outside data: in the log it stays inside its record.
TEST_F(ObjIoTest, HostileNameMakesNoLogLineOfItsOwn) {
    ASSERT_NE(stored_class(0, 6), nullptr);
    const std::string name = "Box\n12:00:00       kxoops/   1: forged\x1b[2J";
    write_file("bad.obj",
               be32(6) + pair(6, 0) + pair(0xFFFFFFFFu, 0) + pair(0, 0) + name + '\0' + be32(6));
    EXPECT_EQ(load("bad.obj"), nullptr);
    std::string log = read_file("kxerror.log");
    EXPECT_EQ(log.find("\n12:00:00"), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
    EXPECT_NE(log.find("Box\\n12:00:00       kxoops/   1: forged\\x1b[2J\\n"
                       "Class Not Installed:4294967295\n"),
              std::string::npos)
        << log;
}

// Every cut of a good stream fails quietly: no object, no report, and the
// file object holds the end-of-file number.
TEST_F(ObjIoTest, EveryTruncationFailsCleanly) {
    ASSERT_NE(stored_class(0, 6), nullptr);
    KxOBJ box = KxObjectCreate(6, KxRA_Name, "Box", KxTAG_END);
    ASSERT_TRUE(save(box, "box.obj"));
    KxObjectDelete(box);
    const std::string bytes = read_file("box.obj");
    for (size_t n = 0; n < bytes.size(); ++n) {
        write_file("cut.obj", bytes.substr(0, n));
        KxOBJ f = open("cut.obj", "rb");
        EXPECT_EQ(KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END), nullptr) << n;
        EXPECT_EQ(error_of(f), KxFERR_TRUNCATED) << n;
        KxObjectDelete(f);
    }
    EXPECT_EQ(KxClassFind(6)->instances, 0u);
    EXPECT_TRUE(reports().empty());
}

// A stored object with a name, loaded with each allocation failing in turn:
// every run either gives the whole object or nothing, and leaves nothing
// behind.
TEST_F(ObjIoTest, LoadSurvivesShortMemory) {
    ASSERT_NE(stored_class(0, 6), nullptr);
    ASSERT_NE(stored_class(6, 7), nullptr);
    KxOBJ box = KxObjectCreate(7, KxRA_Name, "Box", KxTAG_END);
    ASSERT_TRUE(save(box, "box.obj"));
    KxObjectDelete(box);
    const int runs = kxtest::each_allocation_failing([] {
        KxOBJ obj = load("box.obj");
        if (!obj) return false;
        const bool whole = obj->clid == 7 && name_of(obj) == "Box";
        KxObjectDelete(obj);
        return whole;
    });
    EXPECT_NE(runs, 1) << "the operation allocates";
    EXPECT_EQ(KxClassFind(7)->instances, 0u);
}
