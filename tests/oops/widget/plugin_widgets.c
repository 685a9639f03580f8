/* A plug-in written in C that builds on the widget and gadget classes the
 * way the plug-ins' windows do (and on the exclusive choice): it registers the gadget class, a label
 * gadget of its own and a recording target, and runs every widget and gadget
 * service they use, by the names of the kernel's headers.  The test program
 * loads it by name and calls kxtest_widget_contract. */
#include "kxoops.h"
#include "kxplugin.h"

#include <stdio.h>
#include <string.h>

#define W(x) ((KxTAGDATA)(x))

#define LABEL_CLID 9600
#define TARGET_CLID 9601
#define FRAME_CLID 9602
#define TARGET_VALUE KxATTRNUM(TARGET_CLID, 0)
#define TARGET_NOTICE KxMSGNUM(TARGET_CLID, 0)

/* ---- a label gadget: answers the gadget vocabulary the base passes on */

typedef struct Label {
    const char *text;
    KxTAGDATA disabled, always_notify, image, help;
} Label;

static KxCLASS *label_class;

static int label_item(Label *l, KxTAG *t, int set) {
    KxTAGDATA *field;
    switch (t->ident) {
    case KxGDA_Label: field = (KxTAGDATA *)&l->text; break;
    case KxGDA_Disabled: field = &l->disabled; break;
    case KxGDA_AlwaysNotify: field = &l->always_notify; break;
    case KxGDA_Image: field = &l->image; break;
    case KxGDA_Help: field = &l->help; break;
    case KxGDA_Selectable:
        if (set) return 0;
        *(KxTAGDATA *)t->value = 1;
        return 1;
    default: return 0;
    }
    if (set)
        *field = t->value;
    else
        *(KxTAGDATA *)t->value = *field;
    return 1;
}

/* Each item it does not answer goes up alone; the answer is the last one
 * that nobody handled. */
static KxTAGDATA label_walk(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *tags, int creating) {
    Label *l = (Label *)KxInstData(cl, obj);
    KxTAG *cursor[2] = {tags, NULL}, *t;
    KxTAGDATA last = 0;
    while ((t = KxTagNext(cursor)) != NULL) {
        KxTAG one[2];
        if (label_item(l, t, msg == KxRM_SET) || creating) continue;
        one[0] = *t;
        one[1].ident = KxTAG_END;
        one[1].value = 0;
        if (KxInheritA(cl, obj, msg, 0, 0, one)) last = W(t);
    }
    return last;
}

static KxTAGDATA label_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                KxTAG *tags) {
    if (msg == KxRM_CREATE) {
        KxOBJ o = (KxOBJ)KxInheritA(cl, obj, msg, p1, p2, tags);
        if (o) label_walk(cl, o, KxRM_SET, tags, 1);
        return W(o);
    }
    if (!KxIsClassRecord(obj) && (msg == KxRM_SET || msg == KxRM_GET))
        return label_walk(cl, obj, msg, tags, 0);
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

/* ---- a target: keeps its value and the last notice it was sent */

typedef struct Target {
    KxTAGDATA value;
    KxULONG notices;
    KxTAGDATA reason, sender, notice_value;
} Target;

static KxTAGDATA target_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                 KxTAG *tags) {
    Target *t = KxIsClassRecord(obj) ? NULL : (Target *)KxInstData(cl, obj);
    if (t && (msg == KxRM_SET || msg == KxRM_GET)) {
        KxTAG *item = KxTagFind(TARGET_VALUE, tags);
        if (!item) return KxInheritA(cl, obj, msg, p1, p2, tags);
        if (msg == KxRM_SET)
            t->value = item->value;
        else
            *(KxTAGDATA *)item->value = t->value;
        return 0;
    }
    if (t && msg == TARGET_NOTICE) {
        ++t->notices;
        t->reason = p1;
        t->sender = p2;
        t->notice_value = W(tags);
        return 1;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

/* ---- a frame: insets of 2 left and right, 1 top and bottom, no title */

static KxTAGDATA frame_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                                KxTAG *tags) {
    if (!KxIsClassRecord(obj) && msg == KxRM_GET) {
        KxTAG *cursor[2] = {tags, NULL}, *t;
        KxTAGDATA last = 0;
        while ((t = KxTagNext(cursor)) != NULL) {
            KxTAG one[2];
            switch (t->ident) {
            case KxWGA_InsetLeft:
            case KxWGA_InsetRight: *(KxTAGDATA *)t->value = 2; continue;
            case KxWGA_InsetTop:
            case KxWGA_InsetBottom: *(KxTAGDATA *)t->value = 1; continue;
            case KxWGA_MinWidth: *(KxTAGDATA *)t->value = 0; continue;
            default: break;
            }
            one[0] = *t;
            one[1].ident = KxTAG_END;
            one[1].value = 0;
            if (KxInheritA(cl, obj, msg, 0, 0, one)) last = W(t);
        }
        return last;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) {
    if (!KxRegisterGadgetClass(app) || !KxRegisterPackerClass(app)) return 0;
    label_class = KxClassCreate(KxGADGET_CLID, LABEL_CLID, label_dispatch, sizeof(Label),
                                W(KxRCA_Name), W("kxtestlabel"), W(KxTAG_END));
    return label_class &&
           KxClassCreate(KxROOT_CLID, TARGET_CLID, target_dispatch, sizeof(Target),
                         W(KxRCA_Name), W("kxtesttarget"), W(KxTAG_END)) &&
           KxClassCreate(KxWIDGET_CLID, FRAME_CLID, frame_dispatch, 0, W(KxRCA_Name),
                         W("kxtestframe"), W(KxTAG_END));
}

KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) {
    (void)app;
    return 0;
}

/* ---- the contract */

static char *failure_text;
static int failure_size, failures;

#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond) && failures++ == 0)                                                            \
            snprintf(failure_text, (size_t)failure_size, "line %d: %s", __LINE__, #cond);          \
    } while (0)

static KxTAGDATA get(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, W(tag), W(&v), W(KxTAG_END));
    return v;
}

static int lists(KxOBJ parent, KxOBJ child) {
    KxLIST *children = (KxLIST *)get(parent, KxWGA_Children);
    KxNODE *n;
    for (n = children->head; n->next; n = n->next)
        if ((KxOBJ)n == child) return 1;
    return 0;
}

/* The exclusive choice: a label-array group in a window of its own, with a
 * title and a packer made for it; its ordinal chooses a member without
 * notice; a member's reported choice reaches the group's change records as
 * its ordinal; pictures make members that show images. */
static void exclusive_choice(KxAPP *app, KxOBJ target, Target *seen) {
    static const char *const labels[] = {"Off", "Slow", "Fast", NULL};
    static const char *const helps[] = {"no motion", "half speed", "full speed", NULL};
    static const char *const pictures[] = {"left.xpm", "right.xpm", NULL};
    KxOBJ window, group, manager, member, image;
    KxTAG report[2];
    KxULONG notices;

    CHECK(KxRegisterEasyMxClass(app) != 0);
    /* The target is also the members' model: each member holds it while it
     * lives, and the contract holds it across. */
    KxSendMsgA(target, KxRM_REF, 0, 0, NULL);
    window = KxObjectCreate(KxWIDGET_CLID, W(KxRA_Name), W("choices"), W(KxTAG_END));
    CHECK(window != NULL);
    if (!window) return;
    group = KxObjectCreate(KxEASYMX_CLID, W(KxWGA_Parent), W(window), W(KxGDA_Label), W("Speed"),
                           W(KxCHA_Labels), W(labels), W(KxCHA_Helps), W(helps),
                           W(KxCHA_Ordinal), W(1), W(KxWGA_Orientation), W(1), W(KxGDA_Model),
                           W(target), W(KxTAG_END));
    CHECK(group != NULL);
    if (!group) return;
    manager = (KxOBJ)get(group, KxMXA_Manager);
    CHECK(manager != NULL && KxObjectIsOfKind(manager, KxPACKER_CLID));
    CHECK(get(manager, KxPKA_Orientation) == 1);
    CHECK(get(group, KxCHA_Ordinal) == 1 && get(group, KxMXA_Current) == 0);

    /* The ordinal chooses a member, without notice. */
    CHECK(KxSendMsg(group, KxWidgetMapChanges, W(KxWGA_MapTarget), W(target),
                    W(KxWGA_MapTargetMethod), W(TARGET_NOTICE), W(KxTAG_END)) == W(group));
    notices = seen->notices;
    KxSetAttrs(group, W(KxCHA_Ordinal), W(2), W(KxTAG_END));
    member = (KxOBJ)get(group, KxMXA_Current);
    CHECK(member != NULL && get(group, KxCHA_Ordinal) == 2);
    CHECK(member && strcmp((const char *)get(member, KxGDA_Label), "Fast") == 0);
    CHECK(member && strcmp((const char *)get(member, KxGDA_Help), "full speed") == 0);
    CHECK(member && get(member, KxGDA_Model) == W(target));
    CHECK(seen->notices == notices);

    /* A member's reported choice reaches the records as its ordinal. */
    report[0].ident = KxOGM_REPORTCHOICE;
    report[0].value = 1;
    report[1].ident = KxTAG_END;
    report[1].value = 0;
    if (member) KxSendMsgA(member, KxOGM_REPORTCHOICE, 0, 0, report);
    CHECK(seen->notices == notices + 1 && seen->sender == W(group) &&
          seen->notice_value == 2);
    KxObjectDelete(group);
    CHECK(KxClassFind(KxOSGADGET_CLID)->instances == 0);

    /* Pictures; without 41546 = 1 the packer is vertical. */
    group = KxObjectCreate(KxEASYMX_CLID, W(KxWGA_Parent), W(window), W(KxCHA_ImageNames),
                           W(pictures), W(KxCHA_ImageWidth), W(16), W(KxCHA_ImageHeight), W(16),
                           W(KxCHA_ImageDepth), W(8), W(KxWGA_Orientation), W(0), W(KxTAG_END));
    CHECK(group != NULL);
    if (!group) return;
    CHECK(get((KxOBJ)get(group, KxMXA_Manager), KxPKA_Orientation) == 0);
    KxSetAttrs(group, W(KxCHA_Ordinal), W(1), W(KxTAG_END));
    member = (KxOBJ)get(group, KxMXA_Current);
    image = member ? (KxOBJ)get(member, KxGDA_Image) : NULL;
    CHECK(image && strcmp((const char *)get(image, KxIMA_Name), "right.xpm") == 0);
    CHECK(image && get(image, KxIMA_Width) == 16 && get(image, KxIMA_Depth) == 8);
    KxObjectDelete(window);
    CHECK(KxClassFind(KxEASYMX_CLID)->instances == 0);
}

/* Runs every check; answers the number that failed and describes the first
 * in failure. */
static KxOBJ sized(KxTAGDATA width, KxTAGDATA height) {
    return KxObjectCreate(KxWIDGET_CLID, W(KxWGA_MinWidth), width, W(KxWGA_MinHeight), height,
                          W(KxTAG_END));
}

/* The packer: two slaves in a row inside a frame. */
static void packer_contract(KxAPP *app) {
    KxOBJ frame, packer, a, b;
    CHECK(KxRegisterPackerClass(app) != 0);
    frame = KxObjectCreate(FRAME_CLID, W(KxTAG_END));
    packer = KxObjectCreate(KxPACKER_CLID, W(KxPKA_Orientation), W(1), W(KxGMA_Frame), W(frame),
                            W(KxTAG_END));
    a = sized(40, 20);
    b = sized(60, 30);
    CHECK(frame && packer && a && b);
    if (!frame || !packer || !a || !b) return;
    CHECK(KxSendMsg(packer, KxGMM_INSERT, W(KxGMA_Slave), W(a), W(KxPKA_Flags), W(KxPKF_EXPAND),
                    W(KxPKA_Anchor), W(KxPK_CENTER), W(KxTAG_END)) == W(packer));
    CHECK(KxSendMsg(packer, KxGMM_INSERT, W(KxGMA_Slave), W(b), W(KxPKA_Flags), W(KxPKF_EXPAND),
                    W(KxTAG_END)) == W(packer));
    CHECK(get(a, KxWGA_GManager) == W(packer));

    /* Its minimum size covers the slaves and the frame's insets. */
    CHECK(get(packer, KxWGA_MinWidth) == 104 && get(packer, KxWGA_MinHeight) == 32);
    CHECK(get(packer, KxWGA_AlignX) == 0 && get(packer, KxWGA_AlignY) == 0);

    /* It takes its geometry and lays the slaves out in the frame's space:
     * 30 spare pixels each. */
    KxSetAttrs(packer, W(KxWGA_X), W(10), W(KxWGA_Y), W(5), W(KxWGA_Width), W(164),
               W(KxWGA_Height), W(52), W(KxTAG_END));
    CHECK(get(packer, KxWGA_X) == 10 && get(packer, KxWGA_Y) == 5);
    CHECK(get(packer, KxWGA_Width) == 164 && get(packer, KxWGA_Height) == 52);
    CHECK(KxSendMsg(packer, KxWGM_REFRESH, W(KxTAG_END)) == W(packer));
    CHECK(get(frame, KxWGA_X) == 10 && get(frame, KxWGA_Width) == 164);
    CHECK(get(a, KxWGA_X) == 17 && get(a, KxWGA_Y) == 16);
    CHECK(get(a, KxWGA_Width) == 40 && get(a, KxWGA_Height) == 20);
    CHECK(get(b, KxWGA_X) == 87 && get(b, KxWGA_Y) == 11);

    /* New insert parameters: top left in its cell. */
    CHECK(KxSendMsg(packer, KxSetInsertParams, W(KxGMA_Slave), W(a), W(KxPKA_Anchor),
                    W(KxPK_TOPLEFT), W(KxTAG_END)) == W(packer));
    KxSendMsg(packer, KxWGM_REFRESH, W(KxTAG_END));
    CHECK(get(a, KxWGA_X) == 2 && get(a, KxWGA_Y) == 1);

    /* Hidden, it hides the frame and the slaves. */
    KxSetAttrs(packer, W(KxWGA_Visible), W(0), W(KxTAG_END));
    CHECK(get(frame, KxWGA_Visible) == 0 && get(a, KxWGA_Visible) == 0);
    CHECK(get(b, KxWGA_Visible) == 0);

    KxObjectDelete(packer);
    CHECK(KxClassFind(KxWIDGET_CLID)->instances == 0);
}

KX_PLUGIN_EXPORT int kxtest_widget_contract(KxAPP *app, char *failure, int size) {
    KxOBJ window, gadget, target;
    Target *seen;
    const char *text;

    failure_text = failure;
    failure_size = size;
    failures = 0;
    failure[0] = '\0';

    CHECK(KxRegisterGadgetClass(app) != 0);

    /* Widget attributes. */
    window = KxObjectCreate(KxWIDGET_CLID, W(KxRA_Name), W("window"), W(KxWGA_X), W(4),
                            W(KxWGA_Y), W(-5), W(KxWGA_Width), W(200), W(KxWGA_Height), W(100),
                            W(KxWGA_Orientation), W(1), W(KxTAG_END));
    CHECK(window != NULL);
    if (!window) return failures;
    CHECK(get(window, KxWGA_X) == 4);
    CHECK((KxLONG)get(window, KxWGA_Y) == -5);
    CHECK(get(window, KxWGA_Width) == 200 && get(window, KxWGA_Height) == 100);
    CHECK(get(window, KxWGA_MinWidth) == 200 && get(window, KxWGA_MinHeight) == 100);
    KxSetAttrs(window, W(KxWGA_MinWidth), W(250), W(KxWGA_MinHeight), W(50), W(KxTAG_END));
    CHECK(get(window, KxWGA_Width) == 250 && get(window, KxWGA_Height) == 100);
    CHECK(get(window, KxWGA_AlignX) == 0 && get(window, KxWGA_AlignY) == 0);
    CHECK(get(window, KxWGA_Visible) == 1);
    KxSetAttrs(window, W(KxWGA_Visible), W(0), W(KxTAG_END));
    CHECK(get(window, KxWGA_Visible) == 0);
    KxSetAttrs(window, W(KxWGA_Visible), W(1), W(KxTAG_END));
    CHECK(get(window, KxWGA_Orientation) == 1);
    CHECK(KxSendMsg(window, KxWGM_REFRESH, W(KxTAG_END)) == W(window));

    /* A gadget created with a parent is the parent's child. */
    target = KxObjectCreate(TARGET_CLID, W(KxTAG_END));
    CHECK(target != NULL);
    if (!target) return failures;
    seen = (Target *)KxInstData(KxClassFind(TARGET_CLID), target);
    gadget = KxObjectCreate(LABEL_CLID, W(KxWGA_Parent), W(window), W(KxGDA_Label), W("Size"),
                            W(KxGDA_Help), W("the size"), W(KxWGA_Target), W(target),
                            W(KxWGA_TargetAttr), W(TARGET_VALUE), W(KxTAG_END));
    CHECK(gadget != NULL);
    if (!gadget) return failures;
    CHECK(lists(window, gadget));
    CHECK(get(gadget, KxWGA_Parent) == W(window));

    /* Gadget attributes. */
    CHECK(strcmp((const char *)get(gadget, KxGDA_Label), "Size") == 0);
    CHECK(strcmp((const char *)get(gadget, KxGDA_Help), "the size") == 0);
    CHECK(get(gadget, KxGDA_Selectable) == 1);
    KxSetAttrs(gadget, W(KxGDA_Disabled), W(1), W(KxGDA_AlwaysNotify), W(1), W(KxGDA_Image),
               W(target), W(KxGDA_Flag0), W(3), W(KxTAG_END));
    CHECK(get(gadget, KxGDA_Disabled) == 1 && get(gadget, KxGDA_AlwaysNotify) == 1);
    CHECK(get(gadget, KxGDA_Image) == W(target));
    CHECK(get(gadget, KxGDA_Flag0) == 1 && get(gadget, KxGDA_Flag1) == 0);
    KxSetAttrs(gadget, W(KxGDA_Flag1), W(1), W(KxTAG_END));
    CHECK(get(gadget, KxGDA_Flag1) == 1);

    /* The value goes to the model attribute the gadget edits. */
    CHECK(get(gadget, KxWGA_Target) == W(target));
    CHECK(get(gadget, KxWGA_TargetAttr) == TARGET_VALUE);
    /* The value travels in the place of the tag list: it is sent directly. */
    CHECK(KxSendMsgA(gadget, KxWidgetDoMap, 0, 0, (KxTAG *)W(42)) == W(gadget));
    CHECK(seen->value == 42);

    /* Change forwarding: mapped, notified, unmapped only exactly. */
    CHECK(KxSendMsg(gadget, KxWidgetMapChanges, W(KxWGA_MapTarget), W(target),
                    W(KxWGA_MapSourceAttr), W(0), W(KxWGA_MapTargetAttr), W(0),
                    W(KxWGA_MapTargetMethod), W(TARGET_NOTICE), W(KxTAG_END)) == W(gadget));
    KxSendMsgA(gadget, KxWidgetDoMap, 7, 0, (KxTAG *)W(43));
    CHECK(seen->notices == 1 && seen->reason == 7 && seen->sender == W(gadget) &&
          seen->notice_value == 43);
    KxSendMsg(gadget, KxWidgetUnmapChanges, W(KxWGA_MapTarget), W(target),
              W(KxWGA_MapTargetMethod), W(TARGET_NOTICE + 1), W(KxTAG_END));
    KxSendMsgA(gadget, KxWidgetDoMap, 7, 0, (KxTAG *)W(44));
    CHECK(seen->notices == 2);
    KxSendMsg(gadget, KxWidgetUnmapChanges, W(KxWGA_MapTarget), W(target),
              W(KxWGA_MapTargetMethod), W(TARGET_NOTICE), W(KxTAG_END));
    KxSendMsgA(gadget, KxWidgetDoMap, 7, 0, (KxTAG *)W(45));
    CHECK(seen->notices == 2 && seen->value == 45);

    /* Realizing the window realizes its gadgets. */
    CHECK(KxSendMsg(window, KxRealize, W(KxTAG_END)) == W(window));
    CHECK(get(window, KxWGA_Realized) == 1 && get(gadget, KxWGA_Realized) == 1);

    /* The gadget class's text 0. */
    text = (const char *)KxSendClassMsgA(KxGADGET_CLID, KxRCM_GETSTR, 0, 0, (KxTAG *)W(0));
    CHECK(text && strcmp(text, "No window for gadget") == 0);

    exclusive_choice(app, target, seen);

    KxObjectDelete(window);
    CHECK(KxClassFind(LABEL_CLID)->instances == 0);
    KxObjectDelete(target);

    packer_contract(app);
    return failures;
}
