// The floor for the guide's start-up figures: the least a Qt Widgets program does to put the
// guide's welcome message box on the screen, with no window, font, icon or document behind it.
#include "welcome.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    createWelcomeBox(QStringLiteral("www.morva.example"))->exec();
    return 0;
}
