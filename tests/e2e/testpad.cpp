/* A gamepad for the game's end-to-end test, loaded into the game with
 * LD_PRELOAD, on either SDL 1.2 library.
 *
 * The classic SDL 1.2 reads a Linux joystick device, which the test gives
 * it as a FIFO in SDL_JOYSTICK_DEVICE and feeds with js_event records. A
 * FIFO answers none of a joystick's size queries, so SDL would take it for
 * 2 axes and 2 buttons; here they are answered as an Xbox-style pad's: 8
 * axes (the d-pad as axes 6 and 7) and 11 buttons.
 *
 * sdl12-compat lists the pads of SDL 2 once, when the game starts its
 * joysticks. Just before, one of SDL 2's virtual joysticks is attached,
 * with 6 axes, 11 buttons and a hat, and a thread drives it with the lines
 * read from the FIFO TUMBRIK_TEST_PAD names: "button N 0|1", "axis N
 * VALUE", "hat N BITS", and "unplug". */
#include <dlfcn.h>
#include <linux/joystick.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

/* ==== The classic SDL 1.2: a FIFO's size queries ==== */

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void *arg = va_arg(args, void *);
    va_end(args);
    static int (*next)(int, unsigned long, void *) =
        (int (*)(int, unsigned long, void *))dlsym(RTLD_NEXT, "ioctl");
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || _IOC_TYPE(request) != 'j')
        return next(fd, request, arg);
    if (request == JSIOCGAXES) {
        *(unsigned char *)arg = 8;
        return 0;
    }
    if (request == JSIOCGBUTTONS) {
        *(unsigned char *)arg = 11;
        return 0;
    }
    if (_IOC_NR(request) == _IOC_NR(JSIOCGNAME(0))) {
        snprintf((char *)arg, _IOC_SIZE(request), "Tumbrik test pad");
        return 0;
    }
    return next(fd, request, arg);
}

/* ==== sdl12-compat: a virtual joystick of SDL 2 ==== */

/* The few functions of SDL 2 this needs, from the library sdl12-compat
 * has loaded. */
struct Sdl2 {
    int (*InitSubSystem)(unsigned flags);
    int (*JoystickAttachVirtual)(int type, int naxes, int nbuttons, int nhats);
    int (*JoystickDetachVirtual)(int device);
    void *(*JoystickOpen)(int device);
    int (*JoystickSetVirtualAxis)(void *joystick, int axis, short value);
    int (*JoystickSetVirtualButton)(void *joystick, int button, unsigned char value);
    int (*JoystickSetVirtualHat)(void *joystick, int hat, unsigned char value);
};
static Sdl2 sdl2;
static int device = -1;
static void *joystick;

static int bind(void *lib)
{
    sdl2.InitSubSystem = (int (*)(unsigned))dlsym(lib, "SDL_InitSubSystem");
    sdl2.JoystickAttachVirtual = (int (*)(int, int, int, int))dlsym(lib, "SDL_JoystickAttachVirtual");
    sdl2.JoystickDetachVirtual = (int (*)(int))dlsym(lib, "SDL_JoystickDetachVirtual");
    sdl2.JoystickOpen = (void *(*)(int))dlsym(lib, "SDL_JoystickOpen");
    sdl2.JoystickSetVirtualAxis = (int (*)(void *, int, short))dlsym(lib, "SDL_JoystickSetVirtualAxis");
    sdl2.JoystickSetVirtualButton =
        (int (*)(void *, int, unsigned char))dlsym(lib, "SDL_JoystickSetVirtualButton");
    sdl2.JoystickSetVirtualHat = (int (*)(void *, int, unsigned char))dlsym(lib, "SDL_JoystickSetVirtualHat");
    return sdl2.InitSubSystem && sdl2.JoystickAttachVirtual && sdl2.JoystickDetachVirtual &&
           sdl2.JoystickOpen && sdl2.JoystickSetVirtualAxis && sdl2.JoystickSetVirtualButton &&
           sdl2.JoystickSetVirtualHat;
}

/* Each line of the FIFO, done to the virtual pad as it comes. */
static void *drive(void *fifoName)
{
    FILE *fifo = fopen((const char *)fifoName, "r");
    if (!fifo) {
        perror("testpad: the command FIFO");
        return NULL;
    }
    char line[100], what[20];
    int index, value;
    while (fgets(line, sizeof line, fifo)) {
        if (strncmp(line, "unplug", 6) == 0) {
            sdl2.JoystickDetachVirtual(device);
            continue;
        }
        if (sscanf(line, "%19s %d %d", what, &index, &value) != 3)
            fprintf(stderr, "testpad: not a command: %s", line);
        else if (strcmp(what, "button") == 0)
            sdl2.JoystickSetVirtualButton(joystick, index, (unsigned char)value);
        else if (strcmp(what, "axis") == 0)
            sdl2.JoystickSetVirtualAxis(joystick, index, (short)value);
        else if (strcmp(what, "hat") == 0)
            sdl2.JoystickSetVirtualHat(joystick, index, (unsigned char)value);
    }
    fclose(fifo);
    return NULL;
}

/* The virtual pad attached and opened, once, when SDL 2 is there and the
 * test names a FIFO to drive it. */
static void attach()
{
    const char *fifo = getenv("TUMBRIK_TEST_PAD");
    void *lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (device >= 0 || !fifo || !lib || !bind(lib))
        return;
    const int gameController = 1, joystickSubsystem = 0x200;
    sdl2.InitSubSystem(joystickSubsystem);
    device = sdl2.JoystickAttachVirtual(gameController, 6, 11, 1);
    joystick = device >= 0 ? sdl2.JoystickOpen(device) : NULL;
    pthread_t thread;
    if (!joystick || pthread_create(&thread, NULL, drive, (void *)fifo) != 0) {
        fprintf(stderr, "testpad: no virtual pad\n");
        return;
    }
    pthread_detach(thread);
}

/* The game's SDL 1.2 start of its joysticks, with the pad attached first. */
extern "C" int SDL_InitSubSystem(unsigned flags)
{
    static int (*next)(unsigned) = (int (*)(unsigned))dlsym(RTLD_NEXT, "SDL_InitSubSystem");
    if (flags & 0x200)
        attach();
    return next(flags);
}
