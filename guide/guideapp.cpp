// Application-wide set-up of the guide: font, icon, names, and the start-up failure guard.
#include "guideapp.h"
#include "guide_settings.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>

QFont guideFont()
{
    // DejaVu Sans is on every Debian desktop (fonts-dejavu-core). At 10 px its line is 11 px high,
    // within one label's stored 13, and it is narrow enough that "Substancia:" ends left of the
    // combo box and the footer strip's caption stays whole; at 11 px neither holds any more. A
    // pixel size, not a point size, keeps this true whatever dpi the display reports, and
    // high-DPI scaling enlarges the whole window alike.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(10);
    return font;
}

QIcon guideIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/morva-talindos-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/morva-talindos-32.png"), QSize(32, 32));
    return icon;
}

void prepareApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("morva-talindos"));
    QApplication::setApplicationVersion(QString::fromUtf8(settings::VERSION));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(settings::APP_ID));
    QApplication::setFont(guideFont());
    app.setWindowIcon(guideIcon());
}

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
