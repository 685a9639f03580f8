/* The object kernel's public interface. */
#ifndef KXOOPS_H
#define KXOOPS_H

#include "kxtypes.h"
#include "kxlists.h"
#include "kxtags.h"
#include "kxclass.h"
#include "kxroot.h"
#include "kxmemory.h"
#include "kxapp.h"
#include "kxsystem.h"

#endif
