/* Flip counter: a library preloaded into the game (LD_PRELOAD) that counts
 * its page flips, one a pass of the frame loop, and its waits for the
 * display's next frame (sleeps to a point on the monotonic clock), into a
 * shared file, so that a script can read the passes per second of the
 * running game, and whether it waits, without the game knowing. The counts
 * are two 8-byte unsigned numbers at the start of the file named by
 * TUMBRIK_FLIPS, flips then waits (read them with od -An -tu8 -N16);
 * without TUMBRIK_FLIPS nothing is counted. */
#include <SDL.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

static int (*realFlip)(SDL_Surface *);
static int (*realSleep)(clockid_t, int, const struct timespec *, struct timespec *);
static volatile uint64_t *counts;   /* flips, waits */
static int opened;

/* The counts' file, mapped shared, opened on the first count; null when
 * there is none. */
static volatile uint64_t *countsFile()
{
    if (opened)
        return counts;
    opened = 1;
    const char *path = getenv("TUMBRIK_FLIPS");
    if (!path || !*path)
        return NULL;
    int fd = open(path, O_RDWR | O_CREAT, 0644);
    if (fd < 0)
        return NULL;
    size_t size = 2 * sizeof(uint64_t);
    void *p = ftruncate(fd, size) == 0
                  ? mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                  : MAP_FAILED;
    close(fd);
    counts = p == MAP_FAILED ? NULL : (volatile uint64_t *)p;
    return counts;
}

/* Add one to count `which` (0 flips, 1 waits). */
static void count(int which)
{
    volatile uint64_t *c = countsFile();
    if (c)
        __atomic_add_fetch(&c[which], 1, __ATOMIC_RELAXED);
}

/* Stands in front of the library's SDL_Flip: count, then flip. */
extern "C" int SDL_Flip(SDL_Surface *screen)
{
    if (!realFlip)
        realFlip = (int (*)(SDL_Surface *))dlsym(RTLD_NEXT, "SDL_Flip");
    count(0);
    return realFlip(screen);
}

/* Stands in front of the C library's clock_nanosleep: a sleep to a point
 * on the monotonic clock is a wait for the next frame. */
extern "C" int clock_nanosleep(clockid_t clock, int flags, const struct timespec *until,
                               struct timespec *left)
{
    if (!realSleep)
        realSleep = (int (*)(clockid_t, int, const struct timespec *, struct timespec *))dlsym(
            RTLD_NEXT, "clock_nanosleep");
    if (clock == CLOCK_MONOTONIC && (flags & TIMER_ABSTIME))
        count(1);
    return realSleep(clock, flags, until, left);
}
