// What the guide sets up on its application object before any window exists: the default font
// of every caption, the program's icon and name, and a clear answer when no display can be
// opened.
#pragma once

#include <QFont>
#include <QIcon>

class QApplication;

// The default font of the guide: DejaVu Sans at 10 device-independent pixels, whose line fits
// the labels' stored height of 13 pixels and whose width keeps the footer strip's caption whole.
QFont guideFont();

// The program's icon, 16x16 and 32x32.
QIcon guideIcon();

// Sets the default font, the window icon and the program's name and version on app.
void prepareApplication(QApplication &app);

// While one of these lives, a failure of the window system to start ends the program with one
// line on stderr and exit status 1, instead of the toolkit's abort. Messages the toolkit prints
// while starting are held back and passed on by release() or the destructor. One guard at a time.
class DisplayFailureGuard
{
public:
    DisplayFailureGuard();
    ~DisplayFailureGuard();
    void release();
    DisplayFailureGuard(const DisplayFailureGuard &) = delete;
    DisplayFailureGuard &operator=(const DisplayFailureGuard &) = delete;
};
