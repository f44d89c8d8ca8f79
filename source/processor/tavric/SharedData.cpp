#include "SharedData.h"

#include "PluginIdentity.h"

SharedData::SharedData()
    : juce::Thread (juce::String (kelvane::identity::productName) + "GraphicUpdate")
{
}

SharedData::~SharedData()
{
    // Joining from the worker itself would wait forever: a job owned the worker.
    jassert (juce::Thread::getCurrentThread() != this);

    // Wakes a job waiting in lockMessageThread, so this may run on the message thread.
    signalThreadShouldExit();
    stopThread (stopTimeoutMs);

    const juce::ScopedLock lock (jobLock);
    pendingJobs.clear();
}

std::shared_ptr<SharedData> SharedData::getShared()
{
    static juce::SpinLock registryLock;
    static std::weak_ptr<SharedData> registry;

    const juce::SpinLock::ScopedLockType lock (registryLock);

    if (auto existing = registry.lock())
        return existing;

    auto created = std::make_shared<SharedData>();
    registry = created;
    return created;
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
