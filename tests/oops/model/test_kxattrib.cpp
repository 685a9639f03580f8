// The attribute class: its descriptor (with a name of its own) and value on
// creation, set and get; a descriptor set from the object's own copy; copies
// that own their names.
#include "oops_fixture.h"

#include <cstring>
#include <string>

namespace {

struct AttribTest : OopsTest {
    void SetUp() override {
        OopsTest::SetUp();
        ASSERT_EQ(KxRegisterAttributeClass(&app), 1);
    }

    static KxTAGNAME descriptor(KxOBJ o) {
        KxTAGNAME d{};
        EXPECT_EQ(KxGetAttrs(o, KxATA_Descriptor, &d, KxTAG_END), 0u);
        return d;
    }
    static KxTAGDATA value(KxOBJ o) {
        KxTAGDATA v = 0;
        EXPECT_EQ(KxGetAttrs(o, KxATA_Value, &v, KxTAG_END), 0u);
        return v;
    }
};

KxTAGNAME named(const char *name, KxULONG tag) {
    KxTAGNAME d{};
    d.name = name;
    d.tag = tag;
    d.type = KxTID_INTEGER;
    d.flags = KxTNF_READONLY;
    d.index = -1;
    return d;
}

} // namespace

TEST_F(AttribTest, DescriptorAndValue) {
    char width[] = "Width";
    KxTAGNAME w = named(width, 4242);
    KxOBJ o = KxObjectCreate(KxATTRIB_CLID, KxRA_Name, "attr", KxATA_Descriptor, &w, KxATA_Value,
                             5, KxTAG_END);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->name, "attr");
    EXPECT_EQ(value(o), 5u);
    // The name is the object's own copy: the caller's text may change.
    std::strcpy(width, "Other");
    KxTAGNAME d = descriptor(o);
    EXPECT_STREQ(d.name, "Width");
    EXPECT_NE(d.name, width);
    EXPECT_EQ(d.tag, 4242u);
    EXPECT_EQ(d.type, KxTID_INTEGER);
    EXPECT_EQ(d.flags, KxTNF_READONLY);
    EXPECT_EQ(d.index, -1);

    // The value is a whole word.
    KxSetAttrs(o, KxATA_Value, -1, KxTAG_END);
    EXPECT_EQ(value(o), ~KxTAGDATA{0});
    KxSetAttrs(o, KxATA_Value, o, KxTAG_END);
    EXPECT_EQ(value(o), reinterpret_cast<KxTAGDATA>(o));

    // Another descriptor replaces the first, name and all.
    KxTAGNAME h = named("Height", 4343);
    EXPECT_EQ(KxSetAttrs(o, KxATA_Descriptor, &h, KxTAG_END), 0u);
    EXPECT_STREQ(descriptor(o).name, "Height");
    EXPECT_EQ(descriptor(o).tag, 4343u);
    // A null address gets nothing and breaks nothing.
    EXPECT_EQ(KxGetAttrs(o, KxATA_Descriptor, nullptr, KxATA_Value, nullptr, KxTAG_END), 0u);
    KxObjectDelete(o);
    EXPECT_TRUE(reports().empty());
}

// The descriptor that GET hands out carries the object's own name copy;
// setting it back must copy that name before the old copy is freed.
TEST_F(AttribTest, OwnDescriptorSetBack) {
    KxTAGNAME w = named("Width", 1);
    KxOBJ o = KxObjectCreate(KxATTRIB_CLID, KxATA_Descriptor, &w, KxTAG_END);
    KxTAGNAME own = descriptor(o);
    own.tag = 2;
    EXPECT_EQ(KxSetAttrs(o, KxATA_Descriptor, &own, KxTAG_END), 0u);
    KxTAGNAME d = descriptor(o);
    EXPECT_STREQ(d.name, "Width");
    EXPECT_EQ(d.tag, 2u);
    // A null descriptor clears it.
    EXPECT_EQ(KxSetAttrs(o, KxATA_Descriptor, nullptr, KxTAG_END), 0u);
    d = descriptor(o);
    EXPECT_EQ(d.name, nullptr);
    EXPECT_EQ(d.tag, 0u);
    KxObjectDelete(o);
}

TEST_F(AttribTest, CopyOwnsItsName) {
    KxTAGNAME w = named("Width", 1);
    KxOBJ o = KxObjectCreate(KxATTRIB_CLID, KxATA_Descriptor, &w, KxATA_Value, 9, KxTAG_END);
    auto copy = reinterpret_cast<KxOBJ>(KxSendMsgA(o, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(descriptor(copy).name, descriptor(o).name);
    KxObjectDelete(o);
    EXPECT_STREQ(descriptor(copy).name, "Width");
    EXPECT_EQ(value(copy), 9u);
    KxObjectDelete(copy);
}

TEST_F(AttribTest, OtherItemsGoToTheRoot) {
    KxOBJ o = KxObjectCreate(KxATTRIB_CLID, KxTAG_END);
    const char *name = nullptr;
    KxTAG items[] = {{KxATA_Value, 3}, {KxRA_Name, reinterpret_cast<KxTAGDATA>("n")},
                     {KxATTRNUM(KxATTRIB_CLID, 9), 0}, {KxTAG_END, 0}};
    EXPECT_EQ(KxSendMsgA(o, KxRM_SET, 0, 0, items), reinterpret_cast<KxTAGDATA>(&items[2]));
    EXPECT_EQ(KxGetAttrs(o, KxRA_Name, &name, KxTAG_END), 0u);
    EXPECT_STREQ(name, "n");
    EXPECT_EQ(value(o), 3u);
    EXPECT_EQ(reports().size(), 1u); // the undefined attribute
    KxObjectDelete(o);
}
