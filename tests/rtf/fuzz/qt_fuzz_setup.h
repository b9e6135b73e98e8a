// What a fuzz target that draws with Qt needs, included by exactly one file of each such target:
// an application on the offscreen platform for the whole run, and the leak check told that what
// fontconfig itself allocates is not an input's.
#pragma once

#include <QGuiApplication>

// Fontconfig loses some of what it allocates while it loads its configuration, the first time Qt
// looks for a font. The leak check after an input looks at the whole heap, so those blocks would
// be taken for that input's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// Text needs fonts, and fonts an application: one for the whole run, on the offscreen platform.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}
