// The welcome message: its two texts and the message box that carries them.
#include "welcome.h"

#include <QMessageBox>
#include <QStringList>

QString welcomeTitle(const QString &webAddress)
{
    return QStringLiteral("Bienvenido a Morva-Talindos (") + webAddress + QLatin1Char(')');
}

QString welcomeText(const QString &webAddress)
{
    // Empty entries are the empty lines; the box itself wraps the two long paragraphs.
    const QStringList lines = {
        QStringLiteral("Bienvenido a Morva-Talindos!"),
        QString(),
        QStringLiteral("Este programa va dedicado a combatir la hipocresia y la desinformacion respecto a "
                       "esas substancias activas que conocemos como drogas."),
        QStringLiteral("El programa es totalmente gratuito y pretende ser tan solo una mas de las muchas "
                       "guias ya disponibles sobre este mundo, pero recopilando informacion muy interesante "
                       "y siendo destacablemente practica."),
        QString(),
        QStringLiteral("Gracias por utilizar este programa! (;"),
        QString(),
        QStringLiteral("...visitanos en ") + webAddress,
    };
    return lines.join(QLatin1Char('\n'));
}

std::unique_ptr<QMessageBox> createWelcomeBox(const QString &webAddress)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, welcomeTitle(webAddress),
                                             welcomeText(webAddress), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("welcomeBox"));
    // Plain text, so that an address holding '<' or '&' is shown as written.
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}
