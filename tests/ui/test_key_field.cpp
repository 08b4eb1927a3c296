// ctest-labels: gui keyring
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <optional>

#include "common/json.h"
#include "platform/credential_store.h"
#include "settings/api_key_store.h"
#include "settings/background_key_store.h"
#include "support/keyring_session.h"
#include "support/output_capture.h"
#include "support/scoped_directory.h"
#include "support/test_keys.h"
#include "ui/ai_window.h"
#include "ui/task_runner.h"

using namespace tenvik;

// The key field never calls the credential store on the GUI thread: the key
// is loaded in the background and the field's text is saved once typing
// pauses. With no keyring reachable (the test bus address leads nowhere) the
// key comes from the settings file and every save is refused by the credential store:
// the first refusal shows as one "保存API密钥失败" line and one warning, the
// field's text is kept in memory for the session, and the file stays as it
// was. With a private keyring the saves show in the store itself.
class TestKeyField : public QObject {
    Q_OBJECT

    static long count_starting(const std::vector<std::string>& lines, const std::string& prefix) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.starts_with(prefix); });
    }
    static long saves_in(const std::vector<std::string>& lines) { return count_starting(lines, "保存API密钥失败: "); }
    static long warnings_in(const std::vector<std::string>& lines) { return count_starting(lines, "警告："); }

    static const std::string SETTINGS;

    // The start-up load has reported back to the window.
    static void let_the_load_arrive() {
        wait_for_api_key_store();
        QCoreApplication::processEvents();
    }
    // Typing has paused and its save has ended.
    static void let_the_save_happen(AIWindow& window) {
        QTRY_VERIFY(!window.key_save_pause.isActive());
        wait_for_api_key_store();
    }

private slots:
    // A save that a credential store accepts ends the key that an earlier
    // test without a keyring left in this process's memory.
    void init() {
        testing::KeyringSession keyring;
        save_api_key("");
    }

    void a_stored_key_fills_the_field_masked_and_is_saved_once() {
        testing::TemporaryDirectory folder;
        testing::WorkingDirectory inside(folder.path());
        testing::write_file(folder.path() / "config.json", SETTINGS);
        testing::CoutCapture output;
        AIWindow window;
        QTRY_COMPARE(window.api_key_input->text(), QString("sk-stored-一二三"));
        let_the_save_happen(window);
        QCOMPARE(window.api_key_input->echoMode(), QLineEdit::Password);
        QVERIFY(window.api_key_input->displayText() != window.api_key_input->text());
        QCOMPARE(saves_in(output.lines()), 1L);
        QCOMPARE(warnings_in(output.lines()), 1L);
        QVERIFY(output.text().find("sk-stored") == std::string::npos);
        QCOMPARE(testing::read_file(folder.path() / "config.json"), SETTINGS);
    }

    void no_stored_key_saves_nothing_and_typing_keeps_the_key_for_the_session() {
        testing::TemporaryDirectory folder;
        testing::WorkingDirectory inside(folder.path());
        testing::CoutCapture output;
        AIWindow window;
        let_the_load_arrive();
        QCOMPARE(window.api_key_input->text(), QString());
        QVERIFY(!window.key_save_pause.isActive());
        QCOMPARE(saves_in(output.lines()), 0L);
        QTest::keyClicks(window.api_key_input, "sk-9");
        let_the_save_happen(window);
        QCOMPARE(load_api_key(), std::string("sk-9"));
        QTest::keyClick(window.api_key_input, Qt::Key_Backspace);
        let_the_save_happen(window);
        QCOMPARE(load_api_key(), std::string("sk-"));
        QCOMPARE(saves_in(output.lines()), 1L);
        QCOMPARE(warnings_in(output.lines()), 1L);
        QVERIFY(output.text().find("sk-9") == std::string::npos);
        QVERIFY(!std::filesystem::exists(folder.path() / "config.json"));
    }

    // The start-up save blanks the copy left in the settings file. A key there
    // that differs from the stored one was written by hand after it: it
    // replaces the stored key rather than being lost.
    void a_key_in_the_keyring_fills_the_field_and_its_save_blanks_the_file_copy_data() {
        QTest::addColumn<QString>("file_key");
        QTest::addColumn<QString>("shown_and_stored");
        QTest::newRow("the same key in the file") << testing::kCredentialKey << testing::kCredentialKey;
        QTest::newRow("a newer key in the file") << testing::kFileKey << testing::kFileKey;
    }
    void a_key_in_the_keyring_fills_the_field_and_its_save_blanks_the_file_copy() {
        QFETCH(QString, file_key);
        QFETCH(QString, shown_and_stored);
        testing::KeyringSession keyring;
        testing::TemporaryDirectory folder;
        testing::WorkingDirectory inside(folder.path());
        testing::write_file(folder.path() / "config.json",
                            Json{{"api_config", {{"api_key", file_key.toStdString()}}}}.dump(4));
        QVERIFY(!write_credential("tenvik", "api_key", testing::kCredentialKey).failed());
        AIWindow window;
        QTRY_VERIFY(window.api_key_input->text() == shown_and_stored);
        let_the_save_happen(window);
        QVERIFY(window.api_key_input->displayText() != window.api_key_input->text());
        QVERIFY(read_credential("tenvik", "api_key").secret == shown_and_stored.toStdString());
        QVERIFY(testing::read_file(folder.path() / "config.json").find(file_key.toStdString()) == std::string::npos);
    }

    // Once typing pauses the store holds the field's whole text, blanks
    // included; keystrokes without a pause between them make one save. The
    // emptied field removes the entry.
    void typing_is_saved_with_its_latest_text_once_it_pauses() {
        testing::KeyringSession keyring;
        testing::TemporaryDirectory folder;
        testing::WorkingDirectory inside(folder.path());
        AIWindow window;
        let_the_load_arrive();
        QVERIFY(!read_credential("tenvik", "api_key").secret.has_value());
        const std::string typed = "sk 7";
        QTest::keyClicks(window.api_key_input, QString::fromStdString(typed));
        QVERIFY(window.key_save_pause.isActive());
        let_the_save_happen(window);
        QCOMPARE(read_credential("tenvik", "api_key").secret, std::optional<std::string>(typed));
        for (std::size_t left = typed.size(); left-- > 0;) {
            QTest::keyClick(window.api_key_input, Qt::Key_Backspace);
            let_the_save_happen(window);
            std::optional<std::string> expected;
            if (left > 0) expected = typed.substr(0, left);
            QCOMPARE(read_credential("tenvik", "api_key").secret, expected);
        }
    }

    // A start does not wait for the pause: the run finds the text typed last.
    void a_run_started_before_the_pause_finds_the_text_typed_last() {
        testing::KeyringSession keyring;
        testing::TemporaryDirectory folder;
        testing::WorkingDirectory inside(folder.path());
        std::string key_seen_by_the_run;
        set_task_runner([&](const std::string&) {
            key_seen_by_the_run = load_api_key();
            return RunEnding{RunEndKind::completed, "完成", 15};
        });
        AIWindow window;
        let_the_load_arrive();
        QTest::keyClicks(window.api_key_input, "sk-started");
        window.input_text->setPlainText("任务");
        window.start_ai();
        QVERIFY(!window.key_save_pause.isActive());
        QTRY_VERIFY(!window.is_ai_controlling);
        set_task_runner(nullptr);
        QCOMPARE(key_seen_by_the_run, std::string("sk-started"));
    }

    // The window while the keyring hangs (an unlock prompt nobody answers):
    // it is shown, takes clicks and typing, and every call to the store
    // waits off the GUI thread. All of it happens before the store's wait
    // limit has passed, that is while the store is still hanging.
    void the_window_works_while_the_keyring_hangs() {
        testing::KeyringSession keyring;
        testing::TemporaryDirectory folder;
        testing::WorkingDirectory inside(folder.path());
        QVERIFY(!write_credential("tenvik", "api_key", testing::kCredentialKey).failed());
        const double hang_seconds = 20;
        set_credential_wait_limit_seconds(hang_seconds);
        keyring.pause_keyring();
        auto started = std::chrono::steady_clock::now();
        {
            AIWindow window;
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTest::mouseClick(window.upload_btn, Qt::LeftButton);
            QCOMPARE(window.status_label->text(), QString("⚠️ 请正确填入密钥和需求"));
            QTest::keyClicks(window.api_key_input, "sk-typed-while-hanging");
            QTRY_VERIFY(!window.key_save_pause.isActive());
            QTest::mouseClick(window.upload_btn, Qt::LeftButton);
            QCOMPARE(window.status_label->text(), QString("⚠️ 请正确填入密钥和需求"));
            auto responsive_for = std::chrono::steady_clock::now() - started;
            QVERIFY2(responsive_for < std::chrono::duration<double>(hang_seconds),
                     "the window waited for the credential store");
            keyring.resume_keyring();
            wait_for_api_key_store();
            QCoreApplication::processEvents();
            // The stored key, loaded late, does not replace what was typed meanwhile.
            QCOMPARE(window.api_key_input->text(), QString("sk-typed-while-hanging"));
        }
        set_credential_wait_limit_seconds(0);
        QCOMPARE(read_credential("tenvik", "api_key").secret, std::optional<std::string>("sk-typed-while-hanging"));
    }

    // Saves asked for while the store hangs are carried out in order once it
    // answers; a newer text replaces a save still waiting, never the reverse.
    void saves_queued_behind_a_hanging_store_end_with_the_newest_text() {
        testing::KeyringSession keyring;
        testing::TemporaryDirectory folder;
        testing::WorkingDirectory inside(folder.path());
        set_credential_wait_limit_seconds(20);
        AIWindow window;
        let_the_load_arrive();
        keyring.pause_keyring();
        for (const char* text : {"a", "b", "c"}) {
            QTest::keyClicks(window.api_key_input, text);
            QTRY_VERIFY(!window.key_save_pause.isActive());
        }
        keyring.resume_keyring();
        wait_for_api_key_store();
        set_credential_wait_limit_seconds(0);
        QCOMPARE(read_credential("tenvik", "api_key").secret, std::optional<std::string>("abc"));
    }
};

const std::string TestKeyField::SETTINGS = R"({
    "api_config": {
        "api_key": "sk-stored-一二三"
    }
})";

QTEST_MAIN(TestKeyField)
#include "test_key_field.moc"
