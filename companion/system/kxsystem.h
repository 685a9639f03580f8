/* The stand-in for the companion system library libkxsystem.  Its interface
 * is the one the kernel declares (kxsysapi.h); what only the stand-in offers
 * (to tests) is declared here beside it. */
#ifndef KXSYSTEM_H
#define KXSYSTEM_H

#include "kxsysapi.h"

KX_BEGIN_DECLS

/* A test aid of the stand-ins' classes: set as a class attribute, n >= 1
 * makes the n-th creation of that class from now on fail (once); 0 clears
 * it. */
#define KxSTANDINCA_FailCreation 9999500

/* The image (icon, class 80) keeps its name (a copy) and its three
 * parameters, and answers them; its creation fails without a name. */

KX_END_DECLS

#endif
