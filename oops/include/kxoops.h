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
#include "kxidle.h"
#include "kxsysapi.h"
#include "kxtypids.h"
#include "kxplugins.h"
#include "kxclassattrs.h"
#include "kxvector.h"
#include "kxmatrix.h"
#include "kxcoordsys.h"
#include "kxnoise.h"
#include "kxcolor.h"
#include "kxwidget.h"
#include "kxgadget.h"
#include "kxdc.h"
#include "kxwindow.h"

#endif
