// ctest-labels: unit
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/json_file.h"
#include "platform/desktop_automation.h"
#include "platform/os_name.h"
#include "common/paths.h"
#include "common/text_form.h"
#include "settings/config.h"
#include "settings/mac_app_utils.h"
#include "support/output_capture.h"
#include "support/scoped_directory.h"
#include "support/tree_paths.h"

namespace tenvik {
namespace {

// Records the fail-safe switch; the settings touch nothing else of the facility.
class FailsafeRecorder : public DesktopAutomation {
public:
    // Holds one entry per call, in call order, so a test can check how often the switch was set as
    // well as its value. An empty vector means it was never set.
    std::vector<bool> failsafe_calls;

    void set_failsafe(bool enabled) override { failsafe_calls.push_back(enabled); }

    // From here on each override fails the running test through unexpected() and hands back a
    // default-constructed value, so a stray call shows up as a test failure at the point where it
    // happens.
    RgbImage screenshot() override { return unexpected<RgbImage>(); }
    std::vector<Monitor> monitors() override { return unexpected<std::vector<Monitor>>(); }
    ScreenPoint pointer_position() override { return unexpected<ScreenPoint>(); }
    void move_to(double, double, double) override { unexpected(); }
    void click() override { unexpected(); }
    void double_click() override { unexpected(); }
    void right_click() override { unexpected(); }
    void mouse_down() override { unexpected(); }
    void mouse_up() override { unexpected(); }
    void scroll(int) override { unexpected(); }
    void drag_to(double, double, double) override { unexpected(); }
    void key_down(const std::string&) override { unexpected(); }
    void key_up(const std::string&) override { unexpected(); }
    void press(const std::string&) override { unexpected(); }
    void hotkey(const std::vector<std::string>&) override { unexpected(); }
    void check_keys(const std::vector<std::string>&) override { unexpected(); }

private:
    // T defaults to void for the overrides that return nothing; "return T()" is valid C++ for void
    // too. ADD_FAILURE does not leave the function, so a value must still be returned.
    template <typename T = void>
    T unexpected() {
        ADD_FAILURE() << "the settings used the desktop automation beyond its fail-safe switch";
        return T();
    }
};

// The whole line a load prints when config.json is absent. The tests compare complete lines, so a
// change to the wording or to the way the path is shown has to be repeated here.
const std::string kNoFileLine = "加载配置文件失败: 无法打开文件 config.json: No such file or directory";
const std::string kLoadedLine = "成功加载配置文件: config.json";

// Runs in a fresh working directory with a recording facility, and restores
// everything the settings and the tests change.
class Settings : public ::testing::Test {
protected:
    // The fixture's members already exist when SetUp runs, so the recorder is in place before the
    // test body makes its first load.
    void SetUp() override { set_desktop_automation(recorder_); }

    void TearDown() override {
        // The facility, the system name and the process location are process-wide, so they are put
        // back even for tests that changed only one of them. The section objects are not reset
        // here: a test that depends on their content loads or fills them itself.
        set_desktop_automation(nullptr);
        set_os_name(native_os_name_);
        set_process_location(std::nullopt);
    }

    // The settings open the relative name config.json, which leads to this file because the
    // fixture's working directory is the same temporary directory.
    void write_config(const std::string& text) const { testing::write_file(directory_.file("config.json"), text); }

    // Compares whole sections, so an extra key fails as much as a wrong value. The safety section
    // is not among them, since it has no section object here.
    static void expect_all_defaults() {
        EXPECT_EQ(API_CONFIG, DEFAULT_CONFIG["api_config"]);
        EXPECT_EQ(AI_CONFIG, DEFAULT_CONFIG["ai_config"]);
        EXPECT_EQ(EXECUTION_CONFIG, DEFAULT_CONFIG["execution_config"]);
        EXPECT_EQ(SCREENSHOT_CONFIG, DEFAULT_CONFIG["screenshot_config"]);
        EXPECT_EQ(MOUSE_CONFIG, DEFAULT_CONFIG["mouse_config"]);
        EXPECT_EQ(REPORT_CONFIG, DEFAULT_CONFIG["report_config"]);
    }

    // Shared ownership lets the fixture read the recorded calls while the settings use the same
    // object.
    std::shared_ptr<FailsafeRecorder> recorder_ = std::make_shared<FailsafeRecorder>();
    // Must stay declared before working_directory_, which is built from its path. Members are
    // destroyed in reverse order, so the working directory is released before the directory it
    // points to.
    testing::TemporaryDirectory directory_;
    testing::WorkingDirectory working_directory_{directory_.path()};
    // Read while the fixture is being built, before a test can call set_os_name(), so TearDown has
    // the real name to restore.
    std::string native_os_name_ = os_name();
};

TEST_F(Settings, NoFileGivesTheDefaultsAtStartUpAndAtEveryReload) {
    testing::CoutCapture output;
    init_settings_at_startup();
    expect_all_defaults();
    // Without this change the second check would pass even if the reload did nothing.
    API_CONFIG["model_name"] = "changed in memory";
    reload_config();
    expect_all_defaults();
    EXPECT_EQ(output.lines(), (std::vector<std::string>{kNoFileLine, kNoFileLine}));
    // Two loads but one entry: the start-up load sets the switch, to the default false, and a
    // reload leaves it alone.
    EXPECT_EQ(recorder_->failsafe_calls, std::vector<bool>{false});
    EXPECT_EQ(startup_values().move_duration, 0.1);
    EXPECT_EQ(startup_values().default_max_iterations, 15);
}

TEST_F(Settings, TheRunReportIsOnByDefaultAndTheShippedFileHoldsTheDefaults) {
    EXPECT_EQ(DEFAULT_CONFIG["report_config"], Json::parse(R"({"enabled": true, "directory": "runs", "keep": 20})"));
    // Ties the shipped file to the built-in defaults as a whole: a key added, removed or changed
    // in one must be changed in the other as well.
    EXPECT_EQ(read_json_file(testing::source_tree_file("resources/config.json")), DEFAULT_CONFIG);
}

// One content of config.json and whether a reload accepts it as settings.
struct TopLevelCase {
    const char* text;
    bool loads;  // "成功加载配置文件" rather than "加载配置文件失败"
};

// A file that cannot be used, with no good load before it in the process,
// fails the reload instead of giving the defaults.
TEST_F(Settings, TopLevelThatIsEmptyGivesTheDefaultsAndOneNotAnObjectFails) {
    // Valid JSON that is empty or zero-like ({}, null, false, 0, 0.0, "", []) counts as a file
    // without sections. Values with content that are not objects fail, and so does text that is
    // not one complete JSON value, such as an empty file or an object followed by " x".
    const TopLevelCase cases[] = {
        {"{}", true},   {"null", true},     {"false", true},  {"0", true},         {"0.0", true},
        {"\"\"", true}, {"[]", true},       {"[1, 2]", false}, {"\"text\"", false}, {"5", false},
        {"true", false}, {"{", false},      {"", false},      {"{\"a\": 1} x", false},
    };
    for (const TopLevelCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The case before may have been a good load, which a later unusable file would fall back
        // on instead of throwing. Starting up without a file first puts each case in the same
        // state.
        std::filesystem::remove(directory_.file("config.json"));
        {
            // This capture has a scope of its own so that the missing-file line printed here does
            // not count among the lines of the reload below.
            testing::CoutCapture startup_output;
            init_settings_at_startup();
        }
        write_config(c.text);
        // Emptied so that the check for defaults can only pass if the reload fills the section
        // again.
        API_CONFIG = Json::object();
        testing::CoutCapture output;
        if (c.loads) {
            reload_config();
            expect_all_defaults();
            EXPECT_EQ(output.lines(), std::vector<std::string>{kLoadedLine});
        } else {
            EXPECT_THROW(reload_config(), std::runtime_error);
            // ASSERT rather than EXPECT, because the next line indexes the first element.
            ASSERT_EQ(output.lines().size(), 1u);
            EXPECT_TRUE(output.lines()[0].starts_with("加载配置文件失败: ")) << output.lines()[0];
        }
    }
}

// A half-written file never sends the key to the built-in endpoint: the
// settings of the last good load stay, and a missing file still means the
// defaults.
TEST_F(Settings, AFileThatIsThereButUnusableKeepsTheLastGoodLoad) {
    // The good load that the later reload must fall back on. Its values differ from the defaults
    // in api_config, so keeping them and returning to the defaults can be told apart.
    write_config(R"({"api_config": {"base_url": "http://own.example/v1", "model_name": "mine"}})");
    testing::CoutCapture output;
    init_settings_at_startup();
    // An empty result means that the start-up load could use the file.
    EXPECT_FALSE(settings_file_unusable_at_startup());
    // Cut off after a comma. The text is 52 characters long, so the error below is reported at
    // column 53, just past the end, where the next key should begin.
    write_config(R"({"api_config": {"base_url": "http://own.example/v2",)");
    reload_config();
    // The address ends in v1, not v2: nothing of the broken file is taken over, not even the part
    // that could be read.
    EXPECT_EQ(API_CONFIG, Json::parse(R"({"base_url": "http://own.example/v1", "model_name": "mine"})"));
    EXPECT_EQ(EXECUTION_CONFIG, DEFAULT_CONFIG["execution_config"]);
    const std::string absolute = absolute_path("config.json");
    // The reload prints two lines, the error and then the notice that the earlier settings stay in
    // use. Only the notice gives the absolute path.
    EXPECT_EQ(output.lines(),
              (std::vector<std::string>{kLoadedLine,
                                        "加载配置文件失败: 文件不是有效的JSON（第1行第53列附近）: config.json",
                                        "配置文件无法使用，沿用本进程上次成功加载的配置: " + absolute}));

    // Absent is not the same as unusable: with the file gone the last good load is dropped as
    // well, and the defaults apply.
    std::filesystem::remove(directory_.file("config.json"));
    reload_config();
    expect_all_defaults();
}

// The state of config.json is made by a function because one case needs a folder under that name
// instead of a file.
struct UnusableFileCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* error;
};

TEST_F(Settings, WithoutAGoodLoadAnUnusableFileFailsTheReloadNamingFileAndError) {
    // The positions can be counted off. In {"a": 1,} the closing brace, found where a key should
    // follow the comma, is the 9th character. In the second case the stray ] is the 8th character
    // of the third line, after two spaces, "b", a colon and a space.
    const UnusableFileCase cases[] = {
        {"stray comma", [](const std::filesystem::path& file) { testing::write_file(file, R"({"a": 1,})"); },
         "文件不是有效的JSON（第1行第9列附近）: config.json"},
        // Lines and columns as an editor shows them: a Chinese character is one column.
        {"later line",
         [](const std::filesystem::path& file) { testing::write_file(file, "{\n  \"名称\": \"值\",\n  \"b\": ]\n}"); },
         "文件不是有效的JSON（第3行第8列附近）: config.json"},
        {"a folder", [](const std::filesystem::path& file) { std::filesystem::create_directory(file); },
         "无法读取 config.json: 这是一个文件夹，不是文件"},
    };
    for (const UnusableFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case ends with a mended file, and the folder case needs the name to be
        // free. remove_all also copes with a folder, which the removal further down relies on.
        std::filesystem::remove_all(directory_.file("config.json"));
        c.make(directory_.file("config.json"));
        testing::CoutCapture output;
        init_settings_at_startup();
        // Starting up with an unusable file does not throw; it gives the defaults and keeps the
        // reason for later. From the second case on a good reload came before, and the start-up
        // load does not fall back on it.
        expect_all_defaults();
        const std::string named = "配置文件 " + absolute_path("config.json") + " 无法读取或解析: " + c.error;
        // Must hold before the optional is dereferenced on the next line.
        ASSERT_TRUE(settings_file_unusable_at_startup());
        EXPECT_EQ(*settings_file_unusable_at_startup(), named);
        try {
            reload_config();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // Only the beginning is compared, so the reload may add further text after the path
            // and the error.
            EXPECT_TRUE(std::string(e.what()).starts_with(named)) << e.what();
        }
        // Mended, it is used at once.
        std::filesystem::remove_all(directory_.file("config.json"));
        write_config(R"({"api_config": {"model_name": "mended"}})");
        reload_config();
        EXPECT_EQ(API_CONFIG, Json::parse(R"({"model_name": "mended"})"));
    }
}

TEST_F(Settings, PresentSectionIsTakenWholeAndNonObjectSectionCountsAsMissing) {
    // Holds a partial section, two sections of the wrong kind (an array and a number), a section
    // name the settings do not know, and leaves the others out.
    write_config(R"({"api_config": {"model_name": "m2", "extra": 1}, "ai_config": [1], "execution_config": 7,
                    "unknown": {"x": 1}})");
    testing::CoutCapture output;
    reload_config();
    EXPECT_EQ(API_CONFIG, Json::parse(R"({"model_name": "m2", "extra": 1})"));
    // Sections are replaced, not merged key by key: base_url exists in no section of this file, so
    // it is gone rather than filled in from the defaults.
    EXPECT_FALSE(API_CONFIG.contains("base_url"));
    EXPECT_EQ(AI_CONFIG, DEFAULT_CONFIG["ai_config"]);
    EXPECT_EQ(EXECUTION_CONFIG, DEFAULT_CONFIG["execution_config"]);
    EXPECT_EQ(SCREENSHOT_CONFIG, DEFAULT_CONFIG["screenshot_config"]);
    EXPECT_EQ(MOUSE_CONFIG, DEFAULT_CONFIG["mouse_config"]);
    // Wrong kinds of section and unknown names are passed over without a message; only the success
    // line appears.
    EXPECT_EQ(output.lines(), std::vector<std::string>{kLoadedLine});
}

TEST_F(Settings, ReloadPicksUpEditsButStartUpValuesStay) {
    // Each value here differs from the second version of the file below, so every check shows
    // which of the two loads it came from.
    write_config(R"({"api_config": {"model_name": "first"},
                    "mouse_config": {"move_duration": 0.3, "failsafe": true},
                    "execution_config": {"default_max_iterations": 4}})");
    testing::CoutCapture output;
    init_settings_at_startup();
    EXPECT_EQ(API_CONFIG["model_name"], "first");
    EXPECT_EQ(recorder_->failsafe_calls, std::vector<bool>{true});
    EXPECT_EQ(startup_values().move_duration, 0.3);
    EXPECT_EQ(startup_values().default_max_iterations, 4);

    write_config(R"({"api_config": {"model_name": "second"},
                    "mouse_config": {"move_duration": 0.9, "failsafe": false},
                    "execution_config": {"default_max_iterations": 40}})");
    reload_config();
    EXPECT_EQ(API_CONFIG["model_name"], "second");
    // The section follows the file (0.9) while startup_values() keeps what was read at start-up
    // (0.3). Code that needs the edited value has to read the section.
    EXPECT_EQ(MOUSE_CONFIG["move_duration"], 0.9);
    // Still a single entry, although the file now says false: a reload does not set the switch
    // again.
    EXPECT_EQ(recorder_->failsafe_calls, std::vector<bool>{true});
    EXPECT_EQ(startup_values().move_duration, 0.3);
    EXPECT_EQ(startup_values().default_max_iterations, 4);

    // A file that goes away and comes back is picked up again.
    std::filesystem::remove(directory_.file("config.json"));
    reload_config();
    expect_all_defaults();
    write_config(R"({"api_config": {"model_name": "third"}})");
    reload_config();
    EXPECT_EQ(API_CONFIG["model_name"], "third");
    // One line per load, in order: start-up, edited file, missing file, file back again.
    EXPECT_EQ(output.lines(), (std::vector<std::string>{kLoadedLine, kLoadedLine, kNoFileLine, kLoadedLine}));
}

struct StartupKeyCase {
    const char* config;
    const char* named;  // what the error text must name
};

TEST_F(Settings, MissingOrWrongStartUpKeyStopsWithItsName) {
    // A section is taken whole, so leaving a key out of mouse_config makes it missing rather than
    // default. With both keys absent the error names failsafe, which is therefore checked before
    // move_duration. 1.5 and null are no integers, and "yes" is no flag. desktop_backend may be
    // left out, but an unknown name or a value that is not text is refused.
    const StartupKeyCase cases[] = {
        {R"({"mouse_config": {"move_duration": 0.1}})", "failsafe"},
        {R"({"mouse_config": {"failsafe": false}})", "move_duration"},
        {R"({"mouse_config": {}})", "failsafe"},
        {R"({"execution_config": {"max_visual_model_iterations": 80}})", "default_max_iterations"},
        {R"({"mouse_config": {"move_duration": 0.1, "failsafe": "yes"}})", "failsafe"},
        {R"({"mouse_config": {"move_duration": "fast", "failsafe": true}})", "move_duration"},
        {R"({"execution_config": {"default_max_iterations": 1.5}})", "default_max_iterations"},
        {R"({"execution_config": {"default_max_iterations": null}})", "default_max_iterations"},
        {R"({"execution_config": {"default_max_iterations": 4, "desktop_backend": "kde"}})", "desktop_backend"},
        {R"({"execution_config": {"default_max_iterations": 4, "desktop_backend": true}})", "desktop_backend"},
    };
    for (const StartupKeyCase& c : cases) {
        SCOPED_TRACE(c.config);
        write_config(c.config);
        testing::CoutCapture output;
        try {
            // One recorder serves all the cases, and it must still be empty after the loop. The
            // case with failsafe true and move_duration "fast" matters most here: a valid switch
            // is not set when a later key is wrong.
            init_settings_at_startup();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
    // Nothing is applied from a file that cannot start the program.
    EXPECT_TRUE(recorder_->failsafe_calls.empty());
}

TEST_F(Settings, MoveDurationOutsideZeroToTenSecondsStopsNamingTheKey) {
    struct Case {
        const char* value;
        bool accepted;
    };
    // Both limits belong to the range, and whole numbers are accepted like decimals. 10.001 and
    // -0.1 lie just outside it.
    const Case cases[] = {{"0", true},      {"10", true},      {"10.0", true},   {"2.5", true},
                          {"-0.1", false},  {"10.001", false}, {"1e9", false},   {"-1e300", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The value is spliced in as raw JSON text, so 10 and 10.0 reach the parser as written.
        // failsafe has to be present, or the error would name that key instead.
        write_config(std::string(R"({"mouse_config": {"failsafe": false, "move_duration": )") + c.value + "}}");
        testing::CoutCapture output;
        if (c.accepted) {
            EXPECT_NO_THROW(init_settings_at_startup());
            EXPECT_EQ(startup_values().move_duration, std::stod(c.value));
            continue;
        }
        try {
            init_settings_at_startup();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // The message shows the parsed number, not the text of the file, so the expectation
            // sends the value through the same parser and formatter. 1e9 need not appear as "1e9".
            EXPECT_EQ(std::string(e.what()), std::string("配置文件的 mouse_config.move_duration 必须在0到10之间，当前为 ") +
                                                 format_value(Json::parse(c.value)));
        }
    }
}

// Wraps a call whose result is dropped, as only the complete error text matters.
struct LookupCase {
    const char* name;
    std::function<void()> lookup;
    const char* failure;
};

TEST_F(Settings, LookupsNameTheSectionAndKeyThatFail) {
    // The reload accepts all of these values; their kind is checked only when a key is looked up.
    // screenshot_config replaces the default section whole, which is why output_path is missing
    // below.
    write_config(R"({"screenshot_config": {"max_png": "big", "optimize_for_speed": 1, "input_path": 7},
                     "api_config": {"model_name": null}})");
    reload_config();
    // A key whose value is null is present, and setting() returns the null. Only an absent key is
    // an error.
    EXPECT_EQ(setting("api_config", "model_name"), Json(nullptr));
    // The file has no execution_config or mouse_config, so these two come from the defaults.
    EXPECT_EQ(setting_integer("execution_config", "max_visual_model_iterations"), 80);
    EXPECT_EQ(setting_number("mouse_config", "move_duration"), 0.1);
    // The typed lookups report an absent key as missing, with the same wording as setting(), and
    // complain about the kind only when there is a value.
    const LookupCase cases[] = {
        {"missing", [] { setting("api_config", "base_url"); }, "配置文件的 api_config 缺少键 base_url"},
        {"not text", [] { setting_text("screenshot_config", "input_path"); },
         "配置文件的 screenshot_config.input_path 必须是文本"},
        {"not a flag", [] { setting_flag("screenshot_config", "optimize_for_speed"); },
         "配置文件的 screenshot_config.optimize_for_speed 必须是 true 或 false"},
        {"not an integer", [] { setting_integer("screenshot_config", "max_png"); },
         "配置文件的 screenshot_config.max_png 必须是整数"},
        {"missing, typed", [] { setting_number("screenshot_config", "output_path"); },
         "配置文件的 screenshot_config 缺少键 output_path"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.lookup();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.failure);
        }
    }
}

TEST_F(Settings, PackagedMacAppResolvesRelativeScreenshotPaths) {
    // The settings file and a screenshot lie in the bundle; the working directory is elsewhere.
    testing::TemporaryDirectory bundle_root;
    // Built the way the lookup builds it from the executable path, on every system.
    const std::string resources = bundle_root.path().string() + "/A.app/Contents/Resources";
    // This is the only picture in the bundle, so the input path of the first case is found there
    // and its output path is not.
    testing::write_file(resources + "/imgs/screen.png", "png");
    // Both overrides are needed: the system must be macOS, which is named Darwin here, and the
    // executable must lie inside an .app bundle.
    set_os_name("Darwin");
    set_process_location(ProcessLocation{bundle_root.path().string() + "/A.app/Contents/MacOS/A",
                                         directory_.path().string()});
    // Start-up and reload both print these two lines; the path fix-up lines come after them at
    // start-up only.
    const std::vector<std::string> load_lines = {
        "检测到Mac App环境，使用资源包中的配置文件: " + resources + "/config.json",
        "成功加载配置文件: " + resources + "/config.json",
    };

    // "{R}" stands for the bundle's resource directory, known only at run time. A null
    // expected_output means the key must not exist after the load.
    struct MacCase {
        const char* config;
        const char* expected_input;
        const char* expected_output;
        std::vector<std::string> fix_up_lines;
    };
    const MacCase cases[] = {
        // Found in the bundle, and not found (written back unchanged, still announced).
        {R"({"screenshot_config": {"input_path": "imgs/screen.png", "output_path": "imgs/screen_label.png"}})",
         "{R}/imgs/screen.png", "imgs/screen_label.png",
         {"Mac App环境，修改输入路径为: {R}/imgs/screen.png", "Mac App环境，修改输出路径为: imgs/screen_label.png"}},
        // Absolute paths are left alone without a message; a missing key is not added.
        {R"({"screenshot_config": {"input_path": "/abs/in.png"}})", "/abs/in.png", nullptr, {}},
    };
    // Replaces the first "{R}" only, which is enough because no text in the table holds more than
    // one.
    auto with_resources = [&](std::string text) {
        std::size_t pos = text.find("{R}");
        return pos == std::string::npos ? text : text.replace(pos, 3, resources);
    };
    for (const MacCase& c : cases) {
        SCOPED_TRACE(c.config);
        testing::write_file(resources + "/config.json", c.config);

        testing::CoutCapture startup_output;
        init_settings_at_startup();
        std::vector<std::string> expected_lines = load_lines;
        for (const std::string& line : c.fix_up_lines) expected_lines.push_back(with_resources(line));
        EXPECT_EQ(startup_output.lines(), expected_lines);
        EXPECT_EQ(SCREENSHOT_CONFIG["input_path"], with_resources(c.expected_input));
        if (c.expected_output) {
            EXPECT_EQ(SCREENSHOT_CONFIG["output_path"], with_resources(c.expected_output));
        } else {
            EXPECT_FALSE(SCREENSHOT_CONFIG.contains("output_path"));
        }

        // Emptied so that the resolved path checked below must come from the reload and not from
        // the start-up load.
        SCREENSHOT_CONFIG = Json::object();
        testing::CoutCapture reload_output;
        reload_config();
        // The reload resolves the paths again, as the next check shows, but does not announce it.
        EXPECT_EQ(reload_output.lines(), load_lines);
        EXPECT_EQ(SCREENSHOT_CONFIG["input_path"], with_resources(c.expected_input));
    }
}

// The counterpart to the bundle test: the same kind of relative paths, but no bundle location is
// set, so they are neither rewritten nor mentioned in the output.
TEST_F(Settings, OutsideAPackagedAppPathsStayAsWritten) {
    write_config(R"({"screenshot_config": {"input_path": "imgs/screen.png", "output_path": "out"}})");
    testing::CoutCapture output;
    init_settings_at_startup();
    EXPECT_EQ(SCREENSHOT_CONFIG["input_path"], "imgs/screen.png");
    EXPECT_EQ(SCREENSHOT_CONFIG["output_path"], "out");
    EXPECT_EQ(output.lines(), std::vector<std::string>{kLoadedLine});
}

}  // namespace
}  // namespace tenvik
