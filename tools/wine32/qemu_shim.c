/* Preloaded into Wine's 32-bit loader when it runs under qemu-user. Closes three gaps between them. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

/* The 64-bit programs that Wine starts (its server) must not inherit a 32-bit preload. */
__attribute__((constructor)) static void forget_preload(void) { unsetenv("LD_PRELOAD"); }

/* Wine starts each child process by executing its loader, which this kernel cannot do. */
int execv(const char* path, char* const argv[])
{
    if (strcmp(path, "/usr/lib/wine/wine") == 0) path = getenv("WINE32_LOADER");
    return execve(path, argv, environ);
}

/* Wine ends a process's other threads with SIGQUIT. Its own handler now and then crashes under qemu. */
static void end_thread(int signal, siginfo_t* info, void* context)
{
    (void)signal, (void)info, (void)context;
    __asm__ volatile("int $0x80" : : "a"(SYS_exit), "b"(0));
}

/* qemu leaves the trap number of a fault unset; Wine derives the exception code from it. */
enum Trap { DIVIDE = 0, DEBUG_STEP = 1, BREAKPOINT = 3, BAD_OPCODE = 6, PROTECTION = 13, PAGE = 14, X87 = 16 };

static void (*wine_handlers[NSIG])(int, siginfo_t*, void*);

static enum Trap trap_of(int signal, int code)
{
    switch (signal) {
    case SIGILL: return BAD_OPCODE;
    case SIGFPE: return code == FPE_INTDIV ? DIVIDE : X87;
    case SIGTRAP: return code == SI_KERNEL ? BREAKPOINT : DEBUG_STEP;
    default: return code == SI_KERNEL ? PROTECTION : PAGE;
    }
}

static void on_fault(int signal, siginfo_t* info, void* context)
{
    ((ucontext_t*)context)->uc_mcontext.gregs[REG_TRAPNO] = trap_of(signal, info->si_code);
    wine_handlers[signal](signal, info, context);
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* previous)
{
    __typeof__(sigaction)* install = dlsym(RTLD_NEXT, "sigaction");
    int is_fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGTRAP;
    if (!(is_fault || signal == SIGQUIT) || !action || !(action->sa_flags & SA_SIGINFO))
        return install(signal, action, previous);

    struct sigaction wrapped = *action;
    wine_handlers[signal] = action->sa_sigaction;
    wrapped.sa_sigaction = is_fault ? on_fault : end_thread;
    return install(signal, &wrapped, previous);
}
