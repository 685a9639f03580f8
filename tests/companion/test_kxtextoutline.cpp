// The stand-ins that text outlines meet: the curve, which copies its
// points; the outline, which runs its font over its UTF-8 text and keeps
// the curves, and stores the text; and the file-name field of the gadget
// library, whose typing and browsing the tests stand in for.
#include "file_fixture.h"
#include "kxfile.h"
#include "kxgad.h"
#include "kxobj.h"
#include "kxwindow.h"

#include <string>
#include <vector>

namespace {

KxTAGDATA get(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return v;
}

std::vector<double> points_of(KxOBJ curve) {
    auto *p = reinterpret_cast<const double *>(get(curve, KxCVA_Points));
    return std::vector<double>(p, p + 4 * get(curve, KxCVA_Count));
}

// A font (under the font base) that hands its receiver one curve of one
// point (x = the character) per character, and records what it was sent.
constexpr KxCLID kFontClass = 9750;
std::vector<KxULONG> &sent() {
    static std::vector<KxULONG> s;
    return s;
}
KxTAGDATA font_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxFNM_BEGINOUTLINE: sent().push_back(0); return 1;
    case KxFNM_ENDOUTLINE: sent().push_back(~0u); return kx::word(obj);
    case KxFNM_OUTLINECHAR: {
        const auto c = static_cast<KxULONG>(reinterpret_cast<KxTAGDATA>(tags));
        sent().push_back(c);
        const double point[4] = {static_cast<double>(c), 0, 0, 1};
        KxOBJ curve = KxObjectCreate(KxCURVE_CLID, KxCVA_Count, 1, KxCVA_Points, point, KxTAG_END);
        KxSendMsgA(reinterpret_cast<KxOBJ>(p1), static_cast<KxULONG>(p2), 0, 0,
                   reinterpret_cast<KxTAG *>(curve));
        return 0;
    }
    default: return KxInheritA(cl, obj, msg, p1, p2, tags);
    }
}

class TextOutlineHost : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        KxRegisterClient(&app);
        ASSERT_TRUE(KxObjSetup(&app) && KxRegisterOutlineClass(&app) && KxRegisterFontClass(&app) &&
                    KxGadSetup(&app));
        ASSERT_NE(KxClassCreate(KxFONT_CLID, kFontClass, font_dispatch, 0, KxTAG_END), nullptr);
        sent().clear();
    }
};

} // namespace

// The points are copied (the caller's buffer may change at once after);
// vectors take the weight 1; a new count keeps the points it reaches and
// pads with (0, 0, 0, 1); a count beyond the most is refused; a copy has
// points of its own.
TEST_F(TextOutlineHost, CurveCopiesItsPoints) {
    double given[8] = {1, 2, 3, 0.5, 4, 5, 6, 0.25};
    KxOBJ curve = KxObjectCreate(KxCURVE_CLID, KxCVA_Count, 2, KxCVA_Order, 2, KxCVA_Closed, 1,
                                 KxCVA_Kind, 3, KxCVA_Points, given, KxTAG_END);
    ASSERT_NE(curve, nullptr);
    given[0] = 99;
    EXPECT_EQ(points_of(curve), (std::vector<double>{1, 2, 3, 0.5, 4, 5, 6, 0.25}));
    EXPECT_EQ(get(curve, KxCVA_Order), 2u);
    EXPECT_EQ(get(curve, KxCVA_Closed), 1u);
    EXPECT_EQ(get(curve, KxCVA_Kind), 3u);

    const double vectors[3] = {7, 8, 9};
    KxSetAttrs(curve, KxCVA_Count, 1, KxCVA_Vectors, vectors, KxTAG_END);
    EXPECT_EQ(points_of(curve), (std::vector<double>{7, 8, 9, 1}));
    KxSetAttrs(curve, KxCVA_Count, 2, KxTAG_END);
    EXPECT_EQ(points_of(curve), (std::vector<double>{7, 8, 9, 1, 0, 0, 0, 1}));
    KxSetAttrs(curve, KxCVA_Count, KxCURVE_MAXPOINTS + 1, KxTAG_END);
    EXPECT_EQ(get(curve, KxCVA_Count), 2u) << "refused, the points kept";

    auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(curve, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(get(copy, KxCVA_Points), get(curve, KxCVA_Points));
    EXPECT_EQ(points_of(copy), points_of(curve));
    KxObjectDelete(curve);
    KxObjectDelete(copy);
}

// A run sends the font each character of the UTF-8 text (a byte that starts
// no whole sequence is the character of its value), between its begin and
// its end; the curves that come back are the outline's children, replacing
// those of the run before.
TEST_F(TextOutlineHost, OutlineRunsItsFontOverTheText) {
    KxOBJ font = KxObjectCreate(kFontClass, KxTAG_END);
    KxSendMsgA(font, KxRM_REF, 0, 0, nullptr); // the test's own
    const char *text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xff\xc3z";
    KxOBJ outline = KxObjectCreate(KxOUTLINE_CLID, KxOLA_Text, text, KxOLA_Font, font, KxTAG_END);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(font->ref_count, 2u);
    EXPECT_EQ(KxSendMsgA(outline, KxOLM_OUTLINE, 0, 0, nullptr), 1u);
    const std::vector<KxULONG> chars = {'a', 0xE9, 0x20AC, 0x1F600, 0xFF, 0xC3, 'z'};
    std::vector<KxULONG> run = {0};
    run.insert(run.end(), chars.begin(), chars.end());
    run.push_back(~0u);
    EXPECT_EQ(sent(), run);
    ASSERT_EQ(get(outline, KxOLA_CurveCount), chars.size());
    for (size_t i = 0; i < chars.size(); ++i)
        EXPECT_EQ(points_of(KxObjChildAt(outline, static_cast<int>(i)))[0], chars[i]);

    KxSetAttrs(outline, KxOLA_Text, "b", KxTAG_END);
    EXPECT_EQ(KxSendMsgA(outline, KxOLM_OUTLINE, 0, 0, nullptr), 1u);
    EXPECT_EQ(get(outline, KxOLA_CurveCount), 1u);
    KxSetAttrs(outline, KxOLA_Font, nullptr, KxTAG_END);
    EXPECT_EQ(font->ref_count, 1u);
    EXPECT_EQ(KxSendMsgA(outline, KxOLM_OUTLINE, 0, 0, nullptr), 0u) << "no font, no run";
    EXPECT_EQ(get(outline, KxOLA_CurveCount), 0u);
    KxObjectDelete(outline);
    KxObjectDelete(font);
}

// The text is stored with its zero and read back; a text too long to read
// back is not stored; a stored text cut short or without its end is
// refused.
TEST_F(TextOutlineHost, OutlineStoresItsText) {
    KxOBJ outline = KxObjectCreate(KxOUTLINE_CLID, KxOLA_Text, "Title", KxTAG_END);
    KxOBJ file = KxObjectCreate(KxFILE_CLID, KxFA_Name, "o.obj", KxFA_Mode, "wb", KxTAG_END);
    ASSERT_EQ(KxObjectSave(outline, KxRA_FileObject, file, KxTAG_END), 1u);
    KxObjectDelete(file);
    const std::string bytes = kxtest::read_file("o.obj");
    ASSERT_EQ(bytes.substr(bytes.size() - 6), std::string("Title") + '\0');

    auto load = [](const std::string &b) {
        kxtest::write_file("l.obj", b);
        KxOBJ f = KxObjectCreate(KxFILE_CLID, KxFA_Name, "l.obj", KxFA_Mode, "rb", KxTAG_END);
        KxOBJ o = KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END);
        KxObjectDelete(f);
        return o;
    };
    KxOBJ loaded = load(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(get(loaded, KxOLA_Text)), "Title");
    KxObjectDelete(loaded);
    const std::string head = bytes.substr(0, bytes.size() - 6);
    for (const std::string &bad : {head + "Tit", head + std::string(KxOUTLINE_TEXTSIZE, 'x') + '\0'})
        EXPECT_EQ(load(bad), nullptr);

    KxSetAttrs(outline, KxOLA_Text, std::string(KxOUTLINE_TEXTSIZE, 'y').c_str(), KxTAG_END);
    file = KxObjectCreate(KxFILE_CLID, KxFA_Name, "o.obj", KxFA_Mode, "wb", KxTAG_END);
    EXPECT_EQ(KxObjectSave(outline, KxRA_FileObject, file, KxTAG_END), 0u);
    KxObjectDelete(file);
    KxObjectDelete(outline);
}

// Typed and browsed names are handed on (the value in the place of the tag
// list); a browsed name's folder is written back for the next browser; a
// name longer than the field holds is refused.
TEST_F(TextOutlineHost, FileFieldHandsOnWhatTheUserChose) {
    char directory[KxFILEFIELD_TEXTSIZE] = "", pattern[KxFILEFIELD_TEXTSIZE] = "*.ttf";
    KxOBJ field = KxObjectCreate(KxFILEFIELD_CLID, KxFFA_Directory, directory, KxFFA_Pattern,
                                 pattern, KxFFA_Value, "start.ttf", KxTAG_END);
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(get(field, KxFFA_Value)), "start.ttf");
    EXPECT_EQ(KxSendMsgA(field, KxFFM_TESTBROWSE, 0, 0,
                         reinterpret_cast<KxTAG *>(const_cast<char *>("/fonts/a/b.ttf"))),
              1u);
    EXPECT_STREQ(directory, "/fonts/a");
    EXPECT_STREQ(reinterpret_cast<const char *>(get(field, KxFFA_Value)), "/fonts/a/b.ttf");
    const std::string too_long(KxFILEFIELD_TEXTSIZE, 'n');
    EXPECT_EQ(KxSendMsgA(field, KxFFM_TESTTYPE, 0, 0,
                         reinterpret_cast<KxTAG *>(const_cast<char *>(too_long.c_str()))),
              0u);
    EXPECT_STREQ(reinterpret_cast<const char *>(get(field, KxFFA_Value)), "/fonts/a/b.ttf");
    KxObjectDelete(field);
}
