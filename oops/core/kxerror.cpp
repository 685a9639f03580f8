// Error reports and the error log "kxerror.log".
#include "kxapp.h"
#include "kxmemory.h"
#include "kxsysapi.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The remembered position of the next report.  Process-wide: a report is the
// pair KxErrPos, Kx_Error made by one thread with no yield in between.
char errpos_name[KxERRPOS_MAXNAME + 1];
int errpos_line;

// Set at start, cleared once the first record has reached the file.
bool first_record = true;

// vsnprintf cuts an over-long text and always terminates it.
void format_into(char *buf, size_t size, const char *format, va_list ap) {
    if (!format) format = "";
    int n = std::vsnprintf(buf, size, format, ap);
    if (n < 0) buf[0] = '\0';
}

int write_log_text(const char *source, int line, const char *text) {
    FILE *f = std::fopen("kxerror.log", "a+");
    if (!f) return 0;
    char date[KxDATETIME_SIZE] = "", time_text[KxDATETIME_SIZE] = "";
    KxGetDateTime(0, date, time_text);
    if (first_record) {
        first_record = false;
        if (KxAPP *app = KxApplicationContext)
            std::fprintf(f, "Date:%s %s:%s", date, app->version_string, "\n");
        else
            std::fprintf(f, "Date:%s %s", date, "\n");
    }
    std::fprintf(f, "%s %12s/%4d: %s%s", time_text, source, line, text, "\n");
    std::fclose(f);
    return 1;
}

} // namespace

extern "C" int KxErrPos(const char *module, int line) {
    std::snprintf(errpos_name, sizeof errpos_name, "%s", module ? module : "");
    errpos_line = line;
    return 0;
}

extern "C" int Kx_Error(const char *format, ...) {
    char message[KxERROR_BUFSIZE];
    va_list ap;
    va_start(ap, format);
    format_into(message, sizeof message, format, ap);
    va_end(ap);

    // The hook may report errors of its own; keep this report's position.
    char source[sizeof errpos_name];
    std::memcpy(source, errpos_name, sizeof source);
    int line = errpos_line;

    KxAPP *app = KxApplicationContext;
    if (app && app->kxerror)
        app->kxerror(source, line, "%s", message);
    else
        KxGetChoice("Ok", message, 0);
    write_log_text(source, line, message);
    return 0;
}

extern "C" int Kx_WriteLog(const char *format, ...) {
    char text[KxLOG_BUFSIZE];
    va_list ap;
    va_start(ap, format);
    format_into(text, sizeof text, format, ap);
    va_end(ap);
    return write_log_text(errpos_name, errpos_line, text);
}
