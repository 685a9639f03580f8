// Identities of scene objects: each object's own id, drawn when first asked
// for, and the values of its integer typed tags, both found again by hash;
// an object that finds another follows it (as its dependent) to hear of its
// renaming.
#include "kxmodel.h"
#include "kxrecorder_p.h"

#include <unordered_map>
#include <vector>

namespace kxrec {
namespace {

constexpr const char *kModule = "kxobj";

struct TagValue {
    KxULONG tag;
    KxTAGDATA value;
    bool operator==(const TagValue &o) const { return tag == o.tag && value == o.value; }
};

struct TagValueHash {
    size_t operator()(const TagValue &k) const noexcept {
        return std::hash<KxTAGDATA>()(k.value * 0x9E3779B97F4A7C15ull ^ k.tag);
    }
};

// An integer typed tag entered before its value was hashed (attr null: withdrawn).
struct Waiting {
    Attr *attr;
    KxOBJ obj;
};

struct Index {
    std::unordered_map<KxULONG, KxOBJ> own;                        // own id -> object
    std::unordered_map<TagValue, std::vector<KxOBJ>, TagValueHash> tagged; // earliest first
    std::unordered_map<KxTAGDATA, int> held;                       // 'I' values in use
    std::unordered_map<KxOBJ, std::vector<KxOBJ>> follows;         // object -> what it follows
    std::unordered_map<KxOBJ, std::vector<KxOBJ>> followers;
    // Until the first look-up of a tagged value, tagged and held are empty
    // and the values wait here, earliest first.
    bool hashed = false;
    std::vector<Waiting> waiting;
    size_t live = 0; // entries of waiting not withdrawn
};

Index &index() {
    static Index i;
    return i;
}

void erase_one(std::vector<KxOBJ> &v, KxOBJ obj) {
    for (auto it = v.begin(); it != v.end(); ++it)
        if (*it == obj) {
            v.erase(it);
            return;
        }
}

void enter(Index &x, KxULONG tag, KxTAGDATA value, KxOBJ obj) {
    x.tagged[TagValue{tag, value}].push_back(obj);
    ++x.held[value];
}

// The waiting values into tagged and held, in the order they were entered,
// so that the earliest holder of a value is found first as if they had
// been hashed all along; from now on every change is hashed at once.
Index &hashed_index() {
    Index &x = index();
    if (x.hashed) return x;
    for (const Waiting &w : x.waiting)
        if (w.attr) {
            enter(x, w.attr->ident, w.attr->value, w.obj);
            w.attr->slot = 0;
        }
    std::vector<Waiting>().swap(x.waiting);
    x.live = 0;
    x.hashed = true;
    return x;
}

// Withdrawn entries are dropped once they are the greater part, so that a
// scene loaded and cleared again and again keeps the list short.
void withdraw(Index &x, Attr *a) {
    x.waiting[a->slot - 1].attr = nullptr;
    a->slot = 0;
    --x.live;
    if (x.live == 0) {
        x.waiting.clear();
        return;
    }
    if (x.waiting.size() < 64 || 2 * x.live >= x.waiting.size()) return;
    size_t n = 0;
    for (const Waiting &w : x.waiting)
        if (w.attr) {
            x.waiting[n] = w;
            w.attr->slot = static_cast<KxULONG>(++n);
        }
    x.waiting.resize(n);
}

bool taken(KxULONG id) {
    const Index &x = hashed_index();
    return x.own.count(id) || x.held.count(id);
}

// The object found last is remembered in the receiver's record, so that
// finding it again (a link does on every message it passes on) costs no
// look-up of what the receiver follows.
void follow(KxOBJ receiver, KxOBJ target) {
    Store *s = store_of(receiver);
    if (s->followed == target) return;
    Index &x = index();
    std::vector<KxOBJ> &f = x.follows[receiver];
    bool known = false;
    for (KxOBJ o : f) known = known || o == target;
    if (!known) {
        if (!KxSendMsgA(target, KxMM_ADDDEPENDENT, KxMDF_SYNC | KxMDF_NOREF, 0,
                        reinterpret_cast<KxTAG *>(receiver)))
            return;
        f.push_back(target);
        x.followers[target].push_back(receiver);
    }
    s->followed = target;
}

} // namespace

void index_value(Store *s, Attr *a, bool add) {
    Index &x = index();
    if (!x.hashed) {
        if (add) {
            x.waiting.push_back(Waiting{a, s->self});
            a->slot = static_cast<KxULONG>(x.waiting.size());
            ++x.live;
        } else if (a->slot) {
            withdraw(x, a);
        }
        return;
    }
    const TagValue key{a->ident, a->value};
    if (add) {
        enter(x, a->ident, a->value, s->self);
        return;
    }
    if (auto it = x.tagged.find(key); it != x.tagged.end()) {
        erase_one(it->second, s->self);
        if (it->second.empty()) x.tagged.erase(it);
    }
    if (auto it = x.held.find(a->value); it != x.held.end() && --it->second <= 0) x.held.erase(it);
}

KxULONG own_id(KxOBJ obj) {
    Store *s = store_of(obj);
    if (s->own_id) return s->own_id;
    KxULONG id;
    do id = KxUniqueId();
    while (!id || taken(id));
    s->own_id = id;
    index().own[id] = obj;
    return id;
}

void take_own_id(KxOBJ obj, KxULONG id) {
    Store *s = store_of(obj);
    Index &x = index();
    if (s->own_id && x.own.count(s->own_id) && x.own[s->own_id] == obj) x.own.erase(s->own_id);
    s->own_id = 0;
    if (!id) return;
    if (auto it = x.own.find(id); it != x.own.end() && it->second != obj) {
        KX_ERROR(kModule, "Own id %u of %s is held by another object: replaced",
                 static_cast<unsigned>(id), obj->name ? obj->name : "");
        own_id(obj);
        return;
    }
    s->own_id = id;
    x.own[id] = obj;
}

KxOBJ find_identity(KxOBJ receiver, KxULONG tag, KxTAGDATA value) {
    // Own ids are unique among live objects: the one found last, when value
    // is its own id, is the answer without a look-up.
    if (KxOBJ last = store_of(receiver)->followed;
        last && value && store_of(last)->own_id == value)
        return last;
    Index &x = index();
    KxOBJ found = nullptr;
    if (auto it = x.own.find(static_cast<KxULONG>(value));
        value <= UINT32_MAX && it != x.own.end() && it->second != receiver)
        found = it->second;
    if (!found)
        if (auto it = hashed_index().tagged.find(TagValue{tag, value}); it != x.tagged.end())
            for (KxOBJ o : it->second)
                if (o != receiver) {
                    found = o;
                    break;
                }
    if (found) follow(receiver, found);
    return found;
}

void forget_object(KxOBJ obj) {
    Index &x = index();
    Store *s = store_of(obj);
    if (s->own_id) {
        if (auto it = x.own.find(s->own_id); it != x.own.end() && it->second == obj) x.own.erase(it);
        s->own_id = 0;
    }
    if (auto it = x.follows.find(obj); it != x.follows.end()) {
        std::vector<KxOBJ> targets = std::move(it->second);
        x.follows.erase(it);
        for (KxOBJ t : targets) {
            kx::remove_dependent(t, obj);
            if (auto f = x.followers.find(t); f != x.followers.end()) {
                erase_one(f->second, obj);
                if (f->second.empty()) x.followers.erase(f);
            }
        }
    }
    // Its followers' nodes go with its model part.
    if (auto it = x.followers.find(obj); it != x.followers.end()) {
        for (KxOBJ r : it->second) {
            if (store_of(r)->followed == obj) store_of(r)->followed = nullptr;
            if (auto f = x.follows.find(r); f != x.follows.end()) {
                erase_one(f->second, obj);
                if (f->second.empty()) x.follows.erase(f);
            }
        }
        x.followers.erase(it);
    }
}

} // namespace kxrec
