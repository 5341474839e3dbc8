/* Gamepads on the desktop: a pad's buttons, stick, d-pad and hat become
 * the keys the game knows before each pass, only while the window has the
 * keyboard focus, and a slide is let go once nothing holds it. The events
 * are pushed as SDL posts them from a pad. */
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

/* ==== Pads as SDL posts them ==== */

enum { BUTTON_A, BUTTON_B, BUTTON_X, BUTTON_Y, BUTTON_LB, BUTTON_RB, BUTTON_BACK, BUTTON_START,
       BUTTON_GUIDE };

struct PadEvent {
    Uint8 type;     /* SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP, SDL_JOYAXISMOTION, SDL_JOYHATMOTION */
    Uint8 index;    /* the button, axis or hat */
    int value;      /* the axis's position or the hat's bits */
    Uint8 which;    /* the pad */
};

static PadEvent press(Uint8 button, Uint8 which = 0) { return { SDL_JOYBUTTONDOWN, button, 0, which }; }
static PadEvent release(Uint8 button) { return { SDL_JOYBUTTONUP, button, 0, 0 }; }
static PadEvent axis(Uint8 axis, int value, Uint8 which = 0)
{
    return { SDL_JOYAXISMOTION, axis, value, which };
}
static PadEvent stick(int value, Uint8 which = 0) { return axis(0, value, which); }
static PadEvent hat(int bits) { return { SDL_JOYHATMOTION, 0, bits, 0 }; }

static void pushPad(const PadEvent &p)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = p.type;
    if (p.type == SDL_JOYAXISMOTION) {
        e.jaxis = { p.type, p.which, p.index, (Sint16)p.value };
    } else if (p.type == SDL_JOYHATMOTION) {
        e.jhat = { p.type, p.which, p.index, (Uint8)p.value };
    } else {
        e.jbutton.type = p.type;
        e.jbutton.which = p.which;
        e.jbutton.button = p.index;
        e.jbutton.state = p.type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

static void pushFocus(bool gain)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_ACTIVEEVENT;
    e.active = { SDL_ACTIVEEVENT, (Uint8)gain, SDL_APPINPUTFOCUS };
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

/* The keys the translation put into the queue before a pass, taken out
 * of it: "+left" pressed, "-left" let go, one space between. */
static std::string keysBeforePass()
{
    beforePass();
    return queuedKeys(true);
}

/* Which arrows SDL's keyboard state shows down: "L", "R", "LR" or "". */
static std::string arrowsHeld()
{
    const Uint8 *held = SDL_GetKeyState(NULL);
    return std::string(held[SDLK_LEFT] ? "L" : "") + (held[SDLK_RIGHT] ? "R" : "");
}

/* One frame of the desktop: what the platform adds, then the pass. */
static void frame(int ms)
{
    beforePass();
    pass(ms);
}

class Pads : public ::testing::Test {
protected:
    /* The window focused and every pad let go: whatever an earlier test
     * left held is released, and nothing of it stays in the queue. */
    void SetUp() override
    {
        resetGame();
        pushFocus(false);
        pushFocus(true);
        keysBeforePass();
        memset(SDL_GetKeyState(NULL), SDL_RELEASED, SDLK_LAST);
    }
    void TearDown() override { SetUp(); }
};

/* ==== One pad, event by event ==== */

/* Each button, axis and hat of the one mapping, and the keys it becomes. */
TEST_F(Pads, EveryControlBecomesItsKey)
{
    const int full = 32767, none = 0;
    struct Case {
        const char *what;
        std::vector<PadEvent> events;
        const char *keys;       /* as keysBeforePass reports them */
        const char *arrows;     /* SDL's keyboard state afterwards */
    } cases[] = {
        { "A turns", { press(BUTTON_A), release(BUTTON_A) }, "+down -down", "" },
        { "B drops", { press(BUTTON_B), release(BUTTON_B) }, "+space -space", "" },
        { "X turns as A", { press(BUTTON_X) }, "+down", "" },
        { "Y drops as B", { press(BUTTON_Y) }, "+space", "" },
        { "the shoulders turn", { press(BUTTON_LB), press(BUTTON_RB) }, "+down +down", "" },
        { "Back starts a game", { press(BUTTON_BACK) }, "+f2", "" },
        { "Start pauses", { press(BUTTON_START), release(BUTTON_START) }, "+f3 -f3", "" },
        { "the guide button and beyond do nothing", { press(BUTTON_GUIDE), press(15) }, "", "" },
        { "stick left", { stick(-full) }, "+left", "L" },
        { "stick right, then back to the middle", { stick(full), stick(none) }, "+right -right", "" },
        { "stick inside the dead zone", { stick(-8000), stick(8000) }, "", "" },
        { "stick just past the dead zone", { stick(-12000) }, "+left", "L" },
        { "stick from left to right at once", { stick(-full), stick(full) },
          "+left -left +right", "R" },
        { "stick wobbling while held", { stick(-20000), stick(-30000), stick(-25000) }, "+left", "L" },
        { "stick up and down do nothing", { axis(1, -full), axis(1, full) }, "", "" },
        { "d-pad as axis 6", { axis(6, full), axis(6, none) }, "+right -right", "" },
        { "d-pad's vertical axis does nothing", { axis(7, full) }, "", "" },
        { "hat left", { hat(SDL_HAT_LEFT) }, "+left", "L" },
        { "hat to the diagonal and back", { hat(SDL_HAT_RIGHTDOWN), hat(SDL_HAT_DOWN) },
          "+right -right", "" },
        { "hat up does nothing", { hat(SDL_HAT_UP) }, "", "" },
        { "a second pad", { stick(-full, 1), press(BUTTON_A, 1) }, "+left +down", "L" },
    };
    for (const Case &c : cases) {
        SetUp();
        for (const PadEvent &e : c.events)
            pushPad(e);
        EXPECT_EQ(keysBeforePass(), c.keys) << c.what;
        EXPECT_EQ(arrowsHeld(), c.arrows) << c.what;
    }
}

/* The stick and the d-pad, or two pads, holding one slide: it lasts while
 * any of them holds it and ends when the last lets go, in either order. */
TEST_F(Pads, ASlideEndsWhenTheLastHolderLetsGo)
{
    struct Case {
        const char *what;
        PadEvent first, second, firstOff, secondOff;
    } cases[] = {
        { "stick, then hat; stick let go first", stick(-32767), hat(SDL_HAT_LEFT), stick(0),
          hat(SDL_HAT_CENTERED) },
        { "hat, then stick; hat let go first", hat(SDL_HAT_LEFT), stick(-32767),
          hat(SDL_HAT_CENTERED), stick(0) },
        { "d-pad axis and hat", axis(6, -32767), hat(SDL_HAT_LEFT), axis(6, 0),
          hat(SDL_HAT_CENTERED) },
        { "two pads", stick(-32767, 0), stick(-32767, 1), stick(0, 0), stick(0, 1) },
    };
    for (const Case &c : cases) {
        SetUp();
        pushPad(c.first);
        pushPad(c.second);
        EXPECT_EQ(keysBeforePass(), "+left") << c.what;
        pushPad(c.firstOff);
        EXPECT_EQ(keysBeforePass(), "") << c.what << ": one still holds it";
        EXPECT_EQ(arrowsHeld(), "L") << c.what;
        pushPad(c.secondOff);
        EXPECT_EQ(keysBeforePass(), "-left") << c.what;
        EXPECT_EQ(arrowsHeld(), "") << c.what;
    }
}

/* ==== The focus ==== */

/* A pad acts only while the window has the keyboard focus: losing it lets
 * go of a held slide, pad events meanwhile do nothing, and after the focus
 * comes back nothing is held until the pad moves again. */
TEST_F(Pads, OnlyTheFocusedWindowHearsThePad)
{
    Gameover = 'b';
    pushPad(stick(-32767));
    frame(10);
    EXPECT_EQ(Lmov, 'a');
    float x = drop.x;

    pushFocus(false);
    EXPECT_EQ(keysBeforePass(), "-left +f3 -f3") << "let go, and the running game paused";
    EXPECT_EQ(arrowsHeld(), "");
    pushPad(press(BUTTON_A));
    pushPad(stick(32767));
    pushPad(hat(SDL_HAT_LEFT));
    EXPECT_EQ(keysBeforePass(), "") << "an unfocused window hears no pad";

    pushFocus(true);
    EXPECT_EQ(keysBeforePass(), "") << "nothing held from before";
    frame(100);
    EXPECT_EQ(Lmov, 'b');
    EXPECT_EQ(drop.x, x);
    pushPad(stick(32767));
    EXPECT_EQ(keysBeforePass(), "+right") << "the pad acts again";
}

/* ==== Pad and keyboard together ==== */

/* A pad letting go leaves an arrow the keyboard holds, and the keyboard
 * letting go leaves a slide the pad holds. */
TEST_F(Pads, PadAndKeyboardHoldOneSlideTogether)
{
    Gameover = 'b';
    pushKey(SDLK_LEFT);
    pushPad(stick(-32767));
    frame(10);
    pushPad(stick(0));
    frame(100);
    EXPECT_EQ(Lmov, 'a') << "the keyboard still holds Left";
    EXPECT_EQ(arrowsHeld(), "L");
    pushKey(SDLK_LEFT, false);
    frame(10);
    EXPECT_EQ(Lmov, 'b');

    pushPad(hat(SDL_HAT_RIGHT));
    pushKey(SDLK_RIGHT);
    frame(10);
    pushKey(SDLK_RIGHT, false);
    frame(100);
    EXPECT_EQ(Rmov, 'a') << "the pad still holds Right";
    EXPECT_EQ(arrowsHeld(), "R");
    pushPad(hat(SDL_HAT_CENTERED));
    frame(10);
    EXPECT_EQ(Rmov, 'b');
    EXPECT_EQ(arrowsHeld(), "");
}

/* ==== A game played with a pad ==== */

/* The steps a player takes with a pad alone, each acting on the game as
 * its key does: a game started, slides held and let go, a turn, a pause
 * and its end, a drop that lands. Unplugging, a library tells by
 * centring every axis and hat and letting go of every button. */
TEST_F(Pads, AGameIsPlayedWithAPadAlone)
{
    pushPad(press(BUTTON_BACK));
    pushPad(release(BUTTON_BACK));
    frame(10);
    ASSERT_EQ(Gameover, 'b') << "Back starts a game";
    drop.variant = 'a';
    frame(10);

    float x = drop.x;
    pushPad(stick(-32767));
    for (int i = 0; i < 100; i++)
        frame(10);
    EXPECT_LT(drop.x, x - 60) << "a second of the stick held left slides the piece";
    pushPad(stick(0));
    frame(10);
    x = drop.x;
    for (int i = 0; i < 20; i++)
        frame(10);
    EXPECT_EQ(drop.x, x) << "let go, the piece stays in its column";

    char rot = drop.rot;
    pushPad(press(BUTTON_A));
    frame(10);
    EXPECT_EQ(drop.rot, nextRot(rot)) << "A turns";

    pushPad(press(BUTTON_START));
    frame(10);
    EXPECT_EQ(paus, 'i') << "Start pauses";
    pushPad(press(BUTTON_START));
    frame(10);
    EXPECT_EQ(paus, 'o') << "Start again resumes";

    x = drop.x;
    pushPad(hat(SDL_HAT_RIGHT));
    for (int i = 0; i < 30; i++)
        frame(10);
    EXPECT_GT(drop.x, x + 20) << "the d-pad held right slides the piece";
    pushPad(hat(SDL_HAT_CENTERED));
    frame(10);

    pushPad(stick(32767));
    frame(10);
    pushPad(stick(0));      /* unplugged: the library centres what it held */
    pushPad(release(BUTTON_A));
    frame(10);
    x = drop.x;
    frame(100);
    EXPECT_EQ(drop.x, x) << "an unplugged pad holds no slide";
    EXPECT_EQ(arrowsHeld(), "");

    pushPad(press(BUTTON_B));
    frame(10);
    EXPECT_NE(pieceRows(18, 18), rowsOf(18, 18)) << "B drops the piece onto the floor"
                                                 << boardPicture();
    int filled = 0;
    for (int i = 0; i < 100 && filled == 0; i++) {
        frame(10);
        for (int c = 0; c < 20; c++)
            filled += blockAt(360 + c) == 'b';
    }
    EXPECT_GT(filled, 0) << "and it lands there" << boardPicture();
}
