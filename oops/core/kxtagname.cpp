// Public attribute descriptors: the descriptor list of an object's chain and
// the searches over it.  A class that publishes object attributes answers
// the four list messages for its own table through KxPublishedAttrs and
// passes them up; the root class ends the chain with its own table.
#include "kxroot_int.h"
#include "kxroot.h"
#include "kxtypids.h"
#include "kxmemory.h"

#include <cstring>

namespace {

const KxTAGNAME root_table[] = {
    {"Name", KxRA_Name, KxTID_STRING, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0, 0},
    {"Next", KxRA_Next, KxTID_OBJECT, KxTNF_READONLY, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0, 0},
    {"Previous", KxRA_Previous, KxTID_OBJECT, KxTNF_READONLY, 0, 0, 0, 0, nullptr, nullptr, 0, 0,
     0, 0},
    {},
};

KxTAGDATA word(const void *p) { return reinterpret_cast<KxTAGDATA>(p); }

const KxTAGNAME *find_by_tag(const KxTAGNAME *table, KxULONG tag) {
    for (const KxTAGNAME *e = table; e && e->name; ++e)
        if (e->tag == tag) return e;
    return nullptr;
}

const KxTAGNAME *find_by_name(const KxTAGNAME *table, const char *name) {
    if (!name) return nullptr;
    for (const KxTAGNAME *e = table; e && e->name; ++e)
        if (std::strcmp(e->name, name) == 0) return e;
    return nullptr;
}

// Adds a node for table at the tail of list; without memory the class's
// attributes are simply missing from the list.
void add_node(KxLIST *list, const KxTAGNAME *table) {
    auto *node = static_cast<KxTAGLISTNODE *>(KxAllocMem(sizeof(KxTAGLISTNODE), KxMEMF_CLEAR));
    if (!node) return;
    node->tagsarray = table;
    KxAddTail(list, &node->n);
}

void free_head(KxLIST *list) {
    if (KxNODE *n = KxRemHead(list)) KxFreeMem(n, sizeof(KxTAGLISTNODE));
}

// Own-table part of the protocol.  Answers true with *answer set when the
// message ends at this level.  A message without its list or buffer ends
// here with 0, touching nothing; a null table is an empty one.
bool own_table(const KxTAGNAME *table, KxULONG msg, KxTAGDATA p1, KxTAG *arg, KxTAGDATA *answer) {
    if (!arg) {
        *answer = 0;
        return true;
    }
    switch (msg) {
    case KxRM_MAKETAGLIST: add_node(reinterpret_cast<KxLIST *>(arg), table); return false;
    case KxRM_FREETAGLIST: free_head(reinterpret_cast<KxLIST *>(arg)); return false;
    case KxRM_NAMEFORTAG:
        if (const KxTAGNAME *e = find_by_tag(table, static_cast<KxULONG>(p1))) {
            char *buffer = reinterpret_cast<char *>(arg);
            std::strcpy(buffer, e->name);
            *answer = word(buffer);
            return true;
        }
        return false;
    case KxRM_FINDTAGDESCRBYNAME:
        if (const KxTAGNAME *e = find_by_name(table, reinterpret_cast<const char *>(p1))) {
            auto *out = reinterpret_cast<KxTAGNAME *>(arg);
            *out = *e;
            out->name = nullptr;
            *answer = 1;
            return true;
        }
        return false;
    default: return false;
    }
}

// Visits the descriptor list of obj (p2, or one made for the search) for
// the first entry that match accepts, copied whole into out.
template <class Match>
KxTAGDATA search(KxOBJ obj, KxLIST *given, KxTAGNAME *out, Match match) {
    if (!out) return 0;
    KxLIST made;
    KxLIST *list = given;
    if (!list) {
        KxNewList(&made);
        KxSendMsgA(obj, KxRM_MAKETAGLIST, 0, 0, reinterpret_cast<KxTAG *>(&made));
        list = &made;
    }
    KxTAGDATA found = 0;
    for (KxNODE *n = list->head; n->next && !found; n = n->next) {
        for (const KxTAGNAME *e = reinterpret_cast<KxTAGLISTNODE *>(n)->tagsarray; e && e->name;
             ++e) {
            if (match(*e)) {
                *out = *e;
                found = 1;
                break;
            }
        }
    }
    if (!given) {
        // Every level removes one node: free what a failed allocation of a
        // level left unbalanced, too.
        KxSendMsgA(obj, KxRM_FREETAGLIST, 0, 0, reinterpret_cast<KxTAG *>(&made));
        while (!KxIsListEmpty(&made)) free_head(&made);
    }
    return found;
}

} // namespace

extern "C" KxTAGDATA KxPublishedAttrs(KxCLASS *cl, KxOBJ obj, KxULONG msg, KxTAGDATA p1,
                                      KxTAGDATA p2, KxTAG *tags, const KxTAGNAME *table) {
    KxTAGDATA answer = 0;
    if (own_table(table, msg, p1, tags, &answer)) return answer;
    return KxInheritA(cl, obj, msg, p1, p2, tags);
}

KX_ROOT_HANDLER(KxMakeTagList) {
    (void)cl, (void)obj, (void)p1, (void)p2;
    KxTAGDATA answer = 0;
    own_table(root_table, msg, 0, tags, &answer);
    return tags ? 1 : 0;
}

KX_ROOT_HANDLER(KxFreeTagList) {
    (void)cl, (void)obj, (void)p1, (void)p2;
    KxTAGDATA answer = 0;
    own_table(root_table, msg, 0, tags, &answer);
    return tags ? 1 : 0;
}

KX_ROOT_HANDLER(KxNameForTag) {
    (void)cl, (void)obj, (void)p2;
    KxTAGDATA answer = 0;
    own_table(root_table, msg, p1, tags, &answer);
    return answer;
}

KX_ROOT_HANDLER(KxFindTagDescrByName) {
    (void)cl, (void)obj, (void)p2;
    KxTAGDATA answer = 0;
    own_table(root_table, msg, p1, tags, &answer);
    return answer;
}

KX_ROOT_HANDLER(KxFindTagDescr) {
    (void)cl, (void)msg;
    KxULONG tag = static_cast<KxULONG>(p1);
    return search(obj, reinterpret_cast<KxLIST *>(p2), reinterpret_cast<KxTAGNAME *>(tags),
                  [tag](const KxTAGNAME &e) { return e.tag == tag; });
}

KX_ROOT_HANDLER(KxFindIndexedTagDescr) {
    (void)cl, (void)msg;
    KxULONG tag = static_cast<KxULONG>(p1);
    KxLONG index = static_cast<KxLONG>(p2);
    return search(obj, nullptr, reinterpret_cast<KxTAGNAME *>(tags),
                  [tag, index](const KxTAGNAME &e) { return e.tag == tag && e.index == index; });
}

KX_ROOT_HANDLER(KxNameForIndexedTag) {
    (void)cl, (void)msg, (void)p2;
    return KxSendMsgA(obj, KxRM_NAMEFORTAG, p1, 0, tags);
}
