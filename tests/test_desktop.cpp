/* What the desktop adds before each pass: a window that goes out of the
 * player's reach pauses a running game as F3 would, and the fullscreen
 * keys toggle the window without ever reaching the game. */
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

class Desktop : public ::testing::Test {
protected:
    SDL_Surface *canvas = nullptr;
    void SetUp() override
    {
        resetGame();
        canvas = screen;
    }
    void TearDown() override
    {
        if (SDL_GetVideoSurface()->flags & SDL_FULLSCREEN)
            SDL_SetVideoMode(580, 400, 0, SDL_SWSURFACE);
        screen = canvas;
        resetGame();
    }
};

/* The window's focus or visibility as SDL posts it. */
static SDL_Event active(int gain, int state)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_ACTIVEEVENT;
    e.active.type = SDL_ACTIVEEVENT;
    e.active.gain = (Uint8)gain;
    e.active.state = (Uint8)state;
    return e;
}

static void post(const std::vector<SDL_Event> &events)
{
    for (SDL_Event e : events)
        ASSERT_EQ(SDL_PushEvent(&e), 0);
}

/* ==== Out of the player's reach ==== */

/* A focus loss or a minimise, however the library words it, pauses a
 * running game once; the title, game over and a paused game are left as
 * they are, and keys earlier in the same batch are counted first. */
TEST_F(Desktop, AGameOutOfReachIsPausedOnlyWhileItRuns)
{
    const int active_ = SDL_APPACTIVE, input = SDL_APPINPUTFOCUS, mouse = SDL_APPMOUSEFOCUS;
    struct Case {
        const char *what;
        char screen, paus;
        std::vector<SDL_Event> events;
        char screenAfter, pausAfter;
    } cases[] = {
        { "minimised, as the classic SDL 1.2 says it", 'b', 'o', { active(0, active_ | input) },
          'b', 'i' },
        { "the keyboard's focus lost", 'b', 'o', { active(0, input) }, 'b', 'i' },
        { "minimised, as sdl12-compat says it in three events", 'b', 'o',
          { active(0, active_), active(0, mouse), active(0, input) }, 'b', 'i' },
        { "every state at once", 'b', 'o', { active(0, active_ | input | mouse) }, 'b', 'i' },
        { "only the mouse gone", 'b', 'o', { active(0, mouse) }, 'b', 'o' },
        { "the focus gained", 'b', 'o', { active(1, active_ | input | mouse) }, 'b', 'o' },
        { "lost, back and lost again", 'b', 'o',
          { active(0, input), active(1, input), active(0, input) }, 'b', 'i' },
        { "an already paused game", 'b', 'i', { active(0, active_ | input) }, 'b', 'i' },
        { "the title", 'a', 'o', { active(0, active_ | input) }, 'a', 'o' },
        { "game over", 'c', 'o', { active(0, active_ | input) }, 'c', 'o' },
        { "F3 pressed just before", 'b', 'o',
          { keyEvent(SDLK_F3, true), keyEvent(SDLK_F3, false), active(0, input) }, 'b', 'i' },
        { "F3 resuming just before", 'b', 'i', { keyEvent(SDLK_F3, true), active(0, input) }, 'b', 'i' },
        { "F2 on the title just before", 'a', 'o', { keyEvent(SDLK_F2, true), active(0, input) }, 'b',
          'i' },
        { "F2 after game over, the pause kept, just before", 'c', 'i',
          { keyEvent(SDLK_F2, true), active(0, input) }, 'b', 'i' },
    };
    for (const Case &c : cases) {
        resetGame();
        Gameover = c.screen;
        paus = c.paus;
        post(c.events);
        beforePass();
        pass(16);
        EXPECT_EQ(Gameover, c.screenAfter) << c.what;
        EXPECT_EQ(paus, c.pausAfter) << c.what;
    }
}

/* The pause is the game's own F3, after whatever came before the loss. */
TEST_F(Desktop, ThePauseIsAnF3AfterTheKeysBeforeIt)
{
    Gameover = 'b';
    post({ keyEvent(SDLK_LEFT, true), active(0, SDL_APPACTIVE | SDL_APPINPUTFOCUS), keyEvent(SDLK_LEFT, false) });
    beforePass();
    EXPECT_EQ(queuedKeys(false), "+left +f3 -f3 -left");
}

/* ==== Fullscreen ==== */

/* F11 and Alt+Enter toggle the window once a press, and neither their
 * presses nor their releases reach the game; every other key passes in
 * its order. The toggles are counted by the window's fullscreen flag,
 * which the dummy driver keeps. */
TEST_F(Desktop, FullscreenKeysToggleTheWindowAndNeverReachTheGame)
{
    struct Case {
        const char *what;
        std::vector<SDL_Event> events;
        bool fullscreen;
        const char *left;
    } cases[] = {
        { "F11", { keyEvent(SDLK_F11, true), keyEvent(SDLK_F11, false) }, true, "" },
        { "Alt+Enter", { keyEvent(SDLK_RETURN, true, KMOD_LALT), keyEvent(SDLK_RETURN, false, KMOD_LALT) },
          true, "" },
        { "Alt+Enter, Alt let go first",
          { keyEvent(SDLK_RETURN, true, KMOD_RALT), keyEvent(SDLK_RETURN, false) }, true, "" },
        { "Alt and the keypad's Enter",
          { keyEvent(SDLK_KP_ENTER, true, KMOD_LALT), keyEvent(SDLK_KP_ENTER, false, KMOD_LALT) }, true, "" },
        { "F11 in and out", { keyEvent(SDLK_F11, true), keyEvent(SDLK_F11, false), keyEvent(SDLK_F11, true),
          keyEvent(SDLK_F11, false) }, false, "" },
        { "Enter without Alt", { keyEvent(SDLK_RETURN, true), keyEvent(SDLK_RETURN, false) }, false,
          "+return -return" },
        { "F11 between the game's keys", { keyEvent(SDLK_F3, true), keyEvent(SDLK_F11, true),
          keyEvent(SDLK_F3, false), keyEvent(SDLK_F11, false), keyEvent(SDLK_SPACE, true) }, true,
          "+f3 -f3 +space" },
    };
    for (const Case &c : cases) {
        resetGame();
        Gameover = 'b';
        screen = SDL_GetVideoSurface();
        ASSERT_FALSE(screen->flags & SDL_FULLSCREEN) << c.what;
        post(c.events);
        beforePass();
        EXPECT_EQ(queuedKeys(false), c.left) << c.what;
        EXPECT_EQ((screen->flags & SDL_FULLSCREEN) != 0, c.fullscreen) << c.what;
        EXPECT_EQ(screen, SDL_GetVideoSurface()) << c.what;
        if (screen->flags & SDL_FULLSCREEN)
            toggleFullscreen();
        ASSERT_FALSE(screen->flags & SDL_FULLSCREEN) << c.what << ": no way back";
    }
}
