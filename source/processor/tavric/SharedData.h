#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

// The process-wide worker that runs the editor's slow display rebuild off the
// message thread. Every processor holds a reference; the last one to let go
// deletes it, and the next processor gets a fresh one.
struct SharedData : public juce::Thread
{
    // How long destruction waits for a running job before the thread is killed.
    static constexpr int stopTimeoutMs = 5000;

    static std::shared_ptr<SharedData> getShared();

    SharedData();
    ~SharedData() override;

    // Records the display values. A non-empty job runs once on the worker
    // thread, after every job handed over before it; jobs never overlap and
    // none is dropped while the worker lives. An empty job only records.
    // A job must not own the worker (it would end up deleting its own thread).
    void startUpdate (float newBrightness, float newContrast, std::function<void()> job);

    // For jobs: the message-thread lock, or null when the worker has been told
    // to stop first. A job waiting here therefore never blocks the worker's
    // destruction on the message thread.
    static std::unique_ptr<juce::MessageManagerLock> lockMessageThread();

    void run() override;

    std::atomic<float> brightness { 0.0f };
    std::atomic<float> contrast { 0.0f };

private:
    juce::CriticalSection jobLock;
    std::deque<std::function<void()>> pendingJobs;
    bool workerActive = false;  // guarded by jobLock: set before a start, cleared by run when idle

    juce::CriticalSection startLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedData)
};
