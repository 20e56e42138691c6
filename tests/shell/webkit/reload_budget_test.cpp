// How often a window reloads its page after its web process ended.

#include "shell/webkit/reload_budget.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zelvora {
namespace {

using namespace std::chrono_literals;

// `ends` and `reloads` pair up by index and must be the same length.
struct Case {
    const char* name;
    std::vector<std::chrono::seconds> ends;  // when the web process ended, from the start
    std::vector<bool> reloads;               // whether each end reloads the page
};

TEST(ReloadBudget, ReloadsEndsFarApartAndGivesUpOnEndsCloseTogether) {
    // At most three reloads fall in any one minute, and refused ends do not count. Ends at 0, 10
    // and 20 reload and 30 is refused. At 60 the end at 0 is a minute old, so one more reloads. At
    // 61 the ends at 10, 20 and 60 still fill the minute.
    const std::vector<Case> cases = {
        {"three ends at once all reload", {0s, 1s, 2s}, {true, true, true}},
        {"a fourth end close to three more does not", {0s, 1s, 2s, 3s}, {true, true, true, false}},
        {"ends minutes apart always reload",
         {0s, 300s, 600s, 900s, 1200s, 1500s},
         {true, true, true, true, true, true}},
        {"once the first end is a minute old, one more reloads",
         {0s, 10s, 20s, 30s, 60s, 61s},
         {true, true, true, false, true, false}},
        {"refused ends do not count against later ones",
         {0s, 1s, 2s, 3s, 4s, 5s, 62s, 63s, 64s, 65s},
         {true, true, true, false, false, false, true, true, true, false}},
        {"a quiet minute gives the whole budget back",
         {0s, 1s, 2s, 200s, 201s, 202s, 203s},
         {true, true, true, true, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh budget for each case, so no case sees another's ends.
        ReloadBudget budget;
        const auto start = std::chrono::steady_clock::time_point{} + 1000h;
        for (std::size_t i = 0; i < c.ends.size(); ++i) {
            EXPECT_EQ(budget.take(start + c.ends[i]), c.reloads[i]) << "end " << i;
        }
    }
}

}  // namespace
}  // namespace zelvora
