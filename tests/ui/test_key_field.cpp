// ctest-labels: gui keyring
#include <QtTest>
#include <algorithm>
#include <optional>

#include "common/json.h"
#include "platform/credential_store.h"
#include "settings/api_key_store.h"
#include "support/keyring_session.h"
#include "support/output_capture.h"
#include "support/scoped_directory.h"
#include "support/test_keys.h"
#include "ui/ai_window.h"

using namespace tenvik;

// With no keyring reachable (the test bus address leads nowhere) the key comes
// from the settings file and every save is refused by the credential store:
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
        QCOMPARE(window.api_key_input->text(), QString("sk-stored-一二三"));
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
        QCOMPARE(window.api_key_input->text(), QString());
        QCOMPARE(saves_in(output.lines()), 0L);
        QTest::keyClicks(window.api_key_input, "sk-9");
        QCOMPARE(load_api_key(), std::string("sk-9"));
        QTest::keyClick(window.api_key_input, Qt::Key_Backspace);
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
        QVERIFY(window.api_key_input->text() == shown_and_stored);
        QVERIFY(window.api_key_input->displayText() != window.api_key_input->text());
        QVERIFY(read_credential("tenvik", "api_key").secret == shown_and_stored.toStdString());
        QVERIFY(testing::read_file(folder.path() / "config.json").find(file_key.toStdString()) == std::string::npos);
    }

    // After every keystroke the store holds the field's whole text, blanks
    // included; the emptied field removes the entry.
    void typing_keeps_the_keyring_current_after_every_change() {
        testing::KeyringSession keyring;
        testing::TemporaryDirectory folder;
        testing::WorkingDirectory inside(folder.path());
        AIWindow window;
        QVERIFY(!read_credential("tenvik", "api_key").secret.has_value());
        std::string typed;
        for (char character : std::string("sk 7")) {
            QTest::keyClick(window.api_key_input, character);
            typed += character;
            QCOMPARE(read_credential("tenvik", "api_key").secret, std::optional<std::string>(typed));
        }
        for (std::size_t left = typed.size(); left-- > 0;) {
            QTest::keyClick(window.api_key_input, Qt::Key_Backspace);
            std::optional<std::string> expected;
            if (left > 0) expected = typed.substr(0, left);
            QCOMPARE(read_credential("tenvik", "api_key").secret, expected);
        }
    }
};

const std::string TestKeyField::SETTINGS = R"({
    "api_config": {
        "api_key": "sk-stored-一二三"
    }
})";

QTEST_MAIN(TestKeyField)
#include "test_key_field.moc"
