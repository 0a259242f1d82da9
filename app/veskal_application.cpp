#include "veskal_application.h"

#include "dialogs.h"

#include <exception>

VeskalApplication::VeskalApplication(int& argc, char** argv) : QApplication(argc, argv) {
    ProgramTitle = programTitleFor(applicationFilePath());
}

bool VeskalApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& failure) {
        showErrorBox(QString::fromStdString(failure.what()));
    }
    return false;
}
