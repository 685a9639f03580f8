// The stored-object header: the root class's part of writing, loading and
// reading objects, and the version list that tells each class's read handler
// which form of its fields was stored.
#include "kxobjio.h"
#include "kxfile.h"
#include "kxmemory.h"
#include "kxroot.h"
#include "kxroot_int.h"

#include <cstring>

namespace {

constexpr const char *kModule = "kxroot";

template <class T> KxTAGDATA w(T v) { return kx::word(v); }

KxTAGDATA tag_value(KxULONG ident, KxTAG *tags, KxTAGDATA fallback = 0) {
    const KxTAG *t = KxTagFind(ident, tags);
    return t ? t->value : fallback;
}

const char *root_text(KxTAGDATA n) {
    auto t = reinterpret_cast<const char *>(
        KxSendClassMsgA(KxROOT_CLID, KxRCM_GETSTR, 0, 0, reinterpret_cast<KxTAG *>(n)));
    return t ? t : "";
}

// "Cannot Read Object:<name>\n<why>:<class id>"
void cannot_read(const char *name, const char *why, KxCLID id) {
    KxErrPos(kModule, __LINE__);
    Kx_Error("%s:%s\n%s:%u", root_text(KxRSTR_CANNOT_READ_OBJECT), name, why,
             static_cast<unsigned>(id));
}

bool write_long(KxOBJ file, KxULONG v) { return KxFileCall(file, KxFM_WRITELONG, v) != 0; }
bool write_word(KxOBJ file, KxULONG v) { return KxFileCall(file, KxFM_WRITEWORD, v) != 0; }

bool read_long(KxOBJ file, KxULONG *v) {
    KxLONG x = 0;
    if (!KxFileCall(file, KxFM_READLONG, &x)) return false;
    *v = static_cast<KxULONG>(x);
    return true;
}

bool read_word(KxOBJ file, KxUWORD *v) {
    KxWORD x = 0;
    if (!KxFileCall(file, KxFM_READWORD, &x)) return false;
    *v = static_cast<KxUWORD>(x);
    return true;
}

// Reads a name up to its terminator.  The buffer keeps the first size - 1
// characters, always terminated; the rest of a longer name is read over, so
// that the fields behind it are read where they were written.
bool read_name(KxOBJ file, char *buffer, size_t size) {
    size_t n = 0;
    for (;;) {
        char c;
        KxTAG tags[] = {{KxFA_Buffer, w(&c)}, {KxFA_Length, 1}, {KxTAG_END, 0}};
        if (!KxSendMsgA(file, KxFM_READ, 0, 0, tags)) return false;
        if (c == '\0') break;
        if (n < size - 1) buffer[n++] = c;
    }
    buffer[n] = '\0';
    return true;
}

int depth(const KxCLASS *cl) {
    int levels = 0;
    for (; cl; cl = cl->super) ++levels;
    return levels;
}

} // namespace

KX_ROOT_HANDLER(KxRootWrite) {
    (void)cl, (void)msg, (void)p1, (void)p2;
    auto file = reinterpret_cast<KxOBJ>(tag_value(KxRA_FileObject, tags));
    auto callback = reinterpret_cast<KxFILEOBJECTCALLBACK>(
        tag_value(KxRA_FileWriteObjectCallback, tags));
    KxTAGDATA data = tag_value(KxRA_FileWriteObjectData, tags);
    if (!file || !write_long(file, obj->clid)) return 0;

    const KxCLASS *c = KxClassFind(obj->clid);
    if (!c) c = obj->kxclass;
    int pairs = 0;
    for (; c && pairs < KxOBJIO_MAXLEVELS; c = c->super, ++pairs)
        if (!write_long(file, c->object.clid) || !write_word(file, c->version & 0xFFFFu)) return 0;
    if (pairs == KxOBJIO_MAXLEVELS)
        KX_ERROR(kModule, "Too many hierarchy levels for class %u, version control will fail\n",
                 static_cast<unsigned>(obj->clid));

    const char *name = obj->name ? obj->name : "";
    KxTAG text[] = {{KxFA_Buffer, w(name)}, {KxFA_Length, std::strlen(name) + 1}, {KxTAG_END, 0}};
    if (!KxSendMsgA(file, KxFM_WRITE, 0, 0, text)) return 0;
    if (callback) callback(obj, file, data);
    return 1;
}

KX_ROOT_HANDLER(KxRootLoadObject) {
    (void)cl, (void)obj, (void)msg;
    auto file = reinterpret_cast<KxOBJ>(tag_value(KxRA_FileObject, tags));
    auto create_tags = reinterpret_cast<KxTAG *>(tag_value(KxRA_LoadCreateTags, tags));
    KxTAGDATA replace = tag_value(KxRA_LoadReplace, tags);
    if (!file) return 0;

    KxULONG id;
    if (!read_long(file, &id)) return 0;
    // One item per stored pair, ident class id + 1, and the END.  Ids that no
    // class can have (the last would give the END's ident) mark damaged data.
    KxTAG versions[KxOBJIO_MAXLEVELS + 1];
    int pairs = 0;
    bool complete = false, damaged = false;
    KxCLID bad_id = 0;
    while (pairs < KxOBJIO_MAXLEVELS) {
        KxULONG pair_id;
        KxUWORD version;
        if (!read_long(file, &pair_id) || !read_word(file, &version)) return 0;
        if (pair_id > KxCLID_MAX && !damaged) damaged = true, bad_id = pair_id;
        // The root's version is 0: its item, of the ident of KxTAG_MORE, must
        // end the list for any walker, whatever damaged data says.
        versions[pairs++] = KxTAG{pair_id + 1, pair_id == 0 ? 0u : version};
        if (pair_id == 0) {
            complete = true;
            break;
        }
    }
    versions[pairs] = KxTAG{KxTAG_END, 0};
    char name[KxOBJIO_NAMESIZE];
    if (!read_name(file, name, sizeof name)) return 0;

    KxCLASS *found = KxClassFind(id);
    if (!found || damaged) {
        cannot_read(name, KxAppStr(KxSTR_CLASSNOTINSTALLED), found ? bad_id : id);
        return 0;
    }
    if (static_cast<KxWORD>(found->version & 0xFFFFu) < static_cast<int>(versions[0].value)) {
        cannot_read(name, root_text(KxRSTR_NEED_NEWER_VERSION), id);
        return 0;
    }
    // Only a class at least as deep as the limit stores a chain that does not
    // reach the root; for any other class such a chain is damaged data.
    if (!complete && depth(found) < KxOBJIO_MAXLEVELS) {
        cannot_read(name, "Too many hierarchy levels", id);
        return 0;
    }

    auto target = reinterpret_cast<KxOBJ>(p2);
    const bool created = !target;
    if (created) {
        target = reinterpret_cast<KxOBJ>(
            KxSendMsgA(&found->object, KxRM_CREATE, p1, 0, create_tags));
        if (!target) return 0;
    }
    if (!p1 && name[0]) KxSetAttrs(target, KxRA_Name, name, KxTAG_END);

    KxTAG read_tags[] = {{KxRA_ClidVersionTagList, w(versions)}, {KxTAG_MORE, w(tags)}};
    if (KxSendMsgA(target, KxRM_READ, replace, 0, read_tags)) return w(target);
    if (created) KxSendMsgA(target, KxRM_DELETE, p1, 0, nullptr);
    return 0;
}

KX_ROOT_HANDLER(KxReadMth) {
    (void)cl, (void)msg, (void)p1, (void)p2;
    auto file = reinterpret_cast<KxOBJ>(tag_value(KxRA_FileObject, tags));
    auto callback = reinterpret_cast<KxFILEOBJECTCALLBACK>(
        tag_value(KxRA_FileReadObjectCallback, tags));
    if (callback) callback(obj, file, tag_value(KxRA_FileReadObjectData, tags));
    return 1;
}

// The list is an array of the load's making: searched item by item, so that
// the items whose idents are those of the list controls (classes 0, 2, 3
// and 4) are found like any other.
extern "C" KxULONG KxVersionForClid(KxCLID id, KxTAG *tags) {
    if (id > KxCLID_MAX) return 0;
    auto list = reinterpret_cast<const KxTAG *>(tag_value(KxRA_ClidVersionTagList, tags));
    if (!list) return 0;
    for (int i = 0; i <= KxOBJIO_MAXLEVELS && list[i].ident != KxTAG_END; ++i)
        if (list[i].ident == id + 1) return static_cast<KxULONG>(list[i].value);
    return 0;
}
