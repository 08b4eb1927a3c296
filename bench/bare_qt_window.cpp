// The yardstick of bench_control_app_startup.sh: a Qt window and nothing else,
// shown and titled the way control_app shows its window. The title is the
// first argument.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    // As control_app does: raster drawing without Qt's X11 OpenGL set-up.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("bare Qt window"));
    window.resize(420, 340);
    window.show();
    return application.exec();
}
