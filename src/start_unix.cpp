/* Start-up on Unix (Linux desktops, and the browser's Emscripten): find
 * a display the environment names and start SDL's video on it, or say in
 * one line why there is none, and on a big screen ask sdl12-compat for a
 * window scaled to it. On the desktop also the display's frame rate, and
 * the one line and the end when the display goes away under the game. The
 * build compiles one such file for each platform; the rest of the game is
 * the same everywhere. */
#include "main.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

/* ==== Failing ==== */

/* The one way out before the first frame: say what failed and why, and
 * stop. */
void failWith(const char *verb, const char *what, const char *why)
{
    fprintf(stderr, "Couldn't %s %s: %s\n", verb, what, why);
    exit(1);
}

/* ==== The X libraries ==== */

/* The X library that SDL's X11 driver loads as well, and its RandR
 * extension, each loaded on first use: dlopen finds the instance already
 * in the process, so what the game sets in it holds for SDL's connection
 * too, and the game needs no X headers and runs where there is no X. */
static void *xlib;
static void *xrandr;

/* One function of the library in *library, which file names; NULL when
 * either is missing. */
static void *libraryFunction(void **library, const char *file, const char *name)
{
    if (!*library)
        *library = dlopen(file, RTLD_LAZY);
    return *library ? dlsym(*library, name) : NULL;
}

void *xFunction(const char *name)
{
    return libraryFunction(&xlib, "libX11.so.6", name);
}

/* ==== The display ==== */

/* Start SDL's video on one named driver, and keep it only if that driver
 * is the one running: sdl12-compat counts a failed start as done and
 * would otherwise hand the next start to whatever driver SDL 2 finds,
 * down to its invisible "offscreen" one. A failed or wrong start is undone
 * so that the next try begins afresh. 1 when the driver runs. */
static int tryDriver(const char *driver)
{
    char running[32] = "";
    setenv("SDL_VIDEODRIVER", driver, 1);
    int ok = SDL_Init(SDL_INIT_VIDEO) == 0 && SDL_VideoDriverName(running, sizeof running) &&
             strcmp(running, driver) == 0;
    unsetenv("SDL_VIDEODRIVER");
    if (!ok)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

/* The value of an environment variable, or NULL when it is unset or
 * empty: an empty DISPLAY names no display. */
static const char *envValue(const char *name)
{
    const char *value = getenv(name);
    return value && *value ? value : NULL;
}

/* SDL's reason for the last failed start of a chosen driver, kept from
 * before the undoing, which clears it on sdl12-compat. */
static char chosenWhy[200];

/* Start SDL's video on the driver SDL_VIDEODRIVER names, undoing a
 * failed start so that the next try begins afresh. 1 when it runs. */
static int tryChosen()
{
    if (SDL_Init(SDL_INIT_VIDEO) == 0)
        return 1;
    snprintf(chosenWhy, sizeof chosenWhy, "%s", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
}

/* An X server whose last client leaves resets itself, and the real SDL
 * 1.2's X11 driver opens the display, closes it and opens it again: as
 * the first client of a fresh server (xvfb-run, a kiosk, a remote session
 * with no window manager yet) its second open can fall into the reset its
 * own close began. While the driver starts, the game holds a connection of
 * its own, through the X library that driver loads anyway, so that the
 * server is never left without a client. NULL when there is none to hold. */
static void *(*openX)(const char *);   /* the X library's XOpenDisplay */
static int (*closeX)(void *);          /* and its XCloseDisplay */

static void *holdX()
{
    openX = (void *(*)(const char *))xFunction("XOpenDisplay");
    closeX = (int (*)(void *))xFunction("XCloseDisplay");
    return openX && closeX ? openX(NULL) : NULL;
}

/* Let go of the connection holdX made, once SDL holds one of its own. */
static void releaseX(void *display)
{
    if (display)
        closeX(display);
}

/* X11, kept only when it is the driver running (see tryDriver). */
static int tryX11() { return tryDriver("x11"); }

/* Milliseconds on a clock that only goes forward, for the patience below. */
static long long msNow()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

/* Start X11 with start(), a hand on the server each time (holdX). A
 * server that is starting up, or resetting as another client leaves,
 * answers again within moments, so X11 is tried for up to a second, with
 * short waits, before the display counts as silent; one that is not there
 * at all is still reported within a second and a half. 1 when start() got
 * the driver running. */
static int patiently(int (*start)())
{
    long long end = msNow() + 1000;
    for (;;) {
        void *hand = holdX();
        int ok = start();
        releaseX(hand);
        if (ok)
            return 1;
        if (msNow() >= end)
            return 0;
        SDL_Delay(50);
    }
}

/* A driver the player chose is the only one tried (X11 patiently, as
 * above). SDL's own complaint names neither it nor its display, so the
 * message names both: the Wayland driver's display is WAYLAND_DISPLAY,
 * every other one's DISPLAY. */
static void startChosen(const char *chosen)
{
    int x11 = strcmp(chosen, "x11") == 0 && envValue("DISPLAY");
    if (x11 ? patiently(tryChosen) : tryChosen())
        return;
    const char *variable = strcmp(chosen, "wayland") == 0 ? "WAYLAND_DISPLAY" : "DISPLAY";
    const char *display = envValue(variable);
    char what[200];
    snprintf(what, sizeof what, "the \"%.60s\" video driver (%s %.60s)", chosen, variable,
             display ? display : "not set");
    failWith("start", what, chosenWhy);
}

/* No driver reached a display: say which variables were looked at, what
 * each gave, and what the player can change. display and wayland are the
 * two variables' values (NULL when unset); hasWayland tells whether this
 * SDL has a Wayland driver, findable whether WAYLAND_DISPLAY's socket can
 * be looked for at all. */
static void noDisplay(const char *display, const char *wayland, int hasWayland, int findable)
{
    char x11[120], way[200], why[400];
    if (display)
        snprintf(x11, sizeof x11, "the X server of DISPLAY %.60s does not answer", display);
    else if (hasWayland && !wayland)
        snprintf(x11, sizeof x11, "neither DISPLAY nor WAYLAND_DISPLAY is set");
    else
        snprintf(x11, sizeof x11, "DISPLAY is not set");
    if (wayland && hasWayland && !findable)
        snprintf(way, sizeof way, "; the socket of WAYLAND_DISPLAY %.60s is looked for in "
                 "XDG_RUNTIME_DIR, which is not set to a folder", wayland);
    else if (wayland && hasWayland)
        snprintf(way, sizeof way, "; the Wayland compositor of WAYLAND_DISPLAY %.60s does not answer",
                 wayland);
    else if (wayland)
        snprintf(way, sizeof way, "; this SDL 1.2 has no Wayland driver for WAYLAND_DISPLAY %.60s: "
                 "XWayland, which sets DISPLAY, or sdl12-compat gives a window", wayland);
    else if (hasWayland && display)
        snprintf(way, sizeof way, "; WAYLAND_DISPLAY is not set");
    else
        way[0] = 0;
    snprintf(why, sizeof why,
             "no graphical display found (%s%s; SDL_VIDEODRIVER chooses another driver)", x11, way);
    failWith("open", "a window", why);
}

/* Whether the SDL 1.2 running is sdl12-compat, which counts itself 1.2.50
 * and up; the classic SDL 1.2 ends at 1.2.15. */
int onSdl12Compat()
{
    const SDL_version *linked = SDL_Linked_Version();
    return SDL_VERSIONNUM(linked->major, linked->minor, linked->patch) >= SDL_VERSIONNUM(1, 2, 50);
}

/* SDL 1.2 falls back to drawing in the text terminal, and sdl12-compat to
 * an invisible window, when they find no display. Unless the player chose
 * a driver, try only those that reach a display the environment names:
 * X11 for DISPLAY, then Wayland for WAYLAND_DISPLAY where the library has
 * a Wayland driver (sdl12-compat). */
static void findDisplay()
{
    const char *chosen = envValue("SDL_VIDEODRIVER");
    if (chosen) {
        startChosen(chosen);
        return;
    }
    int hasWayland = onSdl12Compat();
    const char *display = envValue("DISPLAY");
    const char *wayland = envValue("WAYLAND_DISPLAY");
    /* A socket name is looked for in XDG_RUNTIME_DIR; without that the
     * Wayland library only complains on stderr. */
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    int findable = wayland && (wayland[0] == '/' || (runtime && runtime[0] == '/'));
    if (display && patiently(tryX11))
        return;
    if (wayland && hasWayland && findable && tryDriver("wayland"))
        return;
    noDisplay(display, wayland, hasWayland, findable);
}

/* ==== The window on big screens ==== */

/* sdl12-compat can show the game's 580 x 400 surface in a window a whole
 * number of times its size; the real SDL 1.2 cannot scale and does not
 * read the variable. The factor is the one desktops choose: one more for
 * each whole 1920 x 1080 the screen holds across and down (1 up to 1440p,
 * 2 on 4K, 4 on 8K). A display server that scales windows itself (a
 * Wayland output scale, and XWayland under it) reports its size in the
 * units it scales from, so no window is scaled twice. A factor the player
 * set stands. */
static void scaleForScreen()
{
    const SDL_VideoInfo *screen = SDL_GetVideoInfo();
    int across = screen ? screen->current_w / 1920 : 0;
    int down = screen ? screen->current_h / 1080 : 0;
    int factor = across < down ? across : down;
    if (factor < 2)
        return;
    char text[12];
    snprintf(text, sizeof text, "%d", factor);
    setenv("SDL12COMPAT_WINDOW_SCALING", text, 0);
}

/* ==== The display's frame rate ==== */

/* The records of the RandR library that the game reads, laid out as its
 * header lays them out (the ABI of libXrandr.so.2). */
struct RandrMode {
    unsigned long id;
    unsigned int width, height;
    unsigned long dotClock;
    unsigned int hSyncStart, hSyncEnd, hTotal, hSkew;
    unsigned int vSyncStart, vSyncEnd, vTotal;
    char *name;
    unsigned int nameLength;
    unsigned long modeFlags;
};
struct RandrResources {
    unsigned long timestamp, configTimestamp;
    int ncrtc;
    unsigned long *crtcs;
    int noutput;
    unsigned long *outputs;
    int nmode;
    RandrMode *modes;
};
struct RandrOutput {
    unsigned long timestamp, crtc;
    char *name;
    int nameLen;
    unsigned long mmWidth, mmHeight;
    unsigned short connection, subpixelOrder;
    int ncrtc;
    unsigned long *crtcs;
    int nclone;
    unsigned long *clones;
    int nmode, npreferred;
    unsigned long *modes;
};
struct RandrCrtc {
    unsigned long timestamp;
    int x, y;
    unsigned int width, height;
    unsigned long mode;
};
enum { RandrInterlace = 0x10, RandrDoubleScan = 0x20 };

/* The RandR functions the game calls, found in the libraries once. */
static struct {
    int (*query)(void *, int *, int *);
    unsigned long (*root)(void *);
    RandrResources *(*resources)(void *, unsigned long);
    unsigned long (*primary)(void *, unsigned long);
    RandrOutput *(*output)(void *, RandrResources *, unsigned long);
    RandrCrtc *(*crtc)(void *, RandrResources *, unsigned long);
    void (*freeResources)(RandrResources *);
    void (*freeOutput)(RandrOutput *);
    void (*freeCrtc)(RandrCrtc *);
} randr;

/* 1 when every RandR function the game calls was found. */
static int findRandr()
{
    const char *lib = "libXrandr.so.2";
    *(void **)&randr.query = libraryFunction(&xrandr, lib, "XRRQueryExtension");
    *(void **)&randr.root = xFunction("XDefaultRootWindow");
    *(void **)&randr.resources = libraryFunction(&xrandr, lib, "XRRGetScreenResourcesCurrent");
    *(void **)&randr.primary = libraryFunction(&xrandr, lib, "XRRGetOutputPrimary");
    *(void **)&randr.output = libraryFunction(&xrandr, lib, "XRRGetOutputInfo");
    *(void **)&randr.crtc = libraryFunction(&xrandr, lib, "XRRGetCrtcInfo");
    *(void **)&randr.freeResources = libraryFunction(&xrandr, lib, "XRRFreeScreenResources");
    *(void **)&randr.freeOutput = libraryFunction(&xrandr, lib, "XRRFreeOutputInfo");
    *(void **)&randr.freeCrtc = libraryFunction(&xrandr, lib, "XRRFreeCrtcInfo");
    return randr.query && randr.root && randr.resources && randr.primary && randr.output &&
           randr.crtc && randr.freeResources && randr.freeOutput && randr.freeCrtc;
}

/* A mode's frames a second from its timings: pixels a second over the
 * pixels of a frame, an interlaced frame being two fields and a
 * double-scanned one showing each line twice. 0 for a mode without
 * timings, as Xvfb's are. */
static double modeRate(const RandrMode &mode)
{
    double lines = mode.vTotal;
    if (mode.modeFlags & RandrDoubleScan)
        lines *= 2;
    if (mode.modeFlags & RandrInterlace)
        lines /= 2;
    double pixels = mode.hTotal * lines;
    return pixels > 0 ? (double)mode.dotClock / pixels : 0;
}

/* The rate of the mode that the CRTC showing an output runs; 0 for an
 * output that is off or no output at all. */
static double outputRate(void *display, RandrResources *screen, unsigned long id)
{
    RandrOutput *output = id ? randr.output(display, screen, id) : NULL;
    RandrCrtc *crtc = output && output->crtc ? randr.crtc(display, screen, output->crtc) : NULL;
    double rate = 0;
    for (int i = 0; crtc && i < screen->nmode; i++)
        if (screen->modes[i].id == crtc->mode)
            rate = modeRate(screen->modes[i]);
    if (crtc)
        randr.freeCrtc(crtc);
    if (output)
        randr.freeOutput(output);
    return rate;
}

/* The rate of the screen's primary output, else of the first output that
 * has one; 0 where RandR gives none. */
static double screenRate(void *display)
{
    int events, errors;
    if (!randr.query(display, &events, &errors))
        return 0;
    unsigned long root = randr.root(display);
    RandrResources *screen = randr.resources(display, root);
    if (!screen)
        return 0;
    double rate = outputRate(display, screen, randr.primary(display, root));
    for (int i = 0; rate <= 0 && i < screen->noutput; i++)
        rate = outputRate(display, screen, screen->outputs[i]);
    randr.freeResources(screen);
    return rate;
}

/* An X error while the rate is read (an output unplugged between two
 * questions) only leaves that answer out; the X library's own handler
 * would end the game. */
static int quietError(void *display, void *error)
{
    (void)display;
    (void)error;
    return 0;
}

/* The display's frames a second, read once over a connection of the
 * game's own; 60 where it can't be read (no X server, no RandR, a mode
 * without timings) or is too slow to be believed. */
static double displayRate()
{
    typedef int (*ErrorHandler)(void *, void *);
    ErrorHandler (*setErrors)(ErrorHandler) =
        (ErrorHandler(*)(ErrorHandler))xFunction("XSetErrorHandler");
    void *display = findRandr() && setErrors ? holdX() : NULL;
    double rate = 0;
    if (display) {
        ErrorHandler before = setErrors(quietError);
        rate = screenRate(display);
        setErrors(before);
    }
    releaseX(display);
    return rate >= 20 ? rate : 60;
}

/* The classic SDL 1.2 flips at once; sdl12-compat (1.2.50 and up) keeps
 * its flip in step with the display unless the player set
 * SDL12COMPAT_SYNC_TO_VBLANK=0, which asks every library for passes as
 * fast as they go. So only the classic library, unless told otherwise,
 * waits in the game: the rate it waits at, 0 for no wait. */
double waitRate()
{
    const char *sync = getenv("SDL12COMPAT_SYNC_TO_VBLANK");
    if (onSdl12Compat() || (sync && strcmp(sync, "0") == 0))
        return 0;
    return displayRate();
}

/* ==== The display's end ==== */

/* The display the window is on, as the player would name it, for the one
 * line that says it has gone. */
static char gone[200];

/* The display went away under the running game: say so and end at once.
 * The exit handlers are skipped: SDL_Quit among them would talk to the
 * display that is no longer there, and on SDL 2 never come back. */
static void displayGone()
{
    fprintf(stderr, "Couldn't go on: %s has gone\n", gone);
    _exit(1);
}

/* The X library calls this when the connection to the X server breaks;
 * its own handler would exit() into SDL_Quit (or only print Xlib's words,
 * on the classic library). */
static int xGone(void *display)
{
    (void)display;
    displayGone();
    return 0;
}

/* The path of WAYLAND_DISPLAY's socket where the Wayland driver runs,
 * else empty. */
static char waylandSocket[108];

/* SDL 2 turns a lost Wayland connection into a quit, as if the player had
 * closed the window; WAYLAND_DISPLAY's socket, no longer answering once
 * the loop has ended, tells the compositor's end from the player's, and
 * the game ends at once rather than shut SDL down on the lost connection. */
void checkDisplay()
{
    if (!waylandSocket[0])
        return;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, waylandSocket, sizeof waylandSocket);
    int answers = fd < 0 || connect(fd, (struct sockaddr *)&address, sizeof address) == 0 ||
                  (errno != ECONNREFUSED && errno != ENOENT);
    if (fd >= 0)
        close(fd);
    if (!answers)
        displayGone();
}

/* Keep watch over the display the video started on: X11 through the X
 * library's handler of a broken connection, Wayland through its socket
 * once the loop has ended (checkDisplay). */
static void watchDisplay()
{
    char driver[32] = "";
    SDL_VideoDriverName(driver, sizeof driver);
    if (strcmp(driver, "x11") == 0) {
        const char *display = envValue("DISPLAY");
        snprintf(gone, sizeof gone, "the X server of DISPLAY %.60s", display ? display : "");
        typedef int (*IOHandler)(void *);
        void *(*setHandler)(IOHandler) = (void *(*)(IOHandler))xFunction("XSetIOErrorHandler");
        if (setHandler)
            setHandler(xGone);
    } else if (strcmp(driver, "wayland") == 0) {
        const char *name = envValue("WAYLAND_DISPLAY");
        const char *runtime = getenv("XDG_RUNTIME_DIR");
        name = name ? name : "wayland-0";
        snprintf(gone, sizeof gone, "the Wayland compositor of WAYLAND_DISPLAY %.60s", name);
        const char *folder = name[0] == '/' || !runtime ? "" : runtime;
        snprintf(waylandSocket, sizeof waylandSocket, "%s%s%s", folder, *folder ? "/" : "", name);
    }
}

/* ==== Opening the video ==== */

/* SDL's video on a display, and sdl12-compat told how to show the window
 * before the game asks for it. */
void openVideo()
{
    /* Each pass keeps in step with the display. sdl12-compat's flip waits
     * for nothing unless asked to; asked, it draws each of the display's
     * frames once for a fraction of the work. A value the player set
     * stands, and a 0 also turns off the wait the game makes itself on the
     * classic SDL 1.2 (waitRate), whose flip never waits. */
    setenv("SDL12COMPAT_SYNC_TO_VBLANK", "1", 0);
    /* A scaled window shows every pixel as a sharp square, not smoothed
     * over its neighbours. sdl12-compat reads this when its video starts,
     * before the screen's size is known; unscaled it changes nothing. A
     * value the player set stands. */
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
    findDisplay();
    watchDisplay();
    scaleForScreen();
}
