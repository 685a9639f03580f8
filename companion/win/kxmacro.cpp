// The macro object (101) of the window stand-in: lines performed at once on
// an object or a symbolic one, and lines recorded, each a copy of its own,
// into named macros that can be played.
#include "kxwin.h"
#include "kxlayer.h"
#include "kxregister.h"
#include "kxwindow.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#pragma weak KxRegisterOSGadgetClass

namespace {

// Keeps a list of named macros per object and sends messages built from tag lists, either at once
// or by playing back recorded lines. The message handler routes both ways through the same perform
// step, so a recorded line acts as a direct one does. Recording must be begun before lines are
// added; each is deep-copied into the newest macro, which can be named during or after recording.
// Symbolic targets are kept as text and looked up against the current scene when the line runs, so
// a macro follows a change of scene.
constexpr const char *kModule = "kxwin";

kx::ClassRegistration registration;

// A recorded line: its items, with the texts and doubles they point at.
struct Line {
    // Ends with KxTAG_END once copy_line is done, so its data can be walked like a caller's tag
    // list.
    std::vector<KxTAG> items;
    std::vector<std::string> texts;
    // Each double has its own allocation, so the addresses stored in items stay good while this
    // vector grows.
    std::vector<std::unique_ptr<KxFLOAT>> doubles;
};

struct Macro {
    std::string name;
    std::vector<std::unique_ptr<Line>> lines;
};

struct Macros {
    std::vector<Macro> macros;
    // True between setting KxMCA_Record to 1 and setting it to anything else; lines are accepted
    // only then.
    bool recording = false;
};

struct Instance {
    KxOBJ scene;     // the current scene, not referenced
    Macros *macros;  // owned
};

Instance *own(KxCLASS *cl, KxOBJ obj) { return static_cast<Instance *>(KxInstData(cl, obj)); }

// Answers null without a scene, and also when the attribute leaves v untouched.
KxOBJ scene_part(KxOBJ scene, KxULONG attr) {
    KxTAGDATA v = 0;
    if (scene) KxGetAttrs(scene, attr, &v, KxTAG_END);
    return reinterpret_cast<KxOBJ>(v);
}

KxOBJ symbolic(const Instance *m, const char *name) {
    if (!name) return nullptr;
    if (!std::strcmp(name, "KxCurrentLayer")) return m->scene;
    if (!std::strcmp(name, "KxCurrentInteractor")) return scene_part(m->scene, KxSCA_Interactor);
    if (!std::strcmp(name, "KxCurrentPrims")) return scene_part(m->scene, KxSCA_Objects);
    return nullptr;
}

KxTAGDATA refuse(const char *why) {
    KX_ERROR(kModule, "Macro line %s", why);
    return 0;
}

// Gathers the whole line before sending anything, so a refused line has no effect on its target.
// The result of the message sent is the line's result.
KxTAGDATA perform(const Instance *m, KxTAG *line) {
    KxOBJ obj = nullptr;
    const char *symbol = nullptr, *method = nullptr;
    bool has_message = false;
    KxULONG message = 0;
    struct Value {
        KxULONG tag;
        bool tagged;
        KxTAGDATA value;
        bool dbl;
    };
    std::vector<Value> values;
    // A tag applies to the next value only. Tag 5, value 7, value 9 gives a tagged 7 and an
    // untagged 9.
    bool pending_tag = false;
    KxULONG tag = 0;
    for (KxTAG *t : kx::Tags(line)) {
        switch (t->ident) {
        case KxMCA_Object: obj = reinterpret_cast<KxOBJ>(t->value); break;
        case KxMCA_Symbol: symbol = reinterpret_cast<const char *>(t->value); break;
        case KxMCA_Message:
            has_message = true;
            message = static_cast<KxULONG>(t->value);
            break;
        case KxMCA_Method: method = reinterpret_cast<const char *>(t->value); break;
        case KxMCA_Tag:
            tag = static_cast<KxULONG>(t->value);
            pending_tag = true;
            break;
        case KxMCA_Value:
            values.push_back(Value{tag, pending_tag, t->value, false});
            pending_tag = false;
            break;
        case KxMCA_Double:
            // The flag belongs to the value just before it; one that precedes every value is
            // ignored.
            if (!values.empty()) values.back().dbl = t->value == 1;
            break;
        default: break;
        }
    }
    // An explicit object wins over a symbol. An unknown symbol gives null and is refused below.
    if (!obj) obj = symbolic(m, symbol);
    if (!obj) return refuse("without an object");
    for (const Value &v : values)
        if (v.dbl && !v.value) return refuse("with a null double address");
    // A method name takes precedence when a message is given too. Both forms send pairs only, so
    // untagged values are dropped here.
    if (method || (has_message && message == KxRM_SET)) {
        std::vector<KxTAG> items;
        for (const Value &v : values)
            if (v.tagged) items.push_back(KxTAG{v.tag, v.value});
        items.push_back(KxTAG{KxTAG_END, 0});
        if (method) return KxSendEMsgA3(obj, method, 0, 0, items.data());
        return KxSendMsgA(obj, KxRM_SET, 0, 0, items.data());
    }
    if (!has_message) return refuse("without a message");
    // Tagged values count as well, though their tags are not sent. Values 3 and 4 become p1 = 3
    // and p2 = 4; absent ones are 0.
    if (values.size() > 2) return refuse("with more than two values");
    const KxTAGDATA p1 = values.size() > 0 ? values[0].value : 0;
    const KxTAGDATA p2 = values.size() > 1 ? values[1].value : 0;
    return KxSendMsgA(obj, message, p1, p2, nullptr);
}

// A copy of line that owns what it points at: texts, and the doubles whose
// addresses it gives (their values as they are now).
std::unique_ptr<Line> copy_line(KxTAG *line) {
    auto copy = std::make_unique<Line>();
    for (KxTAG *t : kx::Tags(line)) copy->items.push_back(*t);
    // An item adds at most one text, so this room is enough. Without it a growing vector would
    // move short strings, whose characters lie inside the string object, and leave the stored
    // c_str pointers dangling.
    copy->texts.reserve(copy->items.size());
    for (size_t i = 0; i < copy->items.size(); ++i) {
        KxTAG &item = copy->items[i];
        if ((item.ident == KxMCA_Symbol || item.ident == KxMCA_Method) && item.value) {
            copy->texts.emplace_back(reinterpret_cast<const char *>(item.value));
            item.value = reinterpret_cast<KxTAGDATA>(copy->texts.back().c_str());
        } else if (item.ident == KxMCA_Double && item.value == 1) {
            // Walks back to the nearest value, the same one perform would flag. For tag, value,
            // double, i is 2 and the match is at j = 1. A null address stays null, to be refused
            // when the line is played.
            for (size_t j = i; j-- > 0;) {
                if (copy->items[j].ident != KxMCA_Value) continue;
                if (const auto *d = reinterpret_cast<const KxFLOAT *>(copy->items[j].value)) {
                    copy->doubles.push_back(std::make_unique<KxFLOAT>(*d));
                    copy->items[j].value = reinterpret_cast<KxTAGDATA>(copy->doubles.back().get());
                }
                break;
            }
        }
    }
    copy->items.push_back(KxTAG{KxTAG_END, 0});
    return copy;
}

// The first match wins, so of two macros with the same name the earlier is found. An unnamed macro
// matches the empty text.
const Macro *find(const Macros *ms, const char *name) {
    if (!name) return nullptr;
    for (const Macro &mc : ms->macros)
        if (mc.name == name) return &mc;
    return nullptr;
}

KX_HANDLER KxTAGDATA create(KxCLASS *cl, KxOBJ rec, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    auto o = reinterpret_cast<KxOBJ>(KxInheritA(cl, rec, KxRM_CREATE, p1, p2, tags));
    if (!o) return 0;
    Instance *m = own(cl, o);
    m->macros = new (std::nothrow) Macros;
    if (!m->macros) {
        // Sent to the parent class directly, since this class has nothing of its own to release
        // yet.
        KxInheritA(cl, o, KxRM_DELETE, p1, 0, nullptr);
        return 0;
    }
    for (KxTAG *t : kx::Tags(tags))
        if (t->ident == KxMCA_Scene) m->scene = reinterpret_cast<KxOBJ>(t->value);
    return kx::word(o);
}

KxTAGDATA dispatch(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1, KxTAGDATA p2, KxTAG *tags) {
    switch (msg) {
    case KxRM_CREATE: return create(cl, obj, p1, p2, tags);
    case KxRCM_FREECLASS: registration.free_class(obj); break;
    default: break;
    }
    // A class record has no instance data, so its messages must leave before own is used.
    if (KxIsClassRecord(obj)) return KxInheritA(cl, obj, msg, p1, p2, tags);
    Instance *m = own(cl, obj);
    Macros *ms = m->macros;
    switch (msg) {
    case KxRM_DELETE:
        // Freed before the message goes on to the parent class, while the instance data is still
        // there.
        delete ms;
        m->macros = nullptr;
        break;
    // Its macros are its own.
    case KxRM_COPY:
    case KxRM_ASSIGN: return 0;
    case KxRM_SET:
    case KxRM_GET:
        return kx::walk_attrs(cl, obj, msg, tags, [m, ms, msg](KxTAG *t) {
            switch (t->ident) {
            case KxMCA_Scene:
                if (msg == KxRM_SET)
                    m->scene = reinterpret_cast<KxOBJ>(t->value);
                else
                    kx::put(t, kx::word(m->scene));
                return true;
            case KxMCA_Record:
                if (msg == KxRM_GET) {
                    kx::put(t, ms->recording ? 1 : 0);
                } else if (t->value == 1 && !ms->recording) {
                    // Setting 1 again while recording starts no second macro; the current one goes
                    // on.
                    ms->macros.emplace_back();
                    ms->recording = true;
                } else if (t->value != 1) {
                    ms->recording = false;
                }
                return true;
            case KxMCA_Name:
                // A null name, or a name set before any macro exists, is ignored yet still counts
                // as handled.
                if (msg == KxRM_SET && !ms->macros.empty() && t->value)
                    ms->macros.back().name = reinterpret_cast<const char *>(t->value);
                else if (msg == KxRM_GET)
                    kx::put(t, ms->macros.empty() ? 0 : kx::word(ms->macros.back().name.c_str()));
                return true;
            default: return false;
            }
        });
    case KxMCM_PERFORM: return perform(m, tags);
    case KxMCM_ADDLINE:
        if (!ms->recording || ms->macros.empty()) return 0;
        // Doubles are frozen at this moment; later changes by the caller don't reach the macro.
        ms->macros.back().lines.push_back(copy_line(tags));
        return 1;
    case KxMCM_EXISTS: return find(ms, reinterpret_cast<const char *>(tags)) ? 1 : 0;
    case KxMCM_PLAY: {
        // The name travels in the tags argument, as a plain text pointer.
        const Macro *mc = find(ms, reinterpret_cast<const char *>(tags));
        KxTAGDATA result = 0;
        if (mc)
            for (const auto &line : mc->lines) result = perform(m, line->items.data());
        // A refused line gives 0 but doesn't stop the rest: lines answering 4, 0 and 7 answer 7.
        // An unknown or empty macro answers 0.
        return result;
    }
    default: break;
    }
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

} // namespace

extern "C" int KxRegisterMacroClass(KxAPP *app) {
    return registration.define(app, {}, {}, [](KxLOCALESTR *) {
        return KxClassCreate(KxROOT_CLID, KxMACRO_CLID, dispatch, sizeof(Instance), KxRCA_Name,
                             "kxmacro", KxTAG_END);
    });
}

extern "C" int KxWinSetup(KxAPP *app) {
    int ok = KxRegisterMacroClass(app);
    // The buttons need the window library; a host without it has none.
    if (KxRegisterOSGadgetClass) {
        // The weak symbol's address is null when no library supplies it. Joining with &= still
        // tries each class after a failure, while one 0 makes the answer 0.
        ok &= KxRegisterToolClass(app);
        ok &= KxRegisterMacroButtonClass(app);
    }
    return ok;
}
