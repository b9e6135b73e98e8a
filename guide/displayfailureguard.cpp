// The start-up guard of the guide: while the application object is being made, a window system
// that cannot be reached ends the program with one clear line instead of the toolkit's abort.
#include "displayfailureguard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

// The file and function names of a message context point to literals, so only the category,
// which need not, is copied.
struct HeldMessage {
    QtMsgType type;
    const char *file;
    int line;
    const char *function;
    QByteArray category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
QList<HeldMessage> *heldMessages = nullptr;

void startupHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        heldMessages->append({type, context.file, context.line, context.function, QByteArray(context.category), text});
        return;
    }
    // A fatal message while the application object is being made means that no window system
    // could be reached; Qt would abort right after this handler returns.
    if (text.contains(QLatin1String("platform plugin"))) {
        const char *display = std::getenv("DISPLAY");
        std::fprintf(stderr,
                     "morva-talindos: no se puede abrir la pantalla (DISPLAY=%s); este programa necesita un "
                     "escritorio grafico\n",
                     display && *display ? display : "sin definir");
    } else {
        std::fprintf(stderr, "morva-talindos: %s\n", qPrintable(text.section(QLatin1Char('\n'), 0, 0)));
    }
    std::fflush(stderr);
    // Straight out: nothing of the half-made application may run its clean-up.
    std::_Exit(1);
}

} // namespace

DisplayFailureGuard::DisplayFailureGuard()
{
    heldMessages = new QList<HeldMessage>;
    previousHandler = qInstallMessageHandler(startupHandler);
}

DisplayFailureGuard::~DisplayFailureGuard()
{
    release();
}

void DisplayFailureGuard::release()
{
    if (!heldMessages)
        return;
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage &message : *heldMessages) {
        const QMessageLogContext context(message.file, message.line, message.function, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    delete heldMessages;
    heldMessages = nullptr;
}
