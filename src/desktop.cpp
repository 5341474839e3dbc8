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

/* ==== Gamepads ==== */

/* A gamepad plays with the keys the game knows, on every desktop library:
 * its left stick, d-pad or hat slide while held (Left, Right), A and X
 * turn (Down), as the shoulder buttons do, B and Y drop (Space), Back is
 * a new game (F2) and Start pauses and resumes (F3). Nothing on a pad
 * quits. Raw buttons are numbered alike on both SDL 1.2 libraries and on
 * Windows: A 0, B 1, X 2, Y 3, LB 4, RB 5, Back 6, Start 7. */
static const SDLKey padKeys[] = {
    SDLK_DOWN,  SDLK_SPACE,     /* A, B */
    SDLK_DOWN,  SDLK_SPACE,     /* X, Y */
    SDLK_DOWN,  SDLK_DOWN,      /* LB, RB */
    SDLK_F2,    SDLK_F3,        /* Back, Start */
};
enum { PAD_KEYS = sizeof padKeys / sizeof padKeys[0] };

/* The stick counts as pushed beyond a third of its travel: a worn or
 * resting stick never slides the piece. */
enum { DEAD_ZONE = 11000 };

/* Where each pad's stick, d-pad axis and hat point across: -1 left, 0
 * neither, 1 right. A slide is held while any of them points its way, so
 * letting go of one never drops a slide another still holds. */
enum { STICK, DPAD_AXIS, HAT, SOURCES };
static signed char across[256][SOURCES];

static int padsOpened;      /* 1 once the pads present at start are open */
static int focused;         /* 1 while the window has the keyboard focus */
static int padHeld[2];      /* the pads hold Left [0], Right [1] */
static int keyboardHeld[2]; /* the keyboard holds Left [0], Right [1] */
static const SDLKey arrows[2] = { SDLK_LEFT, SDLK_RIGHT };

/* Every pad present at start, opened once. Without one the joystick
 * subsystem is closed again, so a game without a pad runs as before; a
 * failure only means no pads. The libraries see no pad plugged in later. */
static void openPads()
{
    padsOpened = 1;
    focused = (SDL_GetAppState() & SDL_APPINPUTFOCUS) != 0;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return;
    if (SDL_NumJoysticks() == 0) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        return;
    }
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        SDL_JoystickOpen(i);
    SDL_JoystickEventState(SDL_ENABLE);
}

/* Whether any pad points to side (0 left, 1 right). */
static int padPoints(int side)
{
    int way = side ? 1 : -1;
    for (int pad = 0; pad < 256; pad++)
        for (int source = 0; source < SOURCES; source++)
            if (across[pad][source] == way)
                return 1;
    return 0;
}

/* Press or let go of the slides to match the pads. Event drops a slide
 * whose arrow SDL's keyboard state shows up, so the state holds the arrow
 * too; letting go clears it unless the keyboard itself holds the arrow. */
static void followPads()
{
    for (int side = 0; side < 2; side++) {
        int now = focused && padPoints(side);
        if (now == padHeld[side])
            continue;
        padHeld[side] = now;
        if (now || !keyboardHeld[side]) {
            SDL_GetKeyState(NULL)[arrows[side]] = now ? SDL_PRESSED : SDL_RELEASED;
            emitKey(arrows[side], now);
        }
    }
}

/* One of a pad's sources points somewhere new. */
static void pointAcross(int pad, int source, int way)
{
    across[pad][source] = (signed char)way;
    followPads();
}

/* The window gains or loses the keyboard focus: every pad is let go, and
 * the keyboard too, whose state SDL resets and whose keys it sends anew. */
static void focusChanged(int gain)
{
    focused = gain;
    keyboardHeld[0] = keyboardHeld[1] = 0;
    for (int pad = 0; pad < 256; pad++)
        for (int source = 0; source < SOURCES; source++)
            across[pad][source] = 0;
    followPads();
}

/* A button's key, pressed or let go; buttons beyond the table do nothing. */
static void padButton(const SDL_JoyButtonEvent &button)
{
    if (button.button < PAD_KEYS)
        emitKey(padKeys[button.button], button.state == SDL_PRESSED);
}

/* An axis: the left stick across (0) past its dead zone, or the d-pad
 * where the library gives it as axes (6). Other axes do nothing. */
static void padAxis(const SDL_JoyAxisEvent &axis)
{
    int way = axis.value < -DEAD_ZONE ? -1 : axis.value > DEAD_ZONE ? 1 : 0;
    if (axis.axis == 0)
        pointAcross(axis.which, STICK, way);
    if (axis.axis == 6)
        pointAcross(axis.which, DPAD_AXIS, way);
}

/* The first hat, where the library gives the d-pad as one. */
static void padHat(const SDL_JoyHatEvent &hat)
{
    if (hat.hat == 0)
        pointAcross(hat.which, HAT, hat.value & SDL_HAT_LEFT ? -1 : hat.value & SDL_HAT_RIGHT ? 1 : 0);
}

/* A real arrow key: remembered, so that a pad letting go leaves an arrow
 * the keyboard holds, and its release swallowed while a pad still holds
 * the slide. 1 when the event is swallowed. */
static int keyboardArrow(const SDL_Event &event)
{
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
        return 0;
    SDLKey key = event.key.keysym.sym;
    if (key != SDLK_LEFT && key != SDLK_RIGHT)
        return 0;
    int side = key == SDLK_RIGHT;
    keyboardHeld[side] = event.type == SDL_KEYDOWN;
    if (keyboardHeld[side] || !padHeld[side])
        return 0;
    SDL_GetKeyState(NULL)[key] = SDL_PRESSED;
    return 1;
}

/* One event from SDL as the pads see it: pad events become keys while the
 * window has the keyboard focus and never go further; losing the focus
 * lets go of every pad. 1 when the event goes no further. */
static int padEvent(const SDL_Event &event)
{
    if (event.type == SDL_ACTIVEEVENT && (event.active.state & SDL_APPINPUTFOCUS))
        focusChanged(event.active.gain);
    int pad = event.type == SDL_JOYAXISMOTION || event.type == SDL_JOYBALLMOTION ||
              event.type == SDL_JOYHATMOTION || event.type == SDL_JOYBUTTONDOWN ||
              event.type == SDL_JOYBUTTONUP;
    if (!pad)
        return keyboardArrow(event);
    if (!focused)
        return 1;
    if (event.type == SDL_JOYBUTTONDOWN || event.type == SDL_JOYBUTTONUP)
        padButton(event.jbutton);
    if (event.type == SDL_JOYAXISMOTION)
        padAxis(event.jaxis);
    if (event.type == SDL_JOYHATMOTION)
        padHat(event.jhat);
    return 1;
}

/* Before each pass: the pads opened the first time, and the arrows they
 * hold kept down in SDL's keyboard state, which SDL may have reset. */
static void padsBeforePass()
{
    if (!padsOpened)
        openPads();
    for (int side = 0; side < 2; side++)
        if (padHeld[side])
            SDL_GetKeyState(NULL)[arrows[side]] = SDL_PRESSED;
}

/* ==== Translation ==== */

/* One event from SDL: passed on as it is, dropped, or followed by keys. */
static void translate(const SDL_Event &event)
{
    if (fullscreenKey(event) || padEvent(event))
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
    padsBeforePass();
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
