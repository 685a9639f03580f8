// The text outline object: the font it owns from its creation, replacing
// and copying it, the outline runs of the object library's outline through
// it, and its stored form, also when it is hostile.
#include "fretyp_host.h"

#include "kxcolor.h"
#include "kxmodel.h"

using namespace fretyp;

namespace {

// A dependent of a model that records the tags of the changes it is told.
constexpr KxCLID kDependentClass = 9701;
std::vector<KxULONG> &updates() {
    static std::vector<KxULONG> u;
    return u;
}
KxTAGDATA dependent_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    if (msg == KxRM_UPDATE && !KxIsClassRecord(obj)) {
        updates().push_back(static_cast<KxULONG>(reinterpret_cast<KxTAGDATA>(tags)));
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

class OutlineTest : public FretypTest {
  protected:
    static KxOBJ outline(const char *text = nullptr, const char *font_file = kDejaVu) {
        KxOBJ o = KxObjectCreate(KxFTOUTLINE_CLID, KxOLA_Text, text, KxTAG_END);
        if (o && font_file) KxSetAttrs(o, KxOLA_FontFile, font_file, KxTAG_END);
        return o;
    }
    static KxOBJ font_of(KxOBJ o) {
        KxTAGDATA f = 0;
        KxGetAttrs(o, KxOLA_Font, &f, KxTAG_END);
        return reinterpret_cast<KxOBJ>(f);
    }
    static std::string font_file(KxOBJ o) {
        KxTAGDATA name = 0;
        KxGetAttrs(o, KxOLA_FontFile, &name, KxTAG_END);
        return name ? reinterpret_cast<const char *>(name) : "(none)";
    }
    static KxULONG instances(KxCLID id) { return KxClassFind(id)->instances; }
    // The curves the outline keeps from its last run.
    static std::vector<Curve> curves(KxOBJ o) {
        std::vector<Curve> out;
        for (int i = 0; i < KxObjChildCount(o); ++i) out.push_back(curve_of(KxObjChildAt(o, i)));
        return out;
    }
    // What FreeType makes of the text, all characters' curves in order.
    static std::vector<Curve> expected(const char *path, const std::string &text) {
        Reference ref(path);
        std::vector<Curve> out;
        for (const auto &ch : ref.run(codes(text)))
            out.insert(out.end(), ch.curves.begin(), ch.curves.end());
        return out;
    }
};

// Each outline owns a font of its own from its creation and has a default
// name numbered from 0; a name given at creation wins.
TEST_F(OutlineTest, CreatedWithAFontOfItsOwn) {
    KxOBJ a = outline(), b = outline();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a->name, "Freetype outline0");
    EXPECT_STREQ(b->name, "Freetype outline1");
    KxOBJ fa = font_of(a), fb = font_of(b);
    ASSERT_NE(fa, nullptr);
    EXPECT_NE(fa, fb);
    EXPECT_EQ(fa->clid, KxFTFONT_CLID);
    EXPECT_EQ(fa->ref_count, 1u);
    KxOBJ named = KxObjectCreate(KxFTOUTLINE_CLID, KxRA_Name, "Title", KxTAG_END);
    EXPECT_STREQ(named->name, "Title");
    const KxULONG fonts = instances(KxFTFONT_CLID);
    KxObjectDelete(a);
    KxObjectDelete(b);
    KxObjectDelete(named);
    EXPECT_EQ(instances(KxFTFONT_CLID), fonts - 3) << "each outline's font goes with it";
}

// Replacing the font moves the reference; the font already held stays; a
// font given at creation replaces the outline's own; no font is allowed,
// an object that is no font is refused.  Each change after the creation is
// announced to the dependents.
TEST_F(OutlineTest, ReplacingTheFont) {
    KxOBJ o = outline();
    KxOBJ own = font_of(o);
    const KxULONG fonts = instances(KxFTFONT_CLID);
    ASSERT_NE(KxClassCreate(KxROOT_CLID, kDependentClass, dependent_dispatch, 0, KxTAG_END),
              nullptr);
    KxOBJ dependent = KxObjectCreate(kDependentClass, KxTAG_END);
    KxSendMsgA(o, KxMM_ADDDEPENDENT, KxMDF_SYNC | KxMDF_NOREF, 0,
               reinterpret_cast<KxTAG *>(dependent));
    updates().clear();

    EXPECT_EQ(KxSetAttrs(o, KxOLA_Font, own, KxTAG_END), 0u);
    EXPECT_EQ(font_of(o), own);
    EXPECT_EQ(own->ref_count, 1u);
    EXPECT_EQ(instances(KxFTFONT_CLID), fonts);

    KxOBJ other = KxObjectCreate(KxFTFONT_CLID, KxFNA_FileName, kNimbus, KxTAG_END);
    KxSetAttrs(o, KxOLA_Font, other, KxTAG_END);
    EXPECT_EQ(font_of(o), other);
    EXPECT_EQ(other->ref_count, 1u);
    EXPECT_EQ(instances(KxFTFONT_CLID), fonts) << "the outline's own font went";
    EXPECT_EQ(font_file(o), kNimbus);

    KxOBJ curve = KxObjectCreate(KxCURVE_CLID, KxTAG_END);
    reports().clear();
    KxSetAttrs(o, KxOLA_Font, curve, KxTAG_END);
    EXPECT_EQ(font_of(o), other);
    EXPECT_EQ(report_count("Not a font"), 1u);
    KxSetAttrs(o, KxOLA_Font, nullptr, KxTAG_END);
    EXPECT_EQ(font_of(o), nullptr);
    EXPECT_EQ(font_file(o), "(none)");
    EXPECT_EQ(updates(), (std::vector<KxULONG>{KxOLA_Font, KxOLA_Font, KxOLA_Font}));

    KxOBJ given = KxObjectCreate(KxFTFONT_CLID, KxTAG_END);
    KxOBJ made = KxObjectCreate(KxFTOUTLINE_CLID, KxOLA_Font, given, KxTAG_END);
    EXPECT_EQ(font_of(made), given);
    EXPECT_EQ(instances(KxFTFONT_CLID), fonts) << "the font made for it went again";
    EXPECT_EQ(updates().size(), 3u) << "nothing is announced at creation";
    KxObjectDelete(made);
    KxObjectDelete(curve);
    KxSendMsgA(o, KxMM_REMOVEDEPENDENT, 0, 0, reinterpret_cast<KxTAG *>(dependent));
    KxObjectDelete(dependent);
    KxObjectDelete(o);
}

// The outline's run goes through its font, one character after the other,
// and keeps FreeType's curves; the font file is the font's own name.
TEST_F(OutlineTest, RunsThroughItsFont) {
    KxOBJ o = outline("Hi \xc3\xa9!");
    EXPECT_EQ(font_file(o), kDejaVu);
    KxTAGDATA name = 0;
    KxGetAttrs(font_of(o), KxFNA_FileName, &name, KxTAG_END);
    EXPECT_STREQ(reinterpret_cast<const char *>(name), kDejaVu);
    EXPECT_EQ(send(o, KxOLM_OUTLINE), 1u);
    Reference ref(kDejaVu);
    std::vector<Curve> want;
    for (const auto &ch : ref.run({'H', 'i', ' ', 0xE9, '!'}))
        want.insert(want.end(), ch.curves.begin(), ch.curves.end());
    EXPECT_EQ(curves(o), want);
    KxTAGDATA count = 0;
    KxGetAttrs(o, KxOLA_CurveCount, &count, KxTAG_END);
    EXPECT_EQ(count, want.size());

    KxSetAttrs(o, KxOLA_Text, "", KxTAG_END);
    EXPECT_EQ(send(o, KxOLM_OUTLINE), 1u);
    EXPECT_TRUE(curves(o).empty()) << "no text, no curves";
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(send(o, KxOLM_CHECKFONTFILE, 0, 0, kx::word(kNimbus)), 1u);
    EXPECT_EQ(send(o, KxOLM_CHECKFONTFILE, 0, 0, kx::word("missing.ttf")), 0u);
    KxObjectDelete(o);
}

// A copy owns a copy of the font: the same file, another object.
TEST_F(OutlineTest, CopyOwnsACopyOfTheFont) {
    KxOBJ o = outline("A");
    auto copy = reinterpret_cast<KxOBJ>(send(o, KxRM_COPY));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(font_of(copy), font_of(o));
    EXPECT_EQ(font_of(copy)->ref_count, 1u);
    EXPECT_EQ(font_file(copy), kDejaVu);
    KxObjectDelete(o);
    EXPECT_EQ(send(copy, KxOLM_OUTLINE), 1u);
    EXPECT_EQ(curves(copy), expected(kDejaVu, "A"));
    KxObjectDelete(copy);
}

class StoredOutlineTest : public OutlineTest {};

// After the outline's part a word, 0 without a font, 1 and the font's
// whole stored form with one.
TEST_F(StoredOutlineTest, FontWordThenTheFontsStoredForm) {
    KxOBJ o = outline("Ab");
    const std::string with = saved(o);
    const std::string font_alone = saved(font_of(o), "font.obj");
    KxSetAttrs(o, KxOLA_Font, nullptr, KxTAG_END);
    const std::string without = saved(o);
    ASSERT_GE(without.size(), 2u);
    EXPECT_EQ(kxtest::hex(without.substr(without.size() - 2)), "00 00");
    const std::string part = without.substr(0, without.size() - 2);
    EXPECT_EQ(with, part + std::string("\x00\x01", 2) + font_alone);
    EXPECT_NE(part.find(std::string("Ab") + '\0'), std::string::npos) << "the text is stored";

    // Without a stored font the outline keeps the one it was made with.
    KxOBJ loaded = load(without);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(font_of(loaded), nullptr);
    EXPECT_EQ(font_file(loaded), "(none)");
    KxObjectDelete(loaded);
    KxObjectDelete(o);
}

// Saved in an IFF file and loaded by a fresh object system: an outline
// with a font of its own, of the same file, which outlines the same text
// into the same curves.
TEST_F(StoredOutlineTest, LoadedByAFreshObjectSystem) {
    KxOBJ o = outline("Kx");
    ASSERT_EQ(send(o, KxOLM_OUTLINE), 1u);
    const std::vector<Curve> before = curves(o);
    ASSERT_FALSE(before.empty());
    KxULONG form = KxIFF_FORM, type = KxIFF_ID('T', 'E', 'S', 'T');
    KxOBJ iff = KxObjectCreate(KxIFF_CLID, KxFA_Name, "scene.iff", KxFA_Mode, "wb", KxIFFA_Id,
                               &form, KxIFFA_Type, &type, KxTAG_END);
    ASSERT_NE(iff, nullptr);
    ASSERT_NE(KxFileCall(iff, KxIFFM_BEGINWRITE, KxIFF_ID('O', 'B', 'J', ' ')), 0u);
    ASSERT_EQ(KxObjectSave(o, KxRA_FileObject, iff, KxTAG_END), 1u);
    ASSERT_NE(KxFileCall(iff, KxIFFM_ENDWRITE, 0), 0u);
    KxObjectDelete(iff);
    KxObjectDelete(o);

    ASSERT_NO_FATAL_FAILURE(restart());
    KxULONG id = 0, chunk = 0;
    iff = KxObjectCreate(KxIFF_CLID, KxFA_Name, "scene.iff", KxFA_Mode, "rb", KxIFFA_Id, &id,
                         KxIFFA_Type, &type, KxTAG_END);
    ASSERT_NE(iff, nullptr);
    ASSERT_EQ(KxFileCall(iff, KxIFFM_BEGINREAD, &chunk), 1u);
    KxOBJ loaded = KxObjectLoad(nullptr, KxRA_FileObject, iff, KxTAG_END);
    EXPECT_EQ(KxFileCall(iff, KxIFFM_ENDREAD, 0), 1u);
    KxObjectDelete(iff);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->clid, KxFTOUTLINE_CLID);
    KxOBJ f = font_of(loaded);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ref_count, 1u);
    EXPECT_EQ(KxClassFind(KxFTFONT_CLID)->instances, 1u) << "the font made at creation went";
    EXPECT_EQ(font_file(loaded), kDejaVu);
    ASSERT_EQ(send(loaded, KxOLM_OUTLINE), 1u);
    EXPECT_EQ(curves(loaded), before);
    KxObjectDelete(loaded);
}

// Stored forms that are cut anywhere, hold a name without its end, or hold
// another object where the font belongs: the load fails, reported, and
// leaves nothing behind.
TEST_F(StoredOutlineTest, HostileStoredForms) {
    KxOBJ o = outline("z", "font.ttf");
    const std::string bytes = saved(o);
    const std::string font_alone = saved(font_of(o), "font.obj");
    const std::string head = bytes.substr(0, bytes.size() - font_alone.size());
    KxObjectDelete(o);
    const KxULONG outlines = instances(KxFTOUTLINE_CLID), fonts = instances(KxFTFONT_CLID);

    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_EQ(load(bytes.substr(0, cut)), nullptr) << "cut at " << cut;

    const std::string unended = head + font_alone.substr(0, font_alone.size() - 9) +
                                std::string(300, 'n');
    reports().clear();
    EXPECT_EQ(load(unended), nullptr);
    EXPECT_EQ(report_count("cut or not ended"), 1u);

    ASSERT_EQ(KxRegisterColorClass(&app), 1);
    KxCOLOR red{1, 0, 0, 1};
    KxOBJ colour = KxObjectCreate(KxCOLOR_CLID, KxCOLA_Color, &red, KxTAG_END);
    ASSERT_NE(colour, nullptr);
    const std::string other = saved(colour, "colour.obj");
    KxObjectDelete(colour);
    reports().clear();
    EXPECT_EQ(load(head + other), nullptr);
    EXPECT_EQ(report_count("stored font is of class"), 1u);
    EXPECT_EQ(KxClassFind(KxCOLOR_CLID)->instances, 0u);
    EXPECT_EQ(instances(KxFTOUTLINE_CLID), outlines);
    EXPECT_EQ(instances(KxFTFONT_CLID), fonts);
}

// Creation, copy, save and load with each kernel allocation failing.
TEST_F(StoredOutlineTest, ShortMemory) {
    kxtest::each_allocation_failing([] {
        KxOBJ o = KxObjectCreate(KxFTOUTLINE_CLID, KxOLA_Text, "abc", KxTAG_END);
        if (!o) return false;
        KxObjectDelete(o);
        return true;
    });
    KxOBJ o = outline("abc");
    copy_save_load_short_of_memory(o, [](KxOBJ c) { return font_file(c) == kDejaVu; });
    KxObjectDelete(o);
}

} // namespace
