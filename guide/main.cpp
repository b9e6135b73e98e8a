// morva-talindos: creates the guide window hidden, runs its load step (the welcome message), then
// shows the window and runs until it is closed.
#include "displayfailureguard.h"
#include "guideapp.h"
#include "morva.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    DisplayFailureGuard guard;
    QApplication app(argc, argv);
    guard.release();
    prepareApplication(app);

    morva window;
    window.load();
    window.show();
    return QApplication::exec();
}
