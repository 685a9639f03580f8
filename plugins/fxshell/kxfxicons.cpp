/*
 * Holds one XPM picture as text lines: a header giving 16 by 16 pixels, five colours and one
 * character per pixel, then the colour keys and the rows.
 */
#include "kxfxicons.h"

namespace kx::fx {

const char *const window_icon[] = {
    "16 16 5 1",
    ". c #000000",
    "# c #C0C0C0",
    "  c None",
    "+ c #808080",
    "o c #FFFFFF",
    "                ",
    " .............. ",
    " .oooooooooooo. ",
    " .o##########+. ",
    " .o##########+. ",
    " .o##########+. ",
    " .o##########+. ",
    " .o##########+. ",
    " .o++++++++++o. ",
    " .o++++++++++o. ",
    " .o++++++++++o. ",
    " .o++++++++++o. ",
    " .o++++++++++o. ",
    " .oooooooooooo. ",
    " .............. ",
    "                ",
};

} // namespace kx::fx
