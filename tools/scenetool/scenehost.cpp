// The scene host: what scenetool and the scene-import tests run.
#include "scenehost.h"
#include "kxcode.h"
#include "kxdtype.h"
#include "kxfrio.h"
#include "kxgad.h"
#include "kxiff.h"
#include "kxlayer.h"
#include "kxobj.h"
#include "kxoops.h"
#include "kxraytr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace scenehost {

namespace {

// Every error report goes into the trace, where it happened among the
// messages.
int trace_report(const char *source, int line, const char *format, ...) {
    char text[KxOBJTRACE_LINESIZE];
    va_list ap;
    va_start(ap, format);
    if (std::vsnprintf(text, sizeof text, format, ap) < 0) text[0] = '\0';
    va_end(ap);
    if (source && *source)
        KxObjTrace("error %s:%d: %s", source, line, text);
    else
        KxObjTrace("error: %s", text);
    return 0;
}

void append_line(const char *line, void *data) {
    auto *text = static_cast<std::string *>(data);
    *text += line;
    *text += '\n';
}

KxOBJ part(KxOBJ scene, KxULONG tag) {
    KxTAGDATA v = 0;
    KxGetAttrs(scene, tag, &v, KxTAG_END);
    return reinterpret_cast<KxOBJ>(v);
}

// The attribute that holds the scale of a format's options model.  The
// options models name it only in their own numbers, so the host keeps the
// list of those it can set.
KxULONG scale_tag(KxCLID model) {
    switch (model) {
    case 1010: return 1010521;
    case 1745: return 1745511;
    default: return 0;
    }
}

// The options model registry 17 pairs with the reader or writer class, made
// with the request's scale; null without one.
KxOBJ make_options(const Request &r, KxCLID clid) {
    if (!r.has_scale) return nullptr;
    KxFORMATOPTIONS row;
    for (int i = 0; KxFormatOptionsAt(i, &row); ++i) {
        if (row.importer != clid || !scale_tag(row.model)) continue;
        double scale = r.scale;
        return KxObjectCreate(row.model, scale_tag(row.model), &scale, KxTAG_END);
    }
    return nullptr;
}

struct Made {
    KxOBJ object = nullptr;
    KxOBJ options = nullptr;
};

// A reader (read set) or writer of the format list: the first that takes
// the file, or, with a format name, the first of that name.
Made make_importer(const Request &r, const std::string &file, KxOBJ scene, bool read,
                   const std::string &format = {}) {
    KxFILERROW row;
    for (int i = 0; KxFilerRowAt(i, &row); ++i) {
        if (static_cast<bool>(row.readable) != read) continue;
        if (!format.empty() && format != row.name) continue;
        Made m;
        m.options = make_options(r, row.clid);
        m.object = KxObjectCreate(row.clid, KxIEA_Name, file.c_str(), KxIEA_Objects,
                                  part(scene, KxSCA_Objects), KxIEA_Materials,
                                  part(scene, KxSCA_Materials), KxIEA_Direction,
                                  read ? KxIE_READ : 0, KxIEA_Options, m.options, KxIEA_Scene,
                                  scene, KxTAG_END);
        if (m.object) return m;
        if (m.options) KxObjectDelete(m.options);
        if (!format.empty()) break;
    }
    return {};
}

void done(Made &m) {
    if (m.object) KxObjectDelete(m.object);
    if (m.options) KxObjectDelete(m.options);
    m = {};
}

// Writes the objects target's objects through the writer, as the host
// does: begin, one write per object, end.  -1 without a writer.
int export_objects(const Request &r, KxOBJ scene) {
    Made w = make_importer(r, r.export_file, scene, false, r.export_format);
    if (!w.object) return -1;
    int ok = KxSendMsgA(w.object, KxIEM_BEGINWRITE, 0, 0, nullptr) != 0;
    KxOBJ objects = part(scene, KxSCA_Objects);
    for (int i = 0; KxOBJ o = KxObjChildAt(objects, i); ++i)
        KxSendMsgA(w.object, KxIEM_WRITEOBJECT, 0, 0, reinterpret_cast<KxTAG *>(o));
    ok &= KxSendMsgA(w.object, KxIEM_ENDWRITE, 0, 0, nullptr) != 0;
    done(w);
    return ok;
}

// The scene's time as the request gives it, set before anything is traced.
void set_time(const Request &r, KxOBJ scene) {
    KxOBJ time = part(scene, KxSCA_Time);
    if (!time) return;
    const int was = KxObjTraceEnable(0);
    if (r.fps >= 0) KxSetAttrs(time, KxTMA_Fps, static_cast<KxLONG>(r.fps), KxTAG_END);
    if (r.frames >= 0) KxSetAttrs(time, KxTMA_Frames, static_cast<KxLONG>(r.frames), KxTAG_END);
    if (r.length >= 0) {
        double length = r.length;
        KxSetAttrs(time, KxTMA_Length, &length, KxTAG_END);
    }
    KxObjTraceEnable(was);
}

// Why the file cannot be read at all, in the file class's words, or empty
// when it opens.
std::string unreadable(const std::string &file) {
    std::string name = file; // the file class turns backslashes round in place
    KxULONG error = 0;
    KxOBJ f = KxObjectCreate(KxFILE_CLID, KxFA_Name, name.data(), KxFA_Mode, "rb", KxRA_Error,
                             &error, KxTAG_END);
    if (f) {
        KxObjectDelete(f);
        return "";
    }
    char text[KxFILE_ERRORSTRING_SIZE];
    KxCLASS *cl = KxClassFind(KxFILE_CLID);
    if (!error || !cl ||
        !KxFileCall(&cl->object, KxFM_CREATEERRORSTRING, error, text, file.c_str()))
        return "";
    return text;
}

} // namespace

Import import(const std::string &file, bool replace, const std::string &plugins) {
    Request r;
    r.file = file;
    r.replace = replace;
    r.plugins = plugins;
    return import(r);
}

Import import(const Request &r) {
    const std::string &file = r.file;
    const std::string &plugins = r.plugins;
    Import out;
    int exported = -2;
    KxObjTraceClear();
    KxAPP app{};
    app.kxerror = trace_report;
    const bool started = KxOopsInit(&app) && KxRegisterRootClass(&app) &&
                         KxRegisterIFFClass(&app) && KxObjSetup(&app) && KxCodeSetup(&app) &&
                         KxLayerSetup(&app) && KxRaytrSetup(&app) && KxGadSetup(&app) &&
                         KxDtSetup(&app) && KxFrioSetup(&app);
    KxOBJ scene = nullptr, info = nullptr;
    if (started) {
        KxRegisterExternalClasses(&app, plugins.c_str());
        // The trace shows the import; what loading reported goes to
        // standard error.
        for (int i = 0; i < KxObjTraceCount(); ++i)
            if (std::strncmp(KxObjTraceLine(i), "error", 5) == 0)
                std::fprintf(stderr, "%s\n", KxObjTraceLine(i));
        KxObjTraceClear();
        scene = KxObjectCreate(KxSCENE_CLID, KxRA_Name, "scene", KxTAG_END);
        info = KxObjectCreate(KxINFO_CLID, KxTAG_END);
        KxAppSetInfo(&app, info);
    }
    KxOBJ progress = nullptr;
    if (scene) {
        set_time(r, scene);
        if (r.progress) {
            progress = KxObjectCreate(KxPROGRESS_CLID, KxTAG_END);
            KxSetAttrs(part(scene, KxSCA_Objects), KxCNA_Progress, progress, KxTAG_END);
        }
        Made reader = make_importer(r, file, scene, true);
        if (reader.object) {
            out.reader_found = true;
            KxSendMsg(reader.object, KxIEM_BEGINREAD, KxIEA_Progress, progress, KxTAG_END);
            out.result = KxSendMsgA(reader.object, KxIEM_READOBJECTS, 0, 0,
                                    reinterpret_cast<KxTAG *>(KxTAGDATA{r.replace})) != 0;
            KxSendMsgA(reader.object, KxIEM_ENDREAD, 0, 0, nullptr);
            done(reader);
        } else {
            out.unreadable = unreadable(file);
        }
        if (out.reader_found && !r.export_format.empty()) exported = export_objects(r, scene);
        out.text += "objects:\n";
        KxObjDump(part(scene, KxSCA_Objects), 0, append_line, &out.text);
        out.text += "materials:\n";
        KxObjDump(part(scene, KxSCA_Materials), 0, append_line, &out.text);
        // Only imports that set the scene's time show it.
        KxOBJ time = part(scene, KxSCA_Time);
        if (KxObjHasAttr(time, KxTMA_Fps) || KxObjHasAttr(time, KxTMA_Frames) ||
            KxObjHasAttr(time, KxTMA_Length) || KxObjHasAttr(time, KxTMA_Flag)) {
            out.text += "time:\n";
            KxObjDump(time, 0, append_line, &out.text);
        }
        // Only imports that make images show the images target.
        if (KxObjChildCount(part(scene, KxSCA_Images))) {
            out.text += "images:\n";
            KxObjDump(part(scene, KxSCA_Images), 0, append_line, &out.text);
        }
    }
    out.text += "trace:\n";
    for (int i = 0; i < KxObjTraceCount(); ++i) {
        const char *line = KxObjTraceLine(i);
        out.text += line;
        out.text += '\n';
        if (std::strncmp(line, "error", 5) == 0) {
            // "error SOURCE:LINE: text" or "error: text": the text.
            const char *text = std::strstr(line, ": ");
            out.errors.emplace_back(text ? text + 2 : line);
        }
    }
    out.text += !started || !scene ? "result: no host\n"
                : out.reader_found ? "result: " + std::to_string(out.result) + "\n"
                                   : "result: no reader\n";
    if (exported != -2) {
        out.text += exported == -1 ? "export: no writer\n" : "export: " + std::to_string(exported) + "\n";
        if (exported != 1) out.result = 0;
    }
    KxAppSetInfo(&app, nullptr);
    if (info) KxObjectDelete(info);
    if (scene) KxObjectDelete(scene);
    if (progress) KxObjectDelete(progress);
    KxOopsFree(&app);
    KxRegisterClient(nullptr);
    return out;
}

} // namespace scenehost
