/* The desktop around the pass, the same on Linux and Windows: before each
 * pass the events waiting in SDL's queue are read once, in order, and what
 * the platform adds is turned into the keys the game knows, so that Event
 * and its key table stay as they are. */
#include "main.h"

/* ==== The queue ==== */

/* SDL 1.2 holds at most 127 events; room for what the translation adds. */
enum { QUEUE = 256 };
static SDL_Event out[QUEUE];
static int outCount;

/* The screen and the pause as Event will find them once it has read what
 * is already in out: F2 starts a game, F3 toggles the pause while one is
 * on. Keys the translation adds are judged by these, never by the state
 * the last pass left, so that a pause is never sent twice. */
static char screenAhead;   /* Gameover to be: 'a', 'b', 'c' */
static char pausAhead;     /* paus to be: 'o', 'i' */

/* Put one event into the queue the pass will read. */
static void emit(const SDL_Event &event)
{
    if (outCount == QUEUE)
        return;
    out[outCount++] = event;
    if (event.type != SDL_KEYDOWN)
        return;
    if (event.key.keysym.sym == SDLK_F2)
        screenAhead = 'b';
    if (event.key.keysym.sym == SDLK_F3 && screenAhead == 'b')
        pausAhead = pausAhead == 'o' ? 'i' : 'o';
}

/* A key of the game's, pressed or let go, as SDL would post it. */
static void emitKey(SDLKey key, int down)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    emit(event);
}

/* ==== Fullscreen ==== */

static SDLKey fullscreenDown;   /* the key whose press last toggled, until let go */
static int toggles;             /* toggles asked for by this batch of events */

/* F11, and Enter with Alt held, take the window to fullscreen and back, as
 * on every desktop; neither reaches Event, nor does the release of the key
 * that toggled, whether Alt is still held then or not. The toggles wait
 * until the batch is back in SDL's queue, so that what the library posts
 * as the window changes comes after it. 1 when the event was one. */
static int fullscreenKey(const SDL_Event &event)
{
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
        return 0;
    SDLKey key = event.key.keysym.sym;
    if (event.type == SDL_KEYUP && key != SDLK_UNKNOWN &&
        (key == SDLK_F11 || key == fullscreenDown)) {
        fullscreenDown = SDLK_UNKNOWN;
        return 1;
    }
    int alt = (event.key.keysym.mod & KMOD_ALT) != 0;
    if (event.type == SDL_KEYUP ||
        (key != SDLK_F11 && !(alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))))
        return 0;
    fullscreenDown = key;
    toggles++;
    return 1;
}

/* ==== Out of the player's reach ==== */

/* A running game whose window is minimised or loses the keyboard focus is
 * paused as F3 would pause it; the player resumes it with F3. Only when it
 * runs: on the title, game over or an already paused game, F3 would do
 * nothing or unpause. Libraries send the loss as one event or as several. */
static void focusLost(const SDL_Event &event)
{
    if (event.type != SDL_ACTIVEEVENT || event.active.gain ||
        !(event.active.state & (SDL_APPACTIVE | SDL_APPINPUTFOCUS)))
        return;
    if (screenAhead == 'b' && pausAhead == 'o') {
        emitKey(SDLK_F3, 1);
        emitKey(SDLK_F3, 0);
    }
}

/* ==== Translation ==== */

/* One event from SDL: passed on as it is, dropped, or followed by keys. */
static void translate(const SDL_Event &event)
{
    if (fullscreenKey(event))
        return;
    emit(event);
    focusLost(event);
}

/* ==== Around the pass ==== */

/* Every waiting event taken out of SDL's queue, translated, and put back
 * in the same order for Event to read; then the fullscreen keys'
 * toggles. */
void beforePass()
{
    SDL_Event in[QUEUE];
    SDL_PumpEvents();
    int n = SDL_PeepEvents(in, QUEUE, SDL_GETEVENT, SDL_ALLEVENTS);
    outCount = 0;
    screenAhead = Gameover;
    pausAhead = paus;
    toggles = 0;
    for (int i = 0; i < n; i++)
        translate(in[i]);
    if (outCount > 0)
        SDL_PeepEvents(out, outCount, SDL_ADDEVENT, 0);
    for (; toggles > 0; toggles--)
        toggleFullscreen();
}
