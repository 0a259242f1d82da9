// SPDX-License-Identifier: GPL-3.0-or-later
// What the start-up tests share: the files they arrange and read back, and
// the window started as the program starts it. The cases that exist on one
// system only (test_startup_unix.cpp, test_startup_windows.cpp, picked by
// the build) run after the common ones, as systemStartupCases() gives them.
#pragma once

#include "test_support.h"

#include "config_image.h"
#include "main_window.h"
#include "test_files.h"

#include <QFile>
#include <QObject>

#include <memory>

inline QByteArray imageBytes() {
    return QByteArray(reinterpret_cast<const char*>(ConfigImage.data()), 97);
}

inline QByteArray defaultAfterStart() {
    QByteArray bytes(reinterpret_cast<const char*>(DefaultImage.data()), 97);
    bytes[93] = 3;
    return bytes;
}

// The program starts with 97 zero bytes; each test starts from there.
inline std::unique_ptr<TForm1> startWindow(const ExeFolder& folder) {
    ConfigImage.fill(0);
    return std::make_unique<TForm1>(folder.exePath());
}

// The start-up cases of the system the tests are built for.
std::unique_ptr<QObject> systemStartupCases();
