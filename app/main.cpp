#include "main_window.h"
#include "veskal_application.h"

int main(int argc, char** argv) {
    VeskalApplication app(argc, argv);
    TForm1 Form1(VeskalApplication::applicationFilePath());
    Form1.show();
    return app.exec();
}
