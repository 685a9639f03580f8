// The scene host: what scenetool and the scene-import tests run.
#include "scenehost.h"
#include "kxcode.h"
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

// The first reader of the format list that takes the file, or null.
KxOBJ make_reader(const std::string &file, KxOBJ scene) {
    KxFILERROW row;
    for (int i = 0; KxFilerRowAt(i, &row); ++i) {
        if (!row.readable) continue;
        KxOBJ reader = KxObjectCreate(row.clid, KxIEA_Name, file.c_str(), KxIEA_Objects,
                                      part(scene, KxSCA_Objects), KxIEA_Materials,
                                      part(scene, KxSCA_Materials), KxIEA_Direction, KxIE_READ,
                                      KxIEA_Scene, scene, KxTAG_END);
        if (reader) return reader;
    }
    return nullptr;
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
    Import out;
    KxObjTraceClear();
    KxAPP app{};
    app.kxerror = trace_report;
    const bool started = KxOopsInit(&app) && KxRegisterRootClass(&app) &&
                         KxRegisterIFFClass(&app) && KxObjSetup(&app) && KxCodeSetup(&app) &&
                         KxLayerSetup(&app) && KxRaytrSetup(&app);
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
    if (scene) {
        if (KxOBJ reader = make_reader(file, scene)) {
            out.reader_found = true;
            KxSendMsgA(reader, KxIEM_BEGINREAD, 0, 0, nullptr);
            out.result = KxSendMsgA(reader, KxIEM_READOBJECTS, 0, 0,
                                    reinterpret_cast<KxTAG *>(KxTAGDATA{replace})) != 0;
            KxSendMsgA(reader, KxIEM_ENDREAD, 0, 0, nullptr);
            KxObjectDelete(reader);
        } else {
            out.unreadable = unreadable(file);
        }
        out.text += "objects:\n";
        KxObjDump(part(scene, KxSCA_Objects), 0, append_line, &out.text);
        out.text += "materials:\n";
        KxObjDump(part(scene, KxSCA_Materials), 0, append_line, &out.text);
    }
    out.text += "trace:\n";
    for (int i = 0; i < KxObjTraceCount(); ++i) {
        out.text += KxObjTraceLine(i);
        out.text += '\n';
    }
    out.text += !started || !scene ? "result: no host\n"
                : out.reader_found ? "result: " + std::to_string(out.result) + "\n"
                                   : "result: no reader\n";
    KxAppSetInfo(&app, nullptr);
    if (info) KxObjectDelete(info);
    if (scene) KxObjectDelete(scene);
    KxOopsFree(&app);
    KxRegisterClient(nullptr);
    return out;
}

} // namespace scenehost
