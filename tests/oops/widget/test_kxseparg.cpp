// The separator: what it asks of the window class at creation, its sizes and
// expansion, the etched line it draws in both orientations, the pens it
// reads again on a palette change, and its own colour scheme.
#include "gadgets_fixture.h"

using namespace wtest;

namespace {

struct SeparatorTest : GadgetsTest {
    static const KxWIDLOG *log_of(KxOBJ obj) {
        return reinterpret_cast<const KxWIDLOG *>(get(obj, KxWIDA_Log));
    }
    static KxOBJ dc_of(KxOBJ window) {
        return reinterpret_cast<KxOBJ>(get(window, KxWNA_DrawContext));
    }
    // The drawing messages in order: the message, its argument (a pen) or
    // the points it drew.
    static std::vector<std::vector<intptr_t>> stream(KxOBJ window) {
        std::vector<std::vector<intptr_t>> out;
        const KxWIDLOG *log = log_of(dc_of(window));
        for (KxULONG i = 0; i < log->count; ++i) {
            const KxWIDLOGENTRY &e = log->entries[i];
            std::vector<intptr_t> row{e.msg};
            if (e.msg == KxDCM_POLYLINE)
                row.insert(row.end(), e.data, e.data + e.ndata);
            else
                row.push_back(static_cast<intptr_t>(e.arg));
            out.push_back(row);
        }
        return out;
    }
    static std::vector<double> colour(KxULONG tag) {
        double c[3] = {-1, -1, -1};
        KxGetClassAttrs(KxSEPARATOR_CLID, tag, c, KxTAG_END);
        return {c[0], c[1], c[2]};
    }
};

using Stream = std::vector<std::vector<intptr_t>>;

// 100 x 4, the pens of a new window: the bottom shadow along left and top,
// the top shadow along bottom and right.
Stream etched(std::vector<intptr_t> first, std::vector<intptr_t> second) {
    Stream s{{KxDCM_FILL, KxWID_BACKGROUND_PEN}, {KxDCM_SETPEN, KxWID_BOTTOMSHADOW_PEN}};
    first.insert(first.begin(), KxDCM_POLYLINE);
    second.insert(second.begin(), KxDCM_POLYLINE);
    s.push_back(first);
    s.push_back({KxDCM_SETPEN, KxWID_TOPSHADOW_PEN});
    s.push_back(second);
    s.push_back({KxDCM_SETPEN, KxWID_FOREGROUND_PEN});
    return s;
}

} // namespace

TEST_F(SeparatorTest, CreationSizesAndExpansion) {
    KxOBJ s = KxObjectCreate(KxSEPARATOR_CLID, KxWGA_MinWidth, 40, KxWGA_Orientation, 0,
                             KxTAG_END);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(KxObjectIsOfKind(s, KxWINDOW_CLID));
    auto *created = reinterpret_cast<const KxTAG *>(get(s, KxWNA_CreationTags));
    std::vector<std::pair<KxULONG, KxTAGDATA>> items;
    for (const KxTAG *t = created; t->ident != KxTAG_END; ++t)
        items.emplace_back(t->ident, t->value);
    EXPECT_EQ(items, (std::vector<std::pair<KxULONG, KxTAGDATA>>{{KxWNA_Style, 2},
                                                                 {KxWNA_Plain, 1},
                                                                 {KxWNA_Kind, 15},
                                                                 {KxWGA_MinWidth, 3},
                                                                 {KxWGA_MinHeight, 3},
                                                                 {KxWGA_Orientation, 1},
                                                                 {KxWGA_MinWidth, 40},
                                                                 {KxWGA_Orientation, 0}}));
    // 3 x 3 whatever was given; it stretches across its orientation.
    EXPECT_EQ(get(s, KxWGA_MinWidth), 3u);
    EXPECT_EQ(get(s, KxWGA_MinHeight), 3u);
    EXPECT_EQ(get(s, KxWGA_ExpandWidth), 1u);
    EXPECT_EQ(get(s, KxWGA_ExpandHeight), 0u);
    KxSetAttrs(s, KxWGA_Orientation, 1, KxTAG_END);
    EXPECT_EQ(get(s, KxWGA_ExpandWidth), 0u);
    EXPECT_EQ(get(s, KxWGA_ExpandHeight), 1u);
    EXPECT_EQ(get(s, KxWGA_Orientation), 1u);
    for (auto [value, flags] : {std::pair{1, 2}, {0, 1}, {7, 0}})
        EXPECT_EQ(send(s, KxGetExpandFlags, 0, 0, value), static_cast<KxTAGDATA>(flags));
    KxObjectDelete(s);
}

TEST_F(SeparatorTest, TheEtchedLineInBothOrientations) {
    KxOBJ s = KxObjectCreate(KxSEPARATOR_CLID, KxTAG_END);
    ASSERT_NE(s, nullptr);
    KxSetAttrs(s, KxWGA_Width, 100, KxTAG_END);
    send(dc_of(s), KxWIDM_CLEARLOG);
    KxSetAttrs(s, KxWGA_Height, 4, KxTAG_END); // the window tells 20011
    EXPECT_EQ(stream(s), etched({0, 3, 0, 0, 99, 0}, {0, 3, 99, 3, 99, 0}));
    send(dc_of(s), KxWIDM_CLEARLOG);
    KxSetAttrs(s, KxWGA_Orientation, 0, KxTAG_END);
    EXPECT_EQ(stream(s), etched({99, 0, 0, 0, 0, 3}, {99, 0, 99, 3, 0, 3}));
    // The same orientation again draws nothing; an expose draws again.
    send(dc_of(s), KxWIDM_CLEARLOG);
    KxSetAttrs(s, KxWGA_Orientation, 0, KxTAG_END);
    EXPECT_TRUE(stream(s).empty());
    send(s, KxWNM_TESTEXPOSE);
    EXPECT_EQ(stream(s).size(), 6u);
    // The window class also heard of the size.
    const KxWIDLOG *log = log_of(s);
    ASSERT_GE(log->count, 1u);
    EXPECT_EQ(log->entries[0].msg, static_cast<KxULONG>(KxWNM_NEWSIZE));
    // Pens are read again on a palette change only.
    send(dc_of(s), KxWIDM_CLEARLOG);
    KxSetAttrs(s, KxWNA_BackgroundPen, 42, KxTAG_END);
    send(s, KxWNM_TESTEXPOSE);
    EXPECT_EQ(stream(s)[0], (std::vector<intptr_t>{KxDCM_FILL, KxWID_BACKGROUND_PEN}));
    send(dc_of(s), KxWIDM_CLEARLOG);
    send(s, KxPaletteChanged);
    EXPECT_EQ(stream(s)[0], (std::vector<intptr_t>{KxDCM_FILL, 42}));
    KxObjectDelete(s);
}

TEST_F(SeparatorTest, ItsOwnColourScheme) {
    const double window_bg[3] = {0.25, 0.5, 0.75};
    KxSetClassAttrs(KxWINDOW_CLID, KxWNCA_BackgroundColor, window_bg, KxTAG_END);
    // Off: the window class answers.
    EXPECT_EQ(colour(KxWNCA_BackgroundColor), (std::vector<double>{0.25, 0.5, 0.75}));
    const double own[3] = {0.1, 0.2, 0.3};
    KxSetClassAttrs(KxSEPARATOR_CLID, KxWNCA_BackgroundColor, own, KxTAG_END);
    EXPECT_EQ(colour(KxWNCA_BackgroundColor), (std::vector<double>{0.25, 0.5, 0.75}));
    KxSetClassAttrs(KxSEPARATOR_CLID, KxSPCA_DefineColorScheme, 1, KxTAG_END);
    KxTAGDATA on = 0;
    KxGetClassAttrs(KxSEPARATOR_CLID, KxSPCA_DefineColorScheme, &on, KxTAG_END);
    EXPECT_EQ(on, 1u);
    EXPECT_EQ(colour(KxWNCA_BackgroundColor), (std::vector<double>{0.1, 0.2, 0.3}));
    // The window class's own scheme is untouched.
    double c[3];
    KxGetClassAttrs(KxWINDOW_CLID, KxWNCA_BackgroundColor, c, KxTAG_END);
    EXPECT_EQ(c[0], 0.25);
    KxCLASS *cl = KxClassFind(KxSEPARATOR_CLID);
    EXPECT_STREQ(cl->description, "Separator");
    ASSERT_NE(cl->publicattrs, nullptr);
    EXPECT_STREQ(cl->publicattrs[0].name, "DefineColorScheme");
    EXPECT_STREQ(cl->publicattrs[4].name, "BottomShadowColor");
    EXPECT_TRUE(reports().empty());
}
