// The window stand-in's macro object: lines performed at once on objects
// and symbolic objects, lines recorded into named macros and played, and
// the scene starting interactors.
#include "file_fixture.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxwid.h"
#include "kxwin.h"
#include "kxwindow.h"

#include <string>
#include <vector>

namespace {

// Drives the macro object through its messages and checks three things: the value each send
// returns, what the callbacks below leave in file-level variables, and the error reports the
// fixture collects. SetUp makes a fresh scene and macro object and installs the latter on the app;
// line() then sends to whichever macro object the app holds at that moment. The later tests click
// buttons, whose effects arrive at a listener class or come back through the same macro object.
constexpr KxCLID kInteractor = 1421;
// Its value travels as the address of a double, so lines pass it with KxMCA_Double 1 and
// KxGetAttrs gives back a pointer to read through.
const KxULONG kF = KxTYPEDTAG('F', 1);

// Counters add up over a test, while target and feedback belong to the latest creation.
// method_tags is flat, identifier then value: one tag 1000 with value 9 reads {1000, 9}.
struct Seen {
    int created = 0, cancelled = 0;
    KxTAGDATA target = 0, feedback = 0;
    std::vector<KxTAGDATA> method_tags;
};
Seen seen;

KxTAGDATA interactor(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                     KxTAG *tags) {
    if (msg == KxRM_CREATE) {
        ++seen.created;
        KxTagGet(tags, KxIAA_Target, &seen.target, KxIAA_Feedback, &seen.feedback, KxTAG_END);
        // The creation tags stop here: they were read above, and the superclass gets a null list.
        return KxInheritA(cl, obj, msg, p1, p2, nullptr);
    }
    // Class records receive messages too, so they are excluded to count only cancels of instances.
    // The comma expression counts first and then answers 1.
    if (msg == KxIAM_CANCEL && !KxIsClassRecord(obj)) return ++seen.cancelled, 1;
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// The answer 42 is a marker: getting it back from line() shows that the method's own result is
// passed through.
KxTAGDATA method(KxOBJ, KxTAGDATA, KxTAGDATA, KxTAG *tags) {
    for (KxTAG *t : kx::Tags(tags)) {
        seen.method_tags.push_back(t->ident);
        seen.method_tags.push_back(t->value);
    }
    return 42;
}

class Macro : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        // seen outlives the fixture object, so counts from an earlier test would otherwise leak
        // into this one.
        seen = {};
        // The && keeps the setups in this order and stops at the first that fails.
        ASSERT_TRUE(KxObjSetup(&app) && KxLayerSetup(&app) && KxWinSetup(&app));
        ASSERT_NE(KxClassCreate(KxROOT_CLID, kInteractor, interactor, 0, KxTAG_END), nullptr);
        ASSERT_EQ(KxClassAddExtensionMethod(KxLAYER_CLID, "KxTestMethod", method), 1);
        scene = KxObjectCreate(KxSCENE_CLID, KxTAG_END);
        macros = KxObjectCreate(KxMACRO_CLID, KxMCA_Scene, scene, KxTAG_END);
        ASSERT_TRUE(scene && macros);
        KxAppSetMacros(&app, macros);
    }
    void TearDown() override {
        // The app lets go of the macro object before it is deleted, and the macro object goes
        // before the scene it was created with.
        KxAppSetMacros(&app, nullptr);
        KxObjectDelete(macros);
        KxObjectDelete(scene);
        FileTest::TearDown();
    }
    // Takes alternating tags and values without the terminator, which is appended here. The
    // temporary list lives until the end of the full expression, so it stays valid for the whole
    // send.
    template <class... A> KxTAGDATA line(A... a) {
        return KxSendMsgA(KxAppMacros(&app), KxMCM_PERFORM, 0, 0,
                          kx::TagArgs<A..., KxULONG>(a..., KxTAG_END).items);
    }
    // Reads an object-valued attribute of the scene; v starts at 0, so an attribute left
    // unanswered gives null.
    KxOBJ part(KxULONG attr) {
        KxTAGDATA v = 0;
        KxGetAttrs(scene, attr, &v, KxTAG_END);
        return reinterpret_cast<KxOBJ>(v);
    }
    KxOBJ scene = nullptr, macros = nullptr;
};

} // namespace

// A set line with a double's address, a method line on a symbolic object,
// a plain message with its values as p1 and p2.
TEST_F(Macro, LinesActOnTheirObjects) {
    KxOBJ o = KxObjectCreate(KxLEVEL_CLID, KxTAG_END);
    const double d = 2.5;
    // Each KxMCA_Tag opens one tag of the message, and KxMCA_Double tells whether the value before
    // it is a double's address. This one line thus sets kF from &d and KxLVA_Kind to a plain 3.
    EXPECT_EQ(line(KxMCA_Object, o, KxMCA_Message, KxRM_SET, KxMCA_Tag, kF, KxMCA_Value, &d,
                   KxMCA_Double, 1, KxMCA_Tag, KxLVA_Kind, KxMCA_Value, 3, KxMCA_Double, 0),
              0u);
    KxTAGDATA f = 0, kind = 0;
    KxGetAttrs(o, kF, &f, KxLVA_Kind, &kind, KxTAG_END);
    EXPECT_EQ(*reinterpret_cast<double *>(f), 2.5);
    EXPECT_EQ(kind, 3u);
    EXPECT_EQ(line(KxMCA_Symbol, "KxCurrentPrims", KxMCA_Method, "KxTestMethod", KxMCA_Tag, 1000,
                   KxMCA_Value, 9, KxMCA_Double, 0),
              42u);
    EXPECT_EQ(seen.method_tags, (std::vector<KxTAGDATA>{1000, 9}));
    EXPECT_EQ(line(KxMCA_Object, o, KxMCA_Message, KxLVM_CHILDAT, KxMCA_Value, 0, KxMCA_Double, 0),
              0u);
    KxObjectDelete(o);
    // A refused line also answers 0 but leaves a report, so the empty list shows that the lines
    // answering 0 above were really performed.
    EXPECT_TRUE(reports().empty());
}

// 63000 starts the class of p2, else p1, on the scene's layers; the one
// running is cancelled and let go.
TEST_F(Macro, TheSceneStartsInteractors) {
    KxTAGDATA first = line(KxMCA_Symbol, "KxCurrentLayer", KxMCA_Message, KxSCM_STARTINTERACTOR,
                           KxMCA_Value, kInteractor, KxMCA_Double, 0);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(kx::word(part(KxSCA_Interactor)), first);
    EXPECT_EQ(seen.target, kx::word(part(KxSCA_Objects)));
    EXPECT_EQ(seen.feedback, kx::word(part(KxSCA_Feedback)));
    // Here p1 is 0 and the class comes in p2.
    const KxTAGDATA second =
        line(KxMCA_Symbol, "KxCurrentLayer", KxMCA_Message, KxSCM_STARTINTERACTOR, KxMCA_Value, 0,
             KxMCA_Double, 0, KxMCA_Value, kInteractor, KxMCA_Double, 0);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(seen.created, 2);
    EXPECT_EQ(seen.cancelled, 1);
    // Reaches the second interactor directly and brings the count to 2; the scene still holds it
    // afterwards.
    EXPECT_EQ(line(KxMCA_Symbol, "KxCurrentInteractor", KxMCA_Message, KxIAM_CANCEL), 1u);
    // With p1 and p2 both 0 there is no class to start, so this only cancels the running
    // interactor, for the third cancel, and leaves the scene without one.
    EXPECT_EQ(KxSendMsgA(scene, KxSCM_STARTINTERACTOR, 0, 0, nullptr), 0u);
    EXPECT_EQ(part(KxSCA_Interactor), nullptr);
    EXPECT_EQ(seen.cancelled, 3);
}

// A recorded line keeps its own copy of the double it was given.
TEST_F(Macro, RecordedLinesPlayAsRecorded) {
    KxOBJ prims = part(KxSCA_Objects);
    double d = 1.5;
    // The macro's name travels in the tag-list argument as a bare string address.
    EXPECT_EQ(KxSendMsgA(macros, KxMCM_EXISTS, 0, 0, reinterpret_cast<KxTAG *>(kx::word("m"))), 0u);
    KxSetAttrs(macros, KxMCA_Record, 1, KxTAG_END);
    EXPECT_EQ(KxSendMsgA(macros, KxMCM_ADDLINE, 0, 0,
                         kx::TagArgs(KxMCA_Symbol, "KxCurrentPrims", KxMCA_Message, KxRM_SET,
                                     KxMCA_Tag, kF, KxMCA_Value, &d, KxMCA_Double, 1, KxTAG_END)
                             .items),
              1u);
    // Recording ends and the lines are filed under the name in one call.
    KxSetAttrs(macros, KxMCA_Record, 0, KxMCA_Name, "m", KxTAG_END);
    // Changed after recording: a line that had kept &d would play back 7 instead of 1.5.
    d = 7;
    EXPECT_EQ(KxSendMsgA(macros, KxMCM_EXISTS, 0, 0, reinterpret_cast<KxTAG *>(kx::word("m"))), 1u);
    EXPECT_EQ(KxSendMsgA(macros, KxMCM_PLAY, 0, 0, reinterpret_cast<KxTAG *>(kx::word("m"))), 0u);
    KxTAGDATA f = 0;
    KxGetAttrs(prims, kF, &f, KxTAG_END);
    ASSERT_NE(f, 0u);
    EXPECT_EQ(*reinterpret_cast<double *>(f), 1.5);
}

// Bad lines answer 0 with one report each.
TEST_F(Macro, BadLinesAreRefused) {
    KxOBJ o = KxObjectCreate(KxLEVEL_CLID, KxTAG_END);
    struct Case {
        KxTAGDATA result;
        const char *report;
    };
    // The lines are performed while this array is initialised. Braced initialisers are evaluated
    // left to right, so the reports come in the order of the rows.
    const Case cases[] = {
        {line(KxMCA_Symbol, "KxNowhere", KxMCA_Message, 10), "Macro line without an object"},
        {line(KxMCA_Object, o, KxMCA_Value, 1, KxMCA_Double, 0), "Macro line without a message"},
        {line(KxMCA_Object, o, KxMCA_Message, 10, KxMCA_Value, 1, KxMCA_Value, 2, KxMCA_Value, 3),
         "Macro line with more than two values"},
        {line(KxMCA_Object, o, KxMCA_Message, KxRM_SET, KxMCA_Tag, kF, KxMCA_Value, 0,
              KxMCA_Double, 1),
         "Macro line with a null double address"},
    };
    std::vector<std::string> expected;
    for (const Case &c : cases) {
        EXPECT_EQ(c.result, 0u) << c.report;
        expected.emplace_back(c.report);
    }
    EXPECT_EQ(texts(), expected);
    KxObjectDelete(o);
}

// ---------------------------------------------------------------------------
// The tool buttons

namespace {

constexpr KxCLID kListener = 9543;
std::vector<std::pair<KxULONG, KxTAGDATA>> heard; // message, p1

KxTAGDATA listener(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    // Integer division leaves the class number: 9543001 / 1000 is 9543. Other messages go on to
    // the superclass.
    if (!KxIsClassRecord(obj) && msg / 1000 == kListener) {
        heard.emplace_back(msg, p1);
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

// A click on a tool reports its activation; the tool keeps its layer and
// answers the base's defaults; a tool added to the list is traced.
TEST_F(Macro, ToolButtonsReportActivation) {
    // SetUp resets seen but not heard.
    heard.clear();
    ASSERT_EQ(KxRegisterOSGadgetClass(&app), 1);
    ASSERT_EQ(KxRegisterToolClass(&app), 1);
    ASSERT_NE(KxClassCreate(KxROOT_CLID, kListener, listener, 0, KxTAG_END), nullptr);
    KxOBJ ear = KxObjectCreate(kListener, KxTAG_END);
    KxOBJ tool = KxObjectCreate(KxTOOL_CLID, KxTLA_Layer, scene, KxTAG_END);
    ASSERT_TRUE(ear && tool);
    // Changes of the tool are now sent to ear as the listener's message 1.
    KxSendMsg(tool, KxWidgetMapChanges, KxWGA_MapTarget, ear, KxWGA_MapTargetMethod,
              KxMSGNUM(kListener, 1), KxTAG_END);
    KxSendMsgA(tool, KxOGM_TESTCLICK, 0, 0, nullptr);
    EXPECT_EQ(heard, (std::vector<std::pair<KxULONG, KxTAGDATA>>{
                         {KxMSGNUM(kListener, 1), KxTL_ACTIVATED}}));
    // ia starts at 7, so the 0 checked below must have been written by the tool.
    KxTAGDATA layer = 0, ia = 7;
    KxGetAttrs(tool, KxTLA_Layer, &layer, KxTLA_Interactor, &ia, KxTAG_END);
    EXPECT_EQ(layer, kx::word(scene));
    EXPECT_EQ(ia, 0u);
    const std::pair<KxULONG, KxTAGDATA> answers[] = {
        {KxTLM_MAYDRAG, 1}, {KxTLM_STARTVALUE, 0}, {KxTLM_APPLY, 0}, {KxTLM_FETCH, 0},
        {KxTLM_LONGHELP, 0}, {KxTLM_HELP, 0}, {KxTLM_DRAG, 0}};
    for (auto [msg, answer] : answers)
        EXPECT_EQ(KxSendMsgA(tool, msg, 0, 0, nullptr), answer) << msg;
    KxObjTraceClear();
    // Sent to the class record, not to the tool. The tag slot carries a plain number here, which
    // the trace prints like p1 and p2.
    EXPECT_EQ(KxSendMsgA(&KxClassFind(KxTOOL_CLID)->object, KxTLM_ADDTOOL, 258, 0,
                         reinterpret_cast<KxTAG *>(1789)),
              1u);
    EXPECT_EQ(KxObjTraceCount(), 1);
    EXPECT_STREQ(KxObjTraceLine(0), "187002 258 0 1789");
    KxObjectDelete(tool);
    KxObjectDelete(ear);
}

// A macro button plays the macro of its name; its texts are its own, whole
// at any length; without a macro object a click does nothing.
TEST_F(Macro, MacroButtonsPlayTheirMacro) {
    ASSERT_EQ(KxRegisterOSGadgetClass(&app), 1);
    ASSERT_EQ(KxRegisterMacroButtonClass(&app), 1);
    KxSetAttrs(macros, KxMCA_Record, 1, KxTAG_END);
    KxSendMsgA(macros, KxMCM_ADDLINE, 0, 0,
               kx::TagArgs(KxMCA_Symbol, "KxCurrentLayer", KxMCA_Message, KxSCM_STARTINTERACTOR,
                           KxMCA_Value, kInteractor, KxMCA_Double, 0, KxTAG_END)
                   .items);
    KxSetAttrs(macros, KxMCA_Record, 0, KxMCA_Name, "Start", KxTAG_END);
    std::string help(300, 'h'), tool = "Tool";
    KxOBJ button = KxObjectCreate(KxMACROBUTTON_CLID, KxRA_Name, "Start", KxMBA_Tool,
                                  tool.c_str(), KxMBA_Help, help.c_str(), KxTAG_END);
    ASSERT_NE(button, nullptr);
    // The caller's strings change before the copy is made, so both buttons pass only if the first
    // kept its own texts and the copy took them from there.
    help.assign(300, 'x');
    tool = "gone";
    KxOBJ copy = reinterpret_cast<KxOBJ>(KxSendMsgA(button, KxRM_COPY, 0, 0, nullptr));
    ASSERT_NE(copy, nullptr);
    for (KxOBJ b : {button, copy}) {
        KxTAGDATA t = 0, h = 0, label = 0;
        KxGetAttrs(b, KxMBA_Tool, &t, KxMBA_Help, &h, KxGDA_Label, &label, KxTAG_END);
        EXPECT_STREQ(reinterpret_cast<const char *>(t), "Tool");
        EXPECT_EQ(reinterpret_cast<const char *>(h), std::string(300, 'h'));
        EXPECT_STREQ(reinterpret_cast<const char *>(label), "Tool");
    }
    EXPECT_NE(KxSendMsgA(button, KxOGM_TESTCLICK, 0, 0, nullptr), 0u);
    // Recording the line started nothing; the one creation comes from the click.
    EXPECT_EQ(seen.created, 1);
    // The macro object is looked up at the click, so taking it off the app silences a button made
    // while it was there.
    KxAppSetMacros(&app, nullptr);
    EXPECT_EQ(KxSendMsgA(copy, KxOGM_TESTCLICK, 0, 0, nullptr), 0u);
    EXPECT_EQ(seen.created, 1);
    KxAppSetMacros(&app, macros);
    KxObjectDelete(copy);
    KxObjectDelete(button);
}
