// SPDX-License-Identifier: GPL-3.0-or-later
// A save made unsafe on purpose, for the power-cut test to find wrong: the
// new profile goes to a temporary file that is renamed over the old one
// with no sync of the file or of the folder, so a power cut may keep the
// rename and lose the bytes.
//
//   unsafe_save FILE

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    char temporary[4096];
    snprintf(temporary, sizeof temporary, "%s.unsafe", argv[1]);
    static const char text[] =
        "{\n    \"format\": \"Veskal Radio profile\",\n    \"version\": 1\n}\n";
    const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, text, strlen(text)) != static_cast<ssize_t>(strlen(text)) ||
        close(fd) != 0)
        return 1;
    return rename(temporary, argv[1]) == 0 ? 0 : 1;
}
