// Public attribute descriptors along a class chain.
#include "oops_fixture.h"

namespace {

// A class that publishes two object attributes of its own.
constexpr KxCLID kPublisher = 9100;
// The two Item rows share one tag and differ only in their index, 2 and 3, so a lookup by tag and
// index must look past the first row to find index 3. The empty last row, with its null name,
// closes the table.
const KxTAGNAME publisher_table[] = {
    {"Size", KxATTRNUM(kPublisher, 0), KxTID_FLOAT, 0, 1, 0.0, 10.0, KxTNS_NONE, nullptr, nullptr,
     0, 0, 0, 0},
    {"Item", KxATTRNUM(kPublisher, 1), KxTID_INTEGER, KxTNF_INDEXED, 0, 0, 0, 0, nullptr, nullptr,
     2, 0, 0, 0},
    {"Item", KxATTRNUM(kPublisher, 1), KxTID_INTEGER, KxTNF_INDEXED, 0, 0, 0, 0, nullptr, nullptr,
     3, 0, 0, 0},
    {},
};

// The four messages that depend on the class's own table go to KxPublishedAttrs together with
// publisher_table. Any other message, including the searches by tag or by index, goes on to
// level_dispatch.
KxTAGDATA publisher_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                             KxTAG *tags) {
    switch (msg) {
    case KxRM_MAKETAGLIST:
    case KxRM_FREETAGLIST:
    case KxRM_NAMEFORTAG:
    case KxRM_FINDTAGDESCRBYNAME:
        return KxPublishedAttrs(cl, obj, msg, p1, p2, tags, publisher_table);
    default: return level_dispatch(cl, obj, msg, p1, p2, tags);
    }
}

// The last argument of a message doubles as the pointer to its list, descriptor or character
// buffer, hence the cast to KxTAG.
KxTAG *arg(void *p) { return reinterpret_cast<KxTAG *>(p); }
KxTAGDATA w(const void *p) { return reinterpret_cast<KxTAGDATA>(p); }

class DescriptorTest : public OopsTest {
  protected:
    // The two objects differ in their class chain: plain has no class with a table between itself
    // and the root, while published has kPublisher above its own class.
    KxOBJ plain = nullptr, published = nullptr;
    void SetUp() override {
        OopsTest::SetUp();
        // The classes are created from the root downwards, because each one names the one before
        // it as its superclass.
        ASSERT_NE(level(0, 9000), nullptr);
        ASSERT_NE(KxClassCreate(9000, kPublisher, publisher_dispatch, 8, KxTAG_END), nullptr);
        ASSERT_NE(level(kPublisher, 9200), nullptr); // publishes nothing of its own
        plain = KxObjectCreate(9000, KxTAG_END);
        published = KxObjectCreate(9200, KxTAG_END);
    }
    void TearDown() override {
        KxObjectDelete(plain);
        KxObjectDelete(published);
        OopsTest::TearDown();
    }
};

// The walk stops at the node whose next is null, which is the list's own end marker and carries no
// table. An empty list therefore gives an empty vector. The order of the result is the order of
// the nodes.
std::vector<const KxTAGNAME *> tables(KxLIST *list) {
    std::vector<const KxTAGNAME *> out;
    for (KxNODE *n = list->head; n->next; n = n->next)
        out.push_back(reinterpret_cast<KxTAGLISTNODE *>(n)->tagsarray);
    return out;
}

} // namespace

TEST_F(DescriptorTest, ListHasOneNodePerPublishingClassRootLast) {
    KxLIST list;
    KxNewList(&list);
    EXPECT_EQ(KxSendMsgA(plain, KxRM_MAKETAGLIST, 0, 0, arg(&list)), 1u);
    ASSERT_EQ(KxNodeCount(&list), 1);
    // This points at the root's table and not at the list node, so the address can still be
    // compared after the list has been freed.
    const KxTAGNAME *root = tables(&list)[0];
    EXPECT_STREQ(root[0].name, "Name");
    EXPECT_STREQ(root[1].name, "Next");
    EXPECT_STREQ(root[2].name, "Previous");
    EXPECT_EQ(root[3].name, nullptr);
    EXPECT_EQ(KxSendMsgA(plain, KxRM_FREETAGLIST, 0, 0, arg(&list)), 1u);
    EXPECT_TRUE(KxIsListEmpty(&list));

    // The same list header is used again without another KxNewList, which works because
    // KxRM_FREETAGLIST left it empty.
    EXPECT_EQ(KxSendMsgA(published, KxRM_MAKETAGLIST, 0, 0, arg(&list)), 1u);
    // The nearest publishing class comes first and the root last. Class 9200 adds no node, so
    // there are two tables for three levels above 9000.
    EXPECT_EQ(tables(&list), (std::vector<const KxTAGNAME *>{publisher_table, root}));
    KxSendMsgA(published, KxRM_FREETAGLIST, 0, 0, arg(&list));
    EXPECT_TRUE(KxIsListEmpty(&list));
}

TEST_F(DescriptorTest, FindByTag) {
    KxTAGNAME d{};
    // With 0 in place of a list, the object searches the tables of its own chain.
    EXPECT_EQ(KxSendMsgA(plain, KxRM_FINDTAGDESCR, KxRA_Next, 0, arg(&d)), 1u);
    EXPECT_STREQ(d.name, "Next");
    EXPECT_EQ(d.type, static_cast<KxULONG>(KxTID_OBJECT));
    EXPECT_EQ(d.flags, KxTNF_READONLY);

    EXPECT_EQ(KxSendMsgA(published, KxRM_FINDTAGDESCR, KxATTRNUM(kPublisher, 0), 0, arg(&d)), 1u);
    EXPECT_STREQ(d.name, "Size");
    EXPECT_EQ(d.maxval, 10.0);
    // The chain of plain does not contain kPublisher, so the tag that published just found is
    // unknown here.
    EXPECT_EQ(KxSendMsgA(plain, KxRM_FINDTAGDESCR, KxATTRNUM(kPublisher, 0), 0, arg(&d)), 0u);

    // A list in hand is searched and left as it is.
    KxLIST list;
    KxNewList(&list);
    KxSendMsgA(published, KxRM_MAKETAGLIST, 0, 0, arg(&list));
    // The object asked is plain, which cannot find Size in its own chain. The answer 1 shows that
    // the search used the list made by published.
    EXPECT_EQ(KxSendMsgA(plain, KxRM_FINDTAGDESCR, KxATTRNUM(kPublisher, 0), w(&list), arg(&d)),
              1u);
    EXPECT_EQ(KxNodeCount(&list), 2);
    KxSendMsgA(published, KxRM_FREETAGLIST, 0, 0, arg(&list));
}

TEST_F(DescriptorTest, FindByNameAndIndex) {
    KxTAGNAME d{};
    // The junk name shows that a search by name overwrites this field with null; the caller
    // already has the name.
    d.name = "junk";
    EXPECT_EQ(KxSendMsgA(plain, KxRM_FINDTAGDESCRBYNAME, w("Next"), 0, arg(&d)), 1u);
    EXPECT_EQ(d.name, nullptr);
    EXPECT_EQ(d.tag, static_cast<KxULONG>(KxRA_Next));
    EXPECT_EQ(d.flags, KxTNF_READONLY);
    // Names are compared with regard to case.
    EXPECT_EQ(KxSendMsgA(plain, KxRM_FINDTAGDESCRBYNAME, w("next"), 0, arg(&d)), 0u);
    EXPECT_EQ(KxSendMsgA(published, KxRM_FINDTAGDESCRBYNAME, w("Size"), 0, arg(&d)), 1u);
    EXPECT_EQ(d.tag, KxATTRNUM(kPublisher, 0));
    // Name is not in publisher_table, so the search has to go on up to the root's table.
    EXPECT_EQ(KxSendMsgA(published, KxRM_FINDTAGDESCRBYNAME, w("Name"), 0, arg(&d)), 1u);
    EXPECT_EQ(d.tag, static_cast<KxULONG>(KxRA_Name));

    // The tag goes in the first word and the index in the second. Index 3 matches the second Item
    // row, and index 4 matches neither.
    EXPECT_EQ(KxSendMsgA(published, KxRM_FINDINDEXEDTAGDESCR, KxATTRNUM(kPublisher, 1), 3, arg(&d)),
              1u);
    EXPECT_EQ(d.index, 3);
    EXPECT_EQ(KxSendMsgA(published, KxRM_FINDINDEXEDTAGDESCR, KxATTRNUM(kPublisher, 1), 4, arg(&d)),
              0u);
}

TEST_F(DescriptorTest, NamesForTags) {
    char buffer[64] = "";
    // Success is answered with the address of the caller's buffer, and a tag without a name with
    // 0.
    EXPECT_EQ(KxSendMsgA(plain, KxRM_NAMEFORTAG, KxRA_Name, 0, arg(buffer)), w(buffer));
    EXPECT_STREQ(buffer, "Name");
    EXPECT_EQ(KxSendMsgA(published, KxRM_NAMEFORTAG, KxATTRNUM(kPublisher, 0), 0, arg(buffer)),
              w(buffer));
    EXPECT_STREQ(buffer, "Size");
    EXPECT_EQ(KxSendMsgA(plain, KxRM_NAMEFORTAG, KxATTRNUM(kPublisher, 0), 0, arg(buffer)), 0u);
    // An index of 99 does not keep the root's Previous from being found by its tag.
    EXPECT_EQ(KxSendMsgA(published, KxRM_NAMEFORINDEXEDTAG, KxRA_Previous, 99, arg(buffer)),
              w(buffer));
    EXPECT_STREQ(buffer, "Previous");
    // The failed lookup above is an ordinary answer and enters no report.
    EXPECT_TRUE(reports().empty());
}

namespace {

// A class that hands the protocol a null table: it publishes nothing.
constexpr KxCLID kNullPublisher = 9300;
KxTAGDATA null_publisher_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                  KxTAG *tags) {
    switch (msg) {
    case KxRM_MAKETAGLIST:
    case KxRM_FREETAGLIST:
    case KxRM_NAMEFORTAG:
    case KxRM_FINDTAGDESCRBYNAME:
        return KxPublishedAttrs(cl, obj, msg, p1, p2, tags, nullptr);
    default: return level_dispatch(cl, obj, msg, p1, p2, tags);
    }
}

} // namespace

// A message without its list, buffer or descriptor answers 0 at every level
// and touches nothing; a null table is an empty one.
TEST_F(DescriptorTest, NullListBufferOrTable) {
    // Each row is sent with a null last argument. The rows for Size and Name ask for attributes of
    // different levels, so neither kPublisher nor the root may write through the null pointer.
    const struct {
        KxULONG msg;
        KxTAGDATA p1, p2;
    } cases[] = {
        {KxRM_MAKETAGLIST, 0, 0},
        {KxRM_FREETAGLIST, 0, 0},
        {KxRM_NAMEFORTAG, KxATTRNUM(kPublisher, 0), 0},
        {KxRM_NAMEFORTAG, KxRA_Name, 0},
        {KxRM_FINDTAGDESCRBYNAME, w("Size"), 0},
        {KxRM_FINDTAGDESCRBYNAME, w("Name"), 0},
        {KxRM_FINDTAGDESCR, KxRA_Name, 0},
        {KxRM_FINDINDEXEDTAGDESCR, KxATTRNUM(kPublisher, 1), 3},
        {KxRM_NAMEFORINDEXEDTAG, KxRA_Name, 0},
    };
    for (KxOBJ obj : {plain, published})
        for (const auto &c : cases)
            EXPECT_EQ(KxSendMsgA(obj, c.msg, c.p1, c.p2, nullptr), 0u) << c.msg << " " << c.p1;

    ASSERT_NE(KxClassCreate(9000, kNullPublisher, null_publisher_dispatch, 8, KxTAG_END), nullptr);
    KxOBJ none = KxObjectCreate(kNullPublisher, KxTAG_END);
    KxLIST list;
    KxNewList(&list);
    EXPECT_EQ(KxSendMsgA(none, KxRM_MAKETAGLIST, 0, 0, arg(&list)), 1u);
    // The null table still gets a node of its own, so a reader of the list must expect a null
    // tagsarray.
    ASSERT_EQ(KxNodeCount(&list), 2);
    EXPECT_EQ(tables(&list)[0], nullptr);
    KxTAGNAME d{};
    // The search has to step over the null table in the first node to reach Name in the root's
    // table.
    EXPECT_EQ(KxSendMsgA(none, KxRM_FINDTAGDESCR, KxRA_Name, w(&list), arg(&d)), 1u);
    EXPECT_STREQ(d.name, "Name");
    EXPECT_EQ(KxSendMsgA(none, KxRM_FREETAGLIST, 0, 0, arg(&list)), 1u);
    EXPECT_TRUE(KxIsListEmpty(&list));
    EXPECT_EQ(KxSendMsgA(none, KxRM_FINDTAGDESCRBYNAME, w("Size"), 0, arg(&d)), 0u);
    EXPECT_EQ(KxSendMsgA(none, KxRM_FINDTAGDESCRBYNAME, w("Next"), 0, arg(&d)), 1u);
    char buffer[16] = "";
    EXPECT_EQ(KxSendMsgA(none, KxRM_NAMEFORTAG, KxRA_Previous, 0, arg(buffer)), w(buffer));
    EXPECT_STREQ(buffer, "Previous");
    // This object belongs to the test alone; TearDown deletes only plain and published.
    KxObjectDelete(none);
}
