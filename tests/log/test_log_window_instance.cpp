// ctest-labels: gui
#include <gtest/gtest.h>

#include <QApplication>
#include <QTextEdit>

#include <iostream>
#include <memory>

#include "common/log_print.h"
#include "log/log_window.h"

namespace tenvik {
namespace {

// One process, in the order of a real start: first without, then with the
// application object.
TEST(LogWindowInstance, NothingBeforeTheApplicationThenOneConsoleUntilTheApplicationEnds) {
    std::streambuf* const stdout_buffer = std::cout.rdbuf();
    std::streambuf* const stderr_buffer = std::cerr.rdbuf();
    EXPECT_EQ(get_log_window(), nullptr);
    EXPECT_EQ(init_log_window(), nullptr);
    EXPECT_EQ(log_window_instance, nullptr);
    EXPECT_EQ(std::cout.rdbuf(), stdout_buffer);
    EXPECT_EQ(std::cerr.rdbuf(), stderr_buffer);

    int argc = 1;
    char name[] = "test_log_window_instance";
    char* argv[] = {name, nullptr};
    auto application = std::make_unique<QApplication>(argc, argv);

    LogWindow* window = init_log_window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(log_window_instance, window);
    EXPECT_EQ(get_log_window(), window);
    EXPECT_EQ(window->original_stdout(), stdout_buffer);
    EXPECT_EQ(window->original_stderr(), stderr_buffer);

    log_print("shown in the console");
    EXPECT_EQ(window->log_text()->toPlainText(), QStringLiteral("=== 后台日志窗口已启动 ===\nshown in the console\n"));
    window->close();
    EXPECT_EQ(get_log_window(), window);

    // The window goes with the application object, and output after it still works.
    application.reset();
    EXPECT_EQ(log_window_instance, nullptr);
    log_print("after the application");
    std::cerr << "also after the application" << std::endl;
}

}  // namespace
}  // namespace tenvik
