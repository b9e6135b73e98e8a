// What the guide sets up on its application object before any window exists: the default font
// of every caption, the program's icon and name, and its accessible interfaces.
#pragma once

#include <QFont>
#include <QIcon>

class QApplication;

// The default font of the guide: DejaVu Sans at 10 device-independent pixels, whose line fits
// the labels' stored height of 13 pixels and whose width keeps the footer strip's caption whole.
QFont guideFont();

// The program's icon, 16x16 and 32x32.
QIcon guideIcon();

// Sets the default font, the window icon and the program's name and version on app, and installs
// the guide's accessible interfaces.
void prepareApplication(QApplication &app);
