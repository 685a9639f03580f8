// The version-3 scene importer V3IO (328), a reader of the import/export
// base: it opens the file as an IFF stream and reads its version chunk when
// it is made, and reads the object and material records into the host's
// targets when told to.
#include "v3read.h"
#include "kxcode.h"
#include "kxglow.h"
#include "kxerrdb.h"
#include "kxplugin.h"
#include "kxiff.h"
#include "kxlayer.h"

using kx::v3::read_i32;

namespace {

constexpr const char *kModule = "kxv3io";
// The position this report has always carried in the error log.
constexpr int kLineVersion = 109;

kx::ClassRegistration registration;

KxV3IODATA *data_of(KxCLASS *cl, KxOBJ obj) {
    return static_cast<KxV3IODATA *>(KxInstData(cl, obj));
}

bool own_attribute(KxV3IODATA *d, const KxTAG *t) {
    switch (t->ident) {
    case KxIEA_Name: d->name = reinterpret_cast<const char *>(t->value); return true;
    case KxIEA_Objects: d->context.objects = reinterpret_cast<KxOBJ>(t->value); return true;
    case KxIEA_Materials: d->context.materials = reinterpret_cast<KxOBJ>(t->value); return true;
    case KxIEA_Direction: d->direction = static_cast<KxULONG>(t->value); return true;
    default: return false;
    }
}

// A failure with no text of its own: the stream's text for a damaged file,
// unless the failure was reported already.
void report_damaged(const KxV3IODATA *d) {
    if (kx::v3::was_reported()) return;
    const char *name = d->name ? d->name : "";
    auto text = reinterpret_cast<const char *>(
        KxSendClassMsgA(KxERRDB_CLID, KxEDM_GETERRORSTRING, 0, 0,
                        reinterpret_cast<KxTAG *>(KxTAGDATA{KxIFFERR_CORRUPTED})));
    if (!text)
        KX_ERROR(kModule, "%s: error %u", name, static_cast<unsigned>(KxIFFERR_CORRUPTED));
    else if (KxFormatFits(text, "%s"))
        KX_ERROR(kModule, text, name);
    else
        KX_ERROR(kModule, "%s", text);
    kx::v3::mark_reported();
}

enum class Next { Chunk, End, Damaged };

// Enters the next chunk.  The end of the file ends the walk; a header that
// is cut, that the stream refuses, or whose length does not count the pad
// of an odd chunk, is damage.  A header that was read and still failed for
// want of memory was reported by the kernel.
Next next_chunk(KxOBJ file, KxULONG *id) {
    const KxTAGDATA before = KxFileCall(file, KxFM_TELL, 0);
    if (!KxFileCall(file, KxIFFM_BEGINREAD, id)) {
        if (KxFileCall(file, KxFM_TELL, 0) == before) return Next::End;
        KxTAGDATA error = 0;
        KxGetAttrs(file, KxRA_Error, &error, KxTAG_END);
        if (error != KxIFFERR_CORRUPTED && error != KxFERR_TRUNCATED) kx::v3::mark_reported();
        return Next::Damaged;
    }
    return kx::v3::bytes_left(file) & 1 ? Next::Damaged : Next::Chunk;
}

bool skip(KxOBJ file) { return KxFileCall(file, KxIFFM_SKIP, 0) != 0; }

// The version chunk: word0, major, minor.  A major outside 1 to 65534 shows
// a file whose typed values are least significant byte first.
int KxReadKVRS(KxV3IODATA *d) {
    KxLONG words[3];
    if (kx::v3::bytes_left(d->file) < sizeof words || !read_i32(words, 3, d->file)) {
        kx::v3::report(kModule, kLineVersion, "Cannot read version chunk");
        return 0;
    }
    d->word0 = static_cast<KxULONG>(words[0]);
    KxLONG major = words[1], minor = words[2];
    KxTAGDATA order = 1;
    if (major <= 0 || major >= 65535) {
        order = 0;
        KxSwap(&major, sizeof major);
        KxSwap(&minor, sizeof minor);
    }
    KxSetAttrs(d->file, KxIFFA_ByteOrder, order, KxTAG_END);
    d->context.major = major;
    d->context.minor = minor;
    return 1;
}

enum class Opened { Yes, Refused, Failed };

// Opens the file and reads its version chunk, skipping the chunks before
// it.  A file that is no version-3 scene is refused silently.
Opened open_file(KxV3IODATA *d) {
    KxULONG id = 0, type = 0, error = 0;
    d->file = KxObjectCreate(KxIFF_CLID, KxFA_Name, d->name, KxFA_Mode, "rb", KxIFFA_Id, &id,
                             KxIFFA_Type, &type, KxRA_Error, &error, KxTAG_END);
    kx::v3::clear_reported();
    // A scene cut short: its form is one of ours, its length more than the
    // file holds.
    if (!d->file && error == KxIFFERR_CORRUPTED && type == KxV3_FORMTYPE) {
        report_damaged(d);
        return Opened::Failed;
    }
    if (!d->file || type != KxV3_FORMTYPE) return Opened::Refused;
    for (;;) {
        KxULONG chunk = 0;
        switch (next_chunk(d->file, &chunk)) {
        case Next::End: return Opened::Yes; // no version: 0.0
        case Next::Damaged: report_damaged(d); return Opened::Failed;
        case Next::Chunk: break;
        }
        if (chunk == KxV3_VERSION) break;
        if (!skip(d->file)) {
            report_damaged(d);
            return Opened::Failed;
        }
    }
    if (!KxReadKVRS(d)) return Opened::Failed;
    // Left like any chunk, so that a longer version chunk is read past too.
    if (!skip(d->file)) {
        report_damaged(d);
        return Opened::Failed;
    }
    return Opened::Yes;
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto obj = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!obj) return 0;
    KxV3IODATA *d = data_of(cl, obj);
    for (KxTAG *t : kx::Tags(tags)) own_attribute(d, t);
    // The class reads only: an importer made for writing would answer every
    // write with nothing done.
    if (d->direction == KxIE_READ && open_file(d) == Opened::Yes) return kx::word(obj);
    KxSendMsgA(obj, KxRM_DELETE, p1, 0, nullptr);
    return 0;
}

void clear_target(KxOBJ target) {
    KxSendMsgA(target, KxCNM_BEGINCHANGE, 0, 0, nullptr);
    KxSendMsgA(target, KxCNM_CLEAR, 0, 0, nullptr);
    KxSendMsgA(target, KxCNM_ENDCHANGE, 0, 0, nullptr);
}

// Reads the records that follow into the targets.  With replace, each
// target is cleared once, before the first record of its kind.
KxTAGDATA KxReadObjects(KxV3IODATA *d, bool replace) {
    bool clear_objects = replace, clear_materials = replace;
    V3ReadContext *ctx = &d->context;
    kx::v3::clear_reported();
    KxSendMsgA(ctx->objects, KxCNM_BEGINBATCH, 0, 0, nullptr);
    bool ok = true;
    // The stream's kind and byte order hold for every chunk.
    kx::v3::StreamScope stream;
    for (KxULONG id = 0; ok && d->file;) {
        // What the chunk holds, asked once its header is read, serves its
        // records' reads.
        kx::v3::LeftScope scope;
        const Next next = next_chunk(d->file, &id);
        if (next == Next::End) break;
        if (next == Next::Damaged) {
            ok = false;
        } else if (id == KxV3_OBJECT) {
            if (clear_objects) clear_target(ctx->objects);
            clear_objects = false;
            ok = V3ObjRead(d->file, ctx) >= 0 && KxFileCall(d->file, KxIFFM_ENDREAD, 0);
        } else if (id == KxV3_MATERIAL) {
            if (clear_materials) clear_target(ctx->materials);
            clear_materials = false;
            ok = V3MatRead(d->file, ctx) >= 0 && KxFileCall(d->file, KxIFFM_ENDREAD, 0);
        } else {
            ok = skip(d->file);
        }
    }
    KxSendMsgA(ctx->objects, KxCNM_ENDBATCH, 0, 0, nullptr);
    if (!ok) report_damaged(d);
    return ok ? 1 : 0;
}

KxTAGDATA KxV3IODispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2,
                         KxTAG *tags) {
    KxTAGDATA answer;
    if (registration.class_messages(create, cl, obj, msg, p1, p2, tags, &answer)) return answer;
    KxV3IODATA *d = data_of(cl, obj);
    switch (msg) {
    case KxRM_DELETE:
        if (d->file) KxObjectDelete(d->file);
        d->file = nullptr;
        break;
    // The stream is the importer's own.
    case KxRM_COPY:
    case KxRM_ASSIGN: return 0;
    case KxRM_SET:
        return kx::walk_attrs(cl, obj, msg, tags, [d](KxTAG *t) { return own_attribute(d, t); });
    case KxIEM_READOBJECTS: return KxReadObjects(d, kx::word(tags) != 0);
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

// A host whose import/export base gives no positive class version cannot
// drive a reader of this kind.
int import_export_usable(KxAPP *) {
    KxTAGDATA version = 0;
    KxGetClassAttrs(KxIMPORTEXPORT_CLID, KxRCA_Version, &version, KxTAG_END);
    return static_cast<KxLONG>(version) > 0 ? 1 : 0;
}

} // namespace

extern "C" KX_PLUGIN_EXPORT int KxRegisterV3IOClass(KxAPP *app) {
    // The glow channels of the materials: a host that cannot have them
    // still reads scenes, and only a material that needs them fails.
    KxRegisterGlowChannelClass(app);
    KxRegisterGlowSizeChannelClass(app);
    return registration.define(
        app,
        {KxRegisterImportExportClass, KxRegisterFilerClass, KxRegisterIFFClass,
         import_export_usable},
        {},
        [](KxLOCALESTR *) {
            return KxClassCreate(KxIMPORTEXPORT_CLID, KxV3IO_CLID, KxV3IODispatch,
                                 sizeof(KxV3IODATA), KxTAG_END);
        },
        [](KxCLASS *) {
            kx::plugin::class_message(KxFILER_CLID, KxFLM_ADDREADER, kx::word("V3"), 0,
                                      KxV3IO_CLID);
        });
}
