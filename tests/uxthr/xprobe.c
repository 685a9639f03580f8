/* Stands for a library of the process (the kernel) that waits for X events
 * through the toolkit: it must reach the program's event wait. */
#include <X11/Intrinsic.h>

void probe_next_event(XtAppContext app, XEvent *event) {
    XtAppNextEvent(app, event);
}
