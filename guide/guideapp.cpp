// Application-wide set-up of the guide: the default font, the icon, the names and version, and
// the accessible interfaces, all set before the first window exists.
#include "guideapp.h"
#include "guide_settings.h"

#include "accessibility.h"

#include <QApplication>
#include <QString>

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
    installAccessibleInterfaces();
}
