#include "SharedData.h"

#include "PluginIdentity.h"

#include <algorithm>
#include <vector>

namespace tavric
{
namespace
{
    // Workers whose thread outlived the stop wait. Never destroyed itself: a
    // parked worker may still be running when the process ends.
    struct ParkedWorkers
    {
        juce::CriticalSection lock;
        std::vector<SharedData*> workers;
    };

    ParkedWorkers& parkedWorkers()
    {
        static auto* parked = new ParkedWorkers();
        return *parked;
    }
}

SharedData::SharedData()
    : juce::Thread (juce::String (kelvane::identity::productName) + "GraphicUpdate")
{
}

SharedData::~SharedData()
{
    // retire deletes a worker only once its thread has ended.
    jassert (! isThreadRunning());
}

void SharedData::retire (SharedData* worker)
{
    // Wakes a job waiting in lockMessageThread, so this may run on the message thread.
    worker->signalThreadShouldExit();

    // A thread cannot wait for itself: a job that held the last reference parks at once.
    const bool onOwnThread = juce::Thread::getCurrentThread() == worker;

    if (! onOwnThread && worker->waitForThreadToExit (worker->stopWaitMs.load()))
    {
        delete worker;
    }
    else
    {
        auto& parked = parkedWorkers();
        const juce::ScopedLock lock (parked.lock);
        parked.workers.push_back (worker);
    }

    reclaimEnded();
}

void SharedData::reclaimEnded()
{
    std::vector<SharedData*> ended;

    {
        auto& parked = parkedWorkers();
        const juce::ScopedLock lock (parked.lock);

        if (parked.workers.empty())
            return;

        // Once isThreadRunning is false, JUCE's thread no longer touches the object.
        const auto firstEnded = std::stable_partition (parked.workers.begin(), parked.workers.end(),
                                                       [] (SharedData* w) { return w->isThreadRunning(); });
        ended.assign (firstEnded, parked.workers.end());
        parked.workers.erase (firstEnded, parked.workers.end());
    }

    for (auto* worker : ended)
        delete worker;
}

std::shared_ptr<SharedData> SharedData::getShared()
{
    static juce::SpinLock registryLock;
    static std::weak_ptr<SharedData> registry;

    reclaimEnded();

    const juce::SpinLock::ScopedLockType lock (registryLock);

    if (auto existing = registry.lock())
        return existing;

    std::shared_ptr<SharedData> created (new SharedData(), &SharedData::retire);
    registry = created;
    return created;
}

void SharedData::setStopWait (int milliseconds) noexcept
{
    stopWaitMs.store (juce::jmax (0, milliseconds));
}

void SharedData::startUpdate (float newBrightness, float newContrast, std::function<void()> job)
{
    brightness.store (newBrightness);
    contrast.store (newContrast);

    if (! job)
        return;

    bool mustStart = false;

    {
        const juce::ScopedLock lock (jobLock);
        pendingJobs.push_back (std::move (job));
        mustStart = ! workerActive;
        workerActive = true;
    }

    if (! mustStart)
        return;  // the running worker takes it before it ends

    const juce::ScopedLock lock (startLock);

    // The previous run may still be leaving run(); it has no job left, so this is short.
    waitForThreadToExit (-1);

    if (! startThread())
    {
        // The job stays queued; the next hand-over tries to start the thread again.
        const juce::ScopedLock jobs (jobLock);
        workerActive = false;
    }
}

std::unique_ptr<juce::MessageManagerLock> SharedData::lockMessageThread()
{
    auto lock = std::make_unique<juce::MessageManagerLock> (juce::Thread::getCurrentThread());

    if (! lock->lockWasGained())
        return nullptr;

    return lock;
}

void SharedData::run()
{
    while (! threadShouldExit())
    {
        std::function<void()> job;

        {
            const juce::ScopedLock lock (jobLock);

            if (pendingJobs.empty())
            {
                workerActive = false;
                return;
            }

            job = std::move (pendingJobs.front());
            pendingJobs.pop_front();
        }

        job();
    }

    const juce::ScopedLock lock (jobLock);
    workerActive = false;
}
}
