// The registry: one small text file per key under a folder chosen by the
// setting KXREGISTRY_DIR (default: $XDG_CONFIG_HOME/orvo/registry, or
// ~/.config/orvo/registry, or .config/orvo/registry in the current folder
// when HOME is not set either).  A key file holds one "name=value" line per
// value, both percent-encoded.  Writes are gathered in the open handle and
// committed when it is closed: the new file is written beside the old one,
// synced, renamed into place and the folder synced, so a crash never leaves a
// half-written key (the temporary files of writers that died are removed at
// the next write).  Numbers are written and read in the "C" locale whatever
// locale the toolkit has set.
#include "kxsystem.h"
#include "kxmemory.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct RegistryKey {
    std::string file;     // path of the key file
    std::string key;      // key path, for reports
    std::map<std::string, std::string> values;
    bool dirty = false;
};

std::string registry_dir() {
    if (const char *dir = std::getenv("KXREGISTRY_DIR"); dir && *dir) return dir;
    if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/orvo/registry";
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/orvo/registry";
}

bool plain_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-' || c == '.' || c == ' ' || c == ',' || c == ':' || c == '+';
}

// Percent-encoding keeps names, values and key paths on one line and makes a
// key path one file name: no '/' or ".." can lead outside the folder.
std::string encode(const std::string &s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (plain_char(c) && !(c == '.' && out.empty())) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool decode(const std::string &s, std::string &out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return false;
        unsigned v = 0;
        auto r = std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
        if (r.ec != std::errc() || r.ptr != s.data() + i + 3) return false;
        out += static_cast<char>(v);
        i += 2;
    }
    return true;
}

std::string key_file(int scope, const char *path) {
    return registry_dir() + "/" + std::to_string(scope) + "/" + encode(path ? path : "") + ".key";
}

bool make_dirs(const std::string &dir) {
    std::string partial;
    for (size_t i = 0; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
        if (i < dir.size()) partial += dir[i];
    }
    return true;
}

// A key holds a few values of one class; a key file larger than this is
// not a key (and would cost its size in memory and a rewrite at every save).
constexpr off_t kMaxKeyBytes = 1 << 20;

enum class Loaded { Missing, Read, Refused };

const char *file_kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a plain file";
}

// The key file's text, read once.  Anything but a regular file of at most
// kMaxKeyBytes is reported and refused, so that it is neither taken for an
// empty key nor written over.
Loaded read_key_text(const RegistryKey &k, std::string &text) {
    int fd = open(k.file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Nothing stored (the folder itself may be missing or not be one:
        // writing reports that).
        if (errno == ENOENT || errno == ENOTDIR) return Loaded::Missing;
        KX_ERROR("kxregistry", "Cannot read registry key %s: %s (%s)", k.key.c_str(),
                 std::strerror(errno), k.file.c_str());
        return Loaded::Refused;
    }
    struct stat st;
    Loaded result = Loaded::Read;
    if (fstat(fd, &st) != 0) {
        KX_ERROR("kxregistry", "Cannot read registry key %s: %s", k.key.c_str(), std::strerror(errno));
        result = Loaded::Refused;
    } else if (!S_ISREG(st.st_mode)) {
        KX_ERROR("kxregistry", "Registry key %s is %s, not a key file: %s", k.key.c_str(),
                 file_kind(st.st_mode), k.file.c_str());
        result = Loaded::Refused;
    } else if (st.st_size > kMaxKeyBytes) {
        KX_ERROR("kxregistry", "Registry key %s is larger than %ld bytes: not read (%s)",
                 k.key.c_str(), static_cast<long>(kMaxKeyBytes), k.file.c_str());
        result = Loaded::Refused;
    }
    // A file that grows while it is read is read up to the limit only.
    char buffer[8192];
    while (result == Loaded::Read) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            KX_ERROR("kxregistry", "Cannot read registry key %s: %s", k.key.c_str(),
                     std::strerror(errno));
            result = Loaded::Refused;
        }
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > static_cast<size_t>(kMaxKeyBytes)) {
            KX_ERROR("kxregistry", "Registry key %s is larger than %ld bytes: not read (%s)",
                     k.key.c_str(), static_cast<long>(kMaxKeyBytes), k.file.c_str());
            result = Loaded::Refused;
        }
    }
    close(fd);
    return result;
}

// Reads a key file.  A line that does not end with a newline or does not
// decode is damage from outside: it is dropped and reported, the rest of the
// key stays usable.
Loaded load(RegistryKey &k) {
    std::string text;
    Loaded result = read_key_text(k, text);
    if (result != Loaded::Read) return result;
    bool damaged = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) { // cut short
            damaged = true;
            break;
        }
        std::string line = text.substr(at, end - at);
        at = end + 1;
        size_t eq = line.find('=');
        std::string name, value;
        if (eq == std::string::npos || !decode(line.substr(0, eq), name) ||
            !decode(line.substr(eq + 1), value)) {
            damaged = true;
            continue;
        }
        k.values[name] = value;
    }
    if (damaged) KX_ERROR("kxregistry", "Damaged registry key %s", k.key.c_str());
    return Loaded::Read;
}

constexpr const char kTempMark[] = ".tmp.";

// Temporary files of writers that died before their rename ("<key>.tmp.<pid>"
// of a process that no longer exists) are removed when the folder is next
// written.
void remove_dead_temporaries(const std::string &folder) {
    DIR *dir = opendir(folder.c_str());
    if (!dir) return;
    while (struct dirent *e = readdir(dir)) {
        const char *mark = std::strstr(e->d_name, kTempMark);
        if (!mark) continue;
        const char *digits = mark + sizeof kTempMark - 1;
        long pid = 0;
        auto r = std::from_chars(digits, digits + std::strlen(digits), pid);
        if (r.ec != std::errc() || *r.ptr || pid <= 0 || pid == getpid()) continue;
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            unlinkat(dirfd(dir), e->d_name, 0);
    }
    closedir(dir);
}

// Makes the rename of a key file durable.
void sync_folder(const std::string &folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

void report_unwritable(const RegistryKey &k, const char *why) {
    KX_ERROR("kxregistry", "Cannot write registry key %s: %s (%s)", k.key.c_str(), why,
             k.file.c_str());
}

bool commit(const RegistryKey &k) {
    const std::string folder = k.file.substr(0, k.file.rfind('/'));
    if (!make_dirs(folder)) {
        report_unwritable(k, std::strerror(errno));
        return false;
    }
    std::string text;
    for (const auto &[name, value] : k.values) text += encode(name) + "=" + encode(value) + "\n";
    if (text.size() > static_cast<size_t>(kMaxKeyBytes)) {
        report_unwritable(k, "its values are larger than a key may be");
        return false;
    }
    remove_dead_temporaries(folder);
    std::string tmp = k.file + kTempMark + std::to_string(getpid());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        report_unwritable(k, std::strerror(errno));
        return false;
    }
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    int err = errno;
    ok = (close(fd) == 0) && ok;
    if (ok) {
        ok = std::rename(tmp.c_str(), k.file.c_str()) == 0;
        err = errno;
    }
    if (!ok) {
        unlink(tmp.c_str());
        report_unwritable(k, std::strerror(err ? err : EIO));
        return false;
    }
    sync_folder(folder);
    return true;
}

RegistryKey *new_key(int scope, const char *path) {
    auto *k = new (std::nothrow) RegistryKey;
    if (!k) return nullptr;
    k->file = key_file(scope, path);
    k->key = path ? path : "";
    return k;
}

const std::string *find(void *handle, const char *name) {
    auto *k = static_cast<RegistryKey *>(handle);
    if (!k || !name) return nullptr;
    auto it = k->values.find(name);
    return it == k->values.end() ? nullptr : &it->second;
}

template <typename T> bool parse_number(const std::string &text, T &out) {
    const char *b = text.data(), *e = b + text.size();
    while (b < e && *b == ' ') ++b;
    if (b < e && *b == '+') ++b;
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e && b != e;
}

void report_bad_number(void *handle, const char *name, const std::string &text) {
    KX_ERROR("kxregistry", "Registry value %s of %s is not a number: \"%s\"", name,
             static_cast<RegistryKey *>(handle)->key.c_str(), text.c_str());
}

// A value that exists but does not read as a number is damage from outside:
// reported, and the caller's default stays.
template <typename T> int read_number(void *handle, const char *name, T *value) {
    const std::string *v = find(handle, name);
    if (!v) return 0;
    T n;
    if (!parse_number(*v, n)) {
        report_bad_number(handle, name, *v);
        return 0;
    }
    *value = n;
    return 1;
}

// A value written as it is already stored leaves the key file alone.
int store_value(void *handle, const char *name, std::string value) {
    auto *k = static_cast<RegistryKey *>(handle);
    if (!k || !name) return 0;
    auto [it, added] = k->values.try_emplace(name, value);
    if (!added && it->second == value) return 1;
    it->second = std::move(value);
    k->dirty = true;
    return 1;
}

} // namespace

extern "C" void *KxAppOpenRegistry(KxAPP *, int scope, const char *path) {
    RegistryKey *k = new_key(scope, path);
    if (!k) return nullptr;
    if (load(*k) != Loaded::Read) {
        delete k;
        return nullptr;
    }
    return k;
}

// A key file that is refused (a folder, too large, unreadable) is reported
// and left as it is: nothing is written over it.
extern "C" void *KxAppCreateRegistry(KxAPP *, int scope, const char *path) {
    RegistryKey *k = new_key(scope, path);
    if (!k) return nullptr;
    switch (load(*k)) {
    case Loaded::Read: break;
    case Loaded::Refused: delete k; return nullptr;
    case Loaded::Missing:
        k->dirty = true; // created on close even when nothing is written
        if (!make_dirs(k->file.substr(0, k->file.rfind('/')))) {
            report_unwritable(*k, std::strerror(errno));
            delete k;
            return nullptr;
        }
        break;
    }
    return k;
}

extern "C" int KxAppReadRegistry(KxAPP *, void *handle, const char *name, char *buffer) {
    const std::string *v = find(handle, name);
    if (!v) return 0;
    std::snprintf(buffer, KxREGISTRY_TEXTSIZE, "%s", v->c_str());
    return 1;
}

extern "C" int KxAppReadRegistryInt(KxAPP *, void *handle, const char *name, int *value) {
    return read_number(handle, name, value);
}

extern "C" int KxAppReadRegistryFloat(KxAPP *, void *handle, const char *name, double *value) {
    return read_number(handle, name, value);
}

extern "C" int KxAppWriteRegistryInt(KxAPP *, void *handle, const char *name, int value) {
    return store_value(handle, name, std::to_string(value));
}

extern "C" int KxAppWriteRegistryString(KxAPP *, void *handle, const char *name,
                                        const char *text) {
    return store_value(handle, name, text ? text : "");
}

extern "C" int KxAppCloseRegistry(KxAPP *, void *handle) {
    auto *k = static_cast<RegistryKey *>(handle);
    if (!k) return 0;
    bool ok = !k->dirty || commit(*k);
    delete k;
    return ok ? 1 : 0;
}
