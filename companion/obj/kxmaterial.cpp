// The material (53) of the object-library stand-in and its node classes:
// recorded rows under the object base.  A material is the tree of its
// nodes below its root node, its first child; the nodes are recorded
// objects too, so that the dump shows the tree and a stored or copied
// material keeps it.
#include "kxrecorder_p.h"

#include <cinttypes>
#include <cstdio>

namespace kxrec {
namespace {

// One guard per class row: slot 0 for the material, 1 for the node base, 2 to 7 for the node
// classes. Two rows must not share a slot, so a new row needs a new index and a larger array.
kx::ClassRegistration regs[8];

// Shared by the texture and bump tables, so that both record these attributes under the same
// numbers and kinds.
#define KX_IMAGESEQ                                                                               \
    {586500, KxRK_WORD}, {586501, KxRK_WORD}, {586502, KxRK_WORD}, {586503, KxRK_WORD},           \
        {586504, KxRK_WORD}, {586505, KxRK_WORD}, {586506, KxRK_WORD}, {586507, KxRK_WORD},       \
        {586508, KxRK_TEXT}, {586509, KxRK_WORD}, {586510, KxRK_WORD}, {586511, KxRK_TEXT}

const KxRECORDERKIND node_kinds[] = {
    {KxMNA_Channel, KxRK_WORD},    {KxMNA_Kind, KxRK_WORD},     {KxMNA_InputCount, KxRK_WORD},
    {KxMNA_InputWords, KxRK_WORD}, {KxMNA_InputIds, KxRK_WORD}, {KxMNA_Phase, KxRK_WORD},
    {KxMNA_Mode, KxRK_WORD},       {KxMNA_InputNames, KxRK_TEXT}};
// How many doubles are read depends on the node's channel class, so the channel has to be set on
// the node before this value is.
const KxRECORDERKIND constant_kinds[] = {{KxCNA_Value, KxRK_CHANNEL}};
const KxRECORDERKIND rgb_kinds[] = {{KxRNA_Color, KxRK_VECTOR}};
const KxRECORDERKIND texture_kinds[] = {
    {366500, KxRK_WORD}, {366501, KxRK_WORD}, {366502, KxRK_WORD}, {366503, KxRK_WORD},
    {366504, KxRK_WORD}, {366505, KxRK_WORD}, {366506, KxRK_WORD}, {366507, KxRK_WORD},
    KX_IMAGESEQ};
// 367507 is the first name of the colour channel's sub-channels: a text.
const KxRECORDERKIND bump_kinds[] = {
    {367500, KxRK_WORD},   {367501, KxRK_WORD}, {367502, KxRK_WORD}, {367503, KxRK_WORD},
    {367504, KxRK_DOUBLE}, {367505, KxRK_WORD}, {367506, KxRK_TEXT}, {367507, KxRK_TEXT},
    KX_IMAGESEQ};
const KxRECORDERKIND illumination_kinds[] = {{KxINA_Angle, KxRK_DOUBLE},
                                             {KxINA_Spread, KxRK_DOUBLE}};

#undef KX_IMAGESEQ

// Takes the length from the array's type, so a row's count follows its table. It does not accept a
// null pointer, which is why the colour node's row is written out with a count of 0.
template <size_t N> constexpr int count(const KxRECORDERKIND (&)[N]) {
    return static_cast<int>(N);
}

KxTAGDATA material_dispatch(KxCLASS *, KxOBJ, KxULONG, KxTAGDATA, KxTAGDATA, KxTAG *);
KxTAGDATA node_dispatch(KxCLASS *, KxOBJ, KxULONG, KxTAGDATA, KxTAGDATA, KxTAG *);

int register_node_base(KxAPP *app);

// The library keeps the address of a row instead of copying it, so the rows must stay at namespace
// scope.
const KxRECORDERROW material_row{KxMATERIAL_CLID, KxOBJECT_CLID, "KxMaterial", nullptr, 0,
                                 KxRegisterObjectClass, material_dispatch, 0, &regs[0]};
const KxRECORDERROW node_row{KxMATNODE_CLID, KxOBJECT_CLID, "KxMatNode", node_kinds,
                             count(node_kinds), KxRegisterObjectClass, node_dispatch, 0, &regs[1]};

// Naming register_node_base as the base lets a node class be registered in any order: class 45 is
// registered first where needed.
#define KX_NODE(id, name, kinds, n)                                                               \
    KxRECORDERROW { id, KxMATNODE_CLID, name, kinds, count(kinds), register_node_base, nullptr, 0, &regs[n] }
const KxRECORDERROW node_rows[] = {
    KX_NODE(KxCONSTNODE_CLID, "kxconstnode", constant_kinds, 2),
    KX_NODE(KxTEXTURENODE_CLID, "kxtexturenode", texture_kinds, 3),
    KX_NODE(KxBUMPNODE_CLID, "kxbumpnode", bump_kinds, 4),
    KX_NODE(KxILMNODE_CLID, "kxilmnode", illumination_kinds, 5),
    KX_NODE(KxRGBNODE_CLID, "kxrgbnode", rgb_kinds, 6),
    KxRECORDERROW{KxCOLORNODE_CLID, KxMATNODE_CLID, "kxcolornode", nullptr, 0, register_node_base,
                  nullptr, 0, &regs[7]},
};
#undef KX_NODE

int register_node_base(KxAPP *app) { return KxRegisterRecorderRow(app, &node_row); }

const char *describe(KxOBJ obj, char *buffer, size_t size) {
    return KxObjDescribe(obj, buffer, size);
}

// Callers read store_of() on what passes here, which only a recorded object has.
bool is_node(KxOBJ obj) { return is_recorded(obj) && KxObjectIsOfKind(obj, KxMATNODE_CLID); }

// Found by position, not kept in a pointer, so a copied material answers its own root. This holds
// only while nothing is placed before the child that create_material adds.
KxOBJ root_of(KxOBJ material) { return KxObjChildAt(material, 0); }

// Whether node lies in material's tree.
bool in_material(KxOBJ material, KxOBJ node) {
    // Climbs the parent links, so the cost is the node's depth, not the size of the tree. The
    // material itself also counts as inside.
    for (KxOBJ o = node; o; o = store_of(o)->parent)
        if (o == material) return true;
    return false;
}

// Whether id is a registered class of the node base.
bool node_class(KxCLID id) {
    // Follows the superclasses up: 1505 reaches 45 and passes, while 53 goes on to 70 without
    // meeting it and fails. Class 45 itself passes; 0 or an unregistered id never enters the loop.
    for (const KxCLASS *c = id ? KxClassFind(id) : nullptr; c; c = c->super)
        if (c->object.clid == KxMATNODE_CLID) return true;
    return false;
}

// A new node of the class named by the tags under parent, which takes the
// only reference; null when the tags name no node class, no channel or no
// parent of this material, or it cannot be made.
KxOBJ new_node(KxOBJ material, KxTAGDATA channel, KxTAG *tags) {
    KxTAGDATA cls = 0, kind = 0, parent = 0, name = 0;
    KxTagGet(tags, KxMTA_NodeClass, &cls, KxMTA_NodeKind, &kind, KxMTA_NodeParent, &parent,
             KxMTA_NodeName, &name, KxTAG_END);
    const auto *text = reinterpret_cast<const char *>(name);
    // Traced before the checks, so that refused requests show up too. The name is cut to 100 bytes
    // to keep the line short.
    if (KxObjTracing())
        KxObjTrace("53000 %lu %lu %lu \"%.100s\"", static_cast<unsigned long>(channel),
                   static_cast<unsigned long>(cls), static_cast<unsigned long>(kind),
                   text ? text : "");
    auto *under = reinterpret_cast<KxOBJ>(parent);
    // The order matters: in_material walks the parent links through store_of(), so is_node must
    // have accepted the parent first.
    if (!node_class(static_cast<KxCLID>(cls)) || !channel ||
        !KxClassFind(static_cast<KxCLID>(channel)) || !is_node(under) ||
        !in_material(material, under))
        return nullptr;
    // The channel goes in at creation, so that it is already there when a constant node is later
    // given its value.
    KxOBJ node = KxObjectCreate(static_cast<KxCLID>(cls), KxRA_Name, text, KxMNA_Channel, channel,
                                KxMNA_Kind, kind, KxTAG_END);
    if (!node) return nullptr;
    // If the parent does not take the node, nothing else owns it, so it is deleted here.
    if (!KxObjAddChild(under, node)) {
        KxObjectDelete(node);
        return nullptr;
    }
    return node;
}

// The node of a render phase, made under the root when first asked for.
KxOBJ phase_node(KxOBJ material, KxTAGDATA phase) {
    KxObjTrace("53018 %lu", static_cast<unsigned long>(phase));
    KxOBJ root = root_of(material);
    if (!phase || !root) return nullptr;
    // Searches the root's direct children only, up to the first null. The class must be exactly
    // 45, not one derived from it, and a plain node without the phase attribute is passed over.
    // Because the tree itself is searched, a copied material finds its own phase nodes again.
    for (int i = 0; KxOBJ n = KxObjChildAt(root, i); ++i) {
        const Attr *a = find_attr(store_of(n), KxMNA_Phase);
        if (n->clid == KxMATNODE_CLID && a && a->value == phase) return n;
    }
    // Large enough for any phase: 6 characters for "Phase ", up to 20 digits and the terminator
    // make 27.
    char name[32];
    std::snprintf(name, sizeof name, "Phase %lu", static_cast<unsigned long>(phase));
    KxOBJ node = KxObjectCreate(KxMATNODE_CLID, KxRA_Name, name, KxMNA_Phase, phase, KxTAG_END);
    if (!node) return nullptr;
    if (!KxObjAddChild(root, node)) {
        KxObjectDelete(node);
        return nullptr;
    }
    return node;
}

// Only traces: nothing is recorded on the node, and the answer depends solely on whether a node
// was given.
KxTAGDATA label(KxULONG msg, KxTAGDATA node, KxTAGDATA attr, KxTAG *arg) {
    if (!node) return 0;
    if (!KxObjTracing()) return 1;
    // Half a trace line for the node's description leaves room for the numbers and up to 60 bytes
    // of text.
    char self[KxOBJTRACE_LINESIZE / 2];
    describe(reinterpret_cast<KxOBJ>(node), self, sizeof self);
    // The last argument is a plain number for 53020 but the address of a text for 53021, so it
    // must not be read as a text here.
    if (msg == KxMTM_FLAGATTR) {
        KxObjTrace("%u %s %lu %" PRIuPTR, static_cast<unsigned>(msg), self,
                   static_cast<unsigned long>(attr), kx::word(arg));
    } else {
        const auto *text = reinterpret_cast<const char *>(arg);
        KxObjTrace("%u %s %lu \"%.60s\"", static_cast<unsigned>(msg), self,
                   static_cast<unsigned long>(attr), text ? text : "");
    }
    return 1;
}

KX_HANDLER KxTAGDATA create_material(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2,
                                     KxTAG *tags) {
    auto m = reinterpret_cast<KxOBJ>(KxRecorderDispatch(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!m) return 0;
    KxOBJ root = KxObjectCreate(KxMATNODE_CLID, KxRA_Name, "Root", KxTAG_END);
    // A material without a root is never handed out. A root that could not be added still belongs
    // to this function, so it is deleted before the material.
    if (!root || !KxObjAddChild(m, root)) {
        if (root) KxObjectDelete(root);
        KxObjectDelete(m);
        return 0;
    }
    return kx::word(m);
}

KxTAGDATA material_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                            KxTAG *tags) {
    if (msg == KxRM_CREATE) return create_material(cl, obj, p1, p2, tags);
    // The messages below need an instance with children, so whatever else is sent to the class
    // record goes straight to the recorder.
    if (KxIsClassRecord(obj)) return KxRecorderDispatch(cl, obj, msg, p1, p2, tags);
    switch (msg) {
    case KxRM_GET:
        // Only the root node is answered here; false leaves any other tag to the walk.
        return kx::walk_attrs(cl, obj, msg, tags, [obj](KxTAG *t) {
            if (t->ident != KxMTA_RootNode) return false;
            kx::put(t, kx::word(root_of(obj)));
            return true;
        });
    case KxMTM_NEWNODE: return kx::word(new_node(obj, p2, tags));
    // The phase number itself travels in the tags argument; it is not a tag list.
    case KxMTM_PHASENODE: return kx::word(phase_node(obj, kx::word(tags)));
    case KxMTM_FLAGATTR:
    case KxMTM_LABELATTR: return label(msg, p1, p2, tags);
    default: return KxRecorderDispatch(cl, obj, msg, p1, p2, tags);
    }
}

// 45006: the node's one input channel, recorded under the list's numbers.
KxTAGDATA take_inputs(KxOBJ node, KxTAG *tags) {
    KxTAGDATA n = 0, names = 0, ids = 0, words = 0;
    KxTagGet(tags, KxMNA_InputCount, &n, KxMNA_InputNames, &names, KxMNA_InputIds, &ids,
             KxMNA_InputWords, &words, KxTAG_END);
    const auto *name = reinterpret_cast<const char *const *>(names);
    const auto *id = reinterpret_cast<const KxULONG *>(ids);
    // The element widths differ: ids are 32-bit, words are as wide as a KxTAGDATA.
    const auto *word = reinterpret_cast<const KxTAGDATA *>(words);
    if (KxObjTracing()) {
        char self[KxOBJTRACE_LINESIZE / 2];
        KxObjTrace("%u %s %lu", static_cast<unsigned>(KxMNM_INPUTS), describe(node, self, sizeof self),
                   static_cast<unsigned long>(n));
    }
    // Checked before anything is set, so a refused call leaves the node unchanged. The words list
    // may be absent; 45504 then stays as it was.
    if (n != 1 || !name || !id) return 0;
    KxSetAttrs(node, KxMNA_InputCount, n, KxMNA_InputNames, name[0], KxMNA_InputIds, id[0],
               KxTAG_END);
    if (word) KxSetAttrs(node, KxMNA_InputWords, word[0], KxTAG_END);
    return 1;
}

KxTAGDATA node_dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                        KxTAG *tags) {
    if (!KxIsClassRecord(obj)) switch (msg) {
        case KxMNM_INPUTS: return take_inputs(obj, tags);
        // Answers 1 without changing the node.
        case KxMNM_CONNECT:
            if (KxObjTracing()) {
                char self[KxOBJTRACE_LINESIZE / 2];
                KxObjTrace("%u %s", static_cast<unsigned>(msg), describe(obj, self, sizeof self));
            }
            return 1;
        default: break;
        }
    return KxRecorderDispatch(cl, obj, msg, p1, p2, tags);
}

} // namespace
} // namespace kxrec

extern "C" int KxRegisterMaterialClasses(KxAPP *app) {
    using namespace kxrec;
    // Using &= on the results does not stop at a failure: the remaining classes are still tried,
    // and the answer is 1 only when all of them are registered.
    int ok = KxRegisterRecorderRow(app, &material_row);
    for (const KxRECORDERROW &row : node_rows) ok &= KxRegisterRecorderRow(app, &row);
    return ok;
}
