// The shell of the settings gadgets: one dispatcher for all of them, which
// finds the class's table in the class record.
#include "kxfxgadget.h"
#include "kxgad.h"
#include "kxgadget.h"
#include "kxpacker.h"
#include "kxraytr.h"
#include "kxwindow.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace kx::fx {

namespace {

// Runs the settings gadgets from their GadgetClass tables, which dispatch fetches from the class
// record for each message. Creation collects the channel names if the table asks for them, makes
// the children in table order, applies the caller's tags and then shows the model's values. From
// then on values move two ways: an update reads the model's attributes into the children, and a
// choice message writes one attribute back to the model. The Gadget part holds the shared state,
// above all the followed model, the children by table index and the waiting bits. Deletion also
// has to cope with a gadget whose creation stopped halfway.
GadgetClass *table_of(KxCLASS *cl) { return reinterpret_cast<GadgetClass *>(cl->data); }

Gadget *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Gadget *>(KxInstData(cl, obj)); }

// The last argument travels in the tag list's place but may be a plain number, as with
// KxRM_UPDATE, where 0 asks for a full refresh.
KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAGDATA arg) {
    return KxSendMsgA(obj, msg, p1, p2, reinterpret_cast<KxTAG *>(arg));
}

KxOBJ object(KxTAGDATA v) { return reinterpret_cast<KxOBJ>(v); }

// Sets one attribute of an object that may be missing.
void set_one(KxOBJ obj, KxULONG ident, KxTAGDATA value) {
    if (obj) KxSetAttrs(obj, ident, value, KxTAG_END);
}

// One tag alone to the superclass; true when it took it.
bool inherit_one(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAG *t) {
    // The tag is copied into a list of its own, so the superclass sees neither the caller's other
    // tags nor a KxTAG_MORE chain.
    KxTAG one[] = {{t->ident, t->value}, {KxTAG_END, 0}};
    const bool taken = KxInheritA(cl, obj, msg, 0, 0, one) == 0;
    if (msg == KxRM_GET) t->value = one[0].value;
    return taken;
}

// ---------------------------------------------------------------------------
// The list of ray channel names

void free_names(Gadget *g) {
    // A null head means that KxNewList was never called, as in a class without names_msg; such a
    // list must not be walked.
    if (!g->names.head) return;
    while (KxNODE *n = KxRemHead(&g->names)) {
        // The size passed must match the allocation in add_name, which is the string's length plus
        // its terminating zero. For "abc" that is 4 bytes.
        if (n->name) KxFreeMem(n->name, static_cast<long>(std::strlen(n->name) + 1));
        KxFreeMem(n, sizeof(KxNODE));
    }
}

// A node with a private copy of the name, at the end of the list; a name
// that cannot be stored is left out.
void add_name(Gadget *g, const char *name) {
    if (!name || !g->names.head) return;
    const std::size_t n = std::strlen(name) + 1;
    auto *node = static_cast<KxNODE *>(KxAllocMem(sizeof(KxNODE), KxMEMF_CLEAR));
    char *copy = node ? static_cast<char *>(KxAllocMem(static_cast<long>(n), 0)) : nullptr;
    // Also reached when the node itself could not be had; the node is freed only if it exists, and
    // the list is unchanged.
    if (!copy) {
        if (node) KxFreeMem(node, sizeof(KxNODE));
        return;
    }
    std::memcpy(copy, name, n);
    node->name = copy;
    KxAddTail(&g->names, node);
}

// Counts from 0 in the order the names were added. An index past the end gives null, and so does
// -1 passed as an unsigned value, since no count reaches it.
KxNODE *name_at(Gadget *g, KxTAGDATA index) {
    if (!g->names.head) return nullptr;
    KxTAGDATA i = 0;
    // The list ends in a node whose next is null. That one is the end mark and not an entry, so
    // the loop stops before it.
    for (KxNODE *n = g->names.head; n->next; n = n->next, ++i)
        if (i == index) return n;
    return nullptr;
}

// The reverse of name_at, by exact comparison with upper and lower case distinct. Of two equal
// names the first one's index is returned.
KxLONG index_of(Gadget *g, const char *name) {
    if (!name || !g->names.head) return -1;
    KxLONG i = 0;
    for (KxNODE *n = g->names.head; n->next; n = n->next, ++i)
        if (n->name && std::strcmp(n->name, name) == 0) return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Children

KxTAGDATA tag_value(const GadgetClass &gc, Gadget *g, const ChildTag &t) {
    switch (t.kind) {
    case ChildTag::Text: return kx::word(gc.registration.text(static_cast<int>(t.value)));
    case ChildTag::Names: return kx::word(&g->names);
    // The child referred to must stand earlier in the table; a later one is still null when the
    // tag is built.
    case ChildTag::Child: return kx::word(g->children[t.value]);
    default: return t.value;
    }
}

// A frame used as parent has to precede its contents in the table, because its slot is filled only
// once it has been made.
KxOBJ parent_of(Gadget *g, const Child &c) {
    if (c.parent == kWindow) return g->window;
    if (c.parent >= 0) return g->children[c.parent];
    return nullptr;
}

KxOBJ make_child(const GadgetClass &gc, Gadget *g, const Child &c) {
    // Room for the fullest child: parent, label and tip take 3, the model binding 2, the table's
    // own tags 3 and the end mark 1, which makes 9. A larger ChildTag array needs a larger buffer.
    KxTAG tags[10];
    int n = 0;
    if (KxOBJ p = parent_of(g, c)) tags[n++] = {KxWGA_Parent, kx::word(p)};
    if (c.label >= 0) tags[n++] = {KxGDA_Label, kx::word(gc.registration.text(c.label))};
    if (c.tip >= 0) tags[n++] = {KxGDA_Help, kx::word(gc.registration.text(c.tip))};
    if (c.attr) {
        // The model may still be null here, since the children are made before the caller's tags
        // are applied. set_model binds the fields again later through bind_fields.
        tags[n++] = {KxWGA_Target, kx::word(g->model)};
        tags[n++] = {KxWGA_TargetAttr, c.attr};
    }
    for (const ChildTag &t : c.tags)
        if (t.kind != ChildTag::End) tags[n++] = {t.ident, tag_value(gc, g, t)};
    tags[n] = {KxTAG_END, 0};
    return KxObjectCreateA(c.clid, tags);
}

// False when the packer could not take the child.
bool insert(Gadget *g, const Child &c, int index) {
    KxOBJ packer = g->children[c.into];
    // The packer named by into has not been made yet. The table must put it before its contents or
    // name it in after.
    if (!packer) return false;
    KxTAG tags[4];
    int n = 0;
    tags[n++] = {KxGMA_Slave, kx::word(g->children[index])};
    // A parameter equal to kNoParam is left out of the list, so that the packer's own default
    // applies. Zero is a real value and is passed.
    if (c.fill != kNoParam) tags[n++] = {KxPKA_Flags, c.fill};
    if (c.anchor != kNoParam) tags[n++] = {KxPKA_Anchor, c.anchor};
    tags[n] = {KxTAG_END, 0};
    return KxSendMsgA(packer, KxGMM_INSERT, 0, 0, tags) != 0;
}

void record(KxOBJ gadget, KxOBJ child, KxULONG choice, KxULONG msg) {
    KxSendMsg(child, msg, KxWGA_MapTarget, gadget, KxWGA_MapTargetMethod, choice, KxTAG_END);
}

// Makes the children in table order; false when one could not be made or
// placed (a child the packer could not take would have no holder).
bool make_children(const GadgetClass &gc, KxOBJ obj, Gadget *g) {
    const int count = static_cast<int>(gc.children.size());
    for (int i = 0; i < count; ++i) {
        const Child &c = gc.children[static_cast<std::size_t>(i)];
        KxOBJ child = make_child(gc, g, c);
        if (!child) return false;
        g->children[i] = child;
        // The gadget's own reference to its main packer, given back in destroy. It is taken before
        // anything later in the loop can fail, so that destroy can release it after a partial
        // creation too.
        if (i == gc.packer) send(child, KxRM_REF, 0, 0, 0);
        if (c.choice && !KxSendMsg(child, KxWidgetMapChanges, KxWGA_MapTarget, obj,
                                   KxWGA_MapTargetMethod, c.choice, KxTAG_END))
            return false;
        // Insertions in table order, a child that waits for a later one
        // going in once that one is made.
        if (c.into >= 0 && c.after < 0 && !insert(g, c, i)) return false;
        // after must name a later child, because the loop below compares it with the child just
        // made. If child 2 waits for child 4, bit 2 (value 4) is set in round 2, and round 4
        // inserts the child and clears the bit.
        if (c.into >= 0 && c.after >= 0) g->waiting |= 1u << i;
        for (int j = 0; j < i; ++j) {
            const Child &w = gc.children[static_cast<std::size_t>(j)];
            if (!(g->waiting & (1u << j)) || w.after != i) continue;
            // The bit is cleared only after a successful insertion. If the insertion fails it
            // stays set, and destroy then deletes the child itself.
            if (!insert(g, w, j)) return false;
            g->waiting &= ~(1u << j);
        }
    }
    return true;
}

// The value fields' model (the gadget's), and the models of nothing else.
void bind_fields(const GadgetClass &gc, Gadget *g) {
    for (std::size_t i = 0; i < gc.children.size(); ++i)
        if (gc.children[i].attr) set_one(g->children[i], KxWGA_Target, kx::word(g->model));
}

// ---------------------------------------------------------------------------
// Refresh

int percent_of(double v) {
    // Truncation goes towards zero: 0.455 gives 45 and -0.455 gives -45.
    const double p = std::trunc(v * 100.0);
    if (std::isnan(p)) return 0;
    // Converting a double outside the range of int is undefined in C++, so large values and
    // infinities are clamped before the cast.
    if (p >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (p <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(p);
}

// Each case starts from a zero or null value, which is what the child shows if the model does not
// fill it in. Children that take an address get that of a local, good only during the call.
void show(Gadget *g, const Show &s) {
    KxOBJ child = g->children[s.child];
    KxOBJ m = g->model;
    switch (s.kind) {
    case Show::Integer: {
        KxTAGDATA v = 0;
        KxGetAttrs(m, s.attr, &v, KxTAG_END);
        set_one(child, KxISA_Value, v);
        break;
    }
    case Show::Name: {
        const char *name = nullptr;
        KxGetAttrs(m, s.attr, &name, KxTAG_END);
        set_one(child, KxCHGA_Name, kx::word(name));
        // The second child depends on a name being there, so it is disabled for a null name and
        // for an empty one.
        if (s.second >= 0)
            set_one(g->children[s.second], KxGDA_Disabled, !name || !*name ? 1 : 0);
        break;
    }
    case Show::Double: {
        double v = 0.0;
        KxGetAttrs(m, s.attr, &v, KxTAG_END);
        set_one(child, KxNFA_Value, kx::word(&v));
        break;
    }
    case Show::Colour: {
        KxCOLOR3 v{};
        KxGetAttrs(m, s.attr, &v, KxTAG_END);
        set_one(child, KxCOGA_Value, kx::word(&v));
        break;
    }
    case Show::Index: {
        const char *name = nullptr;
        KxGetAttrs(m, s.attr, &name, KxTAG_END);
        // A name that is not in the list gives -1, so the chooser is told that none of its entries
        // applies.
        set_one(child, KxCHA_Ordinal, kx::word(static_cast<KxLONG>(index_of(g, name))));
        break;
    }
    case Show::Percent: {
        double v = 0.0;
        KxGetAttrs(m, s.attr, &v, KxTAG_END);
        set_one(child, KxISA_Value, kx::word(static_cast<KxLONG>(percent_of(v))));
        break;
    }
    }
}

KxTAGDATA refresh(const GadgetClass &gc, Gadget *g, KxULONG tag) {
    // A hidden gadget does no work. Nothing is lost by that, because set asks for a full refresh
    // when the gadget becomes visible again.
    if (!g->shown) return 0;
    for (std::size_t i = 0; i < gc.children.size(); ++i)
        if ((gc.children[i].flags & kChecked) && !g->children[i]) return 0;
    // Having no model counts as success: the children exist but there is nothing to read, and they
    // keep what they show.
    if (!g->model) return 1;
    for (const Show &s : gc.shows)
        if (tag == 0 || tag == s.attr) show(g, s);
    return 1;
}

// Goes through the object's own dispatcher rather than straight to refresh, so a subclass sees the
// message as well. The zero argument asks for all the attributes.
KxTAGDATA update(KxOBJ obj) { return send(obj, KxRM_UPDATE, 0, 0, 0); }

// ---------------------------------------------------------------------------
// Set

// Follows the new model in place of the old one: the old one is left
// first.  A model that does not take the gadget is not kept, so that the
// gadget never holds one that could go unnoticed.
void set_model(KxCLASS *cl, KxOBJ obj, const GadgetClass &gc, Gadget *g, KxOBJ model) {
    if (model != g->model) {
        KxOBJ old = g->model;
        // Cleared before leave is called, so that a message arriving meanwhile does not find the
        // old model still in place.
        g->model = nullptr;
        if (old) g->dependency.leave(obj, old);
        if (model && g->dependency.follow(obj, model, 0)) g->model = model;
    }
    // Done even if the model is unchanged. The fields, the refresh and the superclass all work
    // from g->model, which is null when the new model could not be followed, and not from the
    // model asked for.
    bind_fields(gc, g);
    update(obj);
    KxTAG up[] = {{KxWGA_Target, kx::word(g->model)}, {KxTAG_END, 0}};
    KxInheritA(cl, obj, KxRM_SET, 0, 0, up);
}

void set_parent(KxCLASS *cl, KxOBJ obj, const GadgetClass &gc, Gadget *g, KxTAG *t) {
    // During creation g->window already holds the parent from the same tags, so that tag normally
    // ends here.
    if (object(t->value) == g->window) return;
    g->window = object(t->value);
    if (g->creating) return;
    for (std::size_t i = 0; i < gc.children.size(); ++i)
        if (gc.children[i].flags & kFollowsParent) set_one(g->children[i], KxWGA_Parent, t->value);
    inherit_one(cl, obj, KxRM_SET, t);
}

bool takes_object(const GadgetClass &gc) {
    for (const Child &c : gc.children)
        if (c.flags & kTakesObject) return true;
    return false;
}

// Works through the tags one by one. The result is 0 when all were accepted, otherwise the last
// attribute that the superclass refused. The packer can be missing, which set_one tolerates.
KX_HANDLER KxTAGDATA set(KxCLASS *cl, KxOBJ obj, const GadgetClass &gc, Gadget *g, KxTAG *tags) {
    KxTAGDATA unhandled = 0;
    KxOBJ packer = g->children[gc.packer];
    for (KxTAG *t : kx::Tags(tags)) {
        switch (t->ident) {
        // These three are passed over without reaching the superclass, and they are not reported
        // as unhandled.
        case KxGDA_Label:
        case KxGDA_Disabled:
        case KxGDA_AlwaysNotify: continue;
        case KxWGA_Parent: set_parent(cl, obj, gc, g, t); continue;
        case KxWGA_X:
        case KxWGA_Y:
        case KxWGA_Width:
        case KxWGA_Height: set_one(packer, t->ident, t->value); continue;
        case KxWGA_Visible:
            set_one(packer, t->ident, t->value);
            // The flag must be set before the update, since refresh gives up while shown is 0.
            g->shown = t->value ? 1 : 0;
            if (g->shown) update(obj);
            continue;
        case KxWGA_Target: set_model(cl, obj, gc, g, object(t->value)); continue;
        case KxEGA_Object:
            // Without a child that takes the object, the attribute is treated like an unknown one
            // and offered to the superclass.
            if (!takes_object(gc)) break;
            for (std::size_t i = 0; i < gc.children.size(); ++i)
                if (gc.children[i].flags & kTakesObject)
                    set_one(g->children[i], KxWGA_Target, t->value);
            continue;
        default: break;
        }
        // While creating, the superclass has already had the whole list with KxRM_CREATE, so
        // nothing is passed to it a second time.
        if (!g->creating && !inherit_one(cl, obj, KxRM_SET, t)) unhandled = t->ident;
    }
    return unhandled;
}

bool from_packer(KxULONG ident) {
    // Two ranges of attribute numbers, ends included. They rely on the numeric order of the
    // identifiers, so a new one placed inside a range is answered by the packer.
    return (ident >= KxWGA_X && ident <= KxWGA_MinHeight) ||
           (ident >= KxWGA_AlignX && ident <= KxWGA_Visible);
}

KX_HANDLER KxTAGDATA get(KxCLASS *cl, KxOBJ obj, const GadgetClass &gc, Gadget *g, KxTAG *tags) {
    KxTAGDATA unhandled = 0;
    KxOBJ packer = g->children[gc.packer];
    for (KxTAG *t : kx::Tags(tags)) {
        if (from_packer(t->ident) && packer) {
            // Position, size and visibility are asked of the packer, the same child to which set
            // sends them. For a get, the tag's value is the address that receives the answer.
            KxGetAttrs(packer, t->ident, t->value, KxTAG_END);
            continue;
        }
        KxTAG one[] = {{t->ident, t->value}, {KxTAG_END, 0}};
        if (KxInheritA(cl, obj, KxRM_GET, 0, 0, one)) unhandled = t->ident;
    }
    return unhandled;
}

// ---------------------------------------------------------------------------
// Creation and deletion

KX_HANDLER KxTAGDATA destroy(KxCLASS *cl, KxOBJ obj, const GadgetClass &gc, Gadget *g,
                             KxTAGDATA p1, KxTAGDATA p2) {
    // The ties to other objects are cut first, while the children still exist, so that the model
    // does not call on a gadget that is being taken apart.
    g->dependency.begin_delete(obj);
    g->model = nullptr;
    for (std::size_t i = 0; i < gc.children.size(); ++i) {
        const Child &c = gc.children[i];
        KxOBJ child = g->children[i];
        // After a failed creation the later slots are null; those children were never made.
        if (!child) continue;
        if (c.flags & kTakesObject) KxSetAttrs(child, KxWGA_Target, 0, KxTAG_END);
        if (c.choice) record(obj, child, c.choice, KxWidgetUnmapChanges);
    }
    free_names(g);
    // A child still waiting for its packer has no other holder.
    for (std::size_t i = 0; i < gc.children.size(); ++i)
        if ((g->waiting & (1u << i)) && g->children[i]) KxObjectDelete(g->children[i]);
    g->waiting = 0;
    // Gives back the reference from make_children. It comes after the loops above, which still
    // need the children.
    if (KxOBJ packer = g->children[gc.packer]) send(packer, KxRM_UNREF, 0, 0, 0);
    std::memset(g->children, 0, sizeof g->children);
    return KxInheritA(cl, obj, KxRM_DELETE, p1, p2, nullptr);
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, const GadgetClass &gc, KxTAGDATA p1,
                            KxTAGDATA p2, KxTAG *tags) {
    KxTAGDATA window = 0;
    KxTagGet(tags, KxWGA_Parent, &window, KxTAG_END);
    // Checked before anything is made, so a refusal leaves nothing to undo. The message text comes
    // from the gadget base class and may be missing.
    if (!window) {
        const auto *text =
            reinterpret_cast<const char *>(plugin::class_message(KxGADGET_CLID, KxRCM_GETSTR, 0, 0,
                                                                 KxGDSTR_NOWINDOWFORGADGET));
        KxErrPos(gc.module, __LINE__);
        Kx_Error("%s", text ? text : "");
        return 0;
    }
    KxOBJ obj = object(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    Gadget *g = own(cl, obj);
    g->window = object(window);
    g->creating = 1;
    if (gc.names_msg) {
        // The list must be ready before the enumeration starts: the names come back to this gadget
        // as names_msg, and add_name ignores them while the head is null.
        KxNewList(&g->names);
        plugin::class_message(KxRAYSAMPLE_CLID, KxRSM_ENUMCHANNELS, kx::word(obj), 0, gc.names_msg);
    }
    if (!make_children(gc, obj, g)) {
        // Deletion runs through destroy, which copes with missing children and a missing packer.
        KxObjectDelete(obj);
        return 0;
    }
    set(cl, obj, gc, g, tags);
    g->creating = 0;
    g->shown = 1;
    update(obj);
    return kx::word(obj);
}

// ---------------------------------------------------------------------------
// Choices

KxTAGDATA choose(KxOBJ obj, Gadget *g, const Choice &c, KxTAGDATA value) {
    // Nothing to change without a model; the message still counts as handled.
    if (!g->model) return kx::word(obj);
    switch (c.kind) {
    case Choice::Name: {
        const auto *list = reinterpret_cast<const KxTAG *>(value);
        const char *name = list ? reinterpret_cast<const char *>(list->value) : nullptr;
        // A missing name leaves the model as it is, unlike Index below, where an index without an
        // entry sets the attribute to null.
        if (name) KxSetAttrs(g->model, c.attr, name, KxTAG_END);
        break;
    }
    case Choice::Index: {
        KxNODE *n = name_at(g, value);
        KxSetAttrs(g->model, c.attr, n ? n->name : nullptr, KxTAG_END);
        break;
    }
    case Choice::Percent: {
        // The cast to the signed type comes before the division, so negative values survive: -5
        // becomes -0.05 and 45 becomes 0.45. The model gets the address of a local, which lasts
        // only for the call.
        const double v = static_cast<double>(static_cast<KxLONG>(value)) / 100.0;
        KxSetAttrs(g->model, c.attr, &v, KxTAG_END);
        break;
    }
    }
    return kx::word(obj);
}

KxTAGDATA realise(KxCLASS *cl, KxOBJ obj, const GadgetClass &gc, Gadget *g, KxTAGDATA p1,
                  KxTAGDATA p2, KxTAG *tags) {
    // The superclass realises the gadget first, and the listed children follow.
    const KxTAGDATA answer = KxInheritA(cl, obj, KxRealize, p1, p2, tags);
    bool any = false;
    for (std::size_t i = 0; i < gc.children.size(); ++i) {
        if (!(gc.children[i].flags & kRealised)) continue;
        any = true;
        if (g->children[i]) send(g->children[i], KxRealize, 0, 0, 0);
    }
    // A child listed with kRealised makes the answer 1 even if it does not exist.
    return any || gc.realise_answers ? 1 : answer;
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    GadgetClass *table = table_of(cl);
    // A class record without a table gives the shell nothing to work from, so the superclass gets
    // the message unchanged.
    if (!table) return KxInheritA(cl, obj, msg, p1, p2, tags);
    GadgetClass &gc = *table;
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, gc, p1, p2, tags);
    // Only the class's own record closes its catalogue and forgets it.
    case KxRCM_FREECLASS: gc.registration.free_class(obj); return 0;
    default: break;
    }
    // Below this line the receiver is an object with a Gadget part. Creation and the freeing of
    // the class arrive at a record and are therefore handled above.
    if (KxIsClassRecord(obj)) return kx::record_message(cl, obj, msg, p1, p2, tags);
    Gadget *g = own(cl, obj);
    switch (msg) {
    case KxRM_DELETE: return destroy(cl, obj, gc, g, p1, p2);
    // A gadget belongs to one editor and one model: it is not copied.
    case KxRM_COPY: return 0;
    case KxRM_SET: return set(cl, obj, gc, g, tags);
    case KxRM_GET: return get(cl, obj, gc, g, tags);
    case KxRM_UPDATE: return refresh(gc, g, static_cast<KxULONG>(kx::word(tags)));
    case KxRM_UNREF:
        // The dependency decides whether the message still has to be acted on; if not, it ends
        // here.
        if (!g->dependency.unref(tags)) return kx::word(obj);
        if (g->model && object(kx::word(tags)) == g->model) {
            // The object going away is the model. Its pointer is dropped and the fields and
            // superclass are unbound at once, so that none of them reads it afterwards.
            g->model = nullptr;
            bind_fields(gc, g);
            KxTAG up[] = {{KxWGA_Target, 0}, {KxTAG_END, 0}};
            KxInheritA(cl, obj, KxRM_SET, 0, 0, up);
        }
        return KxInheritA(cl, obj, msg, p1, p2, tags);
    case KxWGM_REFRESH:
        if (KxOBJ packer = g->children[gc.packer]) return send(packer, msg, 0, 0, kx::word(tags));
        return 0;
    case KxRealize: return realise(cl, obj, gc, g, p1, p2, tags);
    default: break;
    }
    // Guarded against 0, which stands for a class without a name list.
    if (gc.names_msg && msg == gc.names_msg) {
        const char *name = nullptr;
        if (tags) KxTagGet(tags, KxRCA_Name, &name, KxTAG_END);
        add_name(g, name);
        return kx::word(obj);
    }
    // Tested after the fixed messages, so a table cannot take over one of those for a choice.
    for (const Choice &c : gc.choices)
        if (msg == c.msg) return choose(obj, g, c, kx::word(tags));
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

int register_gadget_class(GadgetClass &gc, KxAPP *app) {
    // A second call does nothing, so several plug-ins or derived classes may ask for the same
    // class.
    if (gc.registration.registered()) return 1;
    if (!KxRegisterImageEffectGadgetClass(app)) return 0;
    for (plugin::RegisterFn base : gc.bases)
        if (!base(app)) return 0;
    return gc.registration.define(app, {}, {}, [&gc](KxLOCALESTR *) {
        // The class record keeps the address of gc, and dispatch reads it for each message. The
        // table must therefore outlive the class, as an object of static storage does.
        return KxClassCreate(KxEFFECTGADGET_CLID, gc.id, dispatch, sizeof(Gadget), KxRCA_Data, &gc,
                             KxTAG_END);
    });
}

} // namespace kx::fx
