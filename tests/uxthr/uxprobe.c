/* Stands for any library of the process that waits with select and sleep. */
#include <stddef.h>
#include <sys/select.h>
#include <unistd.h>

int probe_select_read(int fd, long ms) {
    fd_set r;
    FD_ZERO(&r);
    FD_SET(fd, &r);
    struct timeval tv = {ms / 1000, (ms % 1000) * 1000};
    return select(fd + 1, &r, NULL, NULL, &tv);
}

unsigned int probe_sleep(unsigned int seconds) {
    return sleep(seconds);
}
