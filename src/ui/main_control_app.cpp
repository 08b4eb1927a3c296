#include <QApplication>
#include <exception>
#include <iostream>

#include "agent/agent_core.h"
#include "log/log_window.h"
#include "platform/process_info.h"
#include "ui/ai_window.h"

int main(int argc, char* argv[]) {
    tenvik::declare_dpi_awareness();
    try {
        tenvik::init_agent_core();
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    // Both windows draw with the raster engine; Qt's X11 OpenGL set-up would
    // load a software OpenGL stack of some 50 MB for nothing.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication application(argc, argv);
    tenvik::init_log_window();
    tenvik::AIWindow window;
    return application.exec();
}
