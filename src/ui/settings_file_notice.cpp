#include "ui/settings_file_notice.h"

#include <QMessageBox>

#include "common/log_print.h"
#include "settings/config.h"

namespace tenvik {

QMessageBox* announce_unusable_settings_file() {
    const std::optional<std::string>& problem = settings_file_unusable_at_startup();
    if (!problem) return nullptr;
    const std::string consequence =
        "修好之前，模型请求不会发出（以免把API密钥发往不是你设置的地址）；修好后下一步即生效。";
    log_print(*problem);
    log_print(consequence);
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tenvik电脑"),
                                QString::fromStdString(*problem + "\n\n" + consequence));
    // A message box is application modal by default: it would block both windows.
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    // In front of the windows that stay on top, the log console among them.
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->show();
    box->raise();
    return box;
}

}  // namespace tenvik
