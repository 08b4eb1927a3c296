// ctest-labels: gui keyring
#include <QtTest>
#include <algorithm>
#include <optional>

#include "common/json.h"
#include "platform/credential_store.h"
#include "support/keyring_session.h"
#include "support/output_capture.h"
#include "support/scoped_directory.h"
#include "support/test_keys.h"
#include "ui/ai_window.h"

using namespace tenvik;

// With no keyring reachable (the test bus address leads nowhere) the key comes
// from the settings file and every save is refused by the credential store:
// each save shows as one "保存API密钥失败" line, and the file stays as it was.
// With a private keyring the saves show in the store itself.
class TestKeyField : public QObject {
    Q_OBJECT

    static long saves_in(const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.starts_with("保存API密钥失败: "); });
    }

    static const std::string SETTINGS;

private slots:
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
        QVERIFY(output.text().find("sk-stored") == std::string::npos);
        QCOMPARE(testing::read_file(folder.path() / "config.json"), SETTINGS);
    }

    void no_stored_key_saves_nothing_and_typing_saves_per_change() {
        testing::TemporaryDirectory folder;
        testing::WorkingDirectory inside(folder.path());
        testing::CoutCapture output;
        AIWindow window;
        QCOMPARE(window.api_key_input->text(), QString());
        QCOMPARE(saves_in(output.lines()), 0L);
        QTest::keyClicks(window.api_key_input, "sk-9");
        QCOMPARE(saves_in(output.lines()), 4L);
        QTest::keyClick(window.api_key_input, Qt::Key_Backspace);
        QCOMPARE(saves_in(output.lines()), 5L);
        QVERIFY(output.text().find("sk-9") == std::string::npos);
        QVERIFY(!std::filesystem::exists(folder.path() / "config.json"));
    }

    // The stored key's one save at start-up blanks the copy left in the settings file.
    void a_key_in_the_keyring_fills_the_field_and_its_save_blanks_the_file_copy() {
        testing::KeyringSession keyring;
        testing::TemporaryDirectory folder;
        testing::WorkingDirectory inside(folder.path());
        testing::write_file(folder.path() / "config.json",
                            Json{{"api_config", {{"api_key", testing::kFileKey}}}}.dump(4));
        QVERIFY(!write_credential("tenvik", "api_key", testing::kCredentialKey).failed());
        AIWindow window;
        QVERIFY(window.api_key_input->text() == testing::kCredentialKey);
        QVERIFY(window.api_key_input->displayText() != window.api_key_input->text());
        QVERIFY(read_credential("tenvik", "api_key").secret == std::string(testing::kCredentialKey));
        QVERIFY(testing::read_file(folder.path() / "config.json").find(testing::kFileKey) == std::string::npos);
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
