/* The stand-in for the companion system library libkxsystem.  Its interface
 * is the one the kernel declares (kxsysapi.h); what only the stand-in offers
 * (to tests) is declared here beside it. */
#ifndef KXSYSTEM_H
#define KXSYSTEM_H

#include "kxsysapi.h"

#endif
