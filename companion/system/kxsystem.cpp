// Sleeping, date and time texts, the modal requester, the start logo and the
// object system's start and end hooks.
#include "kxsystem.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <new>
#include <sys/select.h>

extern "C" void KxSleepMs(int ms) {
    if (ms < 0) ms = 0;
    // select() rather than nanosleep(): where the launcher's thread runtime
    // exports its own select, this call lets the other threads run.
    struct timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    select(0, nullptr, nullptr, nullptr, &tv);
}

extern "C" void KxGetDateTime(int, char *date, char *time_text) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    if (date && std::strftime(date, KxDATETIME_SIZE, "%d-%b-%Y", &tm) == 0) date[0] = '\0';
    if (time_text && std::strftime(time_text, KxDATETIME_SIZE, "%H:%M:%S", &tm) == 0)
        time_text[0] = '\0';
}

// The requester's text goes to a terminal: control bytes other than line
// breaks and tabs (an escape sequence in a name read from a file) are shown
// as \xHH rather than sent.
extern "C" int KxGetChoice(const char *buttons, const char *text, int) {
    std::string shown;
    for (const char *p = text ? text : ""; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        } else {
            shown += static_cast<char>(c);
        }
    }
    // The stand-in's documented output without a display (kxsysapi.h).
    std::fprintf(stderr, "%s\n[%s]\n", shown.c_str(), buttons ? buttons : "");
    return 1;
}

extern "C" void KxChoiceInit(KxAPP *, void *) {}

extern "C" void KxGadgetAddXActions(void *) {}

extern "C" void KxAboutCreate(void) {}

extern "C" void KxAboutDelete(void) {}

extern "C" int QxOopsInit(KxAPP *) { return 1; }

extern "C" int QxOopsFree(KxAPP *) { return 1; }

// ---------------------------------------------------------------------------
// Random numbers and native file names

namespace {

// splitmix64 from a fixed seed: the same sequence in every run.
constexpr unsigned long long kRandomSeed = 0x4f72766f52616e64ull;
unsigned long long random_state = kRandomSeed;

// Values a test or a tool gave in place of the sequence.
std::vector<double> &given_values() {
    static std::vector<double> v;
    return v;
}
size_t next_given = 0;

} // namespace

extern "C" double KxRandom(void) {
    const std::vector<double> &given = given_values();
    if (!given.empty()) {
        const double v = given[next_given];
        next_given = next_given + 1 < given.size() ? next_given + 1 : 0;
        return v;
    }
    unsigned long long z = (random_state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    // The top 53 bits over 2^53: below 1 always.
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

extern "C" void KxRandomReset(void) {
    random_state = kRandomSeed;
    given_values().clear();
    next_given = 0;
}

extern "C" int KxRandomSetValues(const double *values, int count) {
    std::vector<double> &given = given_values();
    next_given = 0;
    if (!values || count <= 0) {
        given.clear();
        return 1;
    }
    try {
        given.assign(values, values + count);
    } catch (const std::bad_alloc &) {
        given.clear();
        return 0;
    }
    return 1;
}

extern "C" int KxFileNameToNative(char *destination, const char *source) {
    if (!destination) return 0;
    destination[0] = '\0';
    if (!source) return 0;
    size_t n = std::strlen(source);
    if (n >= KxNATIVE_PATHSIZE) return 0;
    for (size_t i = 0; i <= n; ++i) destination[i] = source[i] == '\\' ? '/' : source[i];
    return 1;
}
