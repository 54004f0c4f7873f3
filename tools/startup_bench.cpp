// Start-up benchmark: time from starting the engine to its banner (all tables
// built), median over repeated runs.
//
//   startup_bench [--engine PATH] [--runs N]

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double startOnce(const char* path) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return -1;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[0]); close(toChild[1]); close(fromChild[0]); close(fromChild[1]);
        execl(path, path, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    std::string text;
    double ms = -1;
    while (text.find('\n') == std::string::npos) {
        pollfd pfd{fromChild[0], POLLIN, 0};
        if (poll(&pfd, 1, 5000) <= 0) break;
        char chunk[256];
        ssize_t n = read(fromChild[0], chunk, sizeof chunk);
        if (n <= 0) break;
        text.append(chunk, static_cast<size_t>(n));
    }
    if (text.find('\n') != std::string::npos)
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    close(toChild[1]);  // end of input ends the engine
    close(fromChild[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    const char* engine = TOLM_BINARY;
    int runs = 21;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--engine")) engine = argv[i + 1];
        else if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
    }
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double t = startOnce(engine);
        if (t < 0) {
            std::fprintf(stderr, "the engine wrote no banner\n");
            return 1;
        }
        times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    std::printf("start-up to banner over %d runs: median %.1f ms, min %.1f ms, max %.1f ms\n", runs,
                times[times.size() / 2], times.front(), times.back());
    return 0;
}
