// The application record and its information lines.
#include "kxapp.h"
#include "kxclass.h"
#include "kxmemory.h"

#include <cstdarg>
#include <cstdio>

extern "C" {
KxAPP *KxApplicationContext = nullptr;
}

namespace {
constexpr KxULONG kInfoLine = 604000;
constexpr size_t kInfoSize = 256;
} // namespace

extern "C" KxTAGDATA KxAppInfo(KxAPP *app, int type, const char *format, ...) {
    // Without a record or a receiver nothing is formatted and the answer is 0.
    if (!app || !app->info) return 0;
    char text[kInfoSize] = "";
    if (format) {
        va_list ap;
        va_start(ap, format);
        // A negative result means formatting failed; text that is too long is cut to 255
        // characters and still sent.
        if (std::vsnprintf(text, sizeof text, format, ap) < 0) text[0] = '\0';
        va_end(ap);
    }

    static const int labels[] = {KxSTR_ERROR, KxSTR_WARNING, KxSTR_INFO, KxSTR_DEBUG};
    // The range test guards the index, so labels must keep the order of levels 0 to 3.
    const char *label = type >= KxAPP_ERROR && type <= KxAPP_DEBUG ? KxAppStr(labels[type]) : "???: ";
    char line[kInfoSize];
    if (std::snprintf(line, sizeof line, "%s: %s", label, text) < 0) line[0] = '\0';
    // The receiver gets a pointer into this stack frame, dead once KxAppInfo returns.
    return KxSendMsgA(app->info, kInfoLine, static_cast<KxTAGDATA>(type), 0,
                      reinterpret_cast<KxTAG *>(line));
}
