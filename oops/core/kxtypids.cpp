// Value types: sizes, components and names.
#include "kxtypids.h"

#include <cstring>

namespace {

// Sizes are in bytes and component_type is itself a type id. In rows with several components, size
// is components times the component's size: KxTID_VECTOR has 3 of 8 bytes, 24.
struct TypeInfo {
    int size;
    int components;
    int component_type;
    const char *text;
    const char *const *component_names; // null: none
};

const char *const rgba[] = {"r", "g", "b", "a"};
const char *const xyzw[] = {"x", "y", "z", "w"};

// Indexed by type id; row 0 stands for every id outside the table.
const TypeInfo types[] = {
    {0, 0, 0, "??? ", nullptr},         // 0
    {4, 1, 1, "int ", nullptr},         // KxTID_INTEGER
    {8, 1, 2, "float ", nullptr},       // KxTID_FLOAT
    {2, 1, 3, "word ", nullptr},        // KxTID_WORD
    {1, 1, 4, "byte ", nullptr},        // KxTID_BYTE
    {0, 0, 0, "??? ", nullptr},         // KxTID_LASTSIMPLETYPE
    {32, 4, 2, "float ", rgba},         // KxTID_COLOR_RGBA
    {4, 4, 4, "byte ", rgba},           // KxTID_BYTECOLOR_RGBA
    {24, 3, 2, "float ", rgba},         // KxTID_COLOR_RGB
    {3, 3, 4, "byte ", rgba},           // KxTID_BYTECOLOR_RGB
    {24, 3, 2, "vect ", xyzw},          // KxTID_VECTOR
    {32, 4, 2, "vect ", xyzw},          // KxTID_VECTOR4
    {1, 1, 0, "string ", nullptr},      // KxTID_STRING
    {6, 3, 3, "word ", xyzw},           // KxTID_WORD3
    {8, 4, 3, "word ", xyzw},           // KxTID_WORD4
    {12, 3, 1, "int3 ", xyzw},          // KxTID_INTEGER3
    {16, 4, 1, "int4 ", xyzw},          // KxTID_INTEGER4
    {1, 1, 4, "bool ", nullptr},        // KxTID_BOOLEAN
    {0, 0, 0, "object ", nullptr},      // KxTID_CURVE
    {48, 6, 2, "axis ", nullptr},       // KxTID_AXIS
    {96, 12, 2, "coordsys ", nullptr},  // KxTID_COORDSYS
    {0, 0, 0, "??? ", nullptr},         // KxTID_ENUM
    {0, 0, 0, "object ", nullptr},      // KxTID_OBJECT
};

// The numeric properties are defined for ids 1 to 20.
const TypeInfo &numeric(KxULONG type) {
    // Placeholder rows inside the range hold zeros, so they answer like an unknown id.
    return type >= KxTID_INTEGER && type <= KxTID_COORDSYS ? types[type] : types[0];
}

} // namespace

extern "C" int KxSizeofType(KxULONG type) { return numeric(type).size; }

extern "C" int KxSubChannelCountOfType(KxULONG type) { return numeric(type).components; }

// The answer is a type id, 2 (KxTID_FLOAT) for KxTID_VECTOR, or 0 where the table names no
// component type.
extern "C" int KxSubTypeOf(KxULONG type) { return numeric(type).component_type; }

// Answers the number of bytes copied. A type of size 0 copies nothing and leaves both pointers
// unused; otherwise the two areas must not overlap.
extern "C" int KxAssignType(void *destination, const void *source, KxULONG type) {
    int n = KxSizeofType(type);
    if (n > 0) std::memcpy(destination, source, static_cast<size_t>(n));
    return n;
}

// The name is appended, so text must already be a terminated string with room for up to 9 more
// characters ("coordsys ") and the terminator.
extern "C" int KxTidToStr(char *text, KxULONG type) {
    // These two ids lie inside the range but have placeholder rows; excluding them makes the
    // answer 0.
    bool known = type >= KxTID_INTEGER && type <= KxTID_OBJECT && type != KxTID_LASTSIMPLETYPE &&
                 type != KxTID_ENUM;
    std::strcat(text, known ? types[type].text : "??? ");
    return known ? 1 : 0;
}

extern "C" int KxSubTidToStr(char *text, KxULONG type, int index) {
    // -1 asks for no component: nothing is appended, and the answer is 1 even for an unknown type.
    if (index == -1) return 1;
    if (type < KxTID_INTEGER || type > KxTID_COORDSYS || type == KxTID_LASTSIMPLETYPE) {
        std::strcat(text, "??? ");
        return 0;
    }
    const char *const *names = types[type].component_names;
    // The bound is the length of the name arrays. KxTID_VECTOR with index 1 appends "y"; a type
    // without names or an index outside 0 to 3 appends nothing and still answers 1.
    if (names && index >= 0 && index < 4) std::strcat(text, names[index]);
    return 1;
}
