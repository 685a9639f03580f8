// imgtool fx (fxcommand.cpp).
#ifndef FXCOMMAND_H
#define FXCOMMAND_H

#include "kxoops.h"

#include <string>
#include <vector>

// args: the effect's name and what follows it.  Starts and ends the object
// system itself.
int run_fx(KxAPP *app, const char *plugins, const std::vector<std::string> &args);
int fx_usage();

#endif
