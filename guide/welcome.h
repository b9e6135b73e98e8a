// The welcome message that greets the user once at start, before the guide window is shown.
// Built by plain functions so that its texts and the configured box can be checked without
// showing anything.
#pragma once

#include <QString>

#include <memory>

class QMessageBox;

// "Bienvenido a Morva-Talindos (<webAddress>)".
QString welcomeTitle(const QString &webAddress);

// The eight lines of the message joined by single line feeds, the last line ending in webAddress.
QString welcomeText(const QString &webAddress);

// A modal message box with the title and text above, no icon and one OK button that is also the
// default button. It is not shown yet; the caller owns it and runs it with exec().
std::unique_ptr<QMessageBox> createWelcomeBox(const QString &webAddress);
