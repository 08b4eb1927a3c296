// ctest-labels: gui posix
#include <QtTest>

#include <filesystem>

#include "common/log_print.h"
#include "log/log_window.h"
#include "log_view_probe.h"
#include "support/scoped_directory.h"

using tenvik::LogWindow;
using tenvik::testing::view_lines;

// A log that cannot be saved says which file and why, in Chinese: a full disk
// (/dev/full answers every write so) and a folder in the file's place.
class LogSaveFailuresTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tenvik::testing::original_streams(); }

    void a_failed_save_names_the_file_and_the_reason_data() {
        QTest::addColumn<bool>("full_disk");
        QTest::addColumn<QString>("shown");
        QTest::newRow("full disk") << true << QStringLiteral("保存日志失败: 无法写入文件 tenvik_log.txt: 磁盘空间不足");
        QTest::newRow("a folder in its place")
            << false << QStringLiteral("保存日志失败: 无法写入文件 tenvik_log.txt: 这是一个文件夹，不是文件");
    }
    void a_failed_save_names_the_file_and_the_reason() {
        QFETCH(bool, full_disk);
        QFETCH(QString, shown);
        tenvik::testing::TemporaryDirectory directory;
        tenvik::testing::WorkingDirectory inside(directory.path());
        if (full_disk) {
            std::filesystem::create_symlink("/dev/full", directory.path() / "tenvik_log.txt");
        } else {
            std::filesystem::create_directory(directory.path() / "tenvik_log.txt");
        }
        LogWindow window;
        tenvik::log_print("kept");
        window.save_log();
        QCOMPARE(view_lines(window).last(), shown);
    }
};

QTEST_MAIN(LogSaveFailuresTest)
#include "test_log_save_failures.moc"
