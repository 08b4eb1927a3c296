/*
 * Command-line tool that logs the version, waits five seconds, then captures and saves the screen;
 * a standard exception is printed to stderr and gives exit code 1.
 */
#include <iostream>

#include "common/log_print.h"
#include "common/sleeper.h"
#include "common/version.h"
#include "platform/console_text.h"
#include "platform/process_info.h"
#include "screen/cv_shot_doubao.h"

int main() {
    tenvik::declare_dpi_awareness();
    tenvik::use_utf8_console();
    tenvik::log_print("Tenvik", tenvik::tenvik_version());
    tenvik::sleep_seconds(5);
    tenvik::log_print("=== OpenCV 截屏工具 ===");
    try {
        tenvik::capture_screen_and_save();
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    return 0;
}
