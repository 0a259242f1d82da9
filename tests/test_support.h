// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared pieces of the widget tests: a test main that runs under the
// program's own application object, and a catcher that answers the next
// message or error box the way a person does (Enter) and records it.

#include "veskal_application.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>
#include <utility>

#define VESKAL_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char** argv) {                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        /* a failed save's fallback copy goes to the test's own data folder */                     \
        QStandardPaths::setTestModeEnabled(true);                                                  \
        VeskalApplication app(argc, argv);                                                         \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Watches for modal message boxes from the moment it is created; each one is
// recorded and closed with the given key (Enter by default).
class BoxCatcher {
public:
    explicit BoxCatcher(Qt::Key answer = Qt::Key_Return) : answer_(answer) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(5);
    }

    QList<SeenBox> seen;

    // Waits until at least n boxes were seen.
    bool waitFor(int n = 1, int timeoutMs = 5000) {
        return QTest::qWaitFor([&] { return seen.size() >= n; }, timeoutMs);
    }

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            last_ = nullptr;
            return;
        }
        if (!box->isVisible() || box == last_)
            return;
        last_ = box;
        SeenBox s{box->windowTitle(), box->text(), box->icon(), {}};
        for (QAbstractButton* b : box->buttons())
            s.buttons << b->text();
        seen << s;
        QTest::keyClick(box, answer_);
    }

    Qt::Key answer_;
    QTimer timer_;
    QMessageBox* last_ = nullptr;
};

// A folder that stands in for the one the executable lives in.
struct ExeFolder {
    QTemporaryDir dir;
    QString exePath() const { return dir.filePath(QStringLiteral("Veskal")); }
    QString datPath() const { return dir.filePath(QStringLiteral("Veskal.Dat")); }
};
