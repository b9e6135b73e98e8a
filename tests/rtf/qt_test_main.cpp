// The main() of the RTF tests that need Qt's GUI module (documents, images, fonts): one
// QGuiApplication for the whole run, on the offscreen platform unless the environment names one.
#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // CTest sets the offscreen platform; test discovery and hand runs without a display get it too.
    // Qt's JPEG reader is a plug-in, found through the application even where no window is drawn.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
