// The host of the render effects: images as raw images of doubles, and an
// effect's one rendering as the renderer makes it.
#include "fxhost.h"
#include "kxdtype.h"
#include "kxerrdb.h"
#include "kxfrio.h"
#include "kxraytr.h"
#include "toolmessage.h"

#include <cstdio>
#include <cstring>

namespace fxhost {
namespace {

// The last parameter of a message is typed as a tag list, but here it carries whatever the message
// expects: a layer name, a row buffer or null. Const is cast away only to fit that type.
KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, const void *arg) {
    return KxSendMsgA(obj, msg, p1, p2, reinterpret_cast<KxTAG *>(const_cast<void *>(arg)));
}

// The channel class of that name among those under the channel base (the
// plug-ins add some), or none.
KxCLID channel_under(const KxCLASS *base, const char *name, int depth) {
    // The direct subclasses of the base are looked at with depth 0, so nine levels are searched
    // before the recursion gives up.
    if (depth > 8) return KxCLID_NONE;
    // The list ends in a tail node whose next is null, so the test is on n->next and an empty list
    // gives no turn. The cast needs the node to lie at the start of KxCLASS.
    for (KxNODE *n = base->subclasses.head; n->next; n = n->next) {
        const auto *cl = reinterpret_cast<const KxCLASS *>(n);
        const char *channel = nullptr;
        KxGetClassAttrs(cl->object.clid, KxRCA_Name, &channel, KxTAG_END);
        if (channel && std::strcmp(channel, name) == 0) return cl->object.clid;
        // A class is compared before its subclasses, and those before its next sibling; the first
        // match in that order wins.
        const KxCLID below = channel_under(cl, name, depth + 1);
        if (below != KxCLID_NONE) return below;
    }
    return KxCLID_NONE;
}

KxCLID channel_named(const char *name) {
    const KxCLASS *base = KxClassFind(KxCHANNEL_CLID);
    return base ? channel_under(base, name, 0) : KxCLID_NONE;
}

// Selecting changes the image's current layer, which the row messages then act on, so it has to
// come before them. add_layer also uses the result to learn whether a name is taken.
bool select(KxOBJ image, const char *name) {
    return send(image, KxLYM_SELECTBYNAME, 0, 0, name) != 0;
}

// The value starts at 0, so an attribute the object does not fill in reads as 0.
KxLONG attr(KxOBJ obj, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(obj, tag, &v, KxTAG_END);
    return static_cast<KxLONG>(v);
}

} // namespace

// The order matters: the object system first, then the built-in classes, then those of the caller,
// and the plug-ins last, since their classes build on the others. After a failure the caller still
// calls stop, as run_fx does.
bool start(KxAPP *app, const char *plugins, int (*more)(KxAPP *app)) {
    if (!KxOopsInit(app)) return false;
    if (!KxRegisterRootClass(app) || !KxDtSetup(app) || !KxFrioSetup(app) || !KxRaytrSetup(app))
        return false;
    if (more && !more(app)) return false;
    if (plugins) KxRegisterExternalClasses(app, plugins);
    return true;
}

void stop(KxAPP *app) {
    KxOopsFree(app);
    KxRegisterClient(nullptr);
}

KxOBJ make_image(KxLONG width, KxLONG height) {
    return KxObjectCreate(KxRAWIMAGE_CLID, KxIDA_Width, width, KxIDA_Height, height, KxRIA_Layers, 1,
                          KxTAG_END);
}

bool add_layer(KxOBJ image, const char *name, int components) {
    if (!image || !name) return false;
    // A name already present is refused, not overwritten: loading a second layer "Color" fails
    // here.
    if (select(image, name)) return false;
    const KxCLID channel = channel_named(name);
    if (channel != KxCLID_NONE)
        return KxSendMsg3(image, KxLYM_ADD, 0, channel, KxIDA_SampleType, KxSAMPLE_DOUBLE,
                          KxIDA_Components, components, KxTAG_END) != 0;
    // A layer of its own: of the channel base, under the next free index.
    const KxLONG index = attr(image, KxLYA_Count);
    return KxSendMsg3(image, KxLYM_ADD, index, KxCHANNEL_CLID, KxIDA_SampleType, KxSAMPLE_DOUBLE,
                      KxIDA_Components, components, KxLYA_Name, name, KxTAG_END) != 0;
}

bool set_layer(KxOBJ image, const char *name, int components, const std::vector<double> &values) {
    const KxLONG w = attr(image, KxIDA_Width), h = attr(image, KxIDA_Height);
    // The count must match exactly: 4 x 2 pixels of 3 components need 24 values, and row 1 then
    // starts at index 12.
    if (!select(image, name) || values.size() != static_cast<size_t>(w) * h * components) return false;
    for (KxLONG y = 0; y < h; ++y)
        if (!send(image, KxIDM_SETROWDOUBLE, kx::word(y), kx::word(components),
                  &values[static_cast<size_t>(y) * w * components]))
            return false;
    return true;
}

bool get_layer(KxOBJ image, const char *name, int components, std::vector<double> *values) {
    const KxLONG w = attr(image, KxIDA_Width), h = attr(image, KxIDA_Height);
    // Negative sizes are turned away before the conversion to size_t would make them huge.
    if (!select(image, name) || w < 0 || h < 0) return false;
    values->assign(static_cast<size_t>(w) * h * components, 0.0);
    for (KxLONG y = 0; y < h; ++y)
        if (!send(image, KxIDM_GETROWDOUBLE, kx::word(y), kx::word(components),
                  &(*values)[static_cast<size_t>(y) * w * components]))
            return false;
    return true;
}

std::string error_text(KxULONG number, const char *name) {
    // The error number itself travels in the pointer parameter; it is not an address.
    auto text = reinterpret_cast<const char *>(
        KxSendClassMsgA(KxERRDB_CLID, KxEDM_GETERRORSTRING, 0, 0,
                        reinterpret_cast<KxTAG *>(KxTAGDATA{number})));
    if (!text) return "error " + std::to_string(number);
    char buffer[1024];
    // The stored text serves as a format only when it fits one string argument. Otherwise it is
    // copied as it stands, so a percent sign in it cannot make snprintf read arguments that were
    // not passed.
    if (KxFormatFits(text, "%s"))
        std::snprintf(buffer, sizeof buffer, text, name);
    else
        std::snprintf(buffer, sizeof buffer, "%s", text);
    return toolmessage::one_line(buffer);
}

std::string load_failure(const char *file, KxULONG error) {
    const std::string head = std::string("cannot load ") + file;
    if (!error) return head;
    return head + ": " + toolmessage::reason(error_text(error, file), file);
}

// The first picture loaded sets the size of the image, which is made here when *image is null;
// later pictures must match it. After a failure *image may already exist, and it stays the
// caller's to delete.
bool load_layer(KxOBJ *image, const char *name, const char *file, std::string *why) {
    KxULONG error = 0;
    auto picture = reinterpret_cast<KxOBJ>(
        KxSendClassMsgA(KxIMAGELOADER_CLID, KxILM_LOAD, kx::word(file), kx::word(&error), nullptr));
    if (!picture) {
        *why = load_failure(file, error);
        return false;
    }
    const KxLONG w = attr(picture, KxIDA_Width), h = attr(picture, KxIDA_Height);
    // One component stays one; any other count is read as three.
    KxLONG n = attr(picture, KxIDA_Components) == 1 ? 1 : 3;
    // A layer of a channel of one component (a depth, a size) takes the
    // picture's first component.
    if (const KxCLID channel = channel_named(name); channel != KxCLID_NONE) {
        KxTAGDATA count = 0;
        KxGetClassAttrs(channel, KxCHA_Components, &count, KxTAG_END);
        if (count == 1) n = 1;
    }
    bool ok = true;
    // Each branch is reached only when the steps before it succeeded, so KxIDM_END below is sent
    // only after a KxIDM_BEGIN that worked.
    if (!*image && !(*image = make_image(w, h))) {
        *why = "cannot make the image";
        ok = false;
    } else if (w != attr(*image, KxIDA_Width) || h != attr(*image, KxIDA_Height)) {
        char size[96];
        std::snprintf(size, sizeof size, " is %ld x %ld, the image %ld x %ld", static_cast<long>(w),
                      static_cast<long>(h), static_cast<long>(attr(*image, KxIDA_Width)),
                      static_cast<long>(attr(*image, KxIDA_Height)));
        *why = std::string(file) + size;
        ok = false;
    } else if (!add_layer(*image, name, n)) {
        *why = std::string("cannot add the layer ") + name;
        ok = false;
    } else if (!send(picture, KxIDM_BEGIN, 0, 0, nullptr)) {
        *why = std::string("cannot read ") + file;
        ok = false;
    } else {
        std::vector<unsigned char> row(static_cast<size_t>(w) * n);
        for (KxLONG y = 0; ok && y < h; ++y) {
            // The rows pass as bytes, and the image turns them into its own sample type. A row
            // that could not be read is not stored.
            ok = send(picture, KxIDM_GETROW, kx::word(y), kx::word(n), row.data()) &&
                 send(*image, KxIDM_SETROW, kx::word(y), kx::word(n), row.data());
            if (!ok) *why = std::string("cannot read row ") + std::to_string(y) + " of " + file;
        }
        send(picture, KxIDM_END, 0, 0, nullptr);
    }
    KxObjectDelete(picture);
    return ok;
}

bool save_layer(KxOBJ image, const char *name, const char *file, std::string *why) {
    const KxLONG w = attr(image, KxIDA_Width), h = attr(image, KxIDA_Height);
    // The layer is selected before the file is opened, so a missing layer leaves an existing file
    // untouched.
    if (!select(image, name)) {
        *why = std::string("no layer ") + name;
        return false;
    }
    FILE *f = std::fopen(file, "wb");
    if (!f) {
        *why = std::string("cannot write ") + file;
        return false;
    }
    // P6 holds three bytes a pixel, so three components are asked for whatever the layer has; a
    // row of 4 pixels takes 12 bytes.
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    bool ok = std::fprintf(f, "P6\n%ld %ld\n255\n", static_cast<long>(w), static_cast<long>(h)) > 0;
    for (KxLONG y = 0; ok && y < h; ++y)
        ok = send(image, KxIDM_GETROW, kx::word(y), 3, row.data()) &&
             std::fwrite(row.data(), 1, row.size(), f) == row.size();
    // Buffered bytes may reach the disk only at the close, so its result counts as well.
    if (std::fclose(f) != 0) ok = false;
    if (!ok) *why = std::string("cannot write ") + file;
    return ok;
}

int run(KxCLID id, const KxTAG *tags, KxOBJ image, bool progress) {
    return run(id, tags, image, Inputs{}, progress);
}

// Gives -1 when the effect cannot be created, 0 when it fails to render and 1 on success. The tags
// must end with KxTAG_END, and what they point at must outlive the call.
int run(KxCLID id, const KxTAG *tags, KxOBJ image, const Inputs &inputs, bool progress) {
    KxOBJ effect = KxObjectCreateA(id, const_cast<KxTAG *>(tags));
    if (!effect) return -1;
    const int result = run_effect(effect, image, inputs, progress);
    KxObjectDelete(effect);
    return result;
}

// The effect and the image remain the caller's; only the context and the meter are made and
// deleted here.
int run_effect(KxOBJ effect, KxOBJ image, const Inputs &inputs, bool progress) {
    if (!inputs.channels.empty()) {
        // The vector gets its full size at once because the list links to its elements, which must
        // not move. Nodes and list last only for this block, and the names are borrowed from
        // inputs.
        std::vector<KxNODE> nodes(inputs.channels.size());
        KxLIST list;
        KxNewList(&list);
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i] = {};
            nodes[i].name = const_cast<char *>(inputs.channels[i].c_str());
            KxAddTail(&list, &nodes[i]);
        }
        KxSendMsgA(effect, KxEFM_CHECKAUTOSTATE, 0, 0, reinterpret_cast<KxTAG *>(&list));
    }
    KxOBJ context = inputs.has_aspect
                        ? KxObjectCreate(KxRENDERCONTEXT_CLID, KxRXA_Image, image, KxRXA_Aspect,
                                         &inputs.aspect, KxTAG_END)
                        : KxObjectCreate(KxRENDERCONTEXT_CLID, KxRXA_Image, image, KxTAG_END);
    KxOBJ meter = progress ? KxObjectCreate(KxPROGRESS_CLID, KxTAG_END) : nullptr;
    int result = 0;
    // A meter that was asked for but could not be made counts as a failure, and nothing is
    // rendered.
    if (context && (meter || !progress)) {
        std::vector<KxTAG> render_tags;
        if (meter) render_tags.push_back({KxPOT_Progress, kx::word(meter)});
        // An end tag among the inputs would cut off the tags after it, so it is dropped and a
        // single one is added last.
        for (const KxTAG &t : inputs.tags)
            if (t.ident != KxTAG_END) render_tags.push_back(t);
        render_tags.push_back({KxTAG_END, 0});
        result = KxSendMsgA(effect, KxPOM_RENDER, kx::word(context), kx::word(inputs.matrix),
                            render_tags.data())
                     ? 1
                     : 0;
    }
    if (meter) KxObjectDelete(meter);
    if (context) KxObjectDelete(context);
    return result;
}

} // namespace fxhost
