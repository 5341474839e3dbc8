/* Start-up on Windows: SDL's own video driver, and a failed start told in
 * a message box as well as on stderr, since a program with a window has no
 * console to show stderr in. The build compiles this file in place of
 * src/start_unix.cpp; the rest of the game is the same everywhere. */
#include "main.h"

#include <stdio.h>
#include <stdlib.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

/* ==== Failing ==== */

/* The one way out before the first frame: say what failed and why, on
 * stderr for whoever started the game from a shell and in a box for the
 * player, and stop once the box is closed. The game names its files with
 * '/', which Windows takes too; the player reads them with '\' alone,
 * as Windows writes the folder in front of them. */
void failWith(const char *verb, const char *what, const char *why)
{
    char line[1024];
    int at = snprintf(line, sizeof line, "Couldn't %s ", verb);
    for (const char *c = what; *c && at < (int)sizeof line - 1; c++)
        line[at++] = *c == '/' ? '\\' : *c;
    snprintf(line + at, sizeof line - at, ": %s", why);
    fprintf(stderr, "%s\n", line);
    fflush(stderr);
    MessageBoxA(NULL, line, "Tumbrik", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    exit(1);
}

/* ==== The display ==== */

/* Windows always has a display, and SDL's driver for it is the only one
 * worth starting. sdl12-compat, which a player may put in place of
 * SDL.dll, flips at once unless asked to keep in step with the display;
 * asked, it draws each of the display's frames once for a fraction of the
 * work. A value the player set stands; the real SDL 1.2 does not read it. */
void openVideo()
{
    if (!getenv("SDL12COMPAT_SYNC_TO_VBLANK"))
        _putenv("SDL12COMPAT_SYNC_TO_VBLANK=1");
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        fail("start", "the video driver");
}
