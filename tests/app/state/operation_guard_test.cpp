// The busy flag and the cancellation slot: begin, stop and release in every order, races for the
// flag, and the release on every path an operation can end by.

#include "app/state/operation_guard.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zelvora {
namespace {

enum class Op {
    Begin,        // begin_operation; `ok`: granted
    TakeFlag,     // take_busy_flag; `ok`: granted
    Stop,         // stop_files; `ok`: its answer
    Release,      // the operation guard ends
    ReleaseFlag,  // the direct guard ends
};

// One action, its expected answer, and the flag, slot and token states observed right after it.
struct Step {
    Op op;
    bool ok;
    // Observed afterwards.
    bool busy;
    bool slot_holds_token;
    bool operation_cancelled;  // the running operation's token (false when none runs)
};

struct Sequence {
    std::string_view name;
    std::vector<Step> steps;
};

// Drives one LauncherState through Op values. It holds at most one guard of each kind in an
// optional, and resetting the optional ends that guard.
class GuardMachine {
public:
    bool apply(Op op) {
        switch (op) {
            case Op::Begin: {
                // A refusal must carry the busy text. A granted guard is moved into `operation` so
                // it outlives this case's scope.
                auto guard = begin_operation(state);
                if (!guard) {
                    EXPECT_EQ(guard.error(), kBusyText);
                    return false;
                }
                operation.emplace(std::move(guard).value());
                return true;
            }
            case Op::TakeFlag: {
                auto guard = take_busy_flag(state);
                if (!guard) {
                    EXPECT_EQ(guard.error(), kBusyText);
                    return false;
                }
                direct.emplace(std::move(guard).value());
                return true;
            }
            // Stop's answer is cancel_operation's result. In the sequences it is true only while a
            // token sits in the slot.
            case Op::Stop: return state.cancel_operation();
            case Op::Release: operation.reset(); return true;
            case Op::ReleaseFlag: direct.reset(); return true;
        }
        // Reached only for a value outside the enum.
        return false;
    }

    LauncherState state{"/config/game-folder.json", "/games/l2"};
    std::optional<OperationGuard> operation;
    std::optional<BusyFlagGuard> direct;
};

// After every step the table checks the busy flag, the slot and the running operation's token. A
// direct flag taker leaves the slot empty, so Stop finds nothing to cancel.
TEST(OperationGuardTest, BusyFlagAndSlotFollowEachSequence) {
    using enum Op;
    const Sequence sequences[] = {
        {"stop while idle changes nothing", {{Stop, false, false, false, false}}},
        {"begin then release", {{Begin, true, true, true, false}, {Release, true, false, false, false}}},
        {"stop twice, then release; the next operation starts uncancelled",
         {{Begin, true, true, true, false},
          {Stop, true, true, true, true},
          {Stop, true, true, true, true},
          {Release, true, false, false, false},
          {Stop, false, false, false, false},
          {Begin, true, true, true, false}}},
        {"a second operation is refused and leaves the first stoppable",
         {{Begin, true, true, true, false},
          {Begin, false, true, true, false},
          {TakeFlag, false, true, true, false},
          {Stop, true, true, true, true},
          {Release, true, false, false, false}}},
        {"a direct taker is not stoppable and keeps operations out",
         {{TakeFlag, true, true, false, false},
          {Stop, false, true, false, false},
          {Begin, false, true, false, false},
          {TakeFlag, false, true, false, false},
          {ReleaseFlag, true, false, false, false},
          {Begin, true, true, true, false}}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(std::string(sequence.name));
        GuardMachine machine;
        for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step& step = sequence.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            EXPECT_EQ(machine.apply(step.op), step.ok);
            EXPECT_EQ(machine.state.busy_flag().load(), step.busy);
            EXPECT_EQ(machine.state.has_cancellation(), step.slot_holds_token);
            // The && gives false when no operation is held, which matches the table's "false when
            // none runs".
            EXPECT_EQ(machine.operation && machine.operation->stop_requested(), step.operation_cancelled);
        }
    }
}

// Sixteen threads in each of 20 rounds. Even threads try begin_operation and odd threads try
// take_busy_flag. The start latch releases them together, and the tried latch keeps a winner
// holding its guard until all have tried, so nobody can win after an early release.
TEST(OperationGuardTest, ExactlyOneOfManyRacingCallersWins) {
    constexpr int kThreads = 16;
    for (int round = 0; round < 20; ++round) {
        LauncherState state("/config/game-folder.json", "/games/l2");
        std::latch start(kThreads);
        std::latch tried(kThreads);
        std::vector<std::optional<OperationGuard>> operations(kThreads);
        std::vector<std::optional<BusyFlagGuard>> directs(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                if (i % 2 == 0) {
                    if (auto guard = begin_operation(state)) operations[i].emplace(std::move(guard).value());
                } else {
                    if (auto guard = take_busy_flag(state)) directs[i].emplace(std::move(guard).value());
                }
                tried.arrive_and_wait();  // winners hold their guard until everyone has tried
            });
        }
        // Joining first makes each thread's write to its own index visible before the count.
        for (std::thread& thread : threads) thread.join();
        int winners = 0;
        for (int i = 0; i < kThreads; ++i) winners += operations[i].has_value() + directs[i].has_value();
        EXPECT_EQ(winners, 1);
        // Clearing destroys the winning guard, after which the flag and the slot must both be
        // free.
        operations.clear();
        directs.clear();
        EXPECT_FALSE(state.busy_flag().load());
        EXPECT_FALSE(state.has_cancellation());
    }
}

TEST(OperationGuardTest, ReleasesOnEveryWayAnOperationEnds) {
    LauncherState state("/config/game-folder.json", "/games/l2");
    const auto expect_idle = [&] {
        EXPECT_FALSE(state.busy_flag().load());
        EXPECT_FALSE(state.has_cancellation());
    };

    // An operation that fails returns its error text and drops the guard on the way out.
    const auto failing = [&]() -> Result<int> {
        auto guard = begin_operation(state);
        if (!guard) return fail(guard.error());
        return fail("Спочатку перевірте файли.");
    };
    EXPECT_FALSE(failing().ok());
    expect_idle();

    // A task that is dropped before it runs drops the guard it owns.
    {
        auto guard = begin_operation(state);
        ASSERT_TRUE(guard.ok());
        // The guard lives in a shared_ptr captured by the task. Resetting the task destroys the
        // capture, its last owner, which releases.
        auto task = std::make_unique<std::function<void()>>(
            [owned = std::make_shared<OperationGuard>(std::move(guard).value())] {});
        EXPECT_TRUE(state.busy_flag().load());
        task.reset();
    }
    expect_idle();

    // A guard moved on (into a task's result) releases once, when the last owner ends.
    {
        auto guard = begin_operation(state);
        ASSERT_TRUE(guard.ok());
        // After the move, the emptied guard releases nothing; only the optional's guard releases,
        // once, at the end of the block.
        std::optional<OperationGuard> moved(std::move(guard).value());
        EXPECT_TRUE(state.busy_flag().load());
        EXPECT_TRUE(state.has_cancellation());
    }
    expect_idle();
}

TEST(OperationGuardTest, TokensHandedToTheWorkSeeTheStopAndOutliveTheRelease) {
    LauncherState state("/config/game-folder.json", "/games/l2");
    std::stop_token work_token;
    {
        auto guard = begin_operation(state);
        ASSERT_TRUE(guard.ok());
        // token() gives a stop_token tied to the guard's stop state. This copy keeps reporting the
        // stop after the guard and the slot are gone.
        work_token = guard->token();
        EXPECT_FALSE(work_token.stop_requested());
        EXPECT_TRUE(state.cancel_operation());
        EXPECT_TRUE(work_token.stop_requested());
    }
    // Releasing drops the slot's handle without cancelling anything new; the work's clone keeps
    // answering what happened.
    EXPECT_TRUE(work_token.stop_requested());

    // A new operation gets a fresh stop state, so the earlier stop does not carry over.
    auto next = begin_operation(state);
    ASSERT_TRUE(next.ok());
    EXPECT_FALSE(next->token().stop_requested());
}

TEST(OperationGuardTest, ALeftoverSlotTokenIsReplacedWithoutBeingCancelled) {
    LauncherState state("/config/game-folder.json", "/games/l2");
    std::stop_source leftover;
    // A token placed in the slot before any operation runs. begin_operation replaces it instead of
    // sharing or cancelling it.
    state.put_cancellation(leftover);
    {
        auto guard = begin_operation(state);
        ASSERT_TRUE(guard.ok());
        EXPECT_TRUE(state.cancel_operation());
        EXPECT_TRUE(guard->stop_requested());
    }
    // The stop reached only the new operation, and its release emptied the slot.
    EXPECT_FALSE(leftover.stop_requested());
    EXPECT_FALSE(state.has_cancellation());
}

}  // namespace
}  // namespace zelvora
