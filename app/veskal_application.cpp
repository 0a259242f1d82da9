#include "veskal_application.h"

VeskalApplication::VeskalApplication(int& argc, char** argv) : QApplication(argc, argv) {
    ProgramTitle = programTitleFor(applicationFilePath());
}
