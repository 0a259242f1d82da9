// Stands in for the radio on one serial line: opens a pseudo-terminal, prints
// the path of its slave side, and appends every byte that arrives on it to the
// capture file until it is terminated.
//
//   pty_radio <capture-file>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
int fail(const char* what) {
    std::perror(what);
    return 1;
}

bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <capture-file>\n", argv[0]);
        return 2;
    }
    const int capture = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    if (capture < 0)
        return fail(argv[1]);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return fail("pseudo-terminal");
    const char* slaveName = ptsname(master);
    if (!slaveName)
        return fail("ptsname");

    // Holding the slave open keeps reads on the master blocking (instead of
    // failing) while the program has the port closed between Sends; raw mode
    // passes the bytes through unchanged whatever the opener sets.
    const int slave = open(slaveName, O_RDWR | O_NOCTTY);
    if (slave < 0)
        return fail(slaveName);
    termios raw{};
    if (tcgetattr(slave, &raw) != 0)
        return fail("tcgetattr");
    cfmakeraw(&raw);
    if (tcsetattr(slave, TCSANOW, &raw) != 0)
        return fail("tcsetattr");

    std::printf("%s\n", slaveName);
    std::fflush(stdout);

    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EIO) {
            usleep(10000);
            continue;
        }
        if (n <= 0)
            return fail("read");
        if (!writeAll(capture, buffer, n))
            return fail("capture");
    }
}
