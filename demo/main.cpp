// vemo-3: the operators' program for the card reader.
#include <QApplication>

#include "shell/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vemo-3"));
    QApplication::setOrganizationName(QStringLiteral("vemo"));  // where the settings are kept
    vemo::demo::MainWindow window;
    window.show();
    return app.exec();
}
