// The glow plug-in's entry points and its material-editor wizard.
#include "kxfrio.h"
#include "kxfxshell.h"
#include "kxglow.h"

namespace {

// The host's material (53) and the nodes the wizard makes in it.
constexpr KxCLID kMaterialEditor = 1422;
constexpr KxULONG kAddWizard = 1422000;
constexpr KxULONG kNewNode = 53000;
constexpr KxULONG kPhaseNode = 53018;
constexpr KxULONG kFlagAttr = 53020;
constexpr KxULONG kLabelAttr = 53021;
constexpr KxULONG kNodeClass = 53502, kNodeKind = 53505, kNodeParent = 53503, kNodeName = 53506;
constexpr KxULONG kNodeChannels = 45006, kNodeInputs = 45503, kNodeNames = 45534, kNodeIds = 45505;
constexpr KxCLID kColourNode = 1505, kValueNode = 365;
constexpr KxULONG kColourValue = 1505500, kValue = 365500;
constexpr KxULONG kEditedObject = 41518;

KxLOCALESTR texts[] = {{"GlowBrg", "Glow brightness", 0},
                       {"GlowSize", "Glow size", 0},
                       {"Glow", "Glow", 0}};
kx::plugin::Library library("kxglow", "plugin", texts, 3);

// The application of the first initialisation; a second one answers 1 at
// once, a free forgets it.
KxAPP *library_app = nullptr;

const char *class_name(KxCLID id) {
    const char *name = nullptr;
    KxGetClassAttrs(id, KxRCA_Name, &name, KxTAG_END);
    return name;
}

KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAGDATA argument) {
    return KxSendMsgA(obj, msg, p1, p2, reinterpret_cast<KxTAG *>(argument));
}

// Inserts the glow colour and the glow size into the material the editor
// shows.  What it made before a failed step stays.
KxTAGDATA KxVslWizardGlow(KxOBJ editor, KxTAGDATA, KxTAGDATA, KxTAG *) {
    KxTAGDATA material = 0;
    if (editor) KxGetAttrs(editor, kEditedObject, &material, KxTAG_END);
    auto *m = reinterpret_cast<KxOBJ>(material);
    if (!m) return 0;
    auto *phase = reinterpret_cast<KxOBJ>(send(m, kPhaseNode, 0, 0, KxPHASESURFACE_CLID));
    if (!phase) return 0;
    auto *colour = reinterpret_cast<KxOBJ>(
        KxSendMsg3(m, kNewNode, 0, KxGLOWCHANNEL_CLID, kNodeClass, kColourNode, kNodeKind, 1,
                   kNodeParent, phase, kNodeName, class_name(KxGLOWCHANNEL_CLID), KxTAG_END));
    if (!colour) return 0;
    // The colour node reads the colour channel.
    const char *names[] = {class_name(KxCOLORCHANNEL_CLID)};
    const KxULONG ids[] = {KxCOLORCHANNEL_CLID};
    KxSendMsg(colour, kNodeChannels, kNodeInputs, 1, kNodeNames, names, kNodeIds, ids, KxTAG_END);
    KxCOLOR3 brightness{0.3, 0.3, 0.3};
    KxSetAttrs(colour, kColourValue, &brightness, KxTAG_END);
    send(m, kFlagAttr, kx::word(colour), kColourValue, 1);
    send(m, kLabelAttr, kx::word(colour), kColourValue, kx::word(library.text(0)));
    auto *size = reinterpret_cast<KxOBJ>(
        KxSendMsg3(m, kNewNode, 0, KxGLOWSIZECHANNEL_CLID, kNodeClass, kValueNode, kNodeKind, 1,
                   kNodeParent, phase, kNodeName, class_name(KxGLOWSIZECHANNEL_CLID), KxTAG_END));
    if (!size) return 0;
    double radius = 0.05;
    KxSetAttrs(size, kValue, &radius, KxTAG_END);
    send(m, kFlagAttr, kx::word(size), kValue, 1);
    send(m, kLabelAttr, kx::word(size), kValue, kx::word(library.text(1)));
    return 1;
}

int first_init(KxAPP *app, kx::plugin::Library &) {
    if (library_app) return 1;
    library_app = app;
    return kx::plugin::kGoOn;
}

int add_wizard(KxAPP *, kx::plugin::Library &lib) {
    if (!KxClassFind(kMaterialEditor)) return kx::plugin::kGoOn;
    KxClassAddExtensionMethod(kMaterialEditor, "KxVslWizardGlow", KxVslWizardGlow);
    kx::plugin::class_message(kMaterialEditor, kAddWizard, kx::word("KxVslWizardGlow"), 0,
                              kx::word(lib.text(2)));
    return kx::plugin::kGoOn;
}

using namespace kx::plugin;
// The model (which registers the render class and the glow channels
// first) where the scene's containers are.  The announcements wait for the
// gadget class (and so for the model), which the gadgets' base brings.
constexpr KxCLID kContainer = 75;
constexpr Step steps[] = {
    call(first_init),
    open_catalogue(),
    probe_register(kContainer, KxRegisterGlowImageEffectModelClass, 0),
    probe_register(KxPOSTPROC_CLID, KxRegisterGlowRenderClass, 0),
    announce_class(KxGLOWGADGET_CLID, KxEFFECTLIST_CLID, KxELM_ADDEFFECT, value(KxGLOWMODEL_CLID),
                   text(2), value(KxGLOWGADGET_CLID), 1),
    announce_class(KxGLOWGADGET_CLID, KxCLASSCATALOGUE_CLID, KxCCM_ADDIMAGEEFFECT,
                   value(KxGLOWMODEL_CLID), value(0), text(2)),
    call(add_wizard),
};

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxLibraryInit(KxAPP *app) { return library.init(app, steps); }

extern "C" KX_PLUGIN_EXPORT int KxLibraryFree(KxAPP *app) {
    library_app = nullptr;
    return library.free(app, 0);
}
