// Attribute paths: splitting, names and neighbours, vector components,
// array elements, indexed attributes, lists of named children, the set forms
// of each type, and the bad paths that must fail writing nothing.
#include "oops_fixture.h"
#include "holder_class.h"

#include <array>
#include <cstdint>
#include <string>

namespace {

using holder::part_of;
using holder::seen;

KxTAGDATA w(const void *p) { return reinterpret_cast<KxTAGDATA>(p); }

// The two root messages, as the language interface sends them.
KxOBJ get(KxOBJ obj, const char *path, void *value, KxTAGNAME *d = nullptr) {
    return reinterpret_cast<KxOBJ>(
        KxSendMsgA(obj, KxRM_GETPUBATTR, w(path), w(d), static_cast<KxTAG *>(value)));
}
KxOBJ set(KxOBJ obj, const char *path, void *value, KxTAGNAME *d = nullptr) {
    return reinterpret_cast<KxOBJ>(
        KxSendMsgA(obj, KxRM_SETPUBATTR, w(path), w(d), static_cast<KxTAG *>(value)));
}

// Storage of the value with a guard word behind it.
template <class T> struct Guarded {
    T value;
    std::uint64_t guard = 0x5A5A5A5A5A5A5A5Aull;
    bool intact() const { return guard == 0x5A5A5A5A5A5A5A5Aull; }
};

struct PathTest : OopsTest {
    KxOBJ h = nullptr;

    void SetUp() override {
        OopsTest::SetUp();
        ASSERT_NE(holder::register_class(), nullptr);
        h = holder::make("h");
        ASSERT_NE(h, nullptr);
        seen() = {};
    }
    void TearDown() override {
        KxObjectDelete(h);
        OopsTest::TearDown();
    }

    // Sets path to v (a small integer type), finds the attribute's word
    // sign-extended, and reads v back without a byte written behind it.
    template <class T> void round_trip(const char *path, T v, const KxTAGDATA *word) {
        EXPECT_EQ(set(h, path, &v), h) << path;
        EXPECT_EQ(static_cast<intptr_t>(*word), v) << path;
        Guarded<T> g{};
        EXPECT_EQ(get(h, path, &g.value), h) << path;
        EXPECT_EQ(g.value, v) << path;
        EXPECT_TRUE(g.intact()) << path;
    }
};

} // namespace

TEST(ParseNext, SplitsOneComponentAtATime) {
    struct Case {
        const char *text;
        int length;
        const char *component;
        int last;
        const char *rest;
    } cases[] = {
        {"ab.c", 2, "ab", 0, "c"}, {"c", 1, "c", 1, ""},     {".c", 0, "", -1, ".c"},
        {"", 0, "", -1, ""},       {"a..b", 1, "a", 0, ".b"}, {"x.", 1, "x", 0, ""},
    };
    for (const Case &c : cases) {
        const char *cursor = c.text;
        char buffer[KxPARSENEXT_BUFSIZE] = "";
        int last = -1;
        EXPECT_EQ(KxParseNext(&cursor, buffer, &last), c.length) << c.text;
        EXPECT_STREQ(buffer, c.component) << c.text;
        EXPECT_EQ(last, c.last) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
}

TEST(ParseNext, AComponentLongerThanTheBufferFails) {
    std::string fits(KxPARSENEXT_BUFSIZE - 1, 'n');
    std::string too_long = fits + "n.x";
    char buffer[KxPARSENEXT_BUFSIZE + 16];
    std::memset(buffer, '#', sizeof buffer);
    int last = -1;
    const char *cursor = too_long.c_str();
    EXPECT_EQ(KxParseNext(&cursor, buffer, &last), 0);
    EXPECT_EQ(cursor, too_long.c_str());
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(last, -1);
    cursor = fits.c_str();
    EXPECT_EQ(KxParseNext(&cursor, buffer, &last), KxPARSENEXT_BUFSIZE - 1);
    EXPECT_EQ(buffer[KxPARSENEXT_BUFSIZE], '#');
    EXPECT_EQ(last, 1);
}

TEST_F(OopsTest, PathsThroughTheRootAttributes) {
    KxLIST list;
    KxNewList(&list);
    KxOBJ a = KxObjectCreate(0, KxRA_Name, "a", KxRA_List, &list, KxTAG_END);
    KxOBJ b = KxObjectCreate(0, KxRA_Name, "b", KxRA_List, &list, KxTAG_END);
    KxOBJ c = KxObjectCreate(0, KxRA_Name, "c", KxRA_List, &list, KxTAG_END);

    const char *name = nullptr;
    KxTAGNAME d;
    std::memset(&d, 0xAB, sizeof d);
    EXPECT_EQ(KxGetPubAttr(nullptr, a, "Name", &d, &name), a);
    EXPECT_STREQ(name, "a");
    EXPECT_EQ(d.type, KxTID_STRING);
    EXPECT_EQ(d.tag, KxRA_Name);
    EXPECT_EQ(d.name, nullptr);

    EXPECT_EQ(get(a, "Next.Name", &name), b);
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(get(b, "Previous.Name", &name), a);
    EXPECT_STREQ(name, "a");
    name = "kept";
    EXPECT_EQ(get(c, "Next.Name", &name), nullptr);
    EXPECT_STREQ(name, "kept");

    KxOBJ next = nullptr;
    EXPECT_EQ(get(a, "Next", &next, &d), b);
    EXPECT_EQ(next, b);
    EXPECT_EQ(d.type, KxTID_OBJECT);
    EXPECT_EQ(d.flags, KxTNF_READONLY);
    KxOBJ other = c;
    EXPECT_EQ(KxSetPubAttr(nullptr, a, "Next", nullptr, &other), a);
    EXPECT_EQ(get(a, "Next", &next), b);

    // Setting a name through a path goes through the object's set message.
    const char *renamed = "bee";
    EXPECT_EQ(set(a, "Next.Name", &renamed), b);
    EXPECT_STREQ(b->name, "bee");

    EXPECT_EQ(get(a, "name", &name), nullptr);
    EXPECT_TRUE(reports().empty());
    for (KxOBJ o : {a, b, c}) KxObjectDelete(o);
}

TEST_F(PathTest, VectorAndColourComponents) {
    part_of(h)->pos = {1, 2, 3};
    part_of(h)->col = {0.1, 0.2, 0.3, 0.4};
    double y = 0;
    KxTAGNAME d{};
    EXPECT_EQ(get(h, "Pos.y", &y, &d), h);
    EXPECT_EQ(y, 2.0);
    EXPECT_EQ(d.type, KxTID_FLOAT);
    EXPECT_EQ(d.tag, holder::kPos);
    EXPECT_EQ(get(h, "Col.a", &y), h);
    EXPECT_EQ(y, 0.4);

    double z = 5;
    EXPECT_EQ(set(h, "Pos.z", &z), h);
    EXPECT_EQ(seen().sets, 1);
    const KxVECTOR &pos = part_of(h)->pos;
    EXPECT_EQ(pos.x, 1.0);
    EXPECT_EQ(pos.y, 2.0);
    EXPECT_EQ(pos.z, 5.0);

    Guarded<KxVECTOR> whole{};
    EXPECT_EQ(get(h, "Pos", &whole.value, &d), h);
    EXPECT_EQ(whole.value.z, 5.0);
    EXPECT_EQ(d.type, KxTID_VECTOR);
    EXPECT_TRUE(whole.intact());

    for (const char *bad : {"Pos.q", "Pos.x.y", "Pos.", "Pos.xy", "Col.w"}) {
        y = -1;
        EXPECT_EQ(get(h, bad, &y), nullptr) << bad;
        EXPECT_EQ(set(h, bad, &z), nullptr) << bad;
        EXPECT_EQ(y, -1.0) << bad;
    }
    EXPECT_EQ(seen().sets, 1);
    EXPECT_EQ(pos.z, 5.0);
}

TEST_F(PathTest, ArrayElements) {
    holder::Part *p = part_of(h);
    const KxLONG start[4] = {10, 20, 30, 40};
    std::memcpy(p->arr, start, sizeof start);
    Guarded<KxLONG> v{};
    EXPECT_EQ(get(h, "Arr.3", &v.value), h);
    EXPECT_EQ(v.value, 40);
    EXPECT_TRUE(v.intact());

    KxLONG seven = 7;
    EXPECT_EQ(set(h, "Arr.1", &seven), h);
    EXPECT_EQ(p->arr[1], 7);
    EXPECT_EQ(seen().sets, 0); // written in place

    for (const char *bad : {"Arr.4", "Arr.-1", "Arr", "Arr.1x", "Arr.+1", "Arr. 1", "Arr.",
                            "Arr.99999999999", "Arr.2147483648"}) {
        v.value = -5;
        EXPECT_EQ(get(h, bad, &v.value), nullptr) << bad;
        EXPECT_EQ(v.value, -5) << bad;
        EXPECT_EQ(set(h, bad, &seven), nullptr) << bad;
    }
    const KxLONG after[4] = {10, 7, 30, 40};
    EXPECT_EQ(0, std::memcmp(p->arr, after, sizeof after));
}

// An element is read and written only when the array's item size is the
// size of the type's value: otherwise the element address would stride
// through memory that holds something else.
TEST_F(PathTest, ElementsOfAnotherSizeAreRefused) {
    holder::Part *p = part_of(h);
    p->arr[1] = 20;
    for (KxTAGDATA size : {KxTAGDATA{8}, KxTAGDATA{2}, KxTAGDATA{1}}) {
        p->arr_item_size = size;
        Guarded<KxLONG> v{};
        v.value = -5;
        KxTAGNAME d{};
        d.tag = 77;
        EXPECT_EQ(get(h, "Arr.1", &v.value, &d), nullptr) << size;
        EXPECT_EQ(v.value, -5);
        EXPECT_EQ(d.tag, 77u);
        KxLONG nine = 9;
        EXPECT_EQ(set(h, "Arr.1", &nine), nullptr) << size;
        EXPECT_EQ(p->arr[1], 20);
        EXPECT_EQ(p->arr[2], 0);
    }
    // Strings are pointers: an array of them is read element by element.
    const char *second = "second";
    p->strs[1] = second;
    const char *s = nullptr;
    EXPECT_EQ(get(h, "Strs.1", &s), h);
    EXPECT_EQ(s, second);
}

TEST_F(PathTest, IndexedAttributes) {
    KxLONG v = 0;
    EXPECT_EQ(get(h, "Two", &v), h);
    EXPECT_EQ(v, 102);
    EXPECT_EQ(get(h, "Any.7", &v), h);
    EXPECT_EQ(v, 107);
    EXPECT_EQ(seen().gets, (std::vector<KxTAGDATA>{2, 7}));
    EXPECT_EQ(get(h, "Any", &v), nullptr);
    EXPECT_EQ(get(h, "Any.x", &v), nullptr);

    KxLONG nine = -9;
    EXPECT_EQ(set(h, "Any.4", &nine), h);
    ASSERT_EQ(seen().indexed_sets.size(), 1u);
    EXPECT_EQ(seen().indexed_sets[0].first, 4u);
    EXPECT_EQ(static_cast<intptr_t>(seen().indexed_sets[0].second), -9);

    // An indexed array of vectors: the first index, then the element, then
    // a component, written in place.
    part_of(h)->vecs[1] = {4, 5, 6};
    double y = 0;
    EXPECT_EQ(get(h, "Vecs.0.1.y", &y), h);
    EXPECT_EQ(y, 5.0);
    double ny = -5;
    EXPECT_EQ(set(h, "Vecs.0.1.y", &ny), h);
    EXPECT_EQ(part_of(h)->vecs[1].y, -5.0);
    EXPECT_EQ(get(h, "Vecs.0.2.y", &y), nullptr);
    EXPECT_EQ(seen().sets, 0);
}

TEST_F(PathTest, ListsOfNamedChildren) {
    KxLIST *kids = &part_of(h)->kids;
    KxOBJ box = holder::make("box", kids);
    KxOBJ nameless = holder::make(nullptr, kids);
    KxOBJ cup = holder::make("cup", kids);
    ASSERT_TRUE(box && nameless && cup);

    const char *name = nullptr;
    EXPECT_EQ(get(h, "Kids.cup.Name", &name), cup);
    EXPECT_STREQ(name, "cup");
    KxOBJ found = nullptr;
    KxTAGNAME d{};
    EXPECT_EQ(get(h, "Kids.box", &found, &d), box);
    EXPECT_EQ(found, box);
    EXPECT_EQ(d.flags, KxTNF_LIST);

    double x = 8;
    EXPECT_EQ(set(h, "Kids.cup.Pos.x", &x), cup);
    EXPECT_EQ(part_of(cup)->pos.x, 8.0);

    for (const char *bad : {"Kids", "Kids.zz", "Kids.cu", "Kids.box.Nope", "Kids..Name"})
        EXPECT_EQ(get(h, bad, &found), nullptr) << bad;

    // A single sub-object, and none.
    EXPECT_EQ(get(h, "Child.Name", &name), nullptr);
    part_of(h)->child = box;
    EXPECT_EQ(get(h, "Child.Name", &name), box);
    EXPECT_STREQ(name, "box");
}

// Values leave in their type's own form, whatever width the attribute
// travels in: nothing is written behind a 32-bit integer, a word or a byte.
TEST_F(PathTest, ScalarsInTheirOwnForm) {
    KxLONG count = -123456;
    EXPECT_EQ(set(h, "Count", &count), h);
    EXPECT_EQ(static_cast<intptr_t>(part_of(h)->count), -123456);
    Guarded<KxLONG> c{};
    KxTAGNAME d{};
    EXPECT_EQ(get(h, "Count", &c.value, &d), h);
    EXPECT_EQ(c.value, -123456);
    EXPECT_EQ(d.type, KxTID_INTEGER);
    EXPECT_TRUE(c.intact());

    round_trip<KxWORD>("Wrd", -2, &part_of(h)->wrd);
    round_trip<KxBYTE>("Byt", -3, &part_of(h)->byt);

    KxLONG truth = 1;
    EXPECT_EQ(set(h, "Flag", &truth), h);
    EXPECT_EQ(part_of(h)->flag, 1u);

    double f = 2.5;
    EXPECT_EQ(set(h, "Flt", &f), h);
    double fg = 0;
    EXPECT_EQ(get(h, "Flt", &fg), h);
    EXPECT_EQ(fg, 2.5);

    const char *text = "hello";
    EXPECT_EQ(set(h, "Str", &text), h);
    const char *tg = nullptr;
    EXPECT_EQ(get(h, "Str", &tg), h);
    EXPECT_EQ(tg, text);
    EXPECT_EQ(seen().sets, 6);

    // A component after a scalar: the whole value for numbers and strings,
    // nothing for the other types; a set through it writes nothing.
    c.value = 0;
    d = KxTAGNAME{};
    EXPECT_EQ(get(h, "Count.q", &c.value, &d), h);
    EXPECT_EQ(c.value, -123456);
    EXPECT_EQ(d.type, KxTID_INTEGER);
    tg = nullptr;
    EXPECT_EQ(get(h, "Str.x", &tg), h);
    EXPECT_EQ(tg, text);
    KxLONG flag = 77;
    EXPECT_EQ(get(h, "Flag.x", &flag), h);
    EXPECT_EQ(flag, 77);
    EXPECT_EQ(set(h, "Count.q", &count), h);
    EXPECT_EQ(seen().sets, 6);
    EXPECT_TRUE(reports().empty());
}

TEST_F(PathTest, UnsupportedTypesAreReported) {
    double x = 1;
    EXPECT_EQ(get(h, "Ax.x", &x), nullptr);
    EXPECT_EQ(texts(), std::vector<std::string>{"Axis/coordsys not implemented yet"});
    reports().clear();
    const char *s = "new";
    EXPECT_EQ(set(h, "Strs.0", &s), nullptr);
    EXPECT_EQ(texts(), std::vector<std::string>{"Not supported type 12"});
    EXPECT_EQ(part_of(h)->strs[0], nullptr);
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports()[0].source, "kxroot");
}

TEST_F(PathTest, BadPathsFailWithoutWriting) {
    std::string long_name(300, 'P');
    std::string long_index = "Arr." + std::string(120, '1');
    KxLONG v = -5;
    for (const std::string &bad :
         {std::string(), std::string("."), std::string(".Pos"), std::string("Nope"),
          std::string("Pos..x"), long_name, long_name + ".x", long_index}) {
        EXPECT_EQ(get(h, bad.c_str(), &v), nullptr) << bad;
        EXPECT_EQ(set(h, bad.c_str(), &v), nullptr) << bad;
    }
    EXPECT_EQ(v, -5);
    EXPECT_EQ(get(h, nullptr, &v), nullptr);
    EXPECT_EQ(KxGetPubAttr(nullptr, nullptr, "Pos", nullptr, &v), nullptr);
    // A path naming an attribute that the object does not publish fails
    // without a report.
    EXPECT_TRUE(reports().empty());
    // No descriptor out is asked for: the value still arrives.
    part_of(h)->pos = {1, 2, 3};
    double y = 0;
    EXPECT_EQ(get(h, "Pos.y", &y, nullptr), h);
    EXPECT_EQ(y, 2.0);
}

// A path that leads through an object back to itself ends at a bounded
// depth instead of running the stack out.
TEST_F(PathTest, DepthIsBounded) {
    part_of(h)->child = h;
    auto through = [](int n) {
        std::string p;
        for (int i = 0; i < n; ++i) p += "Child.";
        return p + "Name";
    };
    const char *name = nullptr;
    EXPECT_EQ(get(h, through(100).c_str(), &name), h);
    EXPECT_STREQ(name, "h");
    name = nullptr;
    EXPECT_EQ(get(h, through(5000).c_str(), &name), nullptr);
    EXPECT_EQ(name, nullptr);
    part_of(h)->child = nullptr;
}
