/* Windows around the pass: the wait for the display's next frame, which
 * SDL 1.2's flip does not make, and the window to fullscreen and back. */
#include "main.h"

/* ==== Keeping in step with the display ==== */

void afterPass() {}

/* ==== Fullscreen ==== */

void toggleFullscreen() {}
