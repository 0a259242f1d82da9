// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets an environment variable, or unsets it for an empty value, until it goes.
struct EnvironmentVariable {
    const char* name;
    QByteArray saved;
    bool wasSet;
    EnvironmentVariable(const char* n, const QByteArray& value)
        : name(n), saved(qgetenv(n)), wasSet(qEnvironmentVariableIsSet(n)) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentVariable() {
        if (wasSet)
            qputenv(name, saved);
        else
            qunsetenv(name);
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;
};
