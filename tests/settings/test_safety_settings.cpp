// ctest-labels: unit
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "settings/config.h"
#include "settings/safety_settings.h"
#include "support/output_capture.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

class SafetySettingsTest : public ::testing::Test {
protected:
    void write_config(const std::string& text) { testing::write_file(directory_.file("config.json"), text); }

    // Declared before inside_, which needs its path and must be destroyed first.
    testing::TemporaryDirectory directory_;
    testing::WorkingDirectory inside_{directory_.path()};
};

TEST_F(SafetySettingsTest, TheBuiltInDefaultsStopOnAChordPauseOnTheUsersPointerAndActForReal) {
    // Compares the section as a whole, so a new safety key fails here until it is added to the
    // expected text.
    EXPECT_EQ(DEFAULT_CONFIG["safety_config"],
              Json::parse(R"({"stop_key": "ctrl+alt+shift+f12", "hands_off": true, "dry_run": false})"));
}

// Whatever is wrong with the file, the run gets the defaults, quietly: the
// model request's load of the same file reports the fault.
TEST_F(SafetySettingsTest, AFileWithoutTheSectionGivesTheDefaults) {
    // The null entry stands for no file and must stay first: the later entries write config.json
    // into the directory that all of them share. The last entry has the section, but as a number,
    // which counts as missing.
    const char* files[] = {nullptr, "{not json", "[1, 2]", R"({"mouse_config": {}})", R"({"safety_config": 5})"};
    for (const char* file : files) {
        if (file) write_config(file);
        testing::CoutCapture output;
        SafetySettings settings = read_safety_settings();
        EXPECT_EQ(settings.stop_key, "ctrl+alt+shift+f12") << (file ? file : "no file");
        EXPECT_TRUE(settings.hands_off) << (file ? file : "no file");
        EXPECT_FALSE(settings.dry_run) << (file ? file : "no file");
        // Even a file that is not valid JSON prints nothing here.
        EXPECT_EQ(output.text(), "") << (file ? file : "no file");
    }
}

// Read afresh at every call, not from the sections of the last load.
TEST_F(SafetySettingsTest, TheSectionIsReadFromTheFileAsItStandsNow) {
    // An empty stop_key is a valid value and is returned as it stands, not replaced by the default
    // chord.
    write_config(R"({"safety_config": {"stop_key": "", "hands_off": false, "dry_run": true}})");
    SafetySettings settings = read_safety_settings();
    EXPECT_EQ(settings.stop_key, "");
    EXPECT_FALSE(settings.hands_off);
    EXPECT_TRUE(settings.dry_run);

    // All three values differ from the first version, and no load runs in between, so the new ones
    // can only come from reading the file again.
    write_config(R"({"safety_config": {"stop_key": "ctrl+alt+pause", "hands_off": true, "dry_run": false}})");
    settings = read_safety_settings();
    EXPECT_EQ(settings.stop_key, "ctrl+alt+pause");
    EXPECT_TRUE(settings.hands_off);
    EXPECT_FALSE(settings.dry_run);
}

TEST_F(SafetySettingsTest, AMissingKeyOrAValueOfTheWrongKindIsRefusedByName) {
    struct Case {
        const char* section;
        const char* message;
    };
    // Once the section is an object it must be complete: a missing dry_run is an error and is not
    // filled in from the defaults, unlike a missing section. Flags must be real JSON booleans, so
    // neither "yes" nor 1 will do.
    const Case cases[] = {
        {R"({"stop_key": "", "hands_off": true})", "配置文件的 safety_config 缺少键 dry_run"},
        {R"({"stop_key": "", "hands_off": "yes", "dry_run": false})",
         "配置文件的 safety_config.hands_off 必须是 true 或 false"},
        {R"({"stop_key": 12, "hands_off": true, "dry_run": false})", "配置文件的 safety_config.stop_key 必须是文本"},
        {R"({"stop_key": "", "hands_off": true, "dry_run": 1})", "配置文件的 safety_config.dry_run 必须是 true 或 false"},
    };
    for (const Case& c : cases) {
        write_config(std::string(R"({"safety_config": )") + c.section + "}");
        try {
            read_safety_settings();
            // Reached only if nothing was thrown; the section text tells which case it was.
            ADD_FAILURE() << c.section;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace tenvik
