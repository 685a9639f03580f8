// Value type ids: sizes, components, component types and names.
#include "kxtypids.h"

#include <gtest/gtest.h>

#include <string>

TEST(KxTypeIds, NumericPropertiesTable) {
    struct Case {
        KxULONG type;
        int size, components, component_type;
    };
    // For types made of parts, the size is the number of components times the size of the
    // component type: KxTID_WORD3 has 3 * 2 = 6 bytes and KxTID_COORDSYS 12 * 8 = 96. Component
    // types are numbered as in the rows of the simple types. Ids without a value layout give 0
    // three times.
    const Case cases[] = {
        {0, 0, 0, 0},
        {KxTID_INTEGER, 4, 1, 1},
        {KxTID_FLOAT, 8, 1, 2},
        {KxTID_WORD, 2, 1, 3},
        {KxTID_BYTE, 1, 1, 4},
        {KxTID_LASTSIMPLETYPE, 0, 0, 0},
        {KxTID_COLOR_RGBA, 32, 4, 2},
        {KxTID_BYTECOLOR_RGBA, 4, 4, 4},
        {KxTID_COLOR_RGB, 24, 3, 2},
        {KxTID_BYTECOLOR_RGB, 3, 3, 4},
        {KxTID_VECTOR, 24, 3, 2},
        {KxTID_VECTOR4, 32, 4, 2},
        {KxTID_STRING, 1, 1, 0},
        {KxTID_WORD3, 6, 3, 3},
        {KxTID_WORD4, 8, 4, 3},
        {KxTID_INTEGER3, 12, 3, 1},
        {KxTID_INTEGER4, 16, 4, 1},
        {KxTID_BOOLEAN, 1, 1, 4},
        {KxTID_CURVE, 0, 0, 0},
        {KxTID_AXIS, 48, 6, 2},
        {KxTID_COORDSYS, 96, 12, 2},
        {KxTID_ENUM, 0, 0, 0},
        {KxTID_OBJECT, 0, 0, 0},
        {KxTID_LAST, 0, 0, 0},
        {0xFFFFFFFFu, 0, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KxSizeofType(c.type), c.size) << c.type;
        EXPECT_EQ(KxSubChannelCountOfType(c.type), c.components) << c.type;
        EXPECT_EQ(KxSubTypeOf(c.type), c.component_type) << c.type;
    }
}

TEST(KxTypeIds, AssignCopiesTheTypeSize) {
    // The destination has one double more than the 96 bytes of a KxTID_COORDSYS. It keeps its -1
    // only if the copy ends after the twelfth.
    double src[12], dst[13];
    for (int i = 0; i < 12; ++i) src[i] = i + 0.5;
    for (double &d : dst) d = -1;
    EXPECT_EQ(KxAssignType(dst, src, KxTID_COORDSYS), 96);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(dst[i], src[i]);
    EXPECT_EQ(dst[12], -1);
    char c = 'x', d = 'y';
    EXPECT_EQ(KxAssignType(&d, &c, KxTID_BOOLEAN), 1);
    EXPECT_EQ(d, 'x');
    // An object type has size 0, so nothing is copied and a null source is accepted.
    EXPECT_EQ(KxAssignType(&d, nullptr, KxTID_OBJECT), 0);
}

TEST(KxTypeIds, TypeTexts) {
    struct Case {
        KxULONG type;
        const char *text;
        int result;
    };
    const Case cases[] = {
        {KxTID_INTEGER, "int ", 1},     {KxTID_FLOAT, "float ", 1},    {KxTID_COLOR_RGBA, "float ", 1},
        {KxTID_VECTOR4, "vect ", 1},    {KxTID_STRING, "string ", 1},  {KxTID_INTEGER3, "int3 ", 1},
        {KxTID_BOOLEAN, "bool ", 1},    {KxTID_CURVE, "object ", 1},   {KxTID_OBJECT, "object ", 1},
        {KxTID_COORDSYS, "coordsys ", 1}, {KxTID_LASTSIMPLETYPE, "??? ", 0}, {KxTID_ENUM, "??? ", 0},
        {0, "??? ", 0},                 {KxTID_LAST, "??? ", 0},
    };
    for (const Case &c : cases) {
        // The text already in the buffer must survive, because KxTidToStr appends. The texts end
        // in a space so that more can follow.
        char text[64] = "pre:";
        EXPECT_EQ(KxTidToStr(text, c.type), c.result) << c.type;
        EXPECT_EQ(std::string(text), std::string("pre:") + c.text) << c.type;
    }
}

TEST(KxTypeIds, ComponentNames) {
    struct Case {
        KxULONG type;
        int index;
        const char *text;
        int result;
    };
    // An index outside the components gives an empty text but still counts as success, as with
    // index 4 of KxTID_VECTOR4. A negative index does so even for type 0, which fails with index
    // 0.
    const Case cases[] = {
        {KxTID_VECTOR4, 3, "w", 1},  {KxTID_VECTOR4, 4, "", 1},     {KxTID_VECTOR, 0, "x", 1},
        {KxTID_COLOR_RGB, 2, "b", 1}, {KxTID_BYTECOLOR_RGBA, 3, "a", 1}, {KxTID_INTEGER4, 1, "y", 1},
        {KxTID_FLOAT, 0, "", 1},     {KxTID_COORDSYS, 0, "", 1},    {0, -1, "", 1},
        {0, 0, "??? ", 0},           {KxTID_LASTSIMPLETYPE, 0, "??? ", 0}, {KxTID_OBJECT, 0, "??? ", 0},
        {KxTID_VECTOR, -2, "", 1},
    };
    for (const Case &c : cases) {
        char text[64] = "";
        EXPECT_EQ(KxSubTidToStr(text, c.type, c.index), c.result) << c.type << "/" << c.index;
        EXPECT_STREQ(text, c.text) << c.type << "/" << c.index;
    }
}
