// The gadget base and its empty subclass: texts, joining and leaving the
// parent, the model reference, the flags and selection answers, and the
// conflict colour as numbers, as text and in the registry.
#include "widget_fixture.h"

#include <cstring>
#include <filesystem>

using namespace wtest;

namespace {

struct GadgetTest : WidgetTest {
    void SetUp() override {
        WidgetTest::SetUp();
        ASSERT_EQ(KxRegisterSPGadgetClass(&app), 1);
    }

    static KxOBJ gadget(KxOBJ parent = nullptr, KxCLID clid = KxGADGET_CLID) {
        return KxObjectCreate(clid, KxWGA_Parent, parent, KxTAG_END);
    }

    static std::vector<double> conflict_color() {
        double c[3] = {-1, -1, -1};
        KxGetClassAttrs(KxGADGET_CLID, KxGDA_ConflictColor, c, KxTAG_END);
        return {c[0], c[1], c[2]};
    }
};

const char *text(KxTAGDATA n) {
    return reinterpret_cast<const char *>(
        KxSendClassMsgA(KxGADGET_CLID, KxRCM_GETSTR, 0, 0, arg(n)));
}

} // namespace

TEST_F(GadgetTest, ClassesAndTexts) {
    KxCLASS *gc = KxClassFind(KxGADGET_CLID);
    EXPECT_STREQ(gc->object.name, "kxgadget");
    EXPECT_STREQ(gc->description, "Gadget");
    EXPECT_EQ(gc->localecount, static_cast<KxULONG>(KxGDSTR_COUNT));
    ASSERT_NE(gc->publicattrs, nullptr);
    EXPECT_STREQ(gc->publicattrs[0].name, "ConflictColor");
    EXPECT_EQ(gc->publicattrs[0].type, static_cast<KxULONG>(KxTID_COLOR_RGB));
    EXPECT_EQ(gc->publicattrs[1].name, nullptr);
    EXPECT_EQ(KxClassFind(KxSPGADGET_CLID)->super, gc);

    EXPECT_STREQ(text(KxGDSTR_NOWINDOWFORGADGET), "No window for gadget");
    EXPECT_STREQ(text(KxGDSTR_OK), "O.K.");
    EXPECT_STREQ(text(KxGDSTR_OKKEY), "O");
    EXPECT_STREQ(text(KxGDSTR_CLASSDESCRIPTION), "Gadget");
    EXPECT_TRUE(reports().empty());
}

// Created with a parent, a gadget is among its children at once; deleted,
// it leaves them, also while the parent holds it (it goes once).
TEST_F(GadgetTest, JoiningAndLeavingTheParent) {
    for (KxCLID clid : {KxGADGET_CLID, KxSPGADGET_CLID}) {
        KxOBJ p = widget("p");
        KxOBJ g = gadget(p, clid);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(children(p), std::vector<KxOBJ>{g});
        EXPECT_EQ(refs(g), 1u);
        EXPECT_EQ(get(g, KxWGA_Parent), w(p));
        KxObjectDelete(g);
        EXPECT_TRUE(children(p).empty());
        EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 1u);

        // A parent set later is left, not joined.
        KxOBJ q = widget("q");
        g = gadget(p, clid);
        send(g, KxRM_REF);
        KxSetAttrs(g, KxWGA_Parent, q, KxTAG_END);
        EXPECT_TRUE(children(p).empty());
        EXPECT_TRUE(children(q).empty());
        send(g, KxRM_UNREF);
        EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 2u);

        // Deleting the parent releases the gadget.
        gadget(p, clid);
        KxObjectDelete(p);
        KxObjectDelete(q);
        EXPECT_EQ(KxClassFind(KxWIDGET_CLID)->total_instances, 0u);
    }
    EXPECT_TRUE(reports().empty());
}

TEST_F(GadgetTest, TheModelIsReferencedOnce) {
    KxOBJ m1 = probe("m1");
    KxOBJ m2 = probe("m2");
    send(m1, KxRM_REF); // the test's own references keep both alive
    send(m2, KxRM_REF);
    KxOBJ g = KxObjectCreate(KxGADGET_CLID, KxGDA_Model, m1, KxTAG_END);
    EXPECT_EQ(get(g, KxGDA_Model), w(m1));
    EXPECT_EQ(refs(m1), 2u);
    KxSetAttrs(g, KxGDA_Model, m2, KxTAG_END);
    EXPECT_EQ(refs(m1), 1u);
    EXPECT_EQ(refs(m2), 2u);
    // Replaced with itself, a model stays: the only reference is not let go.
    send(m2, KxRM_UNREF);
    EXPECT_EQ(refs(m2), 1u);
    KxSetAttrs(g, KxGDA_Model, m2, KxTAG_END);
    EXPECT_EQ(refs(m2), 1u);
    EXPECT_EQ(get(g, KxGDA_Model), w(m2));
    // A copy holds its own reference.
    auto copy = reinterpret_cast<KxOBJ>(send(g, KxRM_COPY));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(refs(m2), 2u);
    KxObjectDelete(copy);
    EXPECT_EQ(refs(m2), 1u);
    // Deleting the gadget lets the model go.
    KxObjectDelete(g);
    EXPECT_EQ(KxClassFind(kProbe)->instances, 1u);
    send(m1, KxRM_UNREF);
    EXPECT_EQ(KxClassFind(kProbe)->instances, 0u);
}

TEST_F(GadgetTest, FlagsAndSelection) {
    for (KxCLID clid : {KxGADGET_CLID, KxSPGADGET_CLID}) {
        KxOBJ g = KxObjectCreate(clid, KxGDA_Flag1, 1, KxTAG_END);
        EXPECT_EQ(get(g, KxGDA_Flag0), 0u);
        EXPECT_EQ(get(g, KxGDA_Flag1), 1u);
        KxSetAttrs(g, KxGDA_Flag0, 7, KxGDA_Flag1, 0, KxTAG_END);
        EXPECT_EQ(get(g, KxGDA_Flag0), 1u);
        EXPECT_EQ(get(g, KxGDA_Flag1), 0u);
        EXPECT_EQ(KxSetAttrs(g, KxGDA_Selectable, 1, KxGDA_Selected, 1, KxGDA_Selected2, 1,
                             KxGDA_Help, "help", KxTAG_END),
                  0u);
        for (KxULONG tag : {KxGDA_Selectable, KxGDA_Selected, KxGDA_Selected2})
            EXPECT_EQ(get(g, tag), 0u);
        // Width still reaches the widget through both classes.
        KxSetAttrs(g, KxWGA_Width, 12, KxTAG_END);
        EXPECT_EQ(get(g, KxWGA_Width), 12u);
        EXPECT_TRUE(reports().empty());
        // The label is the concrete gadgets': the last unhandled item.
        KxTAG list[] = {{KxGDA_Label, w("x")}, {KxGDA_Flag0, 0}, {KxGDA_Image, 0}, {KxTAG_END, 0}};
        EXPECT_EQ(KxSendMsgA(g, KxRM_SET, 0, 0, list), w(&list[2]));
        EXPECT_EQ(reports().size(), 2u);
        reports().clear();
        EXPECT_EQ(send(g, KxGDM_RESERVED0, 1, 2), 0u);
        EXPECT_EQ(send(g, KxGDM_RESERVED1), 0u);
        KxObjectDelete(g);
    }
}

TEST_F(GadgetTest, ConflictColour) {
    EXPECT_EQ(conflict_color(), (std::vector<double>{1, 0, 0}));
    struct Case {
        const char *text;
        std::vector<double> after;
    } const cases[] = {
        {"0.5,0.25,1", {0.5, 0.25, 1.0}}, {"1,0,0", {0.5, 0.25, 1.0}}, // 5 characters: ignored
        {"1.0,0,0", {1, 0, 0}},           {"x,0.75,0.125", {1, 0.75, 0.125}},
        {"0.1, 0.2", {0.1, 0.2, 0.125}},  {"", {0.1, 0.2, 0.125}},
        {nullptr, {0.1, 0.2, 0.125}},
    };
    for (const Case &c : cases) {
        KxSetClassAttrs(KxGADGET_CLID, KxGDA_ConflictColorText, c.text, KxTAG_END);
        EXPECT_EQ(conflict_color(), c.after) << (c.text ? c.text : "(null)");
    }
    const double exact[3] = {0.1 + 0.2, 1.0 / 3.0, 2.5e-7};
    KxSetClassAttrs(KxSPGADGET_CLID, KxGDA_ConflictColor, exact, KxTAG_END);
    EXPECT_EQ(conflict_color(), (std::vector<double>{exact[0], exact[1], exact[2]}));
    EXPECT_TRUE(reports().empty());

    // Kept in the registry across two runs.
    KxOopsFree(&app);
    app = KxAPP{};
    app.kxerror = collect_report;
    ASSERT_TRUE(KxOopsInit(&app));
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    ASSERT_EQ(KxRegisterGadgetClass(&app), 1);
    EXPECT_EQ(conflict_color(), (std::vector<double>{exact[0], exact[1], exact[2]}));
}

// The default colour comes back with a new object system that finds nothing
// stored.
TEST_F(GadgetTest, ConflictColourStartsRedInEachObjectSystem) {
    KxSetClassAttrs(KxGADGET_CLID, KxGDA_ConflictColorText, "0,1,0.5", KxTAG_END);
    KxOopsFree(&app);
    std::filesystem::remove_all(dir.path() + "/registry");
    app = KxAPP{};
    app.kxerror = collect_report;
    ASSERT_TRUE(KxOopsInit(&app));
    ASSERT_EQ(KxRegisterRootClass(&app), 1);
    ASSERT_EQ(KxRegisterGadgetClass(&app), 1);
    EXPECT_EQ(conflict_color(), (std::vector<double>{1, 0, 0}));
}

// The separator and the choice button build on the window library's classes,
// which this program does not load: they do not register, and say so again
// on every call.
TEST_F(GadgetTest, WithoutTheWindowLibraryNoSeparatorAndNoChoiceButton) {
    EXPECT_EQ(KxRegisterSeparatorGadgetClass(&app), 0);
    EXPECT_EQ(KxRegisterMxButtonClass(&app), 0);
    EXPECT_EQ(KxRegisterSeparatorGadgetClass(&app), 0);
    EXPECT_EQ(KxClassFind(KxSEPARATOR_CLID), nullptr);
    EXPECT_EQ(KxClassFind(KxMXBUTTON_CLID), nullptr);
    // The groups and the compass are the kernel's own.
    EXPECT_EQ(KxRegisterEasyMxClass(&app), 1);
    EXPECT_EQ(KxRegisterCompassClass(&app), 1);
}
