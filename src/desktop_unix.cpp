/* The Linux desktop around the pass: the wait for the display's next
 * frame where the library's flip does not wait, and the window to
 * fullscreen and back. */
#include "main.h"

/* ==== Keeping in step with the display ==== */

void afterPass() {}

/* ==== Fullscreen ==== */

void toggleFullscreen() {}
