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

/* Put one event into the queue the pass will read. */
static void emit(const SDL_Event &event)
{
    if (outCount < QUEUE)
        out[outCount++] = event;
}

/* ==== Translation ==== */

/* One event from SDL: passed on as it is, dropped, or turned into keys. */
static void translate(const SDL_Event &event)
{
    emit(event);
}

/* ==== Around the pass ==== */

/* Every waiting event taken out of SDL's queue, translated, and put back
 * in the same order for Event to read. */
void beforePass()
{
    SDL_Event in[QUEUE];
    SDL_PumpEvents();
    int n = SDL_PeepEvents(in, QUEUE, SDL_GETEVENT, SDL_ALLEVENTS);
    outCount = 0;
    for (int i = 0; i < n; i++)
        translate(in[i]);
    if (outCount > 0)
        SDL_PeepEvents(out, outCount, SDL_ADDEVENT, 0);
}
