/*
 * Tests SharedData, a reference-counted shared worker. getShared hands every caller the same
 * instance while any reference lives, and a fresh one after the last goes. startUpdate records
 * brightness and contrast at once and, given a non-empty job, runs it on the worker's own thread,
 * one job at a time, each exactly once. Later tests drop the last reference while a job waits for
 * the message thread lock, ignores the exit request, holds the worker itself, or races several
 * releasing threads. They check that no worker is freed under its job and that later getShared
 * calls reclaim queued jobs.
 */
#include "processor/tavric/SharedData.h"

#include "GuiTestSupport.h"
#include "Sanitizers.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace kelvane;
using namespace tavric;

using namespace kelvane::testing;

namespace
{
    // Guards against a hang only; no test asserts on how long anything takes.
    constexpr auto hangGuard = std::chrono::seconds (60);

    // Polls done until it holds, returning false once the guard has passed. With pumpMessages set,
    // it serves one pending message per pass and yields only when none was waiting; the
    // message-thread tests need this so the worker's lock request gets served.
    template <typename Predicate>
    bool waitUntil (Predicate&& done, bool pumpMessages = false)
    {
        const auto deadline = std::chrono::steady_clock::now() + hangGuard;

        while (! done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;

            if (! (pumpMessages && dispatchPendingMessage()))
                std::this_thread::yield();
        }

        return true;
    }

    // Lets a set of threads go on together, round after round.
    class SpinBarrier
    {
    public:
        explicit SpinBarrier (int threads) : count (threads) {}

        // False only when the others never came.
        bool arriveAndWait()
        {
            // The round is read before arriving. Once this thread has counted itself, the last
            // arrival may bump the generation at any moment, and a later read would then wait for
            // the round after.
            const int round = generation.load();

            if (++arrived == count)
            {
                // Resetting before bumping means threads released into the next round find the
                // count already at zero.
                arrived = 0;
                ++generation;
                return true;
            }

            return waitUntil ([&] { return generation.load() != round; });
        }

    private:
        const int count;
        std::atomic<int> arrived { 0 };
        std::atomic<int> generation { 0 };
    };

    // A worker counts as idle once its thread has stopped, which lets a test know the thread ended
    // after its last job.
    bool workerIdle (SharedData& worker)
    {
        return ! worker.isThreadRunning();
    }
}

//==============================================================================
TEST (SharedData, OneInstanceServesEveryCallerWhileReferenced)
{
    // While first is held, the same instance comes back, including to eight threads asking at
    // once.
    auto first = SharedData::getShared();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (SharedData::getShared(), first);

    std::vector<std::shared_ptr<SharedData>> seen (8);
    std::vector<std::thread> threads;

    for (auto& slot : seen)
        threads.emplace_back ([&slot] { slot = SharedData::getShared(); });

    for (auto& t : threads)
        t.join();

    for (auto& instance : seen)
        EXPECT_EQ (instance, first);
}

TEST (SharedData, AFreshInstanceFollowsTheLastRelease)
{
    auto first = SharedData::getShared();
    auto second = SharedData::getShared();
    // Records display values that must not carry over to the next instance.
    first->startUpdate (0.3f, -0.2f, {});

    std::weak_ptr<SharedData> old = first;
    first.reset();
    // The instance lives until both references are gone.
    EXPECT_FALSE (old.expired());
    second.reset();
    EXPECT_TRUE (old.expired());

    auto fresh = SharedData::getShared();
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (fresh->brightness.load(), 0.0f);
    EXPECT_EQ (fresh->contrast.load(), 0.0f);
    EXPECT_EQ (fresh->getThreadName(), "KelvaneGraphicUpdate");
}

TEST (SharedData, AnEmptyJobOnlyRecordsTheDisplayValues)
{
    auto worker = SharedData::getShared();
    // With an empty job no thread starts, yet the values are still stored.
    worker->startUpdate (0.25f, -0.5f, {});

    EXPECT_FALSE (worker->isThreadRunning());
    EXPECT_EQ (worker->brightness.load(), 0.25f);
    EXPECT_EQ (worker->contrast.load(), -0.5f);
}

TEST (SharedData, AJobRunsOnceOnTheWorkerThread)
{
    auto worker = SharedData::getShared();

    std::atomic<int> runs { 0 };
    std::atomic<bool> onWorker { false };
    juce::String threadName;

    worker->startUpdate (-0.1f, 0.4f, [&]
    {
        threadName = juce::Thread::getCurrentThread() != nullptr ? juce::Thread::getCurrentThread()->getThreadName() : juce::String();
        // Comparing with the worker itself shows that SharedData is the very thread that runs its
        // jobs.
        onWorker = juce::Thread::getCurrentThread() == worker.get();
        ++runs;
    });

    // The values are stored during the call, before the job has run.
    EXPECT_EQ (worker->brightness.load(), -0.1f);
    EXPECT_EQ (worker->contrast.load(), 0.4f);

    // Waiting for idle as well makes sure the thread ended after its single run.
    ASSERT_TRUE (waitUntil ([&] { return runs.load() == 1 && workerIdle (*worker); }));
    EXPECT_EQ (runs.load(), 1);
    EXPECT_TRUE (onWorker.load());
    EXPECT_EQ (threadName, "KelvaneGraphicUpdate");
}

TEST (SharedData, OverlappingHandOversNeitherOverlapNorGetLost)
{
    auto worker = SharedData::getShared();

    constexpr int handingThreads = 4;
    constexpr int jobsPerThread = 250;
    constexpr int totalJobs = handingThreads * jobsPerThread;

    // 1000 jobs come from four threads. Each job counts its own runs, and running together with
    // mostAtOnce records the most jobs ever seen running at the same time.
    std::vector<std::atomic<int>> runsPerJob (totalJobs);
    std::atomic<int> running { 0 };
    std::atomic<int> mostAtOnce { 0 };
    std::atomic<int> offWorker { 0 };
    std::atomic<int> finished { 0 };

    auto makeJob = [&] (int index)
    {
        return [&, index]
        {
            const int now = ++running;
            int most = mostAtOnce.load();

            // Raises mostAtOnce to now unless another job already set it as high; a failed
            // exchange reloads most, and the loop checks again.
            while (now > most && ! mostAtOnce.compare_exchange_weak (most, now)) {}

            if (juce::Thread::getCurrentThread() != worker.get())
                ++offWorker;

            // Stay a moment, so other hand-overs land while this job runs.
            for (int i = 0; i < 50; ++i)
                std::this_thread::yield();

            ++runsPerJob[(size_t) index];
            --running;
            ++finished;
        };
    };

    std::vector<std::thread> threads;

    for (int t = 0; t < handingThreads; ++t)
        threads.emplace_back ([&, t]
        {
            for (int j = 0; j < jobsPerThread; ++j)
                worker->startUpdate (0.0f, 0.0f, makeJob (t * jobsPerThread + j));
        });

    for (auto& t : threads)
        t.join();

    ASSERT_TRUE (waitUntil ([&] { return finished.load() == totalJobs && workerIdle (*worker); }));

    // One job at a time, every job on the worker, and each exactly once.
    EXPECT_EQ (mostAtOnce.load(), 1);
    EXPECT_EQ (offWorker.load(), 0);

    for (int i = 0; i < totalJobs; ++i)
        EXPECT_EQ (runsPerJob[(size_t) i].load(), 1) << "job " << i;
}

TEST (SharedData, HandOversRacingTheWorkersEndAreNotLost)
{
    auto worker = SharedData::getShared();
    std::atomic<int> runs { 0 };

    // Each hand-over follows the end of the previous job after a varying
    // pause, so that some land while the worker is leaving its run. Under
    // the address sanitizer a thread's start costs many times more, and a
    // loaded machine then spends minutes here: there every pause length
    // comes ten times instead of thirty.
    constexpr int rounds = kelvane::testing::underAddressSanitizer ? 970 : 3000;

    for (int i = 0; i < rounds; ++i)
    {
        worker->startUpdate (0.0f, 0.0f, [&runs] { ++runs; });
        // Each round waits for its job before handing over the next, so hand-overs never queue.
        // The pause after it runs from 0 to 96 yields, as i % 97.
        ASSERT_TRUE (waitUntil ([&] { return runs.load() == i + 1; })) << "round " << i;

        for (int pause = i % 97; pause > 0; --pause)
            std::this_thread::yield();
    }

    ASSERT_TRUE (waitUntil ([&] { return workerIdle (*worker); }));
    EXPECT_EQ (runs.load(), rounds);
}

//==============================================================================
TEST (SharedData, AJobTakesTheMessageThreadLockWhileTheMessageThreadServesIt)
{
    auto* messageManager = juce::MessageManager::getInstance();
    // The test runs on the message thread, so the job's lock request can only be granted while
    // waitUntil pumps messages.
    ASSERT_TRUE (messageManager->isThisTheMessageThread());

    auto worker = SharedData::getShared();
    std::atomic<bool> done { false };
    std::atomic<bool> heldLock { false };

    worker->startUpdate (0.0f, 0.0f, [&]
    {
        // A lock that tests true means the lock was granted; the job then checks that its own
        // thread holds the message manager lock.
        if (auto lock = SharedData::lockMessageThread())
            heldLock = messageManager->currentThreadHasLockedMessageManager();

        done = true;
    });

    ASSERT_TRUE (waitUntil ([&] { return done.load(); }, true));
    EXPECT_TRUE (heldLock.load());
    ASSERT_TRUE (waitUntil ([&] { return workerIdle (*worker); }, true));
}

TEST (SharedData, LastOwnerLeavingWhileAJobWaitsForTheMessageThreadDoesNotDeadlock)
{
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());

    auto worker = SharedData::getShared();
    std::weak_ptr<SharedData> watch = worker;

    juce::WaitableEvent started;
    std::atomic<bool> finished { false };
    std::atomic<bool> gained { false };

    worker->startUpdate (0.0f, 0.0f, [&]
    {
        started.signal();
        // The job blocks here until the lock is granted or given up; started has already told the
        // test it is about to ask.
        gained = SharedData::lockMessageThread() != nullptr;
        finished = true;
    });

    ASSERT_TRUE (started.wait (60000));

    // This thread is the message thread and is not serving messages: the job
    // can only get out by giving up the lock.
    worker.reset();

    // reset returns only after the job has ended: the worker is gone, and the job finished without
    // the lock.
    EXPECT_TRUE (watch.expired());
    EXPECT_TRUE (finished.load());
    EXPECT_FALSE (gained.load());

    // The abandoned lock request is still queued; serving it now must be harmless.
    for (int i = 0; i < 10 && dispatchPendingMessage(); ++i) {}
}

TEST (SharedData, AJobOutlivingTheStopWaitKeepsItsWorkerAliveUntilItsThreadEnds)
{
    auto worker = SharedData::getShared();
    // A short stop wait, so destroying the worker stops waiting soon for a job that never looks at
    // the exit request.
    worker->setStopWait (20);
    SharedData* const stuck = worker.get();

    std::atomic<bool> started { false };
    std::atomic<bool> letGo { false };
    std::atomic<bool> finished { false };
    std::atomic<bool> toldToExit { false };
    std::atomic<float> written { 0.0f };

    worker->startUpdate (0.0f, 0.0f, [&, stuck]
    {
        started = true;

        // Deaf to the exit request, and never at a point where a thread could be cancelled.
        while (! letGo.load())
            std::this_thread::yield();

        // Its own worker's members, after the last reference is gone.
        toldToExit = stuck->threadShouldExit();
        stuck->brightness.store (stuck->contrast.load() + 0.5f);
        written = stuck->brightness.load();
        finished = true;
    });

    // Queued behind the stuck job; it never runs, since the worker is told to
    // stop first, and it goes only when the worker itself goes.
    auto queuedState = std::make_shared<int> (0);
    std::weak_ptr<int> queued = queuedState;
    // The contrast 0.125 passed with this queued job is stored at once; the stuck job later adds
    // 0.5 to it.
    worker->startUpdate (0.0f, 0.125f, [state = std::move (queuedState)] { ++*state; });

    ASSERT_TRUE (waitUntil ([&] { return started.load(); }));
    // The last reference goes while the job still spins, and the worker must outlive this.
    worker.reset();

    EXPECT_FALSE (finished.load());
    EXPECT_FALSE (queued.expired()) << "freed while its thread still runs";

    // The next caller gets a new, working worker.
    auto fresh = SharedData::getShared();
    ASSERT_NE (fresh, nullptr);
    // A new instance, not the stuck one, is handed out while the old thread still runs.
    EXPECT_NE (fresh.get(), stuck);
    EXPECT_EQ (fresh->brightness.load(), 0.0f);
    EXPECT_EQ (fresh->contrast.load(), 0.0f);

    std::atomic<bool> freshRan { false };
    fresh->startUpdate (0.0f, 0.0f, [&] { freshRan = juce::Thread::getCurrentThread() == fresh.get(); });
    ASSERT_TRUE (waitUntil ([&] { return freshRan.load() && workerIdle (*fresh); }));

    letGo = true;
    ASSERT_TRUE (waitUntil ([&] { return finished.load(); }));
    // Once released, the job finds the exit request set and still reads and writes its old worker,
    // whose contrast is 0.125.
    EXPECT_TRUE (toldToExit.load());
    EXPECT_EQ (written.load(), 0.125f + 0.5f);

    // Reclaimed through the registry once its thread has ended.
    ASSERT_TRUE (waitUntil ([&] { SharedData::getShared(); return queued.expired(); }));
    // Reclaiming the old worker does not replace the fresh one.
    EXPECT_EQ (SharedData::getShared(), fresh);
}

TEST (SharedData, AJobMayHoldTheLastReferenceToItsOwnWorker)
{
    std::weak_ptr<SharedData> watch;
    std::weak_ptr<int> queued;
    std::atomic<bool> letGo { false };
    std::atomic<bool> ran { false };

    {
        auto worker = SharedData::getShared();
        watch = worker;

        // The job captures a shared_ptr to its own worker; after this block ends, that capture is
        // the only reference.
        worker->startUpdate (0.0f, 0.0f, [&letGo, &ran, owner = worker]
        {
            while (! letGo.load())
                std::this_thread::yield();

            ran = owner->getThreadName() == "KelvaneGraphicUpdate";
        });

        auto queuedState = std::make_shared<int> (0);
        queued = queuedState;
        worker->startUpdate (0.0f, 0.0f, [state = std::move (queuedState)] { ++*state; });
    }

    // The job's copy is now the only reference; it goes on the worker thread.
    letGo = true;
    // The worker goes when the job's capture goes, on the worker's own thread, and the watch must
    // still expire.
    ASSERT_TRUE (waitUntil ([&] { return watch.expired(); }));
    EXPECT_TRUE (ran.load());

    // The queued job's state goes once a later getShared reclaims the ended worker.
    ASSERT_TRUE (waitUntil ([&] { SharedData::getShared(); return queued.expired(); }));

    auto fresh = SharedData::getShared();
    std::atomic<bool> freshRan { false };
    // A new worker still runs jobs after the last one was destroyed from its own thread.
    fresh->startUpdate (0.0f, 0.0f, [&] { freshRan = true; });
    ASSERT_TRUE (waitUntil ([&] { return freshRan.load() && workerIdle (*fresh); }));
}

TEST (SharedData, ThreadsReleasingABusyWorkerAtOnceNeverFreeItUnderItsJob)
{
    // Four threads over 40 rounds. In each round they all take the worker, thread 0 starts a job
    // that outlasts every release, and then all four drop their references together.
    constexpr int threadCount = 4;
    constexpr int rounds = 40;

    SpinBarrier barrier (threadCount);
    std::atomic<int> released { 0 };
    std::atomic<int> started { 0 };
    std::atomic<int> finished { 0 };
    std::atomic<int> sharedOne { 0 };
    std::atomic<int> stuck { 0 };
    std::atomic<SharedData*> roundWorker { nullptr };

    // Every job holds a copy; it expires once no job is left anywhere.
    auto token = std::make_shared<int> (0);
    std::weak_ptr<int> anyJobLeft = token;

    std::vector<std::thread> threads;

    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back ([&, t, token]
        {
            for (int r = 0; r < rounds; ++r)
            {
                if (! barrier.arriveAndWait()) { ++stuck; return; }

                auto worker = SharedData::getShared();

                if (t == 0)
                {
                    roundWorker = worker.get();
                    // With a stop wait of 0 the last release does not wait for the job, so the
                    // worker must still outlive the job some other way.
                    worker->setStopWait (0);
                    SharedData* const raw = worker.get();
                    // released reaches (r + 1) × 4 once all four threads have let go in round r;
                    // in round 2 that is 12.
                    const int everyoneGone = (r + 1) * threadCount;

                    // Runs on until every thread has let go, then touches its worker.
                    worker->startUpdate (0.0f, 0.0f, [&, raw, token, everyoneGone]
                    {
                        ++started;

                        while (released.load() < everyoneGone)
                            std::this_thread::yield();

                        // brightness is 0 from this round's startUpdate, so contrast becomes 1.
                        // Together with a set exit request, that counts the round as finished.
                        raw->contrast.store (raw->brightness.load() + 1.0f);

                        if (raw->contrast.load() == 1.0f && raw->threadShouldExit())
                            ++finished;
                    });

                    // The job must be running before anyone releases, so the last release always
                    // meets a busy worker.
                    if (! waitUntil ([&] { return started.load() > r; })) { ++stuck; return; }
                }

                if (! barrier.arriveAndWait()) { ++stuck; return; }

                // Every thread should have received the same worker as thread 0 in this round.
                if (worker.get() == roundWorker.load())
                    ++sharedOne;

                // All at once; the last of these finds the job still running.
                worker.reset();
                ++released;
            }
        });

    // From here on only the threads and their jobs hold copies of the token.
    token.reset();

    for (auto& t : threads)
        t.join();

    ASSERT_EQ (stuck.load(), 0);
    ASSERT_TRUE (waitUntil ([&] { SharedData::getShared(); return anyJobLeft.expired(); }));
    // 4 × 40 = 160 matching workers, and each of the 40 jobs both started and saw its exit
    // request.
    EXPECT_EQ (sharedOne.load(), threadCount * rounds);
    EXPECT_EQ (started.load(), rounds);
    EXPECT_EQ (finished.load(), rounds);
}
