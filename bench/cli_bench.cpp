// SPDX-License-Identifier: GPL-3.0-or-later
// veskal-cli against its two yardsticks, printed as ratios:
// - show on a settings file against a QtCore program that prints one line,
//   started in turns, one of each per round, so that a change in the
//   machine's load falls on both alike;
// - send to a pseudo-terminal against the wire time of its 98 bytes at 4800
//   baud. A pseudo-terminal takes the bytes at once, so the time measured is
//   what the program adds to the wire: start, load, open, hand over, drain,
//   close, end;
// - send --dry-run, which opens no port, beside show;
// - fleet of a 500-row sheet into an empty folder (500 profiles written),
//   and again over its own output (all unchanged), against a goal of 1 s;
// - fleet of a 10,000-row sheet the same way, at a limit of 1,024 open
//   files, against goals of 3 s and 64 MiB;
// - what the folder's sync after the rename costs a save.
//
//   cli_bench <veskal-cli> <one_line> [rounds]   (rounds: 41)

#include "config_image.h"
#include "profile.h"
#include "pty_peer.h"
#include "settings_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The peak memory of the last program runMs ran, in KiB.
long lastPeakKb = 0;

// Milliseconds from the start of the program until it has ended, its output
// thrown away; -1 when it failed.
double runMs(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    lastPeakKb = usage.ru_maxrss;
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void row(const char* what, const std::vector<double>& ms) {
    std::printf("%-44s median %7.2f ms   min %7.2f ms\n", what, median(ms),
                *std::min_element(ms.begin(), ms.end()));
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: cli_bench <veskal-cli> <one_line> [rounds]\n");
        return 2;
    }
    const std::string cli = argv[1];
    const std::string oneLine = argv[2];
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 41;

    QTemporaryDir folder;
    const std::string file = folder.filePath(QStringLiteral("boat.dat")).toStdString();
    saveSettings(QString::fromStdString(file), DefaultImage);
    PtyPeer radio;
    const std::string device = radio.devicePath().toStdString();

    // One of each first, so that the files are in the cache.
    runMs({cli, "show", file});
    runMs({oneLine});
    std::vector<double> show, floor, send;
    for (int round = 0; round < rounds; ++round) {
        show.push_back(runMs({cli, "show", file}));
        floor.push_back(runMs({oneLine}));
        send.push_back(runMs({cli, "send", file, "--port", device}));
        if (radio.read(98).size() != 98 || show.back() < 0 || floor.back() < 0 || send.back() < 0) {
            std::fprintf(stderr, "cli_bench: a run failed\n");
            return 1;
        }
    }

    std::vector<double> dryRun;
    for (int round = 0; round < rounds; ++round) {
        dryRun.push_back(runMs({cli, "send", file, "--dry-run"}));
        if (dryRun.back() < 0) {
            std::fprintf(stderr, "cli_bench: send --dry-run failed\n");
            return 1;
        }
    }

    // Sheets of 500 and of 10,000 vessels, each with its identities, a
    // channel and a note, as a spreadsheet writes it.
    const auto writeSheet = [&](int vessels) {
        const QString sheetPath = folder.filePath(QStringLiteral("vessels-%1.csv").arg(vessels));
        QFile sheet(sheetPath);
        if (!sheet.open(QIODevice::WriteOnly))
            return std::string();
        QByteArray text = "\xef\xbb\xbfname,mmsi,atis-mmsi,channel.7,notes\r\n";
        for (int i = 0; i < vessels; ++i)
            text += QStringLiteral("vessel-%1,211%2,921%2,%3,\"Skipper %1, call first\"\r\n")
                        .arg(i)
                        .arg(i, 6, 10, QLatin1Char('0'))
                        .arg(155075 + 25 * (i % 300))
                        .toUtf8();
        sheet.write(text);
        return sheetPath.toStdString();
    };
    const QString fleetPath = folder.filePath(QStringLiteral("fleet"));
    const std::string fleet = fleetPath.toStdString();
    // Each round into an empty folder, then again over its own output.
    const auto fleetRounds = [&](int vessels, int count, std::vector<double>& made,
                                 std::vector<double>& same, std::vector<double>& peakMib) {
        const std::string sheet = writeSheet(vessels);
        for (int round = 0; round < count; ++round) {
            QDir(fleetPath).removeRecursively();
            made.push_back(runMs({cli, "fleet", file, sheet, "-o", fleet}));
            peakMib.push_back(lastPeakKb / 1024.0);
            same.push_back(runMs({cli, "fleet", file, sheet, "-o", fleet}));
            if (sheet.empty() || made.back() < 0 || same.back() < 0 ||
                QDir(fleetPath).entryList(QDir::Files).size() != vessels)
                return false;
        }
        return true;
    };
    constexpr int Vessels = 500, ManyVessels = 10000;
    std::vector<double> fleetNew, fleetSame, fleetPeak, manyNew, manySame, manyPeak;
    // A desktop's default limit of open files, for the large sheet and all.
    rlimit files{1024, 1024};
    setrlimit(RLIMIT_NOFILE, &files);
    if (!fleetRounds(Vessels, std::max(3, rounds / 4), fleetNew, fleetSame, fleetPeak) ||
        !fleetRounds(ManyVessels, 3, manyNew, manySame, manyPeak)) {
        std::fprintf(stderr, "cli_bench: fleet failed\n");
        return 1;
    }

    // A profile saved the program's way (the new file synced, renamed,
    // the folder synced), and the same without the folder's sync.
    const QString profile = folder.filePath(QStringLiteral("boat.json"));
    const QByteArray profileText = writeProfile(DefaultImage, {});
    std::vector<double> saveSynced, saveUnsynced;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        saveFileBytes(profile, profileText);
        saveSynced.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        start = std::chrono::steady_clock::now();
        renameOver(writeTemporaryBeside(profile, profileText, profile, profile), profile, profile);
        saveUnsynced.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }

    // 98 bytes of 10 bits each (start, 8 data, stop) at 4800 baud.
    constexpr double WireMs = 98 * 10 * 1000.0 / 4800;
    std::printf("%d rounds\n", rounds);
    row("veskal-cli show", show);
    row("QtCore program printing one line", floor);
    row("veskal-cli send to a pseudo-terminal", send);
    std::printf("show against the one-line program: %.2f (goal: at most 1.5)\n",
                median(show) / median(floor));
    std::printf("send against the wire time: (%.1f + %.1f) / %.1f ms = %.3f "
                "(goal: wire time + 10 ms, %.3f)\n",
                WireMs, median(send), WireMs, (WireMs + median(send)) / WireMs,
                (WireMs + 10) / WireMs);
    row("veskal-cli send --dry-run", dryRun);
    std::printf("%zu rounds of fleet, %d rows\n", fleetNew.size(), Vessels);
    row("veskal-cli fleet, 500 profiles written", fleetNew);
    row("veskal-cli fleet again, 500 unchanged", fleetSame);
    std::printf("fleet of 500 rows into an empty folder: %.0f ms (goal: under 1000 ms)\n",
                median(fleetNew));
    std::printf("%zu rounds of fleet, %d rows, at most 1024 open files\n", manyNew.size(),
                ManyVessels);
    row("veskal-cli fleet, 10,000 profiles written", manyNew);
    row("veskal-cli fleet again, 10,000 unchanged", manySame);
    std::printf("fleet of 10,000 rows: %.0f ms (goal: under 3000 ms), peak %.1f MiB (goal: "
                "under 64 MiB)\n",
                median(manyNew), *std::max_element(manyPeak.begin(), manyPeak.end()));
    row("a profile saved, the folder synced", saveSynced);
    row("a profile saved, the folder not synced", saveUnsynced);
    std::printf("the folder's sync costs a save: %.2f ms (medians)\n",
                median(saveSynced) - median(saveUnsynced));
    // Both load the same file; what send does beyond show is the port's part.
    std::printf("send's median less show's (open, hand over, drain, close): %.1f ms\n",
                median(send) - median(show));
    return 0;
}
