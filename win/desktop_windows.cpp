/* Windows around the pass: the wait for the display's next frame, which
 * SDL 1.2's flip does not make, and the window to fullscreen and back. */
#include "main.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <dwmapi.h>
#include <mmsystem.h>

/* Windows 10 1803 and later; older headers lack the name, older Windows
 * refuses the flag. */
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

/* ==== The display's rate ==== */

/* dwmapi.dll's three functions the wait uses, looked up once at run time
 * so that the game starts where the DLL or one of them is missing. */
typedef void (*AnyFn)(void);
typedef HRESULT(WINAPI *IsComposedFn)(BOOL *);
typedef HRESULT(WINAPI *TimingFn)(HWND, DWM_TIMING_INFO *);
typedef HRESULT(WINAPI *FlushFn)(void);
static IsComposedFn dwmIsComposed;
static TimingFn dwmTiming;
static FlushFn dwmFlush;
static int dwmLooked;

/* A function of dwmapi.dll by name, or null; as a plain function pointer
 * first, which any function pointer may be cast from. */
static AnyFn dwmFunction(HMODULE dwm, const char *name)
{
    return dwm ? (AnyFn)GetProcAddress(dwm, name) : NULL;
}

/* Windows Vista and later have dwmapi.dll; it is looked for once, at the
 * first wait, and kept for the life of the game. */
static void loadDwm()
{
    if (dwmLooked)
        return;
    dwmLooked = 1;
    HMODULE dwm = LoadLibraryA("dwmapi.dll");
    dwmIsComposed = (IsComposedFn)dwmFunction(dwm, "DwmIsCompositionEnabled");
    dwmTiming = (TimingFn)dwmFunction(dwm, "DwmGetCompositionTimingInfo");
    dwmFlush = (FlushFn)dwmFunction(dwm, "DwmFlush");
}

/* 1 while the desktop composes windows: only then do DWM's rate and its
 * flush mean anything. */
static int composed()
{
    BOOL on = FALSE;
    return dwmIsComposed && SUCCEEDED(dwmIsComposed(&on)) && on;
}

/* A rate a display can have; drivers give 0 or 1 for "the hardware's own". */
static int plausible(double hz)
{
    return hz >= 20 && hz <= 1000;
}

/* The display's frames a second: the compositor's exact rate where it
 * composes (59.94 on many screens, which a whole 60 would slowly drift
 * against), else the mode's whole hertz, else 60 (Xvfb under Wine). */
static double displayRate()
{
    DWM_TIMING_INFO timing;
    memset(&timing, 0, sizeof timing);
    timing.cbSize = sizeof timing;
    if (composed() && dwmTiming && SUCCEEDED(dwmTiming(NULL, &timing)) &&
        timing.rateRefresh.uiDenominator) {
        double hz = (double)timing.rateRefresh.uiNumerator / timing.rateRefresh.uiDenominator;
        if (plausible(hz))
            return hz;
    }
    DEVMODEA mode;
    memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    if (EnumDisplaySettingsA(NULL, ENUM_CURRENT_SETTINGS, &mode) &&
        plausible(mode.dmDisplayFrequency))
        return mode.dmDisplayFrequency;
    return 60;
}

/* ==== Keeping in step with the display ==== */

/* How the pass waits: 'u' not chosen yet (again after a change of mode),
 * 'n' not at all, 'f' in DWM's flush, 't' on the timer's grid. */
static char pace = 'u';
static HANDLE timer;
static double counts;       /* QueryPerformanceCounter's counts a second */
static double frame;        /* one of the display's frames, in counts */
static double due;          /* the next frame on the grid, in counts */

/* Now on the performance counter, the clock the grid is kept on. */
static double countNow()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart;
}

/* sdl12-compat (1.2.50 and later) put in place of SDL.dll flips in step
 * with the display itself, unless the player said 0, which turns the
 * wait off here as well: the game then draws as fast as it can. */
static int libraryPaces()
{
    const SDL_version *v = SDL_Linked_Version();
    const char *sync = getenv("SDL12COMPAT_SYNC_TO_VBLANK");
    return SDL_VERSIONNUM(v->major, v->minor, v->patch) >= SDL_VERSIONNUM(1, 2, 50) ||
           (sync && strcmp(sync, "0") == 0);
}

/* DWM's flush waits for the next composed frame on Windows, but returns at
 * once where nothing composes for real (Wine): two flushes in a row must
 * take at least half a frame to be trusted. */
static int flushWaits()
{
    if (!composed() || !dwmFlush)
        return 0;
    double start = countNow();
    dwmFlush();
    dwmFlush();
    return countNow() - start >= frame / 2;
}

/* A timer that wakes within a millisecond: the high-resolution kind, or
 * where Windows refuses it, the plain kind with the system's timer
 * resolution raised to a millisecond (Windows restores it at exit). */
static HANDLE openTimer()
{
    HANDLE t = CreateWaitableTimerExW(NULL, NULL, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                      TIMER_ALL_ACCESS);
    if (t)
        return t;
    timeBeginPeriod(1);
    return CreateWaitableTimerExW(NULL, NULL, 0, TIMER_ALL_ACCESS);
}

/* The wait for the display as it is now: its rate read again, the grid
 * started afresh. */
static void choosePace()
{
    if (libraryPaces()) {
        pace = 'n';
        return;
    }
    loadDwm();
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    counts = (double)f.QuadPart;
    frame = counts / displayRate();
    if (flushWaits()) {
        pace = 'f';
        return;
    }
    if (!timer)
        timer = openTimer();
    pace = timer ? 't' : 'n';
    due = countNow() + frame;
}

/* Sleep until the next frame of a fixed grid of the display's frame time.
 * A pass that ends a little past its frame goes on at once, so that a busy
 * moment of the machine costs no frame; one that ran half a frame past
 * it waits for the first frame after it. */
static void waitOnGrid()
{
    double now = countNow();
    if (now - due > frame / 2)
        due += ((long long)((now - due) / frame) + 1) * frame;
    if (due > now) {
        LARGE_INTEGER in;
        in.QuadPart = -(LONGLONG)((due - now) * 1e7 / counts);
        if (SetWaitableTimer(timer, &in, 0, NULL, NULL, FALSE))
            WaitForSingleObject(timer, INFINITE);
    }
    due += frame;
}

/* SDL 1.2's flip on Windows waits for nothing, so without this the game
 * draws a thousand frames a second for a whole core. After each pass it
 * waits for the display's next frame; the pass still measures its own
 * length, so the game plays the same at any rate. */
void afterPass()
{
    if (pace == 'u')
        choosePace();
    if (pace == 't')
        waitOnGrid();
    if (pace == 'f' && FAILED(dwmFlush()))
        pace = 'u';
}

/* ==== Fullscreen ==== */

static int fullscreen;      /* 1 while the game fills the screen */

/* The game's one video mode, in a window or filling the screen. */
static SDL_Surface *videoMode(int full)
{
    return SDL_SetVideoMode(580, 400, 0, SDL_HWSURFACE | SDL_DOUBLEBUF | (full ? SDL_FULLSCREEN : 0));
}

/* SDL 1.2's own toggle does nothing on Windows, so the mode is set anew:
 * the 580 x 400 picture on a black screen, or the window again. SDL drops
 * the old surface either way, so a switch that fails sets the mode it
 * left. The game draws the whole frame each pass and needs nothing more. */
void toggleFullscreen()
{
    SDL_Surface *to = videoMode(!fullscreen);
    if (to) {
        fullscreen = !fullscreen;
        screen = to;
    } else {
        fprintf(stderr, "Couldn't switch to %s: %s; playing on as before\n",
                fullscreen ? "the window" : "fullscreen", SDL_GetError());
        screen = videoMode(fullscreen);
        if (!screen)
            fail("set", "the 580 x 400 video mode");
    }
    pace = 'u';
}
