// measure_child OUT PROGRAM [ARGUMENT...]
//
// Runs PROGRAM with its standard output into the file OUT (/dev/null to drop
// it) and its errors dropped, and prints one line: the seconds it ran, its
// peak resident memory in KiB and its exit status. The command is started by
// posix_spawn from this small process, so that getrusage(RUSAGE_CHILDREN) is
// the command's own peak: a child forked from a large benchmark process
// starts with the parent's memory counted.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: measure_child OUT PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[2], &actions, nullptr, argv + 2, environ) != 0) return 2;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return 2;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("%.6f %ld %d\n", seconds, usage.ru_maxrss,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128);
    return 0;
}
