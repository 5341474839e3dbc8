/* The rules of play: keys, the frame update, collision and landing, row
 * clearing and scoring, driven through pushed events and a hand-turned clock. */
#include <math.h>

#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support.h"

// Each test starts from resetGame and ends with it, so a test may set any global of the game
// without undoing it. Loops over cases call resetGame again for each case for the same reason.
class Rules : public ::testing::Test {
protected:
    void SetUp() override { resetGame(); }
    void TearDown() override { resetGame(); }

    /* A running game with the piece where the test wants it. */
    void playing(char variant, char rot, float x, float y)
    {
        // Screen 'b' with paus 'o' is what the key table calls the running game. drop.cell is left
        // as it was: tests that need a given pivot set drop.cell[0] and call setShape, and the
        // others let the first UpDate find the pivot from x and y.
        Gameover = 'b';
        paus = 'o';
        drop.variant = variant;
        drop.rot = rot;
        drop.x = x;
        drop.y = y;
    }
};

/* ==== Keys ==== */

/* The flags Event may touch, as one line, so a case can name what changes. */
static std::map<std::string, std::string> flags()
{
    // Chars go in as one-character strings and numbers through to_string. A std::map keeps its
    // keys sorted, so two maps with the same flags always show in the same order.
    return {
        { "done", std::to_string(done) },  { "screen", std::string(1, Gameover) },
        { "paus", std::string(1, paus) },  { "rot", std::string(1, drop.rot) },
        { "L", std::string(1, Lmov) },     { "R", std::string(1, Rmov) },
        { "drop", std::string(1, droppa) }, { "points", std::to_string(points) },
    };
}

// Gives every flag as "name=value " in key order, with a trailing space. Comparing two of these
// strings prints every flag of both sides when one differs.
static std::string show(const std::map<std::string, std::string> &m)
{
    std::string s;
    for (auto &kv : m)
        s += kv.first + "=" + kv.second + " ";
    return s;
}

// Every key case is tried on the four screens, and the change for each screen names only the flags
// that must move. An empty change means Event must leave all eight flags as they were.
TEST_F(Rules, KeyTableAcrossTheScreens)
{
    struct Screen { char gameover, paus; } screens[4] = {
        { 'a', 'o' }, { 'b', 'o' }, { 'b', 'i' }, { 'c', 'o' },
    };
    // Used only by the quit case, where no key is pushed, so its value is never read.
    const SDLKey none = SDLK_UNKNOWN;
    struct Case {
        SDLKey key;
        bool down;
        bool quit;
        // Space-separated "name=value" pairs that overwrite the snapshot taken before the event;
        // names are those of flags().
        const char *change[4];  // title, running, paused, game over
    } cases[] = {
        { SDLK_ESCAPE, true, false, { "done=1", "done=1", "done=1", "done=1" } },
        { none, true, true, { "done=1", "done=1", "done=1", "done=1" } },
        { SDLK_F2, true, false, { "screen=b points=0", "screen=b points=0",
                                  "screen=b points=0", "screen=b points=0" } },
        { SDLK_F3, true, false, { "", "paus=i", "paus=o", "" } },
        { SDLK_DOWN, true, false, { "rot=w", "rot=w", "rot=w", "rot=w" } },
        { SDLK_LEFT, true, false, { "L=a", "L=a", "L=a", "L=a" } },
        { SDLK_RIGHT, true, false, { "R=a", "R=a", "R=a", "R=a" } },
        { SDLK_SPACE, true, false, { "", "drop=a", "drop=a", "" } },
        { SDLK_LEFT, false, false, { "L=b", "L=b", "L=b", "L=b" } },
        { SDLK_RIGHT, false, false, { "R=b", "R=b", "R=b", "R=b" } },
        { SDLK_DOWN, false, false, { "", "", "", "" } },
        { SDLK_F2, false, false, { "", "", "", "" } },
        { SDLK_UP, true, false, { "", "", "", "" } },
        { SDLK_a, true, false, { "", "", "", "" } },
        { SDLK_LSHIFT, true, false, { "", "", "", "" } },
    };
    // For each case and screen the game starts afresh. Points are set to 5 so that F2's reset to 0
    // shows. The upright bar ('d') about pivot 210 has room, so Down turns it to 'w' on every
    // screen.
    for (const Case &c : cases)
        for (int s = 0; s < 4; s++) {
            resetGame();
            Gameover = screens[s].gameover;
            paus = screens[s].paus;
            points = 5;
            drop.variant = 'd';
            drop.cell[0] = 210;
            // The arrows start in the opposite state to the event: released before a press and
            // held before a release. So each event is a real change of the arrow's state.
            hold(SDLK_LEFT, !c.down);
            hold(SDLK_RIGHT, !c.down);
            // The snapshot is the baseline: any flag the case does not name must still hold its
            // value after Event.
            auto expected = flags();
            std::istringstream changes(c.change[s]);
            std::string kv;
            // Each pair is split at its '=': "screen=b" sets expected["screen"] to "b".
            while (changes >> kv)
                expected[kv.substr(0, kv.find('='))] = kv.substr(kv.find('=') + 1);
            // The quit case posts a quit event and no key; it must set done just as Escape does,
            // on every screen.
            if (c.quit)
                pushQuit();
            else
                pushKey(c.key, c.down);
            Event();
            EXPECT_EQ(show(flags()), show(expected))
                << "key " << c.key << (c.down ? " down" : " up") << " on screen "
                << screens[s].gameover << screens[s].paus;
        }
}

// F2 with Shift, Ctrl and Alt all held still starts a game: only the key's sym decides what
// happens.
TEST_F(Rules, ModifiersChangeNothing)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F2;
    e.key.keysym.mod = (SDLMod)(KMOD_LSHIFT | KMOD_LCTRL | KMOD_LALT);
    SDL_PushEvent(&e);
    Event();
    EXPECT_EQ(Gameover, 'b');
}

// Two Down presses in one Event call both take effect: from the upright bar, rot becomes 's' and
// not just 'w'. Pivot 210 is row 10, column 10.
TEST_F(Rules, TwoDownPressesInOneCallTurnTwiceFromTheSamePivot)
{
    drop.variant = 'a';
    drop.cell[0] = 210;
    pushKey(SDLK_DOWN);
    pushKey(SDLK_DOWN);
    Event();
    EXPECT_EQ(drop.rot, 's');

    // The second turn is judged from 'w': 's' needs 209, 211 and 189.
    resetGame();
    drop.variant = 'a';
    drop.cell[0] = 210;
    blockcolor[189] = 'b';
    pushKey(SDLK_DOWN);
    pushKey(SDLK_DOWN);
    Event();
    EXPECT_EQ(drop.rot, 'w');
}

// Escape sets done, but the F2 after it in the same call is still handled: the game starts and
// points go from 40 to 0.
TEST_F(Rules, EscapeThenF2InOneCallStillStartsTheGame)
{
    points = 40;
    pushKey(SDLK_ESCAPE);
    pushKey(SDLK_F2);
    Event();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Gameover, 'b');
    EXPECT_EQ(points, 0);
}

// While paused, F2 leaves the pause on and the waiting drop stays 'a'. Only after F3 does pass(0)
// carry out the drop, which moves whole rows and so needs no elapsed time.
TEST_F(Rules, SpaceWhilePausedWaitsThroughF2AndDropsOnTheFirstRunningPass)
{
    playing('c', 'n', 218.0f, 20.0f);
    paus = 'i';
    pushKey(SDLK_SPACE);
    pushKey(SDLK_F2);
    pass(16);
    EXPECT_EQ(paus, 'i');
    EXPECT_EQ(droppa, 'a');
    EXPECT_EQ(drop.cell[0], 380) << "no cells are worked out while paused";
    // The paused passes still run the collision on the stale floor cells,
    // whose filled right neighbour puts x at the left wall.
    EXPECT_EQ(drop.x, 18.0f);
    pushKey(SDLK_F3);
    pass(0);
    EXPECT_EQ(droppa, 'b');
    EXPECT_EQ(rowsOf(17, 18), (std::vector<std::string>{ "##..................",
                                                         "##.................." }))
        << boardPicture();
}

/* ==== Frame update ==== */

TEST_F(Rules, FrameTimeIsTakenOnEveryScreenAndAcrossTheWrap)
{
    // On the title, running and game-over screens alike, and even while paused, a pass stores its
    // elapsed time in block and the new tick count in tid.
    for (char screen : { 'a', 'b', 'c' }) {
        resetGame();
        Gameover = screen;
        paus = 'i';
        pass(37);
        EXPECT_EQ(block, 37);
        EXPECT_EQ(tid, (int)fakeNow);
    }
    resetGame();
    // The clock starts 16 ticks short of the 32-bit wrap, so a pass of 0x20 ends past it. block
    // must still come out as 32.
    fakeNow = 0xFFFFFFF0u;
    tid = (int)fakeNow;
    pass(0x20);
    EXPECT_EQ(block, 0x20) << "the tick count wrapped";
}

// 38 ms at 0.045 per ms is 1.71, so y must be 21.71 rounded to float once (21.710001). The
// neighbouring float just below it is rejected.
TEST_F(Rules, FallAndSlideAreFormedInDoubleAndStoredOnce)
{
    playing('c', 'n', 218.0f, 20.0f);
    pass(38);
    EXPECT_EQ(drop.y, 21.710001f);
    EXPECT_NE(drop.y, 21.7099991f);

    resetGame();
    playing('d', 'w', 218.0f, 20.0f);
    // A slide moves 0.1 per ms: 50 ms with Right held takes x from 218 to 223. With both arrows
    // held x stays put, and Left alone brings it back to 218.
    hold(SDLK_RIGHT);
    pass(50);
    EXPECT_EQ(drop.x, 223.0f);
    hold(SDLK_LEFT);
    pass(50);
    EXPECT_EQ(drop.x, 223.0f) << "both arrows held: no slide";
    hold(SDLK_RIGHT, false);
    pass(50);
    EXPECT_EQ(drop.x, 218.0f);
}

// Column c's window is x in (20c+8, 20c+28) and row r's is y in (20r+10, 20r+30), both open. x
// 218, y 20 gives cell 10; x 28 or y 30 lies on an edge, so the pivot stays at the 123 set below.
TEST_F(Rules, PivotWindowsAreStrict)
{
    const struct { float x, y; int pivot; } cases[] = {
        { 218.0f, 20.0f, 10 },   { 208.5f, 10.5f, 10 },  { 227.9f, 29.9f, 10 },
        { 28.0f, 20.0f, 123 },   { 218.0f, 30.0f, 123 }, { 8.0f, 20.0f, 123 },
        { 408.0f, 20.0f, 123 },  { 218.0f, 10.0f, 123 }, { 218.0f, 389.5f, 370 },
        { 407.9f, 389.9f, 379 }, { 8.01f, 10.01f, 0 },
    };
    for (auto c : cases) {
        resetGame();
        playing('d', 'w', c.x, c.y);  // the upright bar: no cell beside the pivot
        drop.cell[0] = 123;
        UpDate();
        EXPECT_EQ(drop.cell[0], c.pivot) << "x " << c.x << " y " << c.y;
        EXPECT_EQ(drop.cell[2], c.pivot + 20) << "cells follow the pivot found";
    }
}

// A call with no elapsed time moves neither x nor y. It still works out the cells about pivot 10:
// cell[0] is 10 and cell[3] is 31.
TEST_F(Rules, NothingMovesOnAZeroPassButTheCellsArePlaced)
{
    playing('a', 'n', 218.0f, 20.0f);
    hold(SDLK_RIGHT);
    UpDate();
    EXPECT_EQ(drop.x, 218.0f);
    EXPECT_EQ(drop.y, 20.0f);
    EXPECT_EQ(drop.cell[0], 10);
    EXPECT_EQ(drop.cell[3], 31);
    EXPECT_EQ(rotLx, 20);
    EXPECT_EQ(rotRx, 20);
}

// Paused, or after game over, even a 5000 ms pass with Right held and a drop waiting leaves y,
// droppa and the pivot alone. The pivot stays at the floor cell 380, so no cells were worked out.
TEST_F(Rules, PausedOrOverThePieceStaysPut)
{
    for (char screen : { 'b', 'c' }) {
        resetGame();
        playing('a', 'n', 218.0f, 100.0f);
        Gameover = screen;
        paus = screen == 'b' ? 'i' : 'o';
        hold(SDLK_RIGHT);
        droppa = 'a';
        pass(5000);
        EXPECT_EQ(drop.y, 100.0f);
        EXPECT_EQ(drop.cell[0], 380);
        EXPECT_EQ(droppa, 'a');
    }
}

// The 4000 ms spent paused is not stored up. The 20 ms running pass alone moves y by 20 * 0.045 =
// 0.9, and the sum is formed in double.
TEST_F(Rules, AfterAPauseOnlyTheRunningPassCounts)
{
    playing('c', 'n', 218.0f, 20.0f);
    paus = 'i';
    pass(4000);
    paus = 'o';
    pass(20);
    EXPECT_EQ(drop.y, (float)(20.0 + 20 * (double)0.045f));
}

// Atid gathers pass time on the title screen. Twelve passes of 16 ms make 192, so no turn. The
// thirteenth makes 208, which is over 200, so the demo turns and Atid goes back to 0.
TEST_F(Rules, DemoPieceTurnsWhenMoreThan200msHaveGathered)
{
    for (int i = 1; i <= 12; i++) {
        pass(16);
        ASSERT_EQ(Arot, 'a') << "pass " << i;
    }
    pass(16);
    EXPECT_EQ(Arot, 'b');
    EXPECT_EQ(Atid, 0);

    // 184 + 16 makes exactly 200, which is not over 200. One more ms makes 201, which turns the
    // demo to 'c'.
    Atid = 184;
    pass(16);
    EXPECT_EQ(Arot, 'b') << "exactly 200 ms is not yet enough";
    EXPECT_EQ(Atid, 200);
    pass(1);
    EXPECT_EQ(Arot, 'c');
    // Two passes of 250 ms turn it twice, 'c' to 'd' to 'a', so the turns wrap around after 'd'.
    Atid = 0;
    pass(250);
    pass(250);
    EXPECT_EQ(Arot, 'a') << "'d' is followed by 'a'";

    // On the running screen Atid does not decide anything, and the demo piece stays as it is.
    Gameover = 'b';
    pass(500);
    EXPECT_EQ(Arot, 'a') << "the demo turns only on the title screen";
}

// From pivot 10 in row 0, most shapes drop 17 rows to pivot 350, and y grows by 20 for each row.
// The upright bar stops one row higher, at 330. After a drop, droppa is back to 'b' and stopper is
// 'a'.
TEST_F(Rules, HardDropMovesWholeRowsUntilACellBelowIsFilled)
{
    const struct { char variant, rot; int rows; int pivotAfter; } cases[] = {
        { 'c', 'n', 17, 350 },
        { 'd', 'w', 16, 330 },
        { 'd', 'o', 17, 350 },
        { 'a', 'n', 17, 350 },
    };
    for (auto c : cases) {
        resetGame();
        playing(c.variant, c.rot, 218.0f, 20.0f);
        droppa = 'a';
        UpDate();
        EXPECT_EQ(drop.cell[0], c.pivotAfter) << c.variant << c.rot << boardPicture();
        EXPECT_EQ(drop.y, 20.0f + 20.0f * c.rows) << c.variant << c.rot;
        EXPECT_EQ(droppa, 'b');
        EXPECT_EQ(stopper, 'a');
    }
    resetGame();
    playing('c', 'n', 218.0f, 20.0f);
    droppa = 'a';
    UpDate();
    // The square's cells are its pivot, the cell to its right and the two cells below them.
    EXPECT_EQ(std::vector<int>(drop.cell, drop.cell + 4), (std::vector<int>{ 350, 351, 370, 371 }));
}

// Cell 51, under the square's cell 31, is filled, so the drop moves no row. It still ends: droppa
// goes back and stopper is set.
TEST_F(Rules, HardDropAlreadyBlockedMovesNothing)
{
    setRows(2, { "...........#........" });
    playing('c', 'n', 218.0f, 20.0f);
    droppa = 'a';
    UpDate();
    EXPECT_EQ(drop.y, 20.0f);
    EXPECT_EQ(drop.cell[0], 10);
    EXPECT_EQ(droppa, 'b');
    EXPECT_EQ(stopper, 'a');
}

TEST_F(Rules, HardDropFromTheStartingPivotEnds)
{
    // On a window edge the first running pass finds no pivot, so the square
    // drops from the floor cell 380: the cells below it lie past the board.
    playing('c', 'o', 28.0f, 20.0f);
    // On x 28 no window holds, so the pivot keeps the floor cell 380. The drop ends at once with y
    // unchanged.
    droppa = 'a';
    UpDate();
    EXPECT_EQ(drop.cell[0], 380);
    EXPECT_EQ(drop.y, 20.0f);
    EXPECT_EQ(droppa, 'b');

    // About that pivot 'e' in 'o' would wrap a cell to column 19; its cells
    // are placed from the wall-clamped position instead (column 1), and it
    // drops to the floor from there.
    resetGame();
    playing('e', 'o', 28.0f, 20.0f);
    droppa = 'a';
    UpDate();
    // 28 is clamped to 38 (column 1, as x = 20c + 18), and the cells are placed from column 1 and
    // column 2.
    EXPECT_EQ(drop.x, 38.0f);
    EXPECT_EQ(std::vector<int>(drop.cell, drop.cell + 4), (std::vector<int>{ 341, 361, 360, 342 }));
    EXPECT_EQ(droppa, 'b');
}

// On every screen each pass asks Mix_PlayingMusic. Only when it reports 0 is Mix_PlayMusic called,
// to start the music again.
TEST_F(Rules, MusicIsStartedAgainWheneverItStopsOnEveryScreen)
{
    for (char screen : { 'a', 'b', 'c' }) {
        resetGame();
        Gameover = screen;
        fakeMixer();
        musicPlaying = 0;
        pass(10);
        EXPECT_EQ(mixerCalls, (std::vector<std::string>{ "Mix_PlayingMusic()",
                                                         "Mix_PlayMusic(music,0)" }));
        mixerCalls.clear();
        musicPlaying = 1;
        pass(10);
        EXPECT_EQ(mixerCalls, (std::vector<std::string>{ "Mix_PlayingMusic()" }));
    }
    // Without fakeMixer the pass makes no mixer call at all.
    resetGame();
    pass(10);
    EXPECT_TRUE(mixerCalls.empty()) << "no mixer call without an open mixer";
}

/* ==== Collision and landing ==== */

TEST_F(Rules, RightStopHoldsThePieceInItsColumn)
{
    // Cell 212 (row 10, column 12) is filled, right beside the square's column 11. Right is held
    // for 20 passes of 8 ms, which would carry x well past the edge, yet x never goes beyond
    // 218.8.
    setRows(10, { "............#......." });
    playing('c', 'n', 218.0f, 220.0f);
    hold(SDLK_RIGHT);
    for (int i = 0; i < 20; i++) {
        pass(8);
        ASSERT_EQ(drop.cell[0] % 20, 10) << "pass " << i << boardPicture();
        ASSERT_LE(drop.x, 218.8f);
    }
    // With 212 emptied, the same passes let the pivot move to column 11 or further.
    blockcolor[212] = 'a';
    for (int i = 0; i < 20; i++)
        pass(8);
    EXPECT_GE(drop.cell[0] % 20, 11) << "with the way free it slides on";
}

// The square's left neighbour in column 9 is filled. x at 217 or above is kept; below 217, as with
// 216.9 or 210, x is put back to 218.
TEST_F(Rules, LeftStopTestsAt17AndPutsBackAt18)
{
    const struct { float x, after; } cases[] = {
        { 217.5f, 217.5f }, { 217.0f, 217.0f }, { 216.9f, 218.0f }, { 210.0f, 218.0f },
    };
    for (auto c : cases) {
        resetGame();
        setRows(10, { ".........#.........." });
        playing('c', 'n', c.x, 220.0f);
        drop.cell[0] = 210;
        setShape();
        koll();
        EXPECT_EQ(drop.x, c.after) << "from " << c.x;
    }
}

// x = 20c + 18 for column c. The flat bar in 's' reaches two columns to the left, so it is held at
// 58 (column 2). In 'n' it reaches two to the right, so it is held at 358 (column 17).
TEST_F(Rules, WallClampByTheReachOfTheShape)
{
    const struct { char variant, rot; float x, after; } cases[] = {
        { 'd', 's', 50.0f, 58.0f },   { 'd', 'n', 370.0f, 358.0f }, { 'd', 'w', 10.0f, 18.0f },
        { 'd', 'w', 405.0f, 398.0f }, { 'a', 'n', 30.0f, 38.0f },   { 'a', 'n', 380.0f, 378.0f },
        { 'd', 'w', 18.0f, 18.0f },   { 'd', 'w', 398.0f, 398.0f },
    };
    // The 'a' shape in 'n' reaches one column on each side, so it is held between 38 and 378. The
    // upright bar uses the full 18 to 398, and values already inside are left unchanged.
    for (auto c : cases) {
        resetGame();
        playing(c.variant, c.rot, c.x, 220.0f);
        drop.cell[0] = 210;
        setShape();
        koll();
        EXPECT_EQ(drop.x, c.after) << c.variant << c.rot << " from " << c.x;
    }
}

// Row 5 sits at y 120, since rows lie 20 apart from 20 at row 0. With cell 151 filled under cell
// 131, y 119 does not land, while 119.01 lands and sends y back to 20.
TEST_F(Rules, LandingLineOfTheRow)
{
    for (float y : { 119.0f, 119.01f }) {
        resetGame();
        setRows(7, { "...........#........" });
        playing('c', 'n', 218.0f, y);
        drop.cell[0] = 110;  // row 5; cell 131 has 151 filled below
        setShape();
        koll();
        EXPECT_EQ(drop.y, y == 119.0f ? 119.0f : 20.0f) << "at y " << y << boardPicture();
    }
}

// The flat bar's pivot is 330 in row 16, and row 17 under it is empty. So nothing lands and y
// keeps its 365.
TEST_F(Rules, NoFilledCellBelowNoLanding)
{
    playing('d', 'n', 218.0f, 365.0f);
    drop.cell[0] = 330;
    setShape();
    koll();
    EXPECT_EQ(drop.y, 365.0f);
}

// On landing, the piece's cells are written to the board, x and y go back to 218 and 20, the
// preview 'd' becomes the piece, and a new preview is drawn. The cells themselves are left as they
// were.
TEST_F(Rules, LandingWritesThePieceAndHandsOver)
{
    setRows(18, { "..........#........." });
    playing('a', 'w', 218.0f, 339.5f);  // pivot row 16 (330), cells 310, 350, 349
    next = 'd';
    drop.cell[0] = 330;
    setShape();
    // The generator is seeded, one draw predicts koll's draw, and then it is seeded again so that
    // koll draws the same value.
    srand(99);
    char drawn = "abcdef"[rand() % 6];
    srand(99);
    koll();
    EXPECT_EQ(drop.x, 218.0f);
    EXPECT_EQ(drop.y, 20.0f);
    EXPECT_EQ(drop.variant, 'd');
    EXPECT_EQ(next, drawn);
    EXPECT_EQ(drop.rot, 'w');
    EXPECT_EQ(std::vector<int>(drop.cell, drop.cell + 4), (std::vector<int>{ 330, 310, 350, 349 }));
    EXPECT_EQ(rowsOf(15, 18), (std::vector<std::string>{
                                  "..........#.........",
                                  "..........#.........",
                                  ".........##.........",
                                  "..........#.........",
                              })) << boardPicture();
    EXPECT_EQ(Gameover, 'b');
}

// The square is stopped by cell 50, under its cell 30. It lands once: the preview is drawn once.
// Its cells 10 and 11 in the top row end the game.
TEST_F(Rules, OnlyOneLandingPerCallEvenInRowZero)
{
    setRows(2, { "..........#........." });
    playing('c', 'n', 218.0f, 20.0f);
    next = 'b';
    drop.cell[0] = 10;
    setShape();
    srand(5);
    char first = "abcdef"[rand() % 6];
    srand(5);
    koll();
    EXPECT_EQ(drop.variant, 'b');
    EXPECT_EQ(next, first) << "a second landing would have drawn twice";
    EXPECT_EQ(Gameover, 'c') << "cells 10 and 11 in the top row";
}

// A filled cell anywhere in the top row ends the game on the next pass.
TEST_F(Rules, FilledTopRowEndsTheGameOnAnyPass)
{
    playing('c', 'n', 218.0f, 100.0f);
    blockcolor[19] = 'b';
    pass(16);
    EXPECT_EQ(Gameover, 'c');
}

// On the title screen a pass puts x at 18 and y at 20 and leaves the board alone. After F2,
// pass(0) places the new piece's pivot at 10.
TEST_F(Rules, TitleScreenPassesPutXAt18AndNothingElse)
{
    char before[400];
    memcpy(before, blockcolor, sizeof before);
    pass(16);
    EXPECT_EQ(drop.x, 18.0f);
    EXPECT_EQ(drop.y, 20.0f);
    EXPECT_EQ(Gameover, 'a');
    pass(16);
    EXPECT_EQ(drop.x, 18.0f);
    EXPECT_EQ(memcmp(before, blockcolor, sizeof before), 0);
    pushKey(SDLK_F2);
    pass(0);
    EXPECT_EQ(drop.cell[0], 10) << "the new game starts at column 10";
}

// After game over with the square already in rows 0 to 2, each pass lands it again. The board and
// the points stay the same, the preview becomes the piece, and a new preview is drawn.
TEST_F(Rules, GameOverWithThePivotInRowZeroDrawsAnewEveryPass)
{
    setRows(0, { "..........##........", "..........##........", "..........#........." });
    Gameover = 'c';
    drop.variant = 'c';
    drop.cell[0] = 10;
    setShape();
    int pointsBefore = points;
    std::vector<std::string> board = rowsOf(0, 18);
    // Seeded, so the second pass's draw can be predicted after seeding again with 4.
    srand(3);
    pass(16);
    EXPECT_EQ(rowsOf(0, 18), board);
    EXPECT_EQ(points, pointsBefore);
    char n1 = next;
    srand(4);
    pass(16);
    EXPECT_EQ(drop.variant, n1) << "the same piece landed again";
    srand(4);
    EXPECT_EQ(next, "abcdef"[rand() % 6]) << "and a new preview was drawn";
}

// At pivot 9 the square fills the gap in row 1. That row is cleared for 1 point, and the cells
// above it move down a row.
TEST_F(Rules, PauseRightAfterARowZeroLandingLandsAgain)
{
    setRows(1, { "#########..#########", ".........##........." });
    playing('c', 'n', 198.0f, 20.0f);  // pivot 9: cells 9, 10, 29, 30
    UpDate();
    ASSERT_EQ(drop.cell[0], 9);
    koll();
    EXPECT_EQ(points, 1);
    EXPECT_EQ(Gameover, 'b');
    EXPECT_EQ(rowsOf(0, 2), (std::vector<std::string>{ "....................",
                                                       ".........##.........",
                                                       ".........##........." }))
        << boardPicture();
    // The next pass, with F3 pushed, lands the piece in row 0 again, and that ends the game.
    pushKey(SDLK_F3);
    pass(16);
    EXPECT_EQ(Gameover, 'c');
    EXPECT_EQ(rowsOf(0, 0), (std::vector<std::string>{ ".........##........." }));
}

// Rows are counted from 1: cells 0 to 19 are row 1 and the floor, 380 to 399, is row 20. Outside
// 0..399 the row is held at 1 or 20. The column follows index % 20 inside the board, but 400 gives
// 20, 421 gives 41 and -41 stays -41.
TEST_F(Rules, RadnoAndNoOnradAtTheBounds)
{
    const struct { int index, row, col; } cases[] = {
        { -41, 1, -41 }, { -1, 1, -1 }, { 0, 1, 0 },    { 19, 1, 19 }, { 20, 2, 0 },
        { 379, 19, 19 }, { 380, 20, 0 }, { 399, 20, 19 }, { 400, 20, 20 }, { 421, 20, 41 },
    };
    for (auto c : cases) {
        EXPECT_EQ(radno(c.index), c.row) << c.index;
        EXPECT_EQ(noOnrad(c.index), c.col) << c.index;
    }
}

/* ==== Mended faults ==== */

TEST_F(Rules, APieceTurnedAgainstTheWallLandsWhole)
{
    // The bar turned flat against the right wall: placed about a pivot in
    // column 19, its cell +1 would wrap to column 0 of the row below, where
    // a filled cell lies under it. It is held within the wall instead.
    setRows(11, { "................####", "#..................." });
    // x 398 is column 19, and y 225 lies in row 10. pass(0) places the cells and the piece lands
    // at once, so y is back at 20 and the bar is written in columns 16 to 19 of row 10.
    playing('d', 's', 398.0f, 225.0f);
    pass(0);
    EXPECT_EQ(drop.y, 20.0f) << "landed" << boardPicture();
    EXPECT_EQ(rowsOf(10, 12), (std::vector<std::string>{ "................####",
                                                         "................####",
                                                         "#..................." }))
        << boardPicture();
}

TEST_F(Rules, SlowPassesIntoAWallLandOnThePileNotInIt)
{
    // Passes of over 100 ms with the arrow held push x a whole column past
    // the wall each time; the piece (XPX / ..X) must land on the pile, not
    // sink into it.
    const struct { SDLKey arrow; float x; std::vector<std::string> rows8to10; } cases[] = {
        { SDLK_RIGHT, 378.0f, { "....................", ".................###", ".###################" } },
        { SDLK_LEFT, 38.0f, { "###.................", "..#.................", ".##################." } },
    };
    // The ten rows above the pile. The loop runs until something is written in them, which is the
    // landing.
    const std::vector<std::string> empty(10, "....................");
    for (auto &c : cases) {
        resetGame();
        // Rows 10 to 18 are filled except for columns 0 and 19, which leaves a shaft by each wall.
        setRows(10, std::vector<std::string>(9, ".##################."));
        playing('a', 'n', c.x, 20.0f);
        hold(c.arrow);
        for (int i = 0; i < 200 && rowsOf(0, 9) == empty; i++)
            pass(101);
        EXPECT_EQ(rowsOf(8, 10), c.rows8to10) << boardPicture();
        EXPECT_EQ(rowsOf(11, 18), std::vector<std::string>(8, ".##################."))
            << "the pile is whole" << boardPicture();
    }
}

TEST_F(Rules, ALongFrameMovesThePieceAsOneOf100ms)
{
    // A pass of 100 s once carried the bar to the floor in one step; it now
    // falls 100 ms worth and lands on the floor, whole, passes later.
    playing('d', 'n', 218.0f, 100.0f);
    // 100 s counts as 100 ms: y moves by 100 * 0.045 = 4.5, to 104.5.
    pass(100000);
    EXPECT_EQ(drop.y, (float)(100.0 + 100 * (double)0.045f));
    for (int i = 0; i < 100 && drop.y != 20.0f; i++)
        pass(100000);
    EXPECT_EQ(rowsOf(18, 18), (std::vector<std::string>{ ".........####......." }))
        << boardPicture();
}

/* Watches passes: the falling piece never lies on the pile after a running
 * pass, and a landing writes every cell it has on the board, less the rows
 * it clears. The one landing allowed less is a new piece that finds no room
 * where it enters (its pivot in the top row), which ends the game. */
class PileWatch {
public:
    // Call before a pass: it takes the pile's size and whether the game runs. nuffra2 at -1 marks
    // that no landing has happened yet.
    void before()
    {
        pile = filled();
        running = Gameover == 'b' && paus == 'o';
        nuffra2 = -1;   // lineOut, which every landing calls, sets it
    }
    /* "" when the pass kept the rules, else what went wrong. */
    std::string after() const
    {
        if (!running)
            return "";
        // After a landing the pile must grow by the piece's cells less 20 for each cleared row.
        // For example, 100 cells, a square of 4 and one row cleared must give 84.
        if (nuffra2 >= 0) {
            int expected = pile + ownCells() - 20 * nuffra2;
            if (filled() == expected || (Gameover == 'c' && drop.cell[0] < 20))
                return "";
            // Works back to the number of cells the landing added, to show next to the piece's own
            // count.
            return "a landing wrote " + std::to_string(filled() - pile + 20 * nuffra2) +
                   " new cells of " + std::to_string(ownCells()) + boardPicture();
        }
        // With no landing, none of the piece's cells may be a filled cell of the board.
        for (int k = 0; k < 4; k++)
            if (blockAt(drop.cell[k]) == 'b')
                return "the piece lies on the pile" + boardPicture();
        return "";
    }

private:
    int pile = 0;
    bool running = false;
    // Counts only cells 0 to 379, so the floor row never changes the count.
    static int filled()
    {
        int n = 0;
        for (int i = 0; i < 380; i++)
            n += blockcolor[i] == 'b';
        return n;
    }
    // A cell listed twice counts once, and cells outside 0..379 are not counted.
    static int ownCells()   // the piece's distinct cells in the well
    {
        int n = 0;
        for (int k = 0; k < 4; k++) {
            bool again = false;
            for (int j = 0; j < k; j++)
                again |= drop.cell[j] == drop.cell[k];
            n += !again && drop.cell[k] >= 0 && drop.cell[k] < 380;
        }
        return n;
    }
};

// 6 stalls × 3 piles × 2 shapes × 3 arrow states × drop or none makes 216 runs, each checked on
// the stall pass and on every pass after it.
TEST_F(Rules, AStallMovesThePieceBy100msAndNeverIntoThePile)
{
    // A hidden page, a suspended machine: one pass of a long stall, over
    // piles of every height, with an arrow held or a drop waiting; then
    // play on at 60 passes a second until the piece lands.
    const struct { const char *name; Uint32 start, ms; } stalls[] = {
        { "101 ms", 1000, 101 },  { "250 ms", 1000, 250 },  { "1 s", 1000, 1000 },
        { "10 s", 1000, 10000 },  { "60 s", 1000, 60000 },
        { "10 s across the wrap of the tick count", 0xFFFFF000u, 10000 },
    };
    const int piles[] = { 0, 7, 15 };   // rows of ".##################." on the floor
    const SDLKey arrows[] = { SDLK_UNKNOWN, SDLK_LEFT, SDLK_RIGHT };
    for (auto &stall : stalls)
        for (int rows : piles)
            for (char variant : { 'c', 'a' })
                for (SDLKey arrow : arrows)
                    for (bool dropping : { false, true }) {
                        resetGame();
                        fakeNow = stall.start;
                        tid = (int)fakeNow;
                        // The pile's rows end at row 18: 7 rows start at row 12, 15 at row 4, and
                        // 0 rows lay nothing.
                        setRows(19 - rows, std::vector<std::string>(rows, ".##################."));
                        playing(variant, 'n', 218.0f, 22.0f);
                        if (arrow != SDLK_UNKNOWN)
                            hold(arrow);
                        // A first short pass places the cells. Space is pushed after it, so the
                        // drop happens inside the stall pass.
                        pass(16);
                        if (dropping)
                            pushKey(SDLK_SPACE);
                        std::ostringstream what;
                        what << stall.name << ", " << rows << " rows, " << variant
                             << (arrow == SDLK_LEFT ? ", Left" : arrow == SDLK_RIGHT ? ", Right" : "")
                             << (dropping ? ", drop" : "") << ": ";
                        float x = drop.x, y = drop.y;
                        PileWatch watch;
                        watch.before();
                        pass((int)stall.ms);
                        ASSERT_EQ(watch.after(), "") << what.str();
                        // Unless it landed, the stall moves the piece at most 100 ms worth: 100 *
                        // speed down, and 10 across, since a slide is 0.1 per ms.
                        if (!dropping && drop.y != 20.0f) {
                            EXPECT_LE(drop.y - y, (float)(100 * (double)speed)) << what.str();
                            EXPECT_LE(fabsf(drop.x - x), 10.0f) << what.str();
                        }
                        // Then passes of 16 ms until the piece lands, up to 2000 of them.
                        for (int i = 0; i < 2000 && drop.y != 20.0f; i++) {
                            watch.before();
                            pass(16);
                            ASSERT_EQ(watch.after(), "") << what.str() << "pass " << i;
                        }
                        EXPECT_EQ(drop.y, 20.0f) << what.str() << "never landed";
                    }
}

TEST_F(Rules, ASlideIntoTheNextRowAndColumnAtOnceIsHeldBack)
{
    // An L slides left as it falls; in one pass its pivot crosses into the
    // next row and the next column at once, which would put its lower-left
    // cell on the pile. It keeps its column for that pass instead, and the
    // left stop holds it there.
    setRows(12, { ".....#..............", ".....##............." });
    // x 149.2 lies in column 7's window (148, 168), and y 249.68 in row 11's (230, 250). One pass
    // of 16 ms adds 0.72 to y (to 250.4) and takes 1.6 from x (to 147.6), so it crosses into both
    // row 12 and column 6.
    playing('b', 'n', 149.2f, 249.68f);
    drop.cell[0] = 227;
    setShape();
    ASSERT_EQ(pieceRows(10, 13), (std::vector<std::string>{ "........P...........",
                                                            "......PPP...........",
                                                            ".....#..............",
                                                            ".....##............." }));
    hold(SDLK_LEFT);
    pass(16);
    EXPECT_EQ(pieceRows(10, 13), (std::vector<std::string>{ "....................",
                                                            "........P...........",
                                                            ".....#PPP...........",
                                                            ".....##............." }))
        << boardPicture();
    PileWatch watch;
    for (int i = 0; i < 100 && drop.y != 20.0f; i++) {
        watch.before();
        pass(16);
        ASSERT_EQ(watch.after(), "") << "pass " << i;
    }
    EXPECT_EQ(rowsOf(11, 13), (std::vector<std::string>{ "........#...........",
                                                         ".....####...........",
                                                         ".....##............." }))
        << "the L lands on the pile, whole" << boardPicture();
}

TEST_F(Rules, ATurnBesideAWallOntoThePileIsTakenBack)
{
    // The upright bar against the right wall turns flat: its cells about
    // the pivot are free, but placed one column in from the wall they would
    // cover the pile's cell at column 16. The turn is taken back.
    setRows(10, { "................#..." });
    // x 398 is column 19 and y 220 is row 10. pass(0) places the upright bar against the wall
    // beside the pile cell at column 16.
    playing('d', 'w', 398.0f, 220.0f);
    pass(0);
    ASSERT_EQ(pieceRows(9, 12), (std::vector<std::string>{ "...................P",
                                                          "................#..P",
                                                          "...................P",
                                                          "...................P" }));
    pushKey(SDLK_DOWN);
    pass(16);
    EXPECT_EQ(drop.rot, 'w');
    EXPECT_EQ(pieceRows(9, 12), (std::vector<std::string>{ "...................P",
                                                          "................#..P",
                                                          "...................P",
                                                          "...................P" }))
        << boardPicture();

    // Higher up, with room for it, the same turn is made.
    resetGame();
    setRows(10, { "................#..." });
    // At y 160 the flat bar lies in row 7, above the pile, so the turn has room.
    playing('d', 'w', 398.0f, 160.0f);
    pass(0);
    pushKey(SDLK_DOWN);
    pass(16);
    EXPECT_EQ(drop.rot, 's');
    EXPECT_EQ(pieceRows(7, 7), (std::vector<std::string>{ "................PPPP" }))
        << boardPicture();
}

TEST_F(Rules, CellsFollowTheFallOnTheEdgeOfAColumn)
{
    // x exactly on the edge between two columns, no arrow held: no window
    // holds the position, and the pivot once stayed put while the piece
    // fell on, hanging in the air and later jumping through the pile. The
    // cells now follow the fall, a row behind at most, and land on the pile.
    setRows(14, { "........###.........", "........###........." });
    // x 188 is the edge between column 8's window (168, 188) and column 9's (188, 208), and pivot
    // 89 is row 4, column 9.
    playing('c', 'n', 188.0f, 100.0f);
    drop.cell[0] = 89;
    setShape();
    PileWatch watch;
    for (int i = 0; i < 1000 && drop.y != 20.0f; i++) {
        watch.before();
        pass(16);
        ASSERT_EQ(watch.after(), "") << "pass " << i;
        // Row r sits at y 20r + 20, so y below 20r + 40 keeps the pivot's row at most one row
        // behind the fall.
        ASSERT_LT(drop.y, 20 * (drop.cell[0] / 20) + 40) << "pass " << i << boardPicture();
    }
    EXPECT_EQ(rowsOf(12, 15), (std::vector<std::string>{ ".........##.........",
                                                         ".........##.........",
                                                         "........###.........",
                                                         "........###........." }))
        << boardPicture();
}

TEST_F(Rules, ANewPieceWithNoRoomWhereItEntersLandsAtOnce)
{
    // The zigzag (.PX / XX.) enters with its lower-left cell on the pile's
    // top cell, and no cell of it over another: nothing stops it, and it
    // once sank through. It can't fall at all, so it lands where it is, and
    // the game is over.
    setRows(1, { ".........#.........." });
    // The zigzag in 'o' about pivot 10, with the pile's cell in row 1, column 9.
    playing('e', 'o', 218.0f, 20.0f);
    pass(16);
    EXPECT_EQ(Gameover, 'c');
    EXPECT_EQ(rowsOf(0, 2), (std::vector<std::string>{ "..........##........",
                                                       ".........##.........",
                                                       "...................." }))
        << boardPicture();
}

TEST_F(Rules, RandomPlayNeverPutsThePieceIntoThePile)
{
    // The key path as a player uses it: arrows held and let go every fifth
    // of a second or so, turns now and then, a drop once in a while, at 60
    // passes a second and at uneven passes of 5 to 90 ms.
    for (bool uneven : { false, true }) {
        resetGame();
        // srand seeds the game's own draws. The player's choices come from a separate generator,
        // so the two sequences do not affect each other.
        srand(uneven ? 16 : 60);
        unsigned rng = uneven ? 5 : 6;
        // A linear congruential step. The low 8 bits are shifted away before taking the value mod
        // n.
        auto random = [&rng](unsigned n) {
            rng = rng * 1103515245u + 12345u;
            return (rng >> 8) % n;
        };
        pushKey(SDLK_F2);
        PileWatch watch;
        int landings = 0, held = 0, next = 0;
        for (int i = 0; i < 1500000; i++) {
            // Every 6 to 17 passes the held arrow is let go and a new one, or none, is pressed.
            if (--next <= 0) {
                next = 6 + (int)random(12);
                int now = (int)random(3);   // none, Left, Right
                if (held)
                    pushKey(held == 1 ? SDLK_LEFT : SDLK_RIGHT, false);
                if (now)
                    pushKey(now == 1 ? SDLK_LEFT : SDLK_RIGHT);
                held = now;
            }
            if (random(20) == 0)
                pushKey(SDLK_DOWN);
            if (random(400) == 0)
                pushKey(SDLK_SPACE);
            watch.before();
            // Uneven passes take 5 to 90 ms. Otherwise passes take 16 ms, and 17 on every third,
            // which averages close to 60 a second.
            pass(uneven ? 5 + (int)random(86) : 16 + (int)(i % 3 == 0));
            ASSERT_EQ(watch.after(), "") << (uneven ? "uneven" : "60 a second") << ", pass " << i;
            // Counts passes that end with the piece at its entry position, x 218 and y 20.
            landings += drop.y == 20.0f && drop.x == 218.0f;
            // After game over F2 starts a new game, so play goes on through all the passes.
            if (Gameover == 'c')
                pushKey(SDLK_F2);
        }
        EXPECT_GT(landings, 6000);
    }
}

/* ==== Row clearing and scoring ==== */

TEST_F(Rules, LineOutRemovesFullRowsAndScores)
{
    // Cases run on rows 13 to 18. Points start at 7, so the gain shows: 1 for one row, 10 for two,
    // 1000 for four. The chime's third argument is the number of rows less one.
    const std::string full = "####################";
    const struct {
        const char *name;
        std::vector<std::string> before;  // rows 13..18
        std::vector<std::string> after;
        int removed, points;
        const char *sound;
    } cases[] = {
        { "row 18 with cells above",
          { "....................", "....................", "#...................",
            "....#...............", "..........#.........", full },
          { "....................", "....................", "....................",
            "#...................", "....#...............", "..........#........." },
          1, 1, "Mix_PlayChannelTimed(0,bonus,0,-1)" },
        { "rows 17 and 18",
          { "....................", "....................", "....................",
            "...#................", full, full },
          { "....................", "....................", "....................",
            "....................", "....................", "...#................" },
          2, 10, "Mix_PlayChannelTimed(0,bonus,1,-1)" },
        { "rows 16 and 18",
          { "....................", "....................", "....................",
            full, "##########.#########", full },
          { "....................", "....................", "....................",
            "....................", "....................", "##########.#########" },
          2, 10, "Mix_PlayChannelTimed(0,bonus,1,-1)" },
        { "rows 15 to 18",
          { "....................", "#...................", full, full, full, full },
          { "....................", "....................", "....................",
            "....................", "....................", "#..................." },
          4, 1000, "Mix_PlayChannelTimed(0,bonus,3,-1)" },
        { "no full row",
          { "....................", "....................", "....................",
            "....................", "....................", "###################." },
          { "....................", "....................", "....................",
            "....................", "....................", "###################." },
          0, 0, nullptr },
    };
    for (auto &c : cases) {
        resetGame();
        fakeMixer();
        setRows(13, c.before);
        points = 7;
        lineOut();
        EXPECT_EQ(rowsOf(13, 18), c.after) << c.name << boardPicture();
        EXPECT_EQ(nuffra2, c.removed) << c.name;
        EXPECT_EQ(points, 7 + c.points) << c.name;
        // With a chime, the channel is first checked with Mix_Playing(0); with no full row, no
        // mixer call is made.
        std::vector<std::string> calls;
        if (c.sound)
            calls = { "Mix_Playing(0)", c.sound };
        EXPECT_EQ(mixerCalls, calls) << c.name;
        // Row 19, the floor, stays full after any clearing.
        EXPECT_EQ(rowsOf(19, 19), std::vector<std::string>{ full }) << "the floor stays";
    }
}

TEST_F(Rules, ThreeRowsScoreAHundred)
{
    fakeMixer();
    // Rows 15 to 17 are full: three rows give 100 points, and the two rows left close up to 17 and
    // 18.
    setRows(14, { "..#.................", "####################", "####################",
                  "####################", "#.##################" });
    lineOut();
    EXPECT_EQ(points, 100);
    EXPECT_EQ(rowsOf(17, 18), (std::vector<std::string>{ "..#.................",
                                                         "#.##################" }));
    EXPECT_EQ(mixerCalls.back(), "Mix_PlayChannelTimed(0,bonus,2,-1)");
}

// Clearing the top row leaves nothing above it to move down, so row 1 stays as it was and the row
// still scores 1.
TEST_F(Rules, TopRowAloneEmptiesAndNothingMoves)
{
    setRows(0, { "####################", "#..................." });
    lineOut();
    EXPECT_EQ(rowsOf(0, 1), (std::vector<std::string>{ "....................",
                                                       "#..................." }));
    EXPECT_EQ(points, 1);
}

// With channel 0 busy, Mix_Playing is asked but no chime is played, and the point is still added.
TEST_F(Rules, BusyChannelMeansNoChimeButThePointsCount)
{
    fakeMixer();
    channelBusy = 1;
    setRows(18, { "####################" });
    lineOut();
    EXPECT_EQ(points, 1);
    EXPECT_EQ(mixerCalls, (std::vector<std::string>{ "Mix_Playing(0)" }));
}

// Speed keeps its value between calls, since no resetGame runs here. Each clearing call adds
// 0.005, from 0.050 up to 0.09.
TEST_F(Rules, SpeedRisesPerClearingLandingUpTo009)
{
    const float steps[] = { 0.050f, 0.055f, 0.060f, 0.065f, 0.070f,
                            0.075f, 0.080f, 0.085f, 0.09f };
    for (float expected : steps) {
        setRows(18, { "####################" });
        lineOut();
        EXPECT_FLOAT_EQ(speed, expected);
    }
    // The ninth step reaches the float of 0.09 exactly. A two-row clearing and a call with no full
    // row both leave it there.
    EXPECT_EQ(speed, (float)0.09) << "the ninth reaches the limit exactly";
    setRows(17, { "####################", "####################" });
    lineOut();
    EXPECT_EQ(speed, (float)0.09);
    lineOut();
    EXPECT_EQ(speed, (float)0.09) << "no rows: only the limit is checked";
}

/* ==== Soak ==== */

TEST_F(Rules, SoakOfAMillionRandomPasses)
{
    // Mostly play keys; now and then a pause or a new game.
    const SDLKey keys[] = { SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_SPACE, SDLK_F3, SDLK_F2 };
    // The weights add up to 113, the range drawn from. F2 and F3 come up rarely.
    const unsigned weights[] = { 30, 30, 30, 20, 2, 1 };
    unsigned rng = 12345;
    auto random = [&rng](unsigned n) {
        rng = rng * 1103515245u + 12345u;
        return (rng >> 8) % n;
    };
    auto randomKey = [&]() {
        unsigned r = random(113);
        int k = 0;
        // Subtracts weights until r fits. For example, r = 95 minus 30, 30 and 30 leaves 5, which
        // is under 20, so the key is Space.
        while (r >= weights[k])
            r -= weights[k++];
        return keys[k];
    };
    srand(2026);
    pushKey(SDLK_F2);
    int games = 0, lastPoints = 0;
    PileWatch watch;
    for (int i = 0; i < 1000000; i++) {
        // Zero to two key events before each pass; random(3) != 0 makes two thirds of them
        // presses.
        int events = (int)random(3);
        bool screenKey = false;   // F2 and F3 change what the pass does
        for (int e = 0; e < events; e++) {
            SDLKey key = randomKey();
            screenKey |= key == SDLK_F2 || key == SDLK_F3;
            pushKey(key, random(3) != 0);
        }
        char before = Gameover;
        watch.before();
        // Eight passes in ten last 0 to 39 ms; the rest last 0 to 1000 ms.
        pass(random(10) < 8 ? (int)random(40) : (int)random(1001));
        // A pass with F2 or F3 changes the screen after before() took it, so its check is skipped.
        if (!screenKey) {
            ASSERT_EQ(watch.after(), "") << "pass " << i;
        }
        if (Gameover == 'c') {
            // A game is counted only when the running screen turns to game over in this pass.
            games += before == 'b';
            pushKey(SDLK_F2);
        }
        int gained = points - lastPoints;
        // One pass may gain nothing, reset the points to 0, or add one clearing's score of 1, 10,
        // 100 or 1000.
        ASSERT_TRUE(gained == 0 || points == 0 || gained == 1 || gained == 10 ||
                    gained == 100 || gained == 1000)
            << "pass " << i << " went from " << lastPoints << " to " << points;
        lastPoints = points;
        for (int c = 380; c < 400; c++)
            ASSERT_EQ(blockcolor[c], 'b') << "pass " << i << boardPicture();
        // Each cell must lie within two columns of the pivot. Adding 400 keeps a cell above the
        // board out of negative remainders.
        for (int k = 1; k < 4 && drop.cell[0] < 380; k++)
            ASSERT_LE(abs((drop.cell[k] + 400) % 20 - drop.cell[0] % 20), 2)
                << "pass " << i << ": cells wrapped across a wall" << boardPicture();
        for (int c = 0; c < 380; c++)
            ASSERT_TRUE(blockcolor[c] == 'a' || blockcolor[c] == 'b') << "pass " << i;
        // Speed must stay between its start of 0.045 and its limit of 0.09.
        ASSERT_GE(speed, 0.045f);
        ASSERT_LE(speed, (float)0.09);
    }
    EXPECT_GT(games, 100) << "the soak should play through many games";
}
