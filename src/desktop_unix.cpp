/* The Linux desktop around the pass: the wait for the display's next
 * frame where the library's flip does not wait, and the window to
 * fullscreen and back. */
#include "main.h"

#include <math.h>
#include <string.h>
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

/* Whether a window manager runs on the game's X display: one names its
 * own window on the root window's _NET_SUPPORTING_WM_CHECK. Asked through
 * a connection of its own, made through the X library SDL has loaded. */
static int windowManagerRuns()
{
    typedef void *(*OpenDisplay)(const char *);
    typedef int (*CloseDisplay)(void *);
    typedef unsigned long (*RootWindow)(void *);
    typedef unsigned long (*InternAtom)(void *, const char *, int);
    typedef int (*GetProperty)(void *, unsigned long, unsigned long, long, long, int,
                               unsigned long, unsigned long *, int *, unsigned long *,
                               unsigned long *, unsigned char **);
    typedef int (*Free)(void *);
    OpenDisplay openDisplay = (OpenDisplay)xFunction("XOpenDisplay");
    CloseDisplay closeDisplay = (CloseDisplay)xFunction("XCloseDisplay");
    RootWindow root = (RootWindow)xFunction("XDefaultRootWindow");
    InternAtom atom = (InternAtom)xFunction("XInternAtom");
    GetProperty property = (GetProperty)xFunction("XGetWindowProperty");
    Free release = (Free)xFunction("XFree");
    void *display = openDisplay && closeDisplay && root && atom && property && release
                        ? openDisplay(NULL)
                        : NULL;
    if (!display)
        return 0;
    unsigned long check = atom(display, "_NET_SUPPORTING_WM_CHECK", 1);
    unsigned long type = 0, items = 0, after = 0;
    int format = 0;
    unsigned char *data = NULL;
    enum { AnyPropertyType = 0, Success = 0 };
    int found = check && property(display, root(display), check, 0, 1, 0, AnyPropertyType, &type,
                                  &format, &items, &after, &data) == Success && items == 1;
    if (data)
        release(data);
    closeDisplay(display);
    return found;
}

/* sdl12-compat on X11 with no window manager shows a corner of its
 * scaled picture in the window, and toggling back does not repair it:
 * there the keys do nothing. The classic SDL 1.2 (up to 1.2.15) goes
 * fullscreen with or without one, and a Wayland compositor always can. */
static int fullscreenCanWork()
{
    char driver[32] = "";
    SDL_VideoDriverName(driver, sizeof driver);
    return !onSdl12Compat() || strcmp(driver, "x11") != 0 || windowManagerRuns();
}

/* A library whose toggle fails gets the mode asked for afresh, with the
 * window's own flags and fullscreen flipped; should that fail, the window
 * as it was. screen follows the surface the library hands back. */
static void setMode(Uint32 flags)
{
    Uint32 kept = SDL_HWSURFACE | SDL_DOUBLEBUF;
    screen = SDL_SetVideoMode(580, 400, 0, (flags ^ SDL_FULLSCREEN) & (kept | SDL_FULLSCREEN));
    if (!screen)
        screen = SDL_SetVideoMode(580, 400, 0, flags & (kept | SDL_FULLSCREEN));
    if (!screen)
        fail("set", "the 580 x 400 video mode");
}

/* F11 and Alt+Enter: the window fills the screen, its picture scaled to
 * the screen's height as sharply as the library scales it and centred on
 * black, or goes back to the window it was. Only the window's own surface
 * is toggled, never before there is one. */
void toggleFullscreen()
{
    if (!screen || screen != SDL_GetVideoSurface() || !fullscreenCanWork())
        return;
    if (!SDL_WM_ToggleFullScreen(screen))
        setMode(screen->flags);
}
