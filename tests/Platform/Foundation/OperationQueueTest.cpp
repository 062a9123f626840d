/*
 * Tests of the operation queue. Each test builds queues and adds block operations that record
 * their names under a shared mutex. It then checks the order, the concurrency limit, cancellation
 * and the lifetime rules the queue must keep. Gate holds a worker at a known point, so a test can
 * look at the queue while a slot is taken. HandedOffOperation models an operation whose start
 * returns before its work ends, so its slot must stay held until it reports itself finished.
 */
#include "support/ClockFixture.h"
#include "support/RunLoopPump.h"

#include "Platform/Foundation/NSOperation.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/Foundation/NSThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class OperationQueueTest : public ManualClockTest {
protected:
    std::mutex lock;
    std::vector<std::string> ran;

    // The block captures this, so the fixture must outlive every run of it. It appends from
    // whatever thread runs the operation, which is why the lock guards ran.
    std::shared_ptr<NSBlockOperation> recording(const std::string& name, long priority = NSOperationQueuePriorityNormal)
    {
        auto op = NSBlockOperation::blockOperationWithBlock([this, name] {
            std::lock_guard guard(lock);
            ran.push_back(name);
        });
        op->setQueuePriority(priority);
        return op;
    }
    // Returns a copy taken under the lock, so assertions compare a stable snapshot while workers
    // may still be appending.
    std::vector<std::string> ranSoFar()
    {
        std::lock_guard guard(lock);
        return ran;
    }
};

// Blocks its worker until released, to hold a slot of the queue.
class Gate {
public:
    void open()
    {
        std::lock_guard guard(m_lock);
        m_open = true;
        m_condition.notify_all();
    }
    // The wait is bounded at five seconds, so a gate never opened fails the test's assertions
    // instead of hanging it. The predicate also covers open having been called before pass.
    void pass()
    {
        std::unique_lock guard(m_lock);
        m_condition.wait_for(guard, std::chrono::seconds(5), [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_condition;
    bool m_open = false;
};

TEST_F(OperationQueueTest, MainQueueRunsOnTheMainThreadByPriorityThenArrival)
{
    auto queue = NSOperationQueue::mainQueue();
    bool onMain = true;
    struct Case {
        const char* name;
        long priority;
    };
    // Expected order: probe, added fourth with priority 10, runs ahead of all. Equal priorities
    // keep arrival order, so normal 1 comes before normal 2 and image 1 before image 2.
    const Case cases[] = {
        { "image 1", NSOperationQueuePriorityVeryLow },
        { "normal 1", NSOperationQueuePriorityNormal },
        { "image 2", NSOperationQueuePriorityVeryLow },
        { "probe", 10 },
        { "high", NSOperationQueuePriorityHigh },
        { "normal 2", NSOperationQueuePriorityNormal },
    };
    for (auto& c : cases) {
        auto op = recording(c.name, c.priority);
        op->setCompletionBlock([&] { onMain = onMain && NSThread::isMainThread(); });
        queue->addOperation(op);
    }
    // The test relies on nothing running until the main run loop is pumped here, so all six are
    // queued before the first is picked.
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return queue->operationCount() == 0; }));
    EXPECT_EQ(ranSoFar(), (std::vector<std::string> { "probe", "high", "normal 1", "normal 2", "image 1", "image 2" }));
    EXPECT_TRUE(onMain);
}

TEST_F(OperationQueueTest, WidthLimitsHowManyRunAtOnce)
{
    for (long width : { 1L, 3L }) {
        SCOPED_TRACE(width);
        auto queue = NSOperationQueue::make();
        queue->setMaxConcurrentOperationCount(width);
        std::atomic<int> running = 0, widest = 0, finished = 0;
        for (int i = 0; i < 9; ++i) {
            queue->addOperationWithBlock([&] {
                int now = ++running;
                int seen = widest.load();
                // Raises widest to now only when now is larger. On failure compare_exchange_weak
                // reloads seen, so the loop ends once widest is at least now.
                while (now > seen && !widest.compare_exchange_weak(seen, now)) { }
                // The short sleep keeps each block running long enough for others to overlap when
                // the width allows it.
                NSThread::sleepForTimeInterval(0.001);
                --running;
                ++finished;
            });
        }
        queue->waitUntilAllOperationsAreFinished();
        EXPECT_EQ(finished.load(), 9);
        EXPECT_EQ(queue->operationCount(), 0u);
        // With width 3 overlap is not forced, so only the upper bound is checked; width 1 must see
        // exactly one.
        EXPECT_LE(widest.load(), width);
        if (width == 1) {
            EXPECT_EQ(widest.load(), 1);
        }
    }
}

TEST_F(OperationQueueTest, CancelledBeforeStartNeverRunsButStillLeavesTheQueue)
{
    auto queue = NSOperationQueue::make();
    queue->setSuspended(true);
    auto kept = recording("kept");
    auto dropped = recording("dropped");
    bool droppedCompleted = false;
    dropped->setCompletionBlock([&] { droppedCompleted = true; });
    queue->addOperation(kept);
    queue->addOperation(dropped);
    // Cancelled while the suspended queue still holds it, so the cancel lands before any start,
    // yet it still counts towards the two.
    dropped->cancel();
    EXPECT_EQ(queue->operationCount(), 2u);
    queue->setSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ranSoFar(), (std::vector<std::string> { "kept" }));
    // A cancelled operation still becomes finished and fires its completion block, which is how it
    // leaves the queue.
    EXPECT_TRUE(dropped->isFinished());
    EXPECT_TRUE(droppedCompleted);
}

TEST_F(OperationQueueTest, CancelAllStopsWaitingOperationsButNotTheRunningOne)
{
    auto queue = NSOperationQueue::make();
    queue->setMaxConcurrentOperationCount(1);
    Gate gate;
    std::atomic<bool> started = false;
    queue->addOperationWithBlock([&] {
        started = true;
        gate.pass();
        std::lock_guard guard(lock);
        ran.push_back("running");
    });
    queue->addOperation(recording("waiting 1"));
    queue->addOperation(recording("waiting 2"));
    // Waits until the first block is inside its body, so the cancel meets one running and two
    // waiting operations, not three waiting.
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return started.load(); }));
    queue->cancelAllOperations();
    // Opened only after cancelling, so the running block is still held at the gate when the cancel
    // arrives and must run to its end.
    gate.open();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ranSoFar(), (std::vector<std::string> { "running" }));
}

// One finished by other means while it waits leaves the queue at once, and
// the order of those left (and of those added after) holds.
TEST_F(OperationQueueTest, WaitingOperationFinishedElsewhereLeavesTheQueue)
{
    auto queue = NSOperationQueue::make();
    queue->setMaxConcurrentOperationCount(1);
    queue->setSuspended(true);
    auto byHand = recording("by hand", NSOperationQueuePriorityHigh);
    queue->addOperation(recording("first"));
    queue->addOperation(byHand);
    queue->addOperation(recording("last"));
    // Started by hand while the queue is suspended, it runs and finishes on this thread, so the
    // count drops from three to two.
    byHand->start();
    EXPECT_EQ(queue->operationCount(), 2u);
    queue->addOperation(recording("high", NSOperationQueuePriorityHigh));
    queue->addOperation(recording("low", NSOperationQueuePriorityLow));
    queue->setSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    // high was added later but runs ahead of the earlier normal ones; first and last keep their
    // arrival order, and low runs last.
    EXPECT_EQ(ranSoFar(), (std::vector<std::string> { "by hand", "high", "first", "last", "low" }));
}

TEST_F(OperationQueueTest, DependenciesHoldAnOperationUntilTheyFinish)
{
    auto main = NSOperationQueue::mainQueue();
    auto worker = NSOperationQueue::make();
    auto first = recording("first");
    auto second = recording("second", NSOperationQueuePriorityVeryHigh);
    auto third = recording("third", NSOperationQueuePriorityVeryHigh);
    second->addDependency(first);
    third->addDependency(second);
    EXPECT_FALSE(second->isReady());
    // Across queues: the dependent waits on the main queue for work on a worker queue.
    worker->setSuspended(true);
    main->addOperation(third);
    // second is added before first, so only the dependency, not arrival, makes first run first on
    // the worker queue.
    worker->addOperation(second);
    worker->addOperation(first);
    // With the worker queue suspended, draining the main loop shows third cannot start, despite
    // VeryHigh priority, while second is unfinished.
    drainMainRunLoop();
    EXPECT_TRUE(ranSoFar().empty());
    worker->setSuspended(false);
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return main->operationCount() == 0 && worker->operationCount() == 0; }));
    EXPECT_EQ(ranSoFar(), (std::vector<std::string> { "first", "second", "third" }));
}

// Works like a network request: start hands the work to another thread and
// returns; the operation says when it has finished.
class HandedOffOperation : public NSOperation {
public:
    HandedOffOperation(Gate& gate, std::function<void()> done)
        : m_gate(gate)
        , m_done(std::move(done))
    {
    }
    bool isConcurrent() const override { return true; }
    // If cancelled before start, it only marks itself finished and hands no work on.
    void start() override
    {
        if (isCancelled()) {
            setFinished(true);
            return;
        }
        setExecuting(true);
        // The detached thread captures self from protect so it can keep using the operation after
        // start returns. setFinished there is what ends the operation and frees its slot.
        std::thread([self = protect<HandedOffOperation>()] {
            self->m_gate.pass();
            self->m_done();
            self->setFinished(true);
        }).detach();
    }

private:
    // Held by reference: the Gate must outlive the thread's pass, which the test ensures by
    // waiting for the queue before the Gate goes out of scope.
    Gate& m_gate;
    std::function<void()> m_done;
};

TEST_F(OperationQueueTest, ConcurrentOperationHoldsItsSlotUntilItFinishes)
{
    auto queue = NSOperationQueue::make();
    queue->setMaxConcurrentOperationCount(1);
    Gate gate;
    auto handedOff = std::make_shared<HandedOffOperation>(gate, [this] {
        std::lock_guard guard(lock);
        ran.push_back("handed-off work");
    });
    queue->addOperation(handedOff);
    queue->addOperation(recording("next"));
    // Once executing, start has returned but the work waits at the gate, so nothing is recorded
    // yet.
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return handedOff->isExecuting(); }));
    EXPECT_TRUE(ranSoFar().empty());
    // Both are still counted: the handed-off one is executing, and next is waiting for the only
    // slot.
    EXPECT_EQ(queue->operationCount(), 2u);
    gate.open();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(handedOff->isFinished());
    // The next one started only once the handed-off work was over: a slot let
    // go at start would have run it while that work waited at the gate.
    EXPECT_EQ(ranSoFar(), (std::vector<std::string> { "handed-off work", "next" }));
}

TEST_F(OperationQueueTest, SuspendedQueueCollectsAndRunsOnResume)
{
    auto main = NSOperationQueue::mainQueue();
    main->setSuspended(true);
    main->addOperation(recording("held"));
    // With the main queue suspended, draining the loop must run nothing and leave the operation
    // counted.
    drainMainRunLoop();
    EXPECT_TRUE(ranSoFar().empty());
    EXPECT_EQ(main->operationCount(), 1u);
    main->setSuspended(false);
    drainMainRunLoop();
    EXPECT_EQ(ranSoFar(), (std::vector<std::string> { "held" }));
}

TEST_F(OperationQueueTest, QueueLetGoOfAtOnceStillRunsItsWork)
{
    std::weak_ptr<NSOperationQueue> running, suspended;
    {
        auto queue = NSOperationQueue::make();
        queue->setMaxConcurrentOperationCount(1);
        queue->addOperation(recording("one"));
        queue->addOperation(recording("two"));
        // Only a weak pointer survives the scope, so the test expects the queue to keep itself
        // alive until its two operations have run.
        running = queue;
    }
    {
        // A suspended queue would never run its work: it goes with its last owner.
        auto queue = NSOperationQueue::make();
        queue->setSuspended(true);
        queue->addOperation(recording("never"));
        suspended = queue;
    }
    EXPECT_TRUE(suspended.expired());
    // Pumps until both operations have recorded and the running queue has expired.
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return ranSoFar().size() == 2 && running.expired(); }));
    EXPECT_EQ(ranSoFar(), (std::vector<std::string> { "one", "two" }));
}

TEST_F(OperationQueueTest, CompletionBlockRunsOnceAndIsReleased)
{
    auto queue = NSOperationQueue::make();
    auto op = recording("op");
    std::atomic<int> completions = 0;
    // The block holds the operation, as completion blocks often do.
    op->setCompletionBlock([&completions, op] { ++completions; });
    std::weak_ptr<NSOperation> weak = op;
    queue->addOperation(op);
    op->waitUntilFinished();
    queue->waitUntilAllOperationsAreFinished();
    // After the test drops its handle, only the completion block's capture and the worker's
    // reference remain. weak expires only once the block is released, which breaks the cycle
    // between operation and block.
    op.reset();
    EXPECT_EQ(completions.load(), 1);
    // The worker that ran it lets go of it just after.
    EXPECT_TRUE(pumpMainRunLoopUntil([&] { return weak.expired(); }));
}

}  // namespace
