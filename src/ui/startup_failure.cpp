/*
 * Writes a start-up failure to standard error, then blocks on a critical message box.
 */
#include "ui/startup_failure.h"

#include <QMessageBox>
#include <iostream>

namespace tenvik {

void report_startup_failure(const std::string& text) {
    std::cerr << text << std::endl;
    QMessageBox::critical(nullptr, QStringLiteral("Tenvik电脑"), QString::fromStdString(text));
}

}  // namespace tenvik
