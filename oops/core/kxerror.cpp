// Error reports and the error log "kxerror.log".
#include "kxapp.h"
#include "kxmemory.h"
#include "kxoops_int.h"
#include "kxsysapi.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char kLogName[] = "kxerror.log";
constexpr const char kOldLogName[] = "kxerror.log.old";
// The log is kept below this size: a full log is moved to kOldLogName and a
// new one begun, so the newest records are kept and the two files together
// stay near twice the cap.  The setting KXERROR_LOG_LIMIT (bytes, 0 for no
// log) changes it, for programs that report a lot, such as fuzzers.
constexpr long long kDefaultLogLimit = 1 << 20;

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

long long log_limit() {
    const char *text = std::getenv("KXERROR_LOG_LIMIT");
    if (!text || !*text) return kDefaultLogLimit;
    char *end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    return errno == 0 && *end == '\0' && v >= 0 ? v : kDefaultLogLimit;
}

// Opens the log for appending.  A symbolic link or anything but a regular
// file at its name is not written through (a FIFO does not block the open).
int open_log() {
    int fd = open(kLogName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                  0666);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// The log, moved aside first when it has reached the cap.
int open_capped_log(long long limit) {
    int fd = open_log();
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size >= limit) {
        close(fd);
        if (std::rename(kLogName, kOldLogName) != 0) return -1;
        fd = open_log();
    }
    return fd;
}

bool write_all(int fd, const std::string &text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

int write_log_text(const char *source, int line, const char *text) {
    long long limit = log_limit();
    if (limit == 0) return 0;
    int fd = open_capped_log(limit);
    if (fd < 0) return 0;
    char date[KxDATETIME_SIZE] = "", time_text[KxDATETIME_SIZE] = "";
    KxGetDateTime(0, date, time_text);
    // One record is one line: what comes from outside (names read from
    // files, version texts) is written escaped.
    std::string record;
    if (first_record) {
        record = "Date:" + kx::printable(date, false) + " ";
        if (KxAPP *app = KxApplicationContext)
            record += kx::printable(app->version_string, false) + ":";
        record += "\n";
    }
    char position[KxERRPOS_MAXNAME * 4 + KxDATETIME_SIZE + 32];
    std::snprintf(position, sizeof position, "%s %12s/%4d: ", time_text,
                  kx::printable(source, false).c_str(), line);
    record += position + kx::printable(text, false) + "\n";
    bool ok = write_all(fd, record);
    close(fd);
    if (ok) first_record = false;
    return ok ? 1 : 0;
}

bool is_utf8_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence of a printable character at p
// (not a control of the C1 range), or 0.
size_t printable_utf8(const unsigned char *p) {
    unsigned char c = p[0];
    if (c < 0xC2 || c > 0xF4) return 0;
    size_t n = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    for (size_t i = 1; i < n; ++i)
        if (!is_utf8_continuation(p[i])) return 0;
    unsigned long cp = c & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) cp = cp << 6 | (p[i] & 0x3F);
    static const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (cp >= 0x80 && cp <= 0x9F) return 0;
    return n;
}

} // namespace

std::string kx::printable(const char *text, bool keep_line_breaks) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    if (!text) return out;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    while (*p) {
        unsigned char c = *p;
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
            ++p;
        } else if (size_t n = c >= 0x80 ? printable_utf8(p) : 0) {
            out.append(reinterpret_cast<const char *>(p), n);
            p += n;
        } else {
            if (keep_line_breaks && (c == '\n' || c == '\t'))
                out += static_cast<char>(c);
            else if (c == '\n')
                out += "\\n";
            else if (c == '\r')
                out += "\\r";
            else if (c == '\t')
                out += "\\t";
            else if (c == '\\')
                out += keep_line_breaks ? "\\" : "\\\\";
            else
                out += {'\\', 'x', hex[c >> 4], hex[c & 15]};
            ++p;
        }
    }
    return out;
}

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
