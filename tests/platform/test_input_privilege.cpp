// ctest-labels: unit
//
// Input that Windows would drop silently (a non-elevated agent sending to an
// elevated program's window) fails the step instead, with what to do.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/input_privilege.h"

namespace tenvik {
namespace {

// Answers from fields the test sets and notes each question about a window in asked, so a test
// sees both the decision and which window it was based on.
class StandInPrivileges final : public PrivilegeQueries {
public:
    bool agent_elevated() override { return agent; }
    std::optional<WindowOwner> owner_of_window_at(ScreenPoint point) override {
        asked.push_back("window at " + std::to_string(point.x) + "," + std::to_string(point.y));
        return under_point;
    }
    std::optional<WindowOwner> owner_of_foreground_window() override {
        asked.push_back("foreground window");
        return foreground;
    }

    bool agent = false;
    std::optional<WindowOwner> under_point;
    std::optional<WindowOwner> foreground;
    std::vector<std::string> asked;
};

const WindowOwner kElevatedEditor{4321, "regedit.exe", true};
const WindowOwner kPlainEditor{1234, "notepad.exe", false};

// Turns the exception into its text; nullopt means the input may go ahead. A point stands for
// mouse input at that place, no point for keys, which go to the foreground window.
std::optional<std::string> refusal(StandInPrivileges& queries, std::optional<ScreenPoint> point) {
    try {
        refuse_input_the_system_would_drop(queries, point);
        return std::nullopt;
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

// Refusal needs both an elevated target and an agent that is not. An unknown owner lets the input
// through.
TEST(InputPrivilege, OnlyAnElevatedTargetOfAnAgentThatIsNotElevatedIsRefused) {
    struct Case {
        const char* name;
        bool agent_elevated;
        std::optional<WindowOwner> target;
        bool refused;
    };
    const Case cases[] = {
        {"elevated target, plain agent", false, kElevatedEditor, true},
        {"elevated target, elevated agent", true, kElevatedEditor, false},
        {"plain target", false, kPlainEditor, false},
        {"no window or a process that cannot be asked", false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // Every row runs once for the pointer and once for the keys.
        for (std::optional<ScreenPoint> point : {std::optional<ScreenPoint>(ScreenPoint{640, 360}),
                                                 std::optional<ScreenPoint>()}) {
            // A new object per pass starts with an empty record and no owners. Since the target is
            // set for one kind of window alone, asking about the wrong one would find no owner and
            // miss the refusal.
            StandInPrivileges queries;
            queries.agent = c.agent_elevated;
            (point ? queries.under_point : queries.foreground) = c.target;
            EXPECT_EQ(refusal(queries, point).has_value(), c.refused) << c.name << (point ? " (pointer)" : " (keys)");
            // Exactly one question, about the right window. This holds for the elevated agent too,
            // so returning early before asking would fail here.
            EXPECT_EQ(queries.asked, std::vector<std::string>{point ? "window at 640,360" : "foreground window"})
                << c.name;
        }
    }
}

TEST(InputPrivilege, TheRefusalNamesTheProgramTheInputAndWhatToDo) {
    StandInPrivileges queries;
    queries.under_point = kElevatedEditor;
    // An unknown program name is left out of the text along with its space: "进程 99" instead of "进程
    // 4321 regedit.exe".
    queries.foreground = WindowOwner{99, "", true};
    // Mouse and keyboard refusals differ in the word for the input, 鼠标 here and 键盘 below. The
    // point itself does not appear in the text.
    EXPECT_EQ(refusal(queries, ScreenPoint{1, 2}),
              "目标窗口属于以管理员身份运行的程序（进程 4321 regedit.exe），本程序未以管理员身份运行，"
              "Windows会丢弃发往该窗口的鼠标输入。请以管理员身份运行本程序，或以普通权限运行目标程序。");
    EXPECT_EQ(refusal(queries, std::nullopt),
              "目标窗口属于以管理员身份运行的程序（进程 99），本程序未以管理员身份运行，"
              "Windows会丢弃发往该窗口的键盘输入。请以管理员身份运行本程序，或以普通权限运行目标程序。");
}

}  // namespace
}  // namespace tenvik
