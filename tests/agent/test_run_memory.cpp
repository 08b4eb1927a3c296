// ctest-labels: unit
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/run_memory.h"

namespace tenvik {
namespace {

// Feeds TargetMemory scripted sequences of reply targets and checks after each reply whether the
// memory was wiped, then checks the prompt text StepHistory builds from its entries. Each case
// pairs targets and wipes by index, so wipes needs an entry for every target.
struct MemoryCase {
    const char* name;
    std::vector<Json> targets;
    std::vector<bool> wipes;  // per reply: does this reply wipe the memory?
};

// In these cases the wipe comes at the second reply that repeats a remembered target: A,B,A,B
// repeats at replies three and four, so the fourth wipes.
TEST(TargetMemory, WipesWhenTheSameTargetsKeepComingBack) {
    const Json a = Json::array({500, 300});
    const Json b = Json::array({100, 100});
    const Json c = Json::array({200, 200});
    const Json d = Json::array({300, 300});
    const MemoryCase cases[] = {
        {"A,A,A wipes at the third", {a, a, a}, {false, false, true}},
        {"A,B,A,B wipes at the fourth", {a, b, a, b}, {false, false, false, true}},
        {"A,B,C,D,A: A has left the memory of three", {a, b, c, d, a}, {false, false, false, false, false}},
        {"500 equals 500.0", {Json::array({500, 300}), Json::array({500.0, 300}), Json::array({500, 300.0})},
         {false, false, true}},
        {"a drag pair does not match its start point",
         {Json::parse("[[100, 100], [200, 200]]"), Json::array({100, 100}), Json::array({100, 100})},
         {false, false, false}},
        {"drag pairs compare point by point",
         {Json::parse("[[100, 100], [200, 200]]"), Json::parse("[[100.0, 100], [200, 200.0]]"),
          Json::parse("[[100, 100], [200, 200]]")},
         {false, false, true}},
        {"only the first two elements count", {Json::array({1, 2, 3}), Json::array({1, 2, 4}), Json::array({1, 2})},
         {false, false, true}},
        {"a number never equals a text", {Json::array({1, 2}), Json::array({"1", 2}), Json::array({1, "2"})},
         {false, false, false}},
        {"after a wipe counting starts afresh", {a, a, a, a, a, a}, {false, false, true, false, false, true}},
    };
    for (const MemoryCase& c : cases) {
        // A fresh memory for each case, or targets left by the previous one would count as
        // repeats.
        TargetMemory memory;
        for (std::size_t i = 0; i < c.targets.size(); ++i) {
            // The reply number in the message counts from 0, so "reply 2" is the third target.
            EXPECT_EQ(memory.note(c.targets[i]), c.wipes[i]) << c.name << ", reply " << i;
        }
    }
}

TEST(StepHistory, KeepsTheLatestTenEntriesAndTheLastAction) {
    StepHistory history;
    // The last action is passed in, not stored, and its trailing newline is kept as given.
    EXPECT_EQ(history.text("已点击 (1.0, 2.0)\n"), "之前的AI输出操作为: \n之前已完成的操作为:已点击 (1.0, 2.0)\n");
    // Eleven entries go in, so <0>, the oldest, drops out.
    for (int i = 0; i <= 10; ++i) history.add("<" + std::to_string(i) + ">");
    EXPECT_EQ(history.text("x"), "之前的AI输出操作为: <1><2><3><4><5><6><7><8><9><10>\n之前已完成的操作为:x");
    history.clear();
    history.add("None");
    // An empty entry leaves no trace in the text.
    history.add("");
    EXPECT_EQ(history.text(""), "之前的AI输出操作为: None\n之前已完成的操作为:");
}

}  // namespace
}  // namespace tenvik
