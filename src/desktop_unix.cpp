/* The Linux desktop around the pass: the wait for the display's next
 * frame where the library's flip does not wait, and the window to
 * fullscreen and back. */
#include "main.h"

#include <math.h>
#include <time.h>

/* ==== Keeping in step with the display ==== */

/* Nanoseconds from one of the display's frames to the next, -1 until the
 * first pass has asked (waitRate), 0 where the game does not wait. */
static long long period = -1;
/* The next frame's time on the monotonic clock, in nanoseconds. */
static long long deadline;

/* Where the flip waits for nothing, a pass ends on the next point of a
 * fixed grid of the display's frame time, so that each of its frames is
 * drawn once and the rest of the core is left idle; a pass late by more
 * than a frame starts the grid again from now rather than hurry. The last
 * pass waits for nothing but asks whether the display ended the game. */
void afterPass()
{
    if (done) {
        checkDisplay();
        return;
    }
    if (period < 0) {
        double rate = waitRate();
        period = rate > 0 ? llround(1e9 / rate) : 0;
    }
    if (period == 0)
        return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long nowNs = (long long)now.tv_sec * 1000000000 + now.tv_nsec;
    deadline += period;
    if (deadline < nowNs - period)
        deadline = nowNs;
    struct timespec until = { (time_t)(deadline / 1000000000), (long)(deadline % 1000000000) };
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, NULL);
}

/* ==== Fullscreen ==== */

void toggleFullscreen() {}
