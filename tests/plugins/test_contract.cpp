// What the plug-ins rely on of the kernel, used as a plug-in uses it: only
// the public headers, the numbers as the plug-ins write them, and each
// function's answer as the plug-ins read it.  Built with hidden visibility,
// like a plug-in.
#include "file_fixture.h"
#include "kxcolor.h"
#include "kxiff.h"
#include "kxmatrix.h"
#include "kxobjio.h"
#include "kxtypids.h"
#include "kxvector.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// The numbers the plug-ins write as literals.
static_assert(KxRM_CREATE == 0 && KxRM_DELETE == 1 && KxRM_SETCLATTR == 2 && KxRM_GETCLATTR == 3 &&
              KxRM_SET == 4 && KxRM_GET == 5 && KxRM_READ == 6 && KxRM_WRITE == 7 &&
              KxRM_UPDATE == 8 && KxRM_REF == 9 && KxRM_UNREF == 10 && KxRM_MAKETAGLIST == 15 &&
              KxRM_FREETAGLIST == 16 && KxRM_NAMEFORTAG == 17 && KxRM_COPY == 19 &&
              KxRM_ASSIGN == 20 && KxRM_FINDTAGDESCRBYNAME == 34 && KxRM_GETPUBATTR == 35 &&
              KxRM_SETPUBATTR == 36);
static_assert(KxRCM_FREECLASS == 24 && KxRCM_GETSTR == 25 && KxRCM_FREECACHE == 27);
static_assert(KxRCA_Name == 502 && KxRCA_Version == 507 && KxRCA_ClassAttrs == 510 &&
              KxRCA_Description == 546 && KxRCA_Organization == 547 && KxRCA_Library == 548);
static_assert(KxRA_Hook == 511 && KxRA_Error == 512 && KxRA_Name == 513 && KxRA_FileObject == 517 &&
              KxRA_SysObject == 518 && KxRA_HookData == 523 && KxRA_ClidVersionTagList == 531 &&
              KxRA_Icon == 545);
// A zero identifier ends a tag list, so a plug-in may close one with a plain 0; identifier 1 leads
// on to another list.
static_assert(KxTAG_END == 0 && KxTAG_MORE == 1 && KxMEMF_CLEAR == 0x10000);
static_assert(KxAPP_ERROR == 0 && KxAPP_WARNING == 1 && KxAPP_INFO == 2 && KxAPP_DEBUG == 3);
// Message numbers start at the class id times 1000: 596 gives 596000 here, and below 5 gives 5000
// and 127 gives 127000.
static_assert(KxERRDB_CLID == 596 && KxEDM_REGISTERERROR == 596000 && KxFILE_CLID == 5 &&
              KxIFF_CLID == 127);
static_assert(KxFM_READ == 5000 && KxFM_READLONG == 5001 && KxFM_READWORD == 5002 &&
              KxFM_READFLOAT == 5003 && KxFM_READSTR == 5004 && KxFM_WRITE == 5005 &&
              KxFM_WRITELONG == 5006 && KxFM_WRITEWORD == 5007 && KxFM_WRITEFLOAT == 5008 &&
              KxFM_WRITESTR == 5009 && KxFM_SEEK == 5010 && KxFM_TELL == 5012 &&
              KxFM_GETS == 5013 && KxFM_SCAN == 5014 && KxFM_WRITEFLOAT32 == 5025 &&
              KxFM_READFLOAT32 == 5026);
static_assert(KxFA_Name == 5501 && KxFA_Mode == 5502 && KxFA_Length == 5503 &&
              KxFA_Buffer == 5504 && KxFA_Whence == 5505 && KxFA_Offset == 5506 &&
              KxFA_ScanArg == 5509 && KxFA_Actual == 5514);
// Error numbers overlap attribute identifiers: 5501 is both KxFERR_NOENT and KxFA_Name, so a
// number has a meaning only together with the place it was read from.
static_assert(KxFERR_NOENT == 5501 && KxFERR_ACCESS == 5502 && KxFERR_ISDIR == 5503 &&
              KxFERR_ROFS == 5504 && KxFERR_TRUNCATED == 5505 && KxFERR_TOOBIG == 5506 &&
              KxFERR_NOSPACE == 5507 && KxFERR_UNKNOWN == 5508);
static_assert(KxIFFM_BEGINREAD == 127000 && KxIFFM_ENDREAD == 127001 && KxIFFM_SKIP == 127004 &&
              KxIFFA_Id == 127500 && KxIFFA_Type == 127501 && KxIFFA_ByteOrder == 127502 &&
              KxIFFERR_CORRUPTED == 127502);

// The descriptor fields the plug-ins fill.
constexpr KxTAGNAME kDescriptor{"Size", 9000501, KxTID_INTEGER, 0, 1, 1.0, 10.0, 0, nullptr, nullptr, 0, 0, 0, 0};
// The initialisers are positional. A field inserted ahead of these two would shift the fifth and
// seventh values and stop the build.
static_assert(kDescriptor.maxmin_defined == 1 && kDescriptor.maxval == 10.0);

// The instance data of class 9000. An object gets it because the class is created with
// sizeof(Part), and it starts out zeroed.
struct Part {
    KxTAGDATA a, b;
};

// The log shared by the dispatcher and the tests. It outlives a single test, so SetUp empties it.
std::vector<std::string> &seen() {
    static std::vector<std::string> s;
    return s;
}

// A class as a plug-in writes one: own part, attributes 9000500 and
// 9000501, everything else passed up; records the lists its superclass
// chain receives.
KxTAGDATA plugin_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                          KxTAG *tags) {
    // The number is built from the class whose level is running, so one function can serve both
    // 9000 and 9002, each level answering only its own messages.
    if (msg == KxMSGNUM(cl->object.clid, 0)) {
        seen().push_back("class message " + std::to_string(p1) + " " + std::to_string(p2) +
                         (obj == &cl->object ? " to the record" : " to an object"));
        return 1;
    }
    // Tells a null pointer from a list that holds nothing but its end mark, which a superclass
    // would otherwise see as the same absence of items.
    if (msg == KxMSGNUM(cl->object.clid, 1)) {
        seen().push_back(tags ? (tags->ident == KxTAG_END ? "empty list" : "list") : "null");
        return 1;
    }
    // The attributes are the first level's own part.
    if (KxIsClassRecord(obj) || (msg != KxRM_SET && msg != KxRM_GET) || cl->object.clid != 9000)
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    // Reached only at the level of class 9000, the one created with room for a Part; class 9002 is
    // created with size 0 and has no part to fetch.
    auto *part = static_cast<Part *>(KxInstData(cl, obj));
    // The callback's result tells the walk whether this class dealt with the tag; false leaves it
    // to the superclass.
    return kx::walk_attrs(cl, obj, msg, tags, [&](KxTAG *t) {
        KxTAGDATA *field = t->ident == 9000500 ? &part->a : t->ident == 9000501 ? &part->b : nullptr;
        if (!field) return false;
        // For a set the tag carries the value itself, for a get the address that receives it. The
        // store is a whole KxTAGDATA wide, so a caller must not pass the address of a smaller
        // variable.
        if (msg == KxRM_SET)
            *field = t->value;
        else
            *reinterpret_cast<KxTAGDATA *>(t->value) = *field;
        return true;
    });
}

// Mixes the object's own class id into the answer, which shows whether the method was handed the
// original object after being found on a superclass.
KxTAGDATA method(KxOBJ obj, KxTAGDATA p1, KxTAGDATA, KxTAG *) {
    return obj->clid * 10 + p1;
}

class ContractTest : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        seen().clear();
    }
};

} // namespace

TEST_F(ContractTest, ClassesAreFoundCreatedAndAsked) {
    // Holds only while nothing earlier in the process has left class 9000 registered.
    EXPECT_EQ(KxClassFind(9000), nullptr);
    EXPECT_EQ(KxClassFind(KxCLASS_TABLE_SIZE * 100), nullptr);
    // Class tags are set in order, a later one replacing an earlier one.
    KxCLASS *cl = KxClassCreate(KxROOT_CLID, 9000, plugin_dispatch, sizeof(Part), KxRCA_Name,
                                "kxmodule", KxRCA_Name, "Display name", KxRCA_Version, 3,
                                KxRCA_Description, "desc", KxRCA_Organization, "Tarnwell",
                                KxRCA_Library, "kxlib", KxTAG_END);
    ASSERT_NE(cl, nullptr);
    EXPECT_EQ(KxClassFind(9000), cl);
    // Repeating a registration with the same superclass, dispatcher and size answers the existing
    // record, so a library may register twice.
    EXPECT_EQ(KxClassCreate(KxROOT_CLID, 9000, plugin_dispatch, sizeof(Part), KxTAG_END), cl)
        << "the same registration again";
    // The complaint goes to standard output, so capturing has to begin before the call. Only the
    // size differs from the first registration, 0 instead of sizeof(Part), and that is enough for
    // a refusal.
    testing::internal::CaptureStdout();
    EXPECT_EQ(KxClassCreate(KxROOT_CLID, 9000, plugin_dispatch, 0, KxTAG_END), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Duplicate class id 9000\n");
    EXPECT_EQ(KxClassCreate(9999, 9001, plugin_dispatch, 0, KxTAG_END), nullptr) << "no superclass";

    const char *name = nullptr;
    KxTAGDATA version = 0;
    KxGetClassAttrs(9000, KxRCA_Name, &name, KxRCA_Version, &version, KxTAG_END);
    EXPECT_STREQ(name, "Display name");
    EXPECT_EQ(name, cl->object.name) << "the class's own text";
    EXPECT_EQ(version, 3u);

    // Sent to the class and not to an instance, the message arrives with the class record as its
    // object.
    EXPECT_EQ(KxSendClassMsg3(9000, KxMSGNUM(9000, 0), 4, 5, KxTAG_END), 1u);
    EXPECT_EQ(seen().back(), "class message 4 5 to the record");
}

TEST_F(ContractTest, ObjectsAreCreatedDrivenAndDeleted) {
    ASSERT_NE(KxClassCreate(KxROOT_CLID, 9000, plugin_dispatch, sizeof(Part), KxTAG_END), nullptr);
    // Class 9002 adds no part of its own; what its objects store lives in the Part of their
    // superclass 9000.
    ASSERT_NE(KxClassCreate(9000, 9002, plugin_dispatch, 0, KxTAG_END), nullptr);
    EXPECT_EQ(KxObjectCreate(9003, KxTAG_END), nullptr);
    char name[] = "mine";
    KxOBJ obj = KxObjectCreate(9002, KxRA_Name, name, KxTAG_END);
    ASSERT_NE(obj, nullptr);
    EXPECT_STREQ(obj->name, "mine");
    EXPECT_NE(obj->name, name) << "a private copy";
    EXPECT_EQ(obj->ref_count, 0u);
    // Both start at 7, so the zeros read back must have been written by the get.
    KxTAGDATA a = 7, b = 7;
    EXPECT_EQ(KxGetAttrs(obj, 9000500, &a, 9000501, &b, KxTAG_END), 0u);
    EXPECT_EQ(a, 0u) << "cleared";
    EXPECT_EQ(b, 0u);
    // The -1 is passed as a plain int through variable arguments and must come back with all bits
    // of a KxTAGDATA set.
    EXPECT_EQ(KxSetAttrs(obj, 9000500, -1, 9000501, 12, KxTAG_END), 0u);
    KxGetAttrs(obj, 9000500, &a, 9000501, &b, KxTAG_END);
    EXPECT_EQ(a, static_cast<KxTAGDATA>(-1));
    EXPECT_EQ(b, 12u);
    EXPECT_NE(KxObjectIsOfKind(obj, 9000), 0u);
    EXPECT_NE(KxObjectIsOfKind(obj, KxROOT_CLID), 0u);
    EXPECT_EQ(KxObjectIsOfKind(obj, KxFILE_CLID), 0u);

    // p1 and p2 travel; an inherit with no items hands the superclass an
    // empty list, not a null one.
    EXPECT_EQ(KxSendMsg3(obj, KxMSGNUM(9002, 0), 1, 2, KxTAG_END), 1u);
    EXPECT_EQ(seen().back(), "class message 1 2 to an object");
    // Inheriting from 9002 enters the chain at its superclass 9000, hence a message number built
    // from 9000.
    EXPECT_EQ(KxInherit(KxClassFind(9002), obj, KxMSGNUM(9000, 1), KxTAG_END), 1u);
    EXPECT_EQ(seen().back(), "empty list");

    // Extension methods are found up the class chain.
    EXPECT_EQ(KxClassAddExtensionMethod(9000, "Twice", method), 1);
    EXPECT_EQ(KxClassAddExtensionMethod(9000, nullptr, method), 0);
    EXPECT_EQ(KxClassAddExtensionMethod(9000, "Null", nullptr), 0);
    EXPECT_EQ(KxClassAddExtensionMethod(9003, "Missing", method), 0);
    // The method is registered on 9000 but receives the 9002 object: 9002 * 10 + 5 = 90025.
    // Passing the defining class instead would give 90005.
    EXPECT_EQ(KxSendEMsg2(obj, "Twice", 5, KxTAG_END), 90025u);
    KxObjectDelete(obj);
}

TEST_F(ContractTest, TagListsMemoryStringsAndLists) {
    KxTAG tail[] = {{9000502, 3}, {KxTAG_END, 0}};
    KxTAG list[] = {{9000500, 1}, {KxTAG_MORE, kx::word(tail)}};
    // KxTagNext moves the pointer it is given, so a separate cursor keeps list usable for the
    // lookups further down.
    KxTAG *cursor = list;
    EXPECT_EQ(KxTagNext(&cursor), &list[0]);
    // The KxTAG_MORE item is followed and never handed out itself.
    EXPECT_EQ(KxTagNext(&cursor), &tail[0]);
    EXPECT_EQ(KxTagNext(&cursor), nullptr);
    KxTAGDATA x = 0, y = 99;
    // One absent tag makes the answer 0 even though the other was found, through the link, and
    // stored. A zero therefore does not mean that nothing was written.
    EXPECT_EQ(KxTagGet(list, 9000502, &x, 9000501, &y, KxTAG_END), 0);
    EXPECT_EQ(x, 3u);
    EXPECT_EQ(y, 99u) << "absent: left as it was";
    EXPECT_NE(KxTagGet(list, 9000502, &x, KxTAG_END), 0);

    auto *block = static_cast<unsigned char *>(KxAllocMem(3, KxMEMF_CLEAR));
    ASSERT_NE(block, nullptr);
    // Only 3 bytes were asked for; the loop goes beyond them on purpose, relying on the minimum
    // block size.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(block[i], 0) << "at least 8 bytes, cleared";
    // The size given back is the size requested, not the rounded one.
    KxFreeMem(block, 3);

    char *copy = KxStrDup("text");
    EXPECT_STREQ(copy, "text");
    KxStrFree(copy);
    EXPECT_EQ(KxStrDup(nullptr), nullptr);
    KxStrFree(nullptr);
    char dst[8];
    std::memset(dst, 'x', sizeof dst);
    // The limit counts characters without the terminator: 3 writes "abc" and a zero, so the
    // destination needs one byte more than the limit.
    KxStrCpy(dst, "abcdef", 3);
    EXPECT_STREQ(dst, "abc");
    KxStrCpy(dst, "ab", 5);
    EXPECT_STREQ(dst, "ab");

    KxLIST l;
    KxNODE n1{}, n2{};
    // The list must be initialised before its first use. The nodes are the caller's own, here on
    // the stack, and are only linked in.
    KxNewList(&l);
    EXPECT_EQ(KxRemHead(&l), nullptr);
    KxAddTail(&l, &n1);
    KxAddTail(&l, &n2);
    EXPECT_EQ(KxRemHead(&l), &n1);
    EXPECT_EQ(KxRemHead(&l), &n2);

    unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Reverses the first 3 bytes in place, giving 3 2 1 4 5 6 7 8; the second call reverses all
    // eight, so the 8 comes first.
    KxSwap(bytes, 3);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[2], 1);
    KxSwap(bytes, 8);
    EXPECT_EQ(bytes[0], 8);
    // Declarators in one declaration are initialised from left to right, so id1 is certainly drawn
    // before id2.
    KxULONG id1 = KxUniqueId(), id2 = KxUniqueId();
    EXPECT_NE(id1, 0u);
    EXPECT_EQ(id2, id1 + 1);
    EXPECT_TRUE(KxIsAbsolutePath("/a"));
    EXPECT_FALSE(KxIsAbsolutePath("a/b"));
}

TEST_F(ContractTest, ErrorsReachTheHookAndTheDatabase) {
    reports().clear();
    // Sets the source name under which the following Kx_Error is reported.
    KxErrPos("kxplug", 42);
    EXPECT_EQ(Kx_Error("Font %s could not be loaded", "x.ttf"), 0);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].source, "kxplug");
    EXPECT_EQ(reports()[0].text, "Font x.ttf could not be loaded");
    // Without an information object nothing happens.
    KxAppInfo(&app, KxAPP_INFO, "%s", "nobody listens");
    EXPECT_EQ(reports().size(), 1u);

    ASSERT_NE(KxRegisterErrorDatabaseClass(&app), 0);
    // The text travels in the tag list parameter although it is no tag list, hence the casts. A
    // second text for the same number replaces the first.
    EXPECT_EQ(KxSendClassMsgA(KxERRDB_CLID, KxEDM_REGISTERERROR, 9000500, 0,
                              reinterpret_cast<KxTAG *>(const_cast<char *>("first %s"))),
              1u);
    EXPECT_EQ(KxSendClassMsgA(KxERRDB_CLID, KxEDM_REGISTERERROR, 9000500, 0,
                              reinterpret_cast<KxTAG *>(const_cast<char *>("second %s"))),
              1u);
    // Here the number itself takes the place of the tag list, and the answer is a string pointer
    // carried in an integer. The text comes back unformatted, with its %s in place.
    EXPECT_STREQ(reinterpret_cast<const char *>(KxSendClassMsgA(
                     KxERRDB_CLID, KxEDM_GETERRORSTRING, 0, 0,
                     reinterpret_cast<KxTAG *>(KxTAGDATA{9000500}))),
                 "second %s");
    EXPECT_NE(KxClassFind(KxIFF_CLID), nullptr);
    EXPECT_NE(KxClassFind(KxFILE_CLID), nullptr);
}

// Typed values are big-endian in a plain file; an IFF stream with byte
// order 0 reverses typed values only, never KxFM_READ and KxFM_WRITE.
TEST_F(ContractTest, FilesMoveTypedValuesBytesLinesAndFormattedInput) {
    KxOBJ f = KxObjectCreate(KxIFF_CLID, KxFA_Name, "typed.bin", KxFA_Mode, "wb", KxIFFA_ByteOrder, 0,
                             KxTAG_END);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(KxFileCall(f, KxFM_WRITELONG, 0x01020304));
    EXPECT_TRUE(KxFileCall(f, KxFM_WRITEWORD, 0x0506));
    EXPECT_TRUE(write(f, "\x07\x08"));
    // Deleting the object closes the file, so its bytes are compared only afterwards.
    KxObjectDelete(f);
    EXPECT_EQ(kxtest::read_file("typed.bin"), "\x04\x03\x02\x01\x06\x05\x07\x08");

    // Six binary bytes, a line of 9, "12 34" and two bytes more, 22 in all. The steps below
    // consume them in this order, each starting where the one before stopped.
    kxtest::write_file("plain.bin", std::string("\x01\x02\x03\x04\x05\x06", 6) + "line one\n12 34\nS");
    f = open("plain.bin", "rb");
    ASSERT_NE(f, nullptr);
    KxLONG l = 0;
    KxWORD w = 0;
    EXPECT_TRUE(KxFileCall(f, KxFM_READLONG, &l));
    EXPECT_TRUE(KxFileCall(f, KxFM_READWORD, &w));
    EXPECT_EQ(l, 0x01020304);
    EXPECT_EQ(w, 0x0506);
    EXPECT_EQ(tell(f), 6u);
    char line[32];
    EXPECT_NE(KxSendMsg(f, KxFM_GETS, KxFA_Buffer, line, KxFA_Length, sizeof line, KxTAG_END), 0u);
    EXPECT_STREQ(line, "line one\n");
    int a = 0, b = 0;
    // The answer is the number of values converted. KxFA_ScanArg is repeated, and its order
    // matches that of the conversions.
    EXPECT_EQ(static_cast<int>(KxSendMsg2(f, KxFM_SCAN, "%d %d", KxFA_ScanArg, &a, KxFA_ScanArg, &b,
                                          KxTAG_END)),
              2);
    EXPECT_EQ(a + b, 46);
    char rest[4] = {};
    KxULONG actual = 0;
    // A short read answers 0 yet still delivers what was there: the newline and the S left after
    // the scan, counted in actual.
    EXPECT_EQ(KxSendMsg(f, KxFM_READ, KxFA_Buffer, rest, KxFA_Length, 4, KxFA_Actual, &actual,
                        KxTAG_END),
              0u)
        << "fewer bytes than asked";
    EXPECT_EQ(actual, 2u);
    EXPECT_EQ(error_of(f), KxFERR_TRUNCATED);
    EXPECT_EQ(seek(f, 0, 0), 0u);
    EXPECT_EQ(tell(f), 0u);
    KxObjectDelete(f);

    KxULONG error = 0;
    // No object remains to be asked after a failed creation, so the error number comes back
    // through the caller's variable.
    EXPECT_EQ(open("missing.bin", "rb", &error), nullptr);
    EXPECT_EQ(error, KxFERR_NOENT);
}

TEST_F(ContractTest, StoredObjectsLoadBackWithTheirVersions) {
    ASSERT_NE(KxClassCreate(KxROOT_CLID, 9000, plugin_dispatch, sizeof(Part), KxRCA_Version, 2,
                            KxTAG_END),
              nullptr);
    KxOBJ obj = KxObjectCreate(9000, KxRA_Name, "stored", KxTAG_END);
    ASSERT_NE(obj, nullptr);
    KxOBJ f = open("obj.bin", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_NE(KxObjectSave(obj, KxRA_FileObject, f, KxTAG_END), 0u);
    KxObjectDelete(f);
    KxObjectDelete(obj);
    f = open("obj.bin", "rb");
    ASSERT_NE(f, nullptr);
    // The call does not name class 9000; it is found from the stored data, so the class must be
    // registered before loading.
    KxOBJ back = KxObjectLoad(nullptr, KxRA_FileObject, f, KxTAG_END);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->clid, 9000u);
    EXPECT_STREQ(back->name, "stored");
    KxObjectDelete(back);
    KxObjectDelete(f);
    // An entry's identifier is one above the class id: 9001 carries the version of class 9000. A
    // class without an entry answers 0.
    KxTAG versions[] = {{9001, 2}, {KxTAG_END, 0}};
    KxTAG read_tags[] = {{KxRA_ClidVersionTagList, kx::word(versions)}, {KxTAG_END, 0}};
    EXPECT_EQ(KxVersionForClid(9000, read_tags), 2u);
    EXPECT_EQ(KxVersionForClid(9005, read_tags), 0u);
}

// ---------------------------------------------------------------------------
// Geometry and colour

TEST(MathContract, VectorsAsThePluginsUseThem) {
    KxVECTOR a, b, d;
    VSet(&a, 1, 2, 3);
    VSet(&b, 4, 6, 8);
    // Subtracts the first operand from the second, so x is 4 - 1 = 3; swapping the operands flips
    // the sign. The destination is also the result, which lets calls nest.
    EXPECT_EQ(VSub(&d, &a, &b), &d);
    EXPECT_EQ(d.x, 3); // from a to b
    EXPECT_EQ(d.z, 5);
    VAdd(&d, &a, &b);
    EXPECT_EQ(d.y, 8);
    VMul(&d, 2, &a);
    EXPECT_EQ(d.z, 6);
    // The F forms work in place: (2, 4, 6) halves to (1, 2, 3), adding a gives (2, 4, 6), and
    // negation leaves x at -2.
    VFMul(&d, 0.5);
    VFAdd(&d, &a);
    VNeg(&d);
    EXPECT_EQ(d.x, -2);
    VCross(&d, VIdentityX(), VIdentityZ());
    EXPECT_EQ(d.y, -1);
    EXPECT_EQ(PMul(&a, &b), 40);
    EXPECT_EQ(VLen(VSet(&d, 3, 4, 0)), 5);
    EXPECT_EQ(VDist(&a, &b), std::sqrt(9.0 + 16 + 25));
    // VNorm answers the length from before scaling, so (3, 4, 0) gives 5 and becomes (0.6, 0.8,
    // 0).
    EXPECT_EQ(VNorm(&d), 5);
    EXPECT_DOUBLE_EQ(d.x, 0.6);
    // Squares of components this small underflow to zero, which leaves no length to divide by; x
    // is set to 1 instead.
    VSet(&d, 1e-310, 1e-320, 0);
    VNorm(&d);
    EXPECT_EQ(d.x, 1);
    EXPECT_EQ(d.y, 1e-320) << "a vector too short keeps y and z";
    VMid(&d, &a, &b);
    EXPECT_EQ(d.x, 2.5);
    // The fraction runs from a to b: 1 + 0.25 * (4 - 1) = 1.75.
    VInterpolate(&d, 0.25, &a, &b);
    EXPECT_EQ(d.x, 1.75);
    EXPECT_EQ(VIdentityO()->x, 0);
    KxVECTOR4 v4;
    EXPECT_EQ(V4Set(&v4, 1, 2, 3, 4)->w, 4);
    EXPECT_EQ(FindAngle(VSet(&d, 0, 0, 0), VIdentityX(), VIdentityZ()), 0);
    // A right angle can come back as three quarters of a turn, so callers must expect results
    // above pi. This call also overwrites a.
    EXPECT_DOUBLE_EQ(FindAngle(VSet(&d, 0, 1, 0), VIdentityX(), VSet(&a, 0, -1, 0)),
                     2 * std::numbers::pi - std::numbers::pi / 2);
}

TEST(MathContract, MatricesAnglesAndColours) {
    KxMATRIX m, n, p;
    KxMxIdentity(&m);
    m.m[0][3] = 5; // translation in elements 3, 7 and 11
    KxMxCopy(&n, &m);
    KxMxConcat(&p, &m, &n);
    EXPECT_EQ(p.m[0][3], 10);
    KxVECTOR v, d;
    VSet(&v, 1, 0, 0);
    KxMxTransform(&d, &p, &v);
    EXPECT_EQ(d.x, 11);
    KxMxFTransform(&v, &m);
    EXPECT_EQ(v.x, 6);
    KxMxIdentity(&m);
    // With the last row all zero, w becomes 0 for every point, and dividing by it would give
    // infinities.
    m.m[3][3] = 0;
    KxMxTransform(&d, &m, &v);
    EXPECT_EQ(VLen(&d), 0) << "w = 0 gives the zero vector";
    // A quarter turn about z through (1, 1, 0): that point stays, x turns
    // onto the y axis.
    KxVECTOR centre{1, 1, 0};
    KxMxRotate(&m, std::numbers::pi / 2, &centre, VIdentityZ());
    KxMxTransform(&d, &m, &centre);
    EXPECT_NEAR(VDist(&d, &centre), 0, 1e-12);
    KxMxRotate(&m, std::numbers::pi / 2, VIdentityO(), VIdentityZ());
    KxMxTransform(&d, &m, VIdentityX());
    // Only the size of y is checked, so the direction of a positive turn is left open.
    EXPECT_NEAR(std::fabs(d.y), 1, 1e-12);
    EXPECT_NEAR(d.x, 0, 1e-12);
    KxVECTOR axis, hpb{0, 0, 0};
    EXPECT_EQ(KxHPBToAxAngle(&axis, &hpb), 0);

    KxCOLOR3 rgb{0.5, 0.25, 0.25}, hsl, back;
    // The largest component is 0.5 and the smallest 0.25, so saturation, kept in g, is (0.5 -
    // 0.25) / 0.5 = 0.5.
    EXPECT_TRUE(KxRgbToHsl(&hsl, &rgb));
    EXPECT_EQ(hsl.b, 0.5) << "lightness is the largest component";
    EXPECT_EQ(hsl.g, 0.5);
    KxHslToRgb(&back, &hsl);
    EXPECT_NEAR(back.r, 0.5, 1e-12);
    EXPECT_NEAR(back.g, 0.25, 1e-12);
    KxCOLOR3 grey{0.3, 0.3, 0.3};
    // Equal components have no hue, which the function reports by answering false.
    EXPECT_FALSE(KxRgbToHsl(&hsl, &grey));
}

TEST_F(ContractTest, VectorsAndColoursAreStoredAsBigEndianDoubles) {
    KxOBJ f = open("v.bin", "wb");
    ASSERT_NE(f, nullptr);
    KxVECTOR v{1.5, -2, 0.25};
    KxCOLOR3 c{0.1, 0.2, 0.3};
    EXPECT_TRUE(KxVectorWrite(&v, f));
    EXPECT_TRUE(KxColor3Write(&c, f));
    KxObjectDelete(f);
    // Six doubles in the order written, with no header or padding between the vector and the
    // colour.
    EXPECT_EQ(kxtest::read_file("v.bin"), kxtest::be_doubles({1.5, -2, 0.25, 0.1, 0.2, 0.3}));
    f = open("v.bin", "rb");
    KxVECTOR w{};
    KxCOLOR3 e{};
    EXPECT_TRUE(KxVectorRead(&w, f));
    EXPECT_TRUE(KxColor3Read(&e, f));
    // Exact comparison is right here, since a double is stored with all its bits.
    EXPECT_EQ(w.y, -2);
    EXPECT_EQ(e.b, 0.3);
    EXPECT_FALSE(KxVectorRead(&w, f)) << "at the end";
    KxObjectDelete(f);
}
