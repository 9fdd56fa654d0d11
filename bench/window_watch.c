/*
 * Starts a program and times it as a user sees it, on the X server of
 * $DISPLAY (no window manager needed):
 *   mapped   when its first top-level window was mapped and then stayed mapped
 *            for --settle ms (a window destroyed and mapped again, as when a
 *            toolkit re-creates it, counts from the second mapping);
 *   maps     how many top-level windows of the program were mapped in all;
 *   probe    when the file given with --probe was first opened (an image in
 *            the page, read when the page is laid out to be painted);
 *   ready    with --ready: when, from the mapping of the window on, the
 *            process tree first used less than 5 % CPU for a whole second
 *            (done loading, however the program orders loading and showing);
 *   rss/pss  resident and proportional memory of its whole process tree,
 *            --memory-after ms after the window mapped (after ready with --ready);
 *   cpu      CPU time of the tree over the --idle ms that follow.
 * Usage: window_watch [--probe FILE] [--ready] [--settle MS] [--memory-after MS]
 *                     [--idle MS] [--timeout MS] -- PROGRAM ARGS...
 * Prints one line: mapped_ms=... maps=... probe_ms=... ready_ms=... rss_kb=... pss_kb=... cpu_ms=...
 * (-1 for what did not happen).
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static pid_t parent_of(pid_t pid) {
    char path[64], line[512];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return 0;
    pid_t parent = 0;
    if (fgets(line, sizeof line, f)) {
        const char* close = strrchr(line, ')');
        if (close) sscanf(close + 2, "%*c %d", &parent);
    }
    fclose(f);
    return parent;
}

static int in_tree(pid_t pid, pid_t root) {
    for (int depth = 0; pid > 1 && depth < 64; ++depth, pid = parent_of(pid))
        if (pid == root) return 1;
    return 0;
}

static pid_t window_pid(Display* display, Window window) {
    static Atom net_wm_pid = None;
    if (net_wm_pid == None) net_wm_pid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1 && format == 32)
        pid = (pid_t) * (unsigned long*)data;
    if (data) XFree(data);
    return pid;
}

/* Sums a value over the process tree of `root`: which one `read_one` says. */
static long long tree_sum(pid_t root, long long (*read_one)(pid_t)) {
    DIR* proc = opendir("/proc");
    if (!proc) return -1;
    long long sum = 0;
    struct dirent* entry;
    while ((entry = readdir(proc))) {
        const pid_t pid = (pid_t)atoi(entry->d_name);
        if (pid > 0 && in_tree(pid, root)) sum += read_one(pid);
    }
    closedir(proc);
    return sum;
}

static long long field_kb(pid_t pid, const char* file, const char* name) {
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/%s", (int)pid, file);
    FILE* f = fopen(path, "r");
    if (!f) return 0;
    long long kb = 0;
    const size_t length = strlen(name);
    while (fgets(line, sizeof line, f))
        if (strncmp(line, name, length) == 0) {
            kb = atoll(line + length);
            break;
        }
    fclose(f);
    return kb;
}

static long long rss_kb(pid_t pid) { return field_kb(pid, "status", "VmRSS:"); }
static long long pss_kb(pid_t pid) { return field_kb(pid, "smaps_rollup", "Pss:"); }

static long long cpu_ticks(pid_t pid) {
    char path[64], line[1024];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return 0;
    unsigned long long user = 0, system = 0;
    if (fgets(line, sizeof line, f)) {
        const char* close = strrchr(line, ')');
        if (close) sscanf(close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system);
    }
    fclose(f);
    return (long long)(user + system);
}

static void stop_tree(pid_t pid) {
    kill(-pid, SIGTERM);
    for (int i = 0; i < 40; ++i) {
        if (waitpid(pid, NULL, WNOHANG) == pid) return;
        usleep(50000);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, NULL, 0);
}

struct options {
    const char* probe;
    int ready;
    long long settle, memory_after, idle, timeout;
    char** command;
};

static int parse(int argc, char** argv, struct options* o) {
    *o = (struct options){NULL, 0, 1000, 3000, 3000, 60000, NULL};
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--") == 0) {
            o->command = argv + i + 1;
            return i + 1 < argc;
        }
        if (strcmp(argv[i], "--ready") == 0) {
            o->ready = 1;
            continue;
        }
        if (i + 1 >= argc) return 0;
        if (strcmp(argv[i], "--probe") == 0) o->probe = argv[++i];
        else if (strcmp(argv[i], "--settle") == 0) o->settle = atoll(argv[++i]);
        else if (strcmp(argv[i], "--memory-after") == 0) o->memory_after = atoll(argv[++i]);
        else if (strcmp(argv[i], "--idle") == 0) o->idle = atoll(argv[++i]);
        else if (strcmp(argv[i], "--timeout") == 0) o->timeout = atoll(argv[++i]);
        else return 0;
    }
    return 0;
}

int main(int argc, char** argv) {
    struct options o;
    if (!parse(argc, argv, &o)) {
        fprintf(stderr, "usage: window_watch [--probe FILE] [--ready] [--settle MS] [--memory-after MS] "
                        "[--idle MS] [--timeout MS] -- PROGRAM ARGS...\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "window_watch: no X display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const int notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (o.probe && (notify < 0 || inotify_add_watch(notify, o.probe, IN_OPEN) < 0)) {
        fprintf(stderr, "window_watch: cannot watch %s: %s\n", o.probe, strerror(errno));
        return 1;
    }

    const long long start = now_ms();
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        setsid();
        execvp(o.command[0], o.command);
        _exit(127);
    }

    // WINDOW_WATCH_VERBOSE lists the windows mapped and destroyed.
    const int verbose = getenv("WINDOW_WATCH_VERBOSE") != NULL;
    Window candidate = None;
    long long mapped_at = -1, stayed_at = -1, probe_at = -1, ready_at = -1;
    int maps = 0;
    // CPU time of the tree at the last five quarter seconds, oldest first.
    long long cpu_at[5], sampled_at[5], last_sample = -1;
    int samples = 0;
    const int x = ConnectionNumber(display);
    for (;;) {
        const long long now = now_ms();
        if (stayed_at < 0 && candidate != None && now - mapped_at >= o.settle) stayed_at = mapped_at;
        // Sampled from the mapping on: a program done loading when its window
        // maps reads as ready at the mapping.
        if (o.ready && candidate != None && ready_at < 0 && now - last_sample >= 250) {
            last_sample = now;
            if (samples == 5) {
                memmove(cpu_at, cpu_at + 1, 4 * sizeof *cpu_at);
                memmove(sampled_at, sampled_at + 1, 4 * sizeof *sampled_at);
                --samples;
            }
            cpu_at[samples] = tree_sum(child, cpu_ticks) * 1000 / sysconf(_SC_CLK_TCK);
            sampled_at[samples++] = now;
            if (samples == 5 && cpu_at[4] - cpu_at[0] < (sampled_at[4] - sampled_at[0]) / 20)
                ready_at = sampled_at[0];
        }
        const long long measured_from = stayed_at < 0 ? -1 : o.ready ? ready_at : stayed_at;
        const int probe_done = !o.probe || probe_at >= 0;
        if (measured_from >= 0 && probe_done && now - measured_from >= o.memory_after) break;
        if (now - start > o.timeout) break;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect &&
                in_tree(window_pid(display, event.xmap.window), child)) {
                ++maps;
                if (verbose) fprintf(stderr, "%lld ms: 0x%lx mapped\n", now_ms() - start, event.xmap.window);
                if (candidate == None) {
                    candidate = event.xmap.window;
                    mapped_at = now_ms();
                }
            }
            if (verbose && event.type == DestroyNotify)
                fprintf(stderr, "%lld ms: 0x%lx destroyed\n", now_ms() - start, event.xdestroywindow.window);
            if ((event.type == UnmapNotify && event.xunmap.window == candidate) ||
                (event.type == DestroyNotify && event.xdestroywindow.window == candidate)) {
                if (stayed_at < 0) {
                    candidate = None;
                    samples = 0;
                    ready_at = -1;
                    last_sample = -1;
                }
            }
        }
        if (o.probe && probe_at < 0) {
            char buffer[4096];
            if (read(notify, buffer, sizeof buffer) > 0) probe_at = now_ms();
        }
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(x, &ready);
        int highest = x;
        if (o.probe && probe_at < 0) {
            FD_SET(notify, &ready);
            if (notify > highest) highest = notify;
        }
        struct timeval wait = {0, 10000};
        select(highest + 1, &ready, NULL, NULL, &wait);
    }

    long long rss = -1, pss = -1, cpu = -1;
    if (o.ready ? ready_at >= 0 : stayed_at >= 0) {
        rss = tree_sum(child, rss_kb);
        pss = tree_sum(child, pss_kb);
        const long long before = tree_sum(child, cpu_ticks);
        usleep((useconds_t)(o.idle * 1000));
        cpu = (tree_sum(child, cpu_ticks) - before) * 1000 / sysconf(_SC_CLK_TCK);
    }
    stop_tree(child);
    printf("mapped_ms=%lld maps=%d probe_ms=%lld ready_ms=%lld rss_kb=%lld pss_kb=%lld cpu_ms=%lld\n",
           stayed_at >= 0 ? stayed_at - start : -1, maps, probe_at >= 0 ? probe_at - start : -1,
           ready_at >= 0 ? ready_at - start : -1, rss, pss, cpu);
    XCloseDisplay(display);
    return stayed_at >= 0 ? 0 : 1;
}
