// The version-3 material model and its editor: defaults, notices, the
// stored part, the published attributes, the icon, the render object it
// makes; the editor's fields, updates, brackets and deletion; the
// library's steps in hosts with and without the registries.
#include "file_fixture.h"
#include "kxcode.h"
#include "kxdtype.h"
#include "kxgad.h"
#include "kxgadget.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxplugin.h"
#include "kxraytr.h"
#include "kxsysapi.h"
#include "kxsystem.h"
#include "kxtypids.h"
#include "kxv3mat.h"
#include "kxwidget.h"
#include "kxwindow.h"
#include "scene_trace.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using kxtest::read_file;
using kxtest::trace_lines;

namespace {

constexpr KxULONG kParams[6] = {KxV3MMA_Brilliancy, KxV3MMA_Transparency, KxV3MMA_Refraction,
                                KxV3MMA_Sharpness,  KxV3MMA_Brightness,   KxV3MMA_Turbidity};

double param(KxOBJ model, KxULONG tag) {
    double v = -1;
    KxGetAttrs(model, tag, &v, KxTAG_END);
    return v;
}

class V3MatModelHost : public FileTest {
  protected:
    KxOBJ window = nullptr;
    void SetUp() override {
        FileTest::SetUp();
        KxRegisterClient(&app);
        KxObjTraceClear();
        ASSERT_TRUE(KxRegisterIconClass(&app) && KxRaytrSetup(&app) && KxCodeSetup(&app) &&
                    KxGadSetup(&app) &&
                    KxLayerSetup(&app) && KxDtSetup(&app) && KxObjSetup(&app));
        ASSERT_EQ(KxLibraryInit(&app), 1);
        window = KxObjectCreate(KxWIDGET_CLID, KxTAG_END);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        KxSetClassAttrs(KxFLOATGADGET_CLID, KxSTANDINCA_FailCreation, 0, KxTAG_END);
        if (window) KxObjectDelete(window);
        FileTest::TearDown();
    }
};

} // namespace

// The library's steps: the render material, the model, the editor, and the
// model announced with its editor and under its name.
TEST_F(V3MatModelHost, TheLibraryAnnouncesModelAndEditor) {
    for (KxCLID id : {KxV3MATERIAL_CLID, KxV3MATMODEL_CLID, KxV3MATGADGET_CLID})
        EXPECT_NE(KxClassFind(id), nullptr) << id;
    EXPECT_EQ(KxClassFind(KxV3MATMODEL_CLID)->super, KxClassFind(KxMATERIALBASE_CLID));
    EXPECT_EQ(KxClassFind(KxV3MATGADGET_CLID)->super, KxClassFind(KxGADGET_CLID));
    const std::vector<std::string> t = trace_lines();
    EXPECT_NE(std::find(t.begin(), t.end(), "230000 790 794"), t.end());
    KxDTRECORD r{};
    bool listed = false;
    for (int i = 0; KxDtRecordAt(KxCLASSCATALOGUE_CLID, i, &r); ++i)
        listed |= r.msg == KxCCM_ADDMATERIAL && r.p1 == KxV3MATMODEL_CLID && r.p2 == 0 &&
                  std::string(r.text) == "V3 material";
    EXPECT_TRUE(listed);
    EXPECT_EQ(KxLibraryFree(&app), 0);
}

// A new model, its notices (none at creation, one per attribute set), its
// names, its stored part and a load that breaks off.
TEST_F(V3MatModelHost, ModelParametersNoticesAndStore) {
    KxOBJ model = KxObjectCreate(KxV3MATMODEL_CLID, KxTAG_END);
    ASSERT_NE(model, nullptr);
    const double defaults[6] = {0, 0, 1.5, 10.0, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(param(model, kParams[i]), defaults[i]) << i;
    char name[64] = "";
    EXPECT_EQ(KxSendMsgA(model, KxRM_NAMEFORTAG, KxV3MMA_Sharpness, 0,
                         reinterpret_cast<KxTAG *>(name)),
              kx::word(name));
    EXPECT_STREQ(name, "Specular sharpness");
    char other[64] = "";
    EXPECT_NE(KxSendMsgA(model, KxRM_NAMEFORTAG, 790999, 0, reinterpret_cast<KxTAG *>(other)),
              kx::word(other));

    // An editor is a dependent: each notice refreshes its one field.
    double a = 0.25, b = 0.5, c = 0.75;
    KxOBJ made = KxObjectCreate(KxV3MATMODEL_CLID, KxV3MMA_Brilliancy, &a, KxTAG_END);
    KxOBJ editor = KxObjectCreate(KxV3MATGADGET_CLID, KxWGA_Parent, window, KxWGA_Target, made,
                                  KxTAG_END);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(param(made, KxV3MMA_Brilliancy), 0.25);
    KxObjTraceClear();
    KxSetAttrs(made, KxV3MMA_Transparency, &a, KxV3MMA_Sharpness, &b, KxV3MMA_Turbidity, &c,
               KxTAG_END);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"68 68500 0.25", "68 68500 0.5",
                                                       "68 68500 0.75"}));
    KxObjectDelete(editor);
    KxObjectDelete(made);

    // Stored after the base's word: six doubles, loaded back bit for bit.
    const double values[6] = {0.1, 0.2, 1.25, 7.5, 1e-300, -3};
    for (int i = 0; i < 6; ++i) KxSetAttrs(model, kParams[i], &values[i], KxTAG_END);
    KxOBJ f = open("model.bin", "wb");
    ASSERT_EQ(KxSendMsg(model, KxRM_WRITE, KxRA_FileObject, f, KxTAG_END), 1u);
    KxObjectDelete(f);
    const std::string bytes = read_file("model.bin");
    ASSERT_GE(bytes.size(), 52u);
    EXPECT_EQ(bytes.substr(bytes.size() - 52, 4), kxtest::be32(0));
    EXPECT_EQ(bytes.substr(bytes.size() - 48),
              kxtest::be_doubles({0.1, 0.2, 1.25, 7.5, 1e-300, -3}));
    f = open("model.bin", "rb");
    KxOBJ loaded = KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END);
    KxObjectDelete(f);
    ASSERT_NE(loaded, nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(param(loaded, kParams[i])),
                  std::bit_cast<std::uint64_t>(values[i]));
    // Cut after the third double: the load fails, three are replaced.
    kxtest::write_file("cut.bin", bytes.substr(0, bytes.size() - 24));
    KxOBJ fresh = KxObjectCreate(KxV3MATMODEL_CLID, KxTAG_END);
    f = open("cut.bin", "rb");
    // Loaded into an object of its own: three doubles read, the fourth not.
    EXPECT_EQ(KxObjectLoad(fresh, KxRA_FileObject, f, KxTAG_END), nullptr);
    KxObjectDelete(f);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(param(fresh, kParams[i]), i < 3 ? values[i] : defaults[i]) << i;
    EXPECT_EQ(KxSendMsg(fresh, KxRM_READ, KxTAG_END), 0u) << "no file object";
    KxObjectDelete(fresh);
    KxObjectDelete(loaded);
    KxObjectDelete(model);
}

// A stored model is a seed of the object-loading fuzz target, kept equal to
// what the class writes (KX_WRITE_FIXTURES=1 writes it again); cut at any
// byte it fails to load and leaves nothing allocated.
TEST_F(V3MatModelHost, StoredModelCutAnywhereFailsCleanly) {
    KxOBJ model = KxObjectCreate(KxV3MATMODEL_CLID, KxRA_Name, "seed", KxTAG_END);
    KxOBJ f = open("seed.bin", "wb");
    ASSERT_EQ(KxObjectSave(model, KxRA_FileObject, f, KxTAG_END), 1u);
    KxObjectDelete(f);
    KxObjectDelete(model);
    const std::string bytes = read_file("seed.bin");
    if (std::getenv("KX_WRITE_FIXTURES")) kxtest::write_file(KX_OBJLOAD_SEED, bytes);
    EXPECT_EQ(bytes, read_file(KX_OBJLOAD_SEED)) << "the fuzz seed differs from a stored model";
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        kxtest::write_file("cut.bin", bytes.substr(0, cut));
        const long blocks = KxTestLiveBlocks();
        f = open("cut.bin", "rb");
        EXPECT_EQ(KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END), nullptr) << cut;
        KxObjectDelete(f);
        EXPECT_EQ(KxTestLiveBlocks(), blocks) << cut;
    }
}

// What the host's attribute editors are given, and the class icon.
TEST_F(V3MatModelHost, PublishedAttributesAndIcon) {
    KxOBJ model = KxObjectCreate(KxV3MATMODEL_CLID, KxTAG_END);
    KxLIST list;
    KxNewList(&list);
    KxSendMsgA(model, KxRM_MAKETAGLIST, 0, 0, reinterpret_cast<KxTAG *>(&list));
    const KxTAGNAME *table = nullptr;
    for (KxNODE *n = list.head; n->next; n = n->next) {
        const auto *node = reinterpret_cast<const KxTAGLISTNODE *>(n);
        if (node->tagsarray && node->tagsarray[0].tag == KxV3MMA_Brilliancy) table = node->tagsarray;
    }
    ASSERT_NE(table, nullptr);
    int count = 0;
    while (table[count].name) ++count;
    EXPECT_EQ(count, 6);
    EXPECT_EQ(table[6].tag, 0u);
    EXPECT_STREQ(table[0].name, "Brilliancy");
    EXPECT_EQ(table[0].maxmin_defined, 1);
    EXPECT_EQ(table[0].minval, 0.0);
    EXPECT_EQ(table[0].maxval, 1.0);
    EXPECT_EQ(table[2].minval, 1.0);
    EXPECT_EQ(table[2].maxval, 1000000.0);
    EXPECT_EQ(table[5].flags, 1);
    EXPECT_EQ(table[5].maxmin_defined, 0);
    EXPECT_EQ(table[5].minval, 1000000.0);
    EXPECT_EQ(table[5].maxval, 0.0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(table[i].type, static_cast<KxULONG>(KxTID_FLOAT));
    KxSendMsgA(model, KxRM_FREETAGLIST, 0, 0, reinterpret_cast<KxTAG *>(&list));
    EXPECT_TRUE(KxIsListEmpty(&list));
    KxSendMsgA(model, KxRM_FREETAGLIST, 0, 0, reinterpret_cast<KxTAG *>(&list)); // nothing left

    // One icon for the class record and the instance, 16 x 16.
    KxOBJ a = nullptr, b = nullptr;
    KxGetClassAttrs(KxV3MATMODEL_CLID, KxRA_Icon, &a, KxTAG_END);
    KxGetAttrs(model, KxRA_Icon, &b, KxTAG_END);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    KxTAGDATA lines = 0, w = 0, h = 0;
    KxGetAttrs(a, KxIMA_Name, &lines, KxIMA_Width, &w, KxIMA_Height, &h, KxTAG_END);
    EXPECT_EQ(w, 16u);
    EXPECT_EQ(h, 16u);
    // The lines as an XPM file that ImageMagick reads.
    const auto *xpm = reinterpret_cast<const char *const *>(lines);
    ASSERT_NE(xpm, nullptr);
    std::string file = "/* XPM */\nstatic char *v3mat[] = {\n";
    for (int i = 0; i < 1 + 6 + 16; ++i) file += std::string("\"") + xpm[i] + "\",\n";
    file += "};\n";
    kxtest::write_file("icon.xpm", file);
    const std::string command =
        "convert-im6.q16 " + dir.path() + "/icon.xpm -format '%w %h %k %A' info: 2>&1";
    FILE *p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char out[128] = "";
    const size_t n = std::fread(out, 1, sizeof out - 1, p);
    out[n] = '\0';
    pclose(p);
    EXPECT_EQ(std::string(out).substr(0, 8), "16 16 6 ");
    EXPECT_NE(std::string(out).find("True"), std::string::npos) << out; // "None" is transparent
    // Released at the cache's release.
    const KxULONG icons = KxClassFind(KxICON_CLID)->instances;
    KxSendMsgA(&KxClassFind(KxV3MATMODEL_CLID)->object, KxRCM_FREECACHE, 0, 0, nullptr);
    EXPECT_EQ(KxClassFind(KxICON_CLID)->instances, icons - 1);
    KxObjectDelete(model);
}

// The render object: class 793 unless another is named, with the model's
// parameters.
TEST_F(V3MatModelHost, MakesTheRenderObject) {
    const double one = 1;
    KxOBJ model = KxObjectCreate(KxV3MATMODEL_CLID, KxV3MMA_Brilliancy, &one,
                                 KxV3MMA_Transparency, &one, KxTAG_END);
    auto render = reinterpret_cast<KxOBJ>(KxSendMsgA(model, KxMBM_MAKERENDER, 0, 0, nullptr));
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->clid, static_cast<KxCLID>(KxV3MATERIAL_CLID));
    // Brilliancy and transparency 1: the surface phase writes the stored
    // refraction into the optical thickness.
    double colour[3] = {1, 1, 1}, tran[3] = {}, reflcol[3] = {}, othi = 0;
    std::vector<KxTAGDATA> record(32, 0);
    const struct {
        KxCLID channel;
        double *value;
    } slots[] = {{431, colour}, {460, tran}, {463, reflcol}, {462, &othi}};
    for (const auto &s : slots)
        record[KxSendClassMsgA(KxRAYSAMPLE_CLID, KxRSM_CHANNELSLOT, 0, 0,
                               reinterpret_cast<KxTAG *>(KxTAGDATA{s.channel})) /
               sizeof(KxTAGDATA)] = kx::word(s.value);
    const void *samples[2] = {record.data(), record.data()};
    const auto surface = KxSendClassMsgA(KxPHASESYSTEM_CLID, KxPSM_PHASEINDEX, 0, 0,
                                         reinterpret_cast<KxTAG *>(KxTAGDATA{KxPHASESURFACE_CLID}));
    EXPECT_EQ(KxSendMsgA(render, 705000, surface, 0, reinterpret_cast<KxTAG *>(samples)), 1u);
    EXPECT_EQ(othi, 0.33333333333333337);
    KxObjectDelete(render);
    // Another class named: that class, with the tags it takes.
    auto other = reinterpret_cast<KxOBJ>(KxSendMsgA(model, KxMBM_MAKERENDER, 0, KxPRIMITIVE_CLID, nullptr));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->clid, static_cast<KxCLID>(KxPRIMITIVE_CLID));
    KxObjectDelete(other);
    KxObjectDelete(model);
}

// The editor: what the user types reaches the model, the model's notice
// refreshes the one field, a hidden editor ignores updates and shows all
// six when shown again, in order, between the target's brackets.
TEST_F(V3MatModelHost, EditorFollowsItsModel) {
    reports().clear();
    EXPECT_EQ(KxObjectCreate(KxV3MATGADGET_CLID, KxTAG_END), nullptr);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].text, "No window for gadget");
    EXPECT_EQ(reports()[0].source, "v3matgad");

    const double params[6] = {0.1, 0.2, 1.3, 4, 0.5, 0.6};
    KxOBJ model = KxObjectCreate(KxV3MATMODEL_CLID, KxV3MMA_Brilliancy, &params[0],
                                 KxV3MMA_Transparency, &params[1], KxV3MMA_Refraction, &params[2],
                                 KxV3MMA_Sharpness, &params[3], KxV3MMA_Brightness, &params[4],
                                 KxV3MMA_Turbidity, &params[5], KxTAG_END);
    KxOBJ target = KxObjectCreate(KxCONTAINER_CLID, KxRA_Name, "t", KxTAG_END);
    KxObjTraceClear();
    KxOBJ editor = KxObjectCreate(KxV3MATGADGET_CLID, KxWGA_Parent, window, KxWGA_Target, model,
                                  KxV3MGA_Target, target, KxTAG_END);
    ASSERT_NE(editor, nullptr);
    // Refreshed in the order Transparency, Brilliancy, the rest.
    const std::vector<std::string> all = {"75019 75 \"t\"",   "68 68500 0.20000000000000001",
                                          "68 68500 0.10000000000000001", "68 68500 1.3",
                                          "68 68500 4",       "68 68500 0.5",
                                          "68 68500 0.59999999999999998", "75020 75 \"t\""};
    std::vector<std::string> shown;
    for (const std::string &l : trace_lines())
        if (l.rfind("68 68500", 0) == 0 || l.rfind("7501", 0) == 0 || l.rfind("7502", 0) == 0)
            shown.push_back(l);
    EXPECT_EQ(shown, all);

    // Typing .2 into Turbidity: the model's 790505, and only that field.
    KxObjTraceClear();
    double typed = 0.2;
    EXPECT_EQ(KxSendMsgA(editor, KxV3MGM_BRILLIANCY + 5, 0, 0, reinterpret_cast<KxTAG *>(&typed)),
              1u);
    EXPECT_EQ(param(model, KxV3MMA_Turbidity), 0.2);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"75019 75 \"t\"", "68 68500 0.20000000000000001",
                                                       "75020 75 \"t\""}));
    // Hidden, it ignores updates; shown, it refreshes all six.
    KxSetAttrs(editor, KxWGA_Visible, 0, KxTAG_END);
    KxObjTraceClear();
    KxSetAttrs(model, KxV3MMA_Sharpness, &typed, KxTAG_END);
    EXPECT_TRUE(trace_lines().empty());
    KxSetAttrs(editor, KxWGA_Visible, 1, KxTAG_END);
    shown.clear();
    for (const std::string &l : trace_lines())
        if (l.rfind("68 68500", 0) == 0) shown.push_back(l);
    EXPECT_EQ(shown.size(), 6u);
    // Geometry reaches the packer and reads back; refresh is the packer's.
    KxTAGDATA x = 0, h = 0;
    KxSetAttrs(editor, KxWGA_X, 7, KxWGA_Height, 90, KxTAG_END);
    KxGetAttrs(editor, KxWGA_X, &x, KxWGA_Height, &h, KxTAG_END);
    EXPECT_EQ(x, 7u);
    EXPECT_EQ(h, 90u);
    EXPECT_EQ(KxSendMsgA(editor, 848000, 0, 0, nullptr), 0u);
    EXPECT_NE(KxSendMsgA(editor, KxWGM_REFRESH, 0, 0, nullptr), 0u);

    // Deleted, then model and target changed and deleted: nothing reaches
    // the editor.
    KxObjectDelete(editor);
    KxSetAttrs(model, KxV3MMA_Sharpness, &params[0], KxTAG_END);
    KxObjectDelete(target);
    KxObjectDelete(model);

    // A field that cannot be made: no editor.
    const KxULONG editors = KxClassFind(KxV3MATGADGET_CLID)->instances;
    KxSetClassAttrs(KxFLOATGADGET_CLID, KxSTANDINCA_FailCreation, 1, KxTAG_END);
    EXPECT_EQ(KxObjectCreate(KxV3MATGADGET_CLID, KxWGA_Parent, window, KxTAG_END), nullptr);
    EXPECT_EQ(KxClassFind(KxV3MATGADGET_CLID)->instances, editors);
}

// Hosts without the registries, without the model base, or refusing the
// editor.
TEST(V3MatLibrary, HostsWithLessOrMore) {
    struct Case {
        const char *what;
        bool code, gad;
        int result;
        bool model, editor;
    } cases[] = {
        {"renderer only", false, false, 1, false, false},
        {"renderer and model base", true, false, 1, true, false},
        // The editor registry without the catalogue of selectable classes:
        // the editor announced, the model not listed.
        {"renderer, model base, editors", true, true, 1, true, true},
    };
    for (const Case &c : cases) {
        KxAPP app{};
        ASSERT_TRUE(KxOopsInit(&app));
        ASSERT_EQ(KxRegisterRootClass(&app), 1);
        ASSERT_EQ(KxRaytrSetup(&app), 1);
        if (c.code) {
            ASSERT_EQ(KxRegisterMaterialBaseClass(&app), 1);
        }
        if (c.gad) {
            ASSERT_EQ(KxRegisterMaterialEditorsClass(&app), 1);
        }
        KxObjTraceClear();
        EXPECT_EQ(KxLibraryInit(&app), c.result) << c.what;
        EXPECT_EQ(KxClassFind(KxV3MATERIAL_CLID) != nullptr, true) << c.what;
        EXPECT_EQ(KxClassFind(KxV3MATMODEL_CLID) != nullptr, c.model) << c.what;
        EXPECT_EQ(KxClassFind(KxV3MATGADGET_CLID) != nullptr, c.editor) << c.what;
        EXPECT_EQ(trace_lines(), c.gad ? std::vector<std::string>{"230000 790 794"}
                                       : std::vector<std::string>{})
            << c.what;
        EXPECT_EQ(KxClassFind(KxCLASSCATALOGUE_CLID), nullptr);
        KxOopsFree(&app);
    }
}
