// ctest-labels: unit
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/text_form.h"
#include "model/step_reply.h"

namespace tenvik {
namespace {

// One string covers the values and the kinds of all six members: a boolean shows as True, the text
// as 'True', and null as None. The expected strings below depend on this order.
std::string members_text_form(const MathResponse& r) {
    return to_text_form(Json::array({r.current_status, r.whether_completed, r.element_info, r.coordinates, r.action,
                                     r.type_information}));
}

TEST(ReadStepReply, AbsentMembersTakeTheirValues) {
    // An empty object is a valid reply. Without whether_completed the value is 'difficult', which
    // is not "True", so such a reply does not count as completed.
    EXPECT_EQ(members_text_form(read_step_reply(Json::object())), "['未知状态', 'difficult', '未知元素', [0, 0], '未知操作', '']");
}

TEST(ReadStepReply, PresentMembersKeepTheirValueWhateverTheKind) {
    // A member that is present with null is not an absent one: type_information comes out as None
    // here, not as the '' of the test above.
    Json reply = Json::parse(R"({"type_information": null, "whether_completed": true, "coordinates": [[1, 2], [3, 4.5]],
        "current_status": "进行中", "action": "click", "element_info": 7})");
    EXPECT_EQ(members_text_form(read_step_reply(reply)), "['进行中', True, 7, [[1, 2], [3, 4.5]], 'click', None]");
}

// Only the text "True" ends a run; the JSON value true and "true" are something else.
TEST(ReadStepReply, CompletionIsOnlyTheTextTrue) {
    for (const char* reply : {R"({"whether_completed": true})", R"({"whether_completed": "true"})"}) {
        EXPECT_NE(read_step_reply(Json::parse(reply)).whether_completed, Json("True")) << reply;
    }
    EXPECT_EQ(read_step_reply(Json::parse(R"({"whether_completed": "True"})")).whether_completed, Json("True"));
}

TEST(ReadStepReply, NonObjectFailsWithAClearError) {
    // The first case holds no value at all, while the last holds a JSON null; both must throw, as
    // must an array, a number and a text.
    for (const std::optional<Json>& decoded :
         {std::optional<Json>(), std::optional<Json>(Json::array({1, 2})), std::optional<Json>(Json(42)),
          std::optional<Json>(Json("text")), std::optional<Json>(Json(nullptr))}) {
        EXPECT_THROW(read_step_reply(decoded), std::runtime_error);
    }
}

}  // namespace
}  // namespace tenvik
