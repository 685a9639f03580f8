/* The launcher's option record: one pointer-wide word per option, strings
 * as pointers, the others as integers.  The application's main class reads
 * it. */
#ifndef KXORVO_H
#define KXORVO_H

#include "kxtypes.h"

KX_BEGIN_DECLS

typedef struct KxORVOOPTIONS {
    const char *conflict_color;
    const char *wait_cursor;
    const char *startup_file;
    const char *plugins_dir;
    const char *language;
    const char *service_name;
    intptr_t balance_tree_gadget;
    intptr_t disable_gui_loading;
    const char *texture_paths;
    intptr_t auto_render;
    intptr_t auto_play;
    intptr_t first_frame;
    intptr_t last_frame;
    intptr_t force_to_screen;
} KxORVOOPTIONS;

#define KxORVO_OPTION_COUNT 14

KX_END_DECLS

#endif
