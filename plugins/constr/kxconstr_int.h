// What the classes of the constraint plug-in share inside it.
#ifndef KXCONSTR_INT_H
#define KXCONSTR_INT_H

#include "kxconstr.h"
#include "kxoops.h"
#include "kxwin.h"

namespace kxconstr {

inline constexpr const char *kLibrary = "kxconstr";

inline KxTAGDATA send(KxOBJ obj, KxULONG msg, KxTAGDATA p1 = 0, KxTAGDATA p2 = 0,
                      KxTAGDATA argument = 0) {
    return KxSendMsgA(obj, msg, p1, p2, reinterpret_cast<KxTAG *>(argument));
}

// One macro line performed at once by the application's macro object.
template <class... A> KxTAGDATA perform(KxAPP *app, A... items) {
    return KxSendMsgA(KxAppMacros(app), KxMCM_PERFORM, 0, 0,
                      kx::TagArgs<A..., KxULONG>(items..., KxTAG_END).items);
}

// The set of a constraint and of every class on it: the whole list goes to
// the superclass, and the superclass is told of the change with the list as
// it was given.  A list without items does nothing and answers 0.
KxTAGDATA set_and_announce(KxCLASS *cl, KxOBJ obj, KxTAG *tags);

// The file object of a read or write, or null.
KxOBJ file_of(KxTAG *tags);

} // namespace kxconstr

#endif
