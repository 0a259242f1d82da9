// SPDX-License-Identifier: GPL-3.0-or-later
// Fleet benchmark: a fleet of many vessels in the fleet window and in
// veskal-cli fleet, next to the settings window in the same run.
//
//   fleet_bench <veskal-cli> [vessels] [runs]      (10000 vessels, 5 runs)
//
// It makes a fleet folder in a temporary folder (base.json, vessels.csv,
// the profiles by `veskal-cli fleet`) and measures, as medians over the runs:
//
// - the first paint: from the start of a process until its window's first
//   picture is painted, for the settings window and for the fleet window on
//   the folder; the two take turns, so that the machine's load falls on
//   both alike. Each run is a process of its own (this program, which opens
//   the window as Veskal does) on the offscreen platform;
// - a committed cell edit: from Enter in a cell's editor (a new MMSI for one
//   vessel, typed as a user types it) until the table has painted again;
// - memory: the fleet window's resident set after 20 such edits against
//   just after its first paint;
// - Save of one changed vessel: from the click until the window answers
//   again (the click handled and the window painted);
// - veskal-cli fleet: a cold run into an empty folder, with at most 1024
//   open files (ulimit -n 1024), and a run with nothing changed: the time
//   and the peak resident set of each.
//
// A benchmark, not a test: it prints figures and checks none of them.

#include "fleet_window.h"
#include "main_window.h"
#include "veskal_application.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The process's resident set now, in KiB.
long residentKib() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Notes the first paint of a widget (or of any widget in it, with whole).
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) : widget_(widget) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool painted = false;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            (watched == widget_ || widget_->isAncestorOf(static_cast<QWidget*>(watched))))
            seen_ = true;
        if (seen_ && !painted && event->type() != QEvent::Paint) {
            // The paint pass is over once another event comes.
            painted = true;
        }
        return false;
    }
    void reset() {
        seen_ = false;
        painted = false;
    }
    // Waits until the widget was painted and the pass has ended.
    bool wait(int ms = 60000) {
        QElapsedTimer timer;
        timer.start();
        while (!painted && timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (seen_ && !painted)
                painted = true;
        }
        return painted;
    }

private:
    QWidget* widget_;
    bool seen_ = false;
};

// The settings window, as Veskal opens it: the first paint told on standard
// output.
int childSettings(int argc, char** argv, const QString& dir) {
    VeskalApplication app(argc, argv);
    TForm1 form(QDir(dir).filePath(QStringLiteral("Veskal")));
    PaintWatch watch(&form);
    form.show();
    if (!watch.wait())
        return 1;
    std::printf("painted\n");
    std::fflush(stdout);
    return 0;
}

// The fleet window on dir: the first paint, then the edits and a Save,
// each figure a line on standard output.
int childFleet(int argc, char** argv, const QString& dir, int run, bool edits) {
    VeskalApplication app(argc, argv);
    VeskalApplication::setFont(fleetWindowFont());
    FleetWindow fleet(dir);
    auto* table = fleet.findChild<QTableView*>();
    PaintWatch watch(table->viewport());
    fleet.show();
    while (!(watch.wait() && table->model()->rowCount() > 0))
        watch.reset();
    std::printf("painted\n");
    std::fflush(stdout);
    if (!edits)
        return 0;
    const long opened = residentKib();
    std::printf("rss-opened %ld\n", opened);

    QAbstractItemModel* model = table->model();
    const int row = 2;
    int mmsiColumn = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == QLatin1String("MMSI"))
            mmsiColumn = c;
    if (mmsiColumn < 0)
        return 1;
    table->setFocus();
    for (int k = 0; k < 20; ++k) {
        table->setCurrentIndex(model->index(row, mmsiColumn));
        QTest::keyClick(table, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        if (!editor || editor == table)
            return 1;
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("2449%1%2")
                                     .arg(run % 100, 2, 10, QLatin1Char('0'))
                                     .arg(k, 3, 10, QLatin1Char('0')));
        QCoreApplication::processEvents();
        watch.reset();
        const auto start = Clock::now();
        QTest::keyClick(editor, Qt::Key_Return);
        if (!watch.wait())
            return 1;
        std::printf("edit %.3f\n",
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    QCoreApplication::processEvents();
    std::printf("rss-edited %ld\n", residentKib());

    QPushButton* save = nullptr;
    for (QPushButton* button : fleet.findChildren<QPushButton*>())
        if (button->text() == QLatin1String("&Save"))
            save = button;
    if (!save)
        return 1;
    PaintWatch answer(&fleet);
    const auto start = Clock::now();
    QTest::mouseClick(save, Qt::LeftButton);
    if (!answer.wait())
        return 1;
    std::printf("save %.3f\n",
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    std::printf("status %s\n",
                qPrintable(fleet.FleetStatus->text().section(QLatin1Char('\n'), 0, 0)));
    std::fflush(stdout);
    return 0;
}

struct Outcome {
    double ms = 0;    // from the start until the first line (or the end)
    long peakKib = 0; // the peak resident set
    int status = -1;  // the exit status
    std::vector<std::string> lines;
};

// Runs args with output to a pipe; limitFiles sets ulimit -n.
Outcome runProcess(const std::vector<std::string>& args, const std::string& workDir,
                   const std::vector<std::string>& env, rlim_t limitFiles = 0) {
    int out[2];
    if (pipe(out) != 0)
        std::exit(2);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0)
            _exit(127);
        if (limitFiles) {
            const rlimit limit{limitFiles, limitFiles};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    Outcome outcome;
    std::string pending;
    char buffer[4096];
    bool first = true;
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        if (first) {
            outcome.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            first = false;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (first)
        outcome.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.peakKib = usage.ru_maxrss;
    for (std::size_t at = 0; at < pending.size();) {
        const std::size_t end = pending.find('\n', at);
        outcome.lines.push_back(pending.substr(at, end - at));
        at = end == std::string::npos ? pending.size() : end + 1;
    }
    return outcome;
}

double figure(const Outcome& outcome, const char* name) {
    const std::size_t length = std::strlen(name);
    for (const std::string& line : outcome.lines)
        if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ' ')
            return std::atof(line.c_str() + length + 1);
    return -1;
}

void check(const Outcome& outcome, const char* what) {
    if (outcome.status != 0) {
        std::fprintf(stderr, "fleet_bench: %s ended with status %d\n", what, outcome.status);
        for (const std::string& line : outcome.lines)
            std::fprintf(stderr, "  %s\n", line.c_str());
        std::exit(1);
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--settings") == 0)
        return childSettings(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc >= 5 && std::strcmp(argv[1], "--fleet") == 0)
        return childFleet(argc, argv, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                          std::strcmp(argv[4], "edits") == 0);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <veskal-cli> [vessels] [runs]\n", argv[0]);
        return 2;
    }
    char cliPath[4096] = {};
    if (!realpath(argv[1], cliPath))
        return 2;
    const std::string cli = cliPath;
    const int vessels = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 2;

    QTemporaryDir temporary;
    const std::string root = temporary.path().toStdString();
    const std::string folder = root + "/fleet";
    QDir().mkpath(QString::fromStdString(folder + "/home"));
    const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "HOME=" + folder + "/home",
                                          "XDG_CONFIG_HOME=" + folder + "/home/.config",
                                          "XDG_DATA_HOME=" + folder + "/home/.local/share"};
    check(runProcess({cli, "new", "base.json"}, folder, env), "veskal-cli new");
    {
        QFile sheet(QString::fromStdString(folder + "/vessels.csv"));
        if (!sheet.open(QIODevice::WriteOnly))
            return 2;
        sheet.write("name,mmsi,atis-mmsi,channel.7,notes\n");
        for (int i = 0; i < vessels; ++i)
            sheet.write(QStringLiteral("v%1,%2,%3,%4,note %5\n")
                            .arg(i, 5, 10, QLatin1Char('0'))
                            .arg(244000000 + i * 10)
                            .arg(924400000 + i * 10)
                            .arg(156000 + 25 * (i % 40))
                            .arg(i)
                            .toUtf8());
    }
    std::printf("%d vessels, %d runs, medians\n\n", vessels, runs);

    std::vector<double> coldMs, coldKib, againMs, againKib;
    for (int r = 0; r < runs; ++r) {
        QDir(QString::fromStdString(folder + "/vessels")).removeRecursively();
        const Outcome cold = runProcess({cli, "fleet", "base.json", "vessels.csv", "-o", "vessels"},
                                        folder, env, 1024);
        check(cold, "veskal-cli fleet (cold)");
        coldMs.push_back(cold.ms);
        coldKib.push_back(static_cast<double>(cold.peakKib));
        const Outcome again =
            runProcess({cli, "fleet", "base.json", "vessels.csv", "-o", "vessels"}, folder, env);
        check(again, "veskal-cli fleet (nothing changed)");
        againMs.push_back(again.ms);
        againKib.push_back(static_cast<double>(again.peakKib));
    }

    std::vector<double> settingsPaint, fleetPaint, edits, opened, edited, saves;
    std::string status;
    for (int r = 0; r < runs + 1; ++r) {
        // The first round warms the caches and is not counted.
        const Outcome settings = runProcess({self, "--settings", root}, folder, env);
        check(settings, "the settings window");
        const Outcome fleet =
            runProcess({self, "--fleet", folder, std::to_string(r), "edits"}, folder, env);
        check(fleet, "the fleet window");
        if (r == 0)
            continue;
        settingsPaint.push_back(settings.ms);
        fleetPaint.push_back(fleet.ms);
        for (const std::string& line : fleet.lines)
            if (line.rfind("edit ", 0) == 0)
                edits.push_back(std::atof(line.c_str() + 5));
            else if (line.rfind("status ", 0) == 0)
                status = line.substr(7);
        opened.push_back(figure(fleet, "rss-opened"));
        edited.push_back(figure(fleet, "rss-edited"));
        saves.push_back(figure(fleet, "save"));
    }

    const double settingsMs = median(settingsPaint);
    const double fleetMs = median(fleetPaint);
    std::printf("first paint, settings window      %8.1f ms\n", settingsMs);
    std::printf("first paint, fleet window         %8.1f ms   %.1fx the settings window's\n",
                fleetMs, fleetMs / settingsMs);
    std::printf("committed cell edit to repaint    %8.1f ms   (max %.1f ms, %zu edits)\n",
                median(edits), edits.empty() ? 0 : *std::max_element(edits.begin(), edits.end()),
                edits.size());
    std::printf("memory after 20 edits             %8.1f MiB  %.2fx %.1f MiB just after opening\n",
                median(edited) / 1024, median(edited) / median(opened), median(opened) / 1024);
    std::printf("Save of one changed vessel        %8.1f ms   (\"%s\")\n", median(saves),
                status.c_str());
    std::printf("veskal-cli fleet, cold, ulimit -n 1024  %8.1f ms   peak %.1f MiB\n",
                median(coldMs), median(coldKib) / 1024);
    std::printf("veskal-cli fleet, nothing changed       %8.1f ms   peak %.1f MiB\n",
                median(againMs), median(againKib) / 1024);
    return 0;
}
