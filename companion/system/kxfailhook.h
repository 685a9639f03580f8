// The stand-ins' test aid that makes a creation fail (KxSTANDINCA_FailCreation,
// kxsystem.h), one per class that offers it.
#ifndef KXFAILHOOK_H
#define KXFAILHOOK_H

#include "kxsystem.h"
#include "kxclass.h"

namespace kxstandin {

class FailCreation {
  public:
    // A class-attribute item: true when it was the hook's.
    bool set(const KxTAG *t) {
        if (t->ident != KxSTANDINCA_FailCreation) return false;
        countdown_ = static_cast<KxLONG>(t->value);
        return true;
    }
    // Called once per creation: true when this one is to fail.
    bool fails() { return countdown_ > 0 && --countdown_ == 0; }
    void clear() { countdown_ = 0; }

  private:
    KxLONG countdown_ = 0;
};

} // namespace kxstandin

#endif
