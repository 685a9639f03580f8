// The version-3 scene reader: its library's initialisation, the version
// chunk in either byte order, the goldens of the generator's good fixtures,
// the typed reads and tag lists, the hostile fixtures, and importing with
// each allocation failing in turn.
#include "alloc_failure.h"
#include "file_fixture.h"
#include "kxcode.h"
#include "kxfrio.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxraytr.h"
#include "kxsystem.h"
#include "kxv3io.h"
#include "scene_trace.h"
#include "scenehost.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

using kxtest::be32;
using kxtest::read_file;
using kxtest::write_file;

namespace {

std::string fixture(const std::string &name, const char *order) {
    return std::string(KX_V3IO_FIXTURES) + "/" + name + "." + order + ".v3";
}

const char *const kOrders[] = {"be", "le"};

std::string le32(KxULONG v) {
    std::string b;
    for (int s = 0; s < 32; s += 8) b += static_cast<char>(v >> s);
    return b;
}

std::string chunk(const char *id, const std::string &data) {
    return std::string(id, 4) + be32(static_cast<KxULONG>(data.size())) + data;
}

std::string orvo(const std::string &chunks) { return chunk("FORM", "ORVO" + chunks); }

std::string corrupted(const std::string &path) { return path + " file is corrupted"; }

KxOBJ get_object(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return reinterpret_cast<KxOBJ>(v);
}

std::string dump_of(KxOBJ obj) {
    std::string text;
    KxObjDump(obj, 0, [](const char *line, void *d) {
        *static_cast<std::string *>(d) += std::string(line) + "\n";
    }, &text);
    return text;
}

// The levels below obj along first children.
int depth_below(KxOBJ obj) {
    int depth = 0;
    while ((obj = KxObjChildAt(obj, 0))) ++depth;
    return depth;
}

using kxtest::trace_lines;

// An object system with the scene-host stand-ins, the reader's library
// initialised and a scene with its targets.
class V3Host : public FileTest {
  protected:
    KxOBJ scene = nullptr, objects = nullptr, materials = nullptr;
    std::string path; // the importer keeps the caller's name

    void SetUp() override {
        FileTest::SetUp();
        KxRegisterClient(&app);
        KxObjTraceClear();
        ASSERT_TRUE(KxObjSetup(&app) && KxCodeSetup(&app) && KxLayerSetup(&app) &&
                    KxRaytrSetup(&app) && KxFrioSetup(&app));
        ASSERT_EQ(KxLibraryInit(&app), 1);
        scene = KxObjectCreate(KxSCENE_CLID, KxTAG_END);
        ASSERT_NE(scene, nullptr);
        objects = get_object(scene, KxSCA_Objects);
        materials = get_object(scene, KxSCA_Materials);
    }
    void TearDown() override {
        if (scene) KxObjectDelete(scene);
        FileTest::TearDown();
    }

    KxOBJ importer(const std::string &name, KxTAGDATA direction = KxIE_READ) {
        path = name;
        return KxObjectCreate(KxV3IO_CLID, KxIEA_Name, path.c_str(), KxIEA_Objects, objects,
                              KxIEA_Materials, materials, KxIEA_Direction, direction, KxTAG_END);
    }
    static KxV3IODATA *data(KxOBJ imp) {
        return static_cast<KxV3IODATA *>(KxInstData(KxClassFind(KxV3IO_CLID), imp));
    }
    static KxTAGDATA read_objects(KxOBJ imp, bool replace = false) {
        return KxSendMsgA(imp, KxIEM_READOBJECTS, 0, 0,
                          reinterpret_cast<KxTAG *>(KxTAGDATA{replace}));
    }
};

} // namespace

// ---------------------------------------------------------------------------
// The library

TEST_F(V3Host, AnnouncedToTheFormatListOnce) {
    ASSERT_NE(KxClassFind(KxV3IO_CLID), nullptr);
    EXPECT_EQ(KxClassFind(KxV3IO_CLID)->super, KxClassFind(KxIMPORTEXPORT_CLID));
    EXPECT_EQ(KxLibraryInit(&app), 1);
    EXPECT_EQ(KxRegisterV3IOClass(&app), 1);
    ASSERT_EQ(KxFilerRowCount(), 1);
    KxFILERROW row;
    ASSERT_EQ(KxFilerRowAt(0, &row), 1);
    EXPECT_STREQ(row.name, "V3");
    EXPECT_EQ(row.clid, KxV3IO_CLID);
    EXPECT_EQ(row.readable, 1u);
    EXPECT_EQ(trace_lines(), std::vector<std::string>{"98006 \"V3\" 328"});
    EXPECT_EQ(KxLibraryFree(&app), 0);
}

// A host without the format list: with the primitive base the polygon
// classes are registered, without it nothing.
using V3BareHost = FileTest;
TEST_F(V3BareHost, WithoutTheFormatListOnlyThePolygons) {
    KxRegisterClient(&app);
    EXPECT_EQ(KxLibraryInit(&app), 1);
    for (KxCLID id : {KxV3IO_CLID, KxPOLYGON_CLID, KxPOLYHEDRON_CLID, KxPOLYMID_CLID})
        EXPECT_EQ(KxClassFind(id), nullptr) << id;
    ASSERT_EQ(KxObjSetup(&app), 1);
    EXPECT_EQ(KxLibraryInit(&app), 1);
    EXPECT_EQ(KxClassFind(KxV3IO_CLID), nullptr);
    EXPECT_EQ(KxClassFind(KxPOLYHEDRON_CLID)->super, KxClassFind(KxPOLYGON_CLID));
    EXPECT_EQ(KxClassFind(KxPOLYMID_CLID)->super, KxClassFind(KxPOLYGON_CLID));
    EXPECT_EQ(KxClassFind(KxPOLYGON_CLID)->super, KxClassFind(KxPRIMITIVE_CLID));
}

// A host whose import/export base has no positive version gets no reader;
// the next call, with a usable base, registers it.
TEST_F(V3BareHost, RefusedByABaseWithoutVersion) {
    KxRegisterClient(&app);
    ASSERT_EQ(KxCodeSetup(&app), 1);
    KxCLASS *base = KxClassFind(KxIMPORTEXPORT_CLID);
    base->version = 0;
    EXPECT_EQ(KxRegisterV3IOClass(&app), 0);
    EXPECT_EQ(KxClassFind(KxV3IO_CLID), nullptr);
    EXPECT_EQ(KxFilerRowCount(), 0);
    base->version = 1;
    EXPECT_EQ(KxRegisterV3IOClass(&app), 1);
    EXPECT_EQ(KxFilerRowCount(), 1);
}

// ---------------------------------------------------------------------------
// Creation and the version chunk

TEST_F(V3Host, VersionChunkShowsTheByteOrder) {
    const struct {
        const char *what;
        std::string words; // word0, major, minor as stored
        KxLONG major, minor;
        KxULONG word0;
        KxTAGDATA order;
    } cases[] = {
        {"big-endian 3.2", be32(0) + be32(3) + be32(2), 3, 2, 0, 1},
        {"little-endian 3.2", le32(0x12345678) + le32(3) + le32(2), 3, 2, 0x78563412, 0},
        {"65534 is big-endian", be32(7) + be32(65534) + be32(1), 65534, 1, 7, 1},
        {"65535 is little-endian", be32(0) + be32(65535) + be32(1), -65536, 0x01000000, 0, 0},
        {"0 is little-endian", be32(0) + be32(0) + be32(5), 0, 0x05000000, 0, 0},
    };
    for (const auto &c : cases) {
        write_file("version.v3", orvo(chunk("KVRS", c.words)));
        KxOBJ imp = importer("version.v3");
        ASSERT_NE(imp, nullptr) << c.what;
        const KxV3IODATA *d = data(imp);
        EXPECT_EQ(d->context.major, c.major) << c.what;
        EXPECT_EQ(d->context.minor, c.minor) << c.what;
        EXPECT_EQ(d->word0, c.word0) << c.what;
        KxTAGDATA order = 9;
        KxGetAttrs(d->file, KxIFFA_ByteOrder, &order, KxTAG_END);
        EXPECT_EQ(order, c.order) << c.what;
        EXPECT_EQ(d->context.objects, objects);
        EXPECT_EQ(d->context.materials, materials);
        KxObjectDelete(imp);
    }
    EXPECT_TRUE(reports().empty());
}

// The class only reads: an importer asked for anything else is not made,
// and opens no file.
TEST_F(V3Host, NoImporterForWriting) {
    const KxULONG streams = KxClassFind(KxIFF_CLID)->instances;
    for (KxTAGDATA direction : {KxTAGDATA{0}, KxTAGDATA{2}})
        EXPECT_EQ(importer(fixture("nested_levels", "be"), direction), nullptr);
    EXPECT_EQ(KxClassFind(KxIFF_CLID)->instances, streams);
    EXPECT_TRUE(reports().empty());
}

// One import per importer: a second read finds the stream at its end and
// only brackets the batch.
TEST_F(V3Host, SecondReadFindsNothingMore) {
    KxOBJ imp = importer(fixture("nested_levels", "le"));
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(read_objects(imp), 1u);
    EXPECT_EQ(KxObjChildCount(objects), 2);
    KxObjTraceClear();
    EXPECT_EQ(read_objects(imp), 1u);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"75028 73 \"objects\"",
                                                       "75029 73 \"objects\""}));
    KxObjectDelete(imp);
}

// ---------------------------------------------------------------------------
// The goldens: each good fixture, in both orders, prints as its golden text.

namespace {

std::vector<std::string> golden_names() {
    std::vector<std::string> names;
    if (DIR *d = opendir(KX_V3IO_GOLDEN)) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0)
                names.push_back(n.substr(0, n.size() - 4));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool imported_with_replace(const std::string &name) { return name.rfind("replace_", 0) == 0; }

class Golden : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(Golden, BothOrdersMatch) {
    const std::string golden = read_file(std::string(KX_V3IO_GOLDEN) + "/" + GetParam() + ".txt");
    ASSERT_FALSE(golden.empty());
    for (const char *order : kOrders) {
        scenehost::Import got = scenehost::import(fixture(GetParam(), order),
                                                  imported_with_replace(GetParam()), KX_PLUGIN_DIR);
        EXPECT_TRUE(got.reader_found) << order;
        EXPECT_EQ(got.result, 1) << order;
        EXPECT_EQ(got.text, golden) << order;
    }
}

INSTANTIATE_TEST_SUITE_P(V3, Golden, ::testing::ValuesIn(golden_names()),
                         [](const auto &info) { return info.param; });

// The tool prints the same and answers its exit status.
TEST(Scenetool, PrintsTheImport) {
    const std::string command = std::string(KX_SCENETOOL) + " import --replace " +
                                fixture("replace_objects", "be") + " 2>/dev/null";
    FILE *p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    const int status = pclose(p);
    EXPECT_EQ(out, read_file(std::string(KX_V3IO_GOLDEN) + "/replace_objects.txt"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const struct {
        std::string arguments;
        int status;
    } cases[] = {{"import " + fixture("bad_tag_x", "le"), 1},
                 {"import " + fixture("bad_orvx", "be"), 1},
                 {"import", 2},
                 {"export x", 2}};
    for (const auto &c : cases) {
        const std::string run = std::string(KX_SCENETOOL) + " " + c.arguments + " >/dev/null 2>&1";
        const int s = std::system(run.c_str());
        EXPECT_TRUE(WIFEXITED(s) && WEXITSTATUS(s) == c.status) << c.arguments;
    }
}

// ---------------------------------------------------------------------------
// Typed reads and tag lists, on a plain stream

TEST_F(V3Host, TypedReadsFollowTheByteOrder) {
    // 01 02 | 00 00 00 03 | 1.5 | 11 22 33 44 | 9 9 9 (a short read)
    write_file("typed.bin", "\x01\x02" + be32(3) + kxtest::be_doubles({1.5}) + be32(0x11223344) +
                                std::string(3, '\x09'));
    for (KxTAGDATA order : {KxTAGDATA{1}, KxTAGDATA{0}}) {
        KxOBJ f = KxObjectCreate(KxIFF_CLID, KxFA_Name, "typed.bin", KxFA_Mode, "rb",
                                 KxIFFA_ByteOrder, order, KxTAG_END);
        ASSERT_NE(f, nullptr);
        KxWORD w[2] = {7, 7};
        KxLONG l[2] = {7, 7};
        KxFLOAT d = 0;
        KxULONG c = 0;
        EXPECT_EQ(KxReadI16(w, 0, f), 1);
        EXPECT_EQ(KxReadI8(nullptr, 0, f), 1);
        EXPECT_EQ(w[0], 7);
        ASSERT_EQ(KxReadI16(w, 1, f), 1);
        ASSERT_EQ(KxReadI32(l, 1, f), 1);
        ASSERT_EQ(KxReadF64(&d, 1, f), 1);
        ASSERT_EQ(KxReadC4(&c, 1, f), 1);
        if (order == 1) {
            EXPECT_EQ(w[0], 0x0102);
            EXPECT_EQ(l[0], 3);
            EXPECT_EQ(d, 1.5);
            EXPECT_EQ(c, 0x11223344u);
        } else {
            EXPECT_EQ(w[0], 0x0201);
            EXPECT_EQ(l[0], 0x03000000);
            EXPECT_EQ(c, 0x44332211u);
        }
        // Two longs where three bytes are left: the first fails, nothing is
        // filled.
        l[0] = l[1] = 7;
        EXPECT_EQ(KxReadI32(l, 2, f), 0);
        EXPECT_EQ(l[0], 7);
        KxObjectDelete(f);
    }
    write_file("bytes.bin", "abcd");
    KxOBJ f = KxObjectCreate(KxIFF_CLID, KxFA_Name, "bytes.bin", KxFA_Mode, "rb", KxIFFA_ByteOrder,
                             0, KxTAG_END);
    char b[5] = {};
    EXPECT_EQ(KxReadI8(b, 4, f), 1);
    EXPECT_STREQ(b, "abcd"); // raw bytes are never reversed
    EXPECT_EQ(KxReadI8(b, 1, f), 0);
    KxObjectDelete(f);
}

// Without an object the items are read and dropped, texts too; an empty list
// sets nothing.
TEST_F(V3Host, TagListWithoutAnObjectIsDropped) {
    const std::string items = be32(KxTYPEDTAG('S', 1)) + be32(0) + be32(5) + std::string("abcd\0", 5) +
                              be32(KxTYPEDTAG('I', 2)) + be32(0) + be32(9) + be32(0) + be32(0) + "tail";
    write_file("tags.bin", items);
    KxOBJ f = KxObjectCreate(KxIFF_CLID, KxFA_Name, "tags.bin", KxFA_Mode, "rb", KxTAG_END);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(V3TagRead(nullptr, 0, f, 0), 1);
    EXPECT_EQ(read(f, 4), "tail");
    KxObjectDelete(f);

    write_file("end.bin", be32(0) + be32(0));
    f = KxObjectCreate(KxIFF_CLID, KxFA_Name, "end.bin", KxFA_Mode, "rb", KxTAG_END);
    KxOBJ level = KxObjectCreate(KxLEVEL_CLID, KxTAG_END);
    EXPECT_EQ(V3TagRead(level, 0, f, 0), 1);
    std::string dumped;
    KxObjDump(level, 0, [](const char *line, void *d) { *static_cast<std::string *>(d) += line; },
              &dumped);
    EXPECT_EQ(dumped, "143 \"\" {}");
    KxObjectDelete(level);
    KxObjectDelete(f);
    EXPECT_TRUE(reports().empty());
}

// Every item of a list is set on the object in the list's order, however
// many there are and whatever kinds they mix; a list that fails leaves the
// object with every item read before the failure.
TEST_F(V3Host, TagListSetsEveryItemReadBeforeItsEnd) {
    const auto item = [](char kind, KxULONG n, const std::string &value) {
        return be32(KxTYPEDTAG(kind, n)) + be32(0) + value;
    };
    const std::string i5 = item('I', 1, be32(5)), f = item('F', 2, kxtest::be_doubles({2.5})),
                      v = item('V', 3, kxtest::be_doubles({1, -1, 0.25})),
                      s = item('S', 4, be32(3) + "abc"), end = be32(0) + be32(0);
    const std::string mixed = "0x49000001=5, 0x46000002=2.5, 0x56000003=(1, -1, 0.25)";
    std::string many, many_dump;
    for (KxULONG n = 1; n <= 40; ++n) {
        many += item('I', n, be32(n));
        char text[32];
        std::snprintf(text, sizeof text, "%s0x%08x=%u", n > 1 ? ", " : "", 0x49000000u + n,
                      static_cast<unsigned>(n));
        many_dump += text;
    }
    const struct {
        const char *what;
        std::string list;
        int result;
        std::string holds;
        std::vector<std::string> reports;
    } cases[] = {
        {"forty words", many + end, 1, many_dump, {}},
        {"mixed, a text among them", i5 + f + s + v + item('I', 5, be32(7)) + end, 1,
         "0x49000001=5, 0x46000002=2.5, 0x53000004=\"abc\", 0x56000003=(1, -1, 0.25), "
         "0x49000005=7",
         {}},
        {"an unknown kind after three", i5 + f + v + item('X', 9, be32(0)) + end, 0, mixed,
         {"Unrecognized Tag"}},
        {"a vector cut short", i5 + f + item('V', 3, kxtest::be_doubles({1, 2})), 0,
         "0x49000001=5, 0x46000002=2.5", {}},
        {"a text longer than the file", many + item('S', 4, be32(99) + "abc"), 0, many_dump, {}},
        {"no end", i5 + f + v, 0, mixed, {}},
    };
    for (const auto &c : cases) {
        reports().clear();
        write_file("tags.bin", c.list);
        KxOBJ file = KxObjectCreate(KxIFF_CLID, KxFA_Name, "tags.bin", KxFA_Mode, "rb", KxTAG_END);
        KxOBJ level = KxObjectCreate(KxLEVEL_CLID, KxTAG_END);
        ASSERT_TRUE(file && level) << c.what;
        EXPECT_EQ(V3TagRead(level, 0, file, 0), c.result) << c.what;
        EXPECT_EQ(dump_of(level), "143 \"\" {" + c.holds + "}\n") << c.what;
        EXPECT_EQ(texts(), c.reports) << c.what;
        KxObjectDelete(level);
        KxObjectDelete(file);
    }
}

// ---------------------------------------------------------------------------
// Hostile files: each is refused or fails its import with one report, what
// was read before stays, the target's current parent is as before, nothing
// made is left alive outside the target, and no count makes the reader ask
// for much memory (the sanitizer build caps allocations at 4 MB; a refused
// one would be reported).

TEST_F(V3Host, HostileFiles) {
    const struct {
        const char *name;
        bool created;
        KxTAGDATA result;
        std::vector<std::string> reports; // "!" is the damaged-file text
        int top_objects;
        int depth;            // levels below the first top object
        KxCLID refused = 0;   // the class whose next creation is refused
    } cases[] = {
        {"bad_orvx", false, 0, {}, 0, 0},
        {"bad_short_version", false, 0, {"Cannot read version chunk"}, 0, 0},
        {"bad_huge_before_version", false, 0, {"!"}, 0, 0},
        {"bad_past_end", true, 0, {"!"}, 1, 0},
        {"bad_record_cut", true, 0, {"!"}, 0, 0},
        {"bad_record_short", true, 0, {"!"}, 1, 0},
        {"bad_tag_x", true, 0, {"Unrecognized Tag"}, 0, 0},
        {"bad_string_count", true, 0, {"!"}, 0, 0},
        {"bad_wire_count", true, 0, {"!"}, 0, 0},
        {"deep_1000", true, 1, {}, 1, 999},
        {"bad_deep_1001", true, 0, {"!"}, 1, 999},
        {"bad_type39_child", true, 0, {"Sorry, odd not supported yet"}, 1, 1},
        {"bad_type0", true, 0, {"Sorry, zero not supported yet"}, 0, 0},
        {"bad_odd_length", true, 0, {"!"}, 0, 0},
        {"bad_cut_header", true, 0, {"!"}, 1, 0},
        // Counts far past the chunk: refused before anything is asked of
        // memory (65535 x 65535 points would be 96 GiB).
        {"bad_spline_65535", true, 0, {"!"}, 1, 0},
        {"bad_triset_counts", true, 0, {"!"}, 1, 0},
        {"bad_lattice_count", true, 0, {"!"}, 1, 0},
        // A face naming a vertex the set does not have.
        {"bad_face_index", true, 0, {"!"}, 1, 0},
        // Too few points for a curve of order 4.
        {"bad_curve_polygon", true, 0, {"!"}, 1, 0},
        {"bad_children_1001", true, 0, {"!"}, 1, 999},
        // A count with none of its items in the chunk: failed before the
        // items are asked of memory.
        {"bad_counts_without_data", true, 0, {"!"}, 1, 0},
        // A wrapped shape that cannot be made takes its wrapper with it.
        {"bad_wrap_unmade", true, 0, {"Creation of kxrectangle refused"}, 1, 0, KxRECTANGLE_CLID},
        // A camera that cannot be made is skipped: its tags are read and
        // dropped, its child goes to the holder, and the damage after it
        // is still reported.
        {"bad_camera_unmade", true, 0, {"Creation of kxcamera refused", "!"}, 1, 1, KxCAMERA_CLID},
    };
    const KxCLASS *recorded = KxClassFind(KxOBJECT_CLID);
    ASSERT_NE(recorded, nullptr);
    for (const auto &c : cases) {
        for (const char *order : kOrders) {
            const std::string what = std::string(c.name) + "." + order;
            reports().clear();
            KxObjTraceClear();
            KxSendMsgA(objects, KxCNM_CLEAR, 0, 0, nullptr);
            const KxULONG alive = recorded->total_instances;
            if (c.refused) KxSetClassAttrs(c.refused, KxSTANDINCA_FailCreation, 1, KxTAG_END);
            KxOBJ imp = importer(fixture(c.name, order));
            EXPECT_EQ(imp != nullptr, c.created) << what;
            if (imp) {
                EXPECT_EQ(read_objects(imp), c.result) << what;
                EXPECT_EQ(trace_lines().back(), "75029 73 \"objects\"") << what;
                KxObjectDelete(imp);
            }
            if (c.refused) KxSetClassAttrs(c.refused, KxSTANDINCA_FailCreation, 0, KxTAG_END);
            std::vector<std::string> expected;
            for (const std::string &r : c.reports) expected.push_back(r == "!" ? corrupted(path) : r);
            EXPECT_EQ(texts(), expected) << what;
            EXPECT_EQ(KxObjChildCount(objects), c.top_objects) << what;
            if (c.top_objects) {
                EXPECT_EQ(depth_below(KxObjChildAt(objects, 0)), c.depth) << what;
            }
            EXPECT_EQ(get_object(objects, KxLYA_CurrentParent), nullptr) << what;
            KxSendMsgA(objects, KxCNM_CLEAR, 0, 0, nullptr);
            EXPECT_EQ(recorded->total_instances, alive) << what;
        }
    }
}

// ---------------------------------------------------------------------------
// Creation and import with each of their allocations failing in turn: every
// run ends cleanly, and the last one imports everything.

TEST_F(V3Host, ImportSurvivesShortMemory) {
    for (const char *name : {"tag_types", "nested_levels", "shapes", "wraps", "triset_32"}) {
        const std::string file = fixture(name, "le");
        const int runs = kxtest::each_allocation_failing([&] {
            KxOBJ imp = importer(file);
            if (!imp) return false;
            const bool ok = read_objects(imp, true) == 1;
            KxObjectDelete(imp);
            const int imported = KxObjChildCount(objects);
            KxSendMsgA(objects, KxCNM_CLEAR, 0, 0, nullptr);
            return ok && imported > 0;
        });
        EXPECT_GT(runs, 10) << name;
    }
}

// ---------------------------------------------------------------------------
// Material records

namespace {

// The line of node (as '<class> "<name>"') of material in a dump of the
// materials target, or "".
std::string node_line(const std::string &dump, const std::string &material, const std::string &node) {
    std::istringstream lines(dump);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (line.rfind("  53 ", 0) == 0) inside = line.rfind("  53 \"" + material + "\" {", 0) == 0;
        else if (inside && line.find(node + " {") != std::string::npos) return line;
    }
    return "";
}

} // namespace

// Every value the conversion gives, against the generator's own model of it.
TEST_F(V3Host, MaterialsMatchTheModel) {
    std::ifstream model(std::string(KX_V3IO_FIXTURES) + "/materials.model");
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(model, line);) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
        ASSERT_EQ(fields.size(), 3u) << line;
        rows.push_back(fields);
    }
    ASSERT_GT(rows.size(), 40u);
    for (const char *order : kOrders) {
        KxSendMsgA(materials, KxCNM_CLEAR, 0, 0, nullptr);
        KxOBJ imp = importer(fixture("materials", order));
        ASSERT_NE(imp, nullptr);
        EXPECT_EQ(read_objects(imp), 1u) << order;
        KxObjectDelete(imp);
        const std::string dump = dump_of(materials);
        for (const auto &r : rows) {
            const std::string line = node_line(dump, r[0], r[1]);
            EXPECT_NE(line.find(r[2]), std::string::npos)
                << order << ": " << r[0] << " " << r[1] << " " << r[2] << " in " << line;
        }
    }
    EXPECT_TRUE(reports().empty());
}

// Hostile material records: one report each, the materials before kept,
// nothing half made left behind.
TEST_F(V3Host, HostileMaterials) {
    const struct {
        const char *name;
        std::vector<std::string> reports; // "!" is the damaged-file text
        int materials, objects;
    } cases[] = {
        // Cut inside the fixed fields, last chunk or not: no material.
        {"bad_mat_cut", {"!"}, 1, 0},
        {"bad_mat_cut_then_object", {"!"}, 0, 0},
        {"bad_mat_tag", {"Unrecognized Tag"}, 1, 0},
        // Frames that are no numbers, or beyond 32 bits, for an image.
        {"bad_mat_nan_frame", {"!"}, 1, 0},
        {"bad_mat_huge_frame", {"!"}, 1, 0},
        // More in the chunk than the record: read, then the chunk fails.
        {"bad_mat_long_record", {"!"}, 2, 0},
    };
    KxCLASS *material = KxClassFind(KxMATERIAL_CLID), *node = KxClassFind(KxMATNODE_CLID);
    ASSERT_TRUE(material && node);
    for (const auto &c : cases) {
        for (const char *order : kOrders) {
            const std::string what = std::string(c.name) + "." + order;
            reports().clear();
            KxSendMsgA(materials, KxCNM_CLEAR, 0, 0, nullptr);
            KxSendMsgA(objects, KxCNM_CLEAR, 0, 0, nullptr);
            KxOBJ imp = importer(fixture(c.name, order));
            ASSERT_NE(imp, nullptr) << what;
            EXPECT_EQ(read_objects(imp), 0u) << what;
            KxObjectDelete(imp);
            std::vector<std::string> expected;
            for (const std::string &r : c.reports) expected.push_back(r == "!" ? corrupted(path) : r);
            EXPECT_EQ(texts(), expected) << what;
            EXPECT_EQ(KxObjChildCount(materials), c.materials) << what;
            EXPECT_EQ(KxObjChildCount(objects), c.objects) << what;
            EXPECT_EQ(material->instances, static_cast<KxULONG>(c.materials)) << what;
        }
    }
    KxSendMsgA(materials, KxCNM_CLEAR, 0, 0, nullptr);
    EXPECT_EQ(node->instances, 0u) << "every node goes with its material";
}

// The import of the materials with each allocation failing in turn.
TEST_F(V3Host, MaterialsSurviveShortMemory) {
    const std::string file = fixture("materials", "be");
    const int runs = kxtest::each_allocation_failing([&] {
        KxOBJ imp = importer(file);
        if (!imp) return false;
        const bool ok = read_objects(imp, true) == 1;
        KxObjectDelete(imp);
        const int imported = KxObjChildCount(materials);
        KxSendMsgA(materials, KxCNM_CLEAR, 0, 0, nullptr);
        return ok && imported == 8;
    });
    EXPECT_GT(runs, 10);
    EXPECT_EQ(KxClassFind(KxMATERIAL_CLID)->instances, 0u);
}
