#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace tavric
{
// The process-wide worker that runs the editor's slow display rebuild off the
// message thread. Every processor holds a reference; the last one to let go
// retires it, and the next processor gets a fresh one.
struct SharedData : public juce::Thread
{
    // How long the last release waits for a running job to end.
    static constexpr int defaultStopWaitMs = 5000;

    // The process-wide worker. Releasing the last reference asks the thread to
    // exit and waits up to the stop wait. A job still running after that is
    // neither killed nor freed under: its worker is parked, and the next
    // getShared or last release after its thread has ended deletes it.
    static std::shared_ptr<SharedData> getShared();

    // Records the display values. A non-empty job runs once on the worker
    // thread, after every job handed over before it; jobs never overlap and
    // none is dropped while the worker lives. An empty job only records.
    // A job may hold the last reference: the worker is then parked at once.
    void startUpdate (float newBrightness, float newContrast, std::function<void()> job);

    // Changes the stop wait of this worker (0 parks a busy worker at once).
    void setStopWait (int milliseconds) noexcept;

    // For jobs: the message-thread lock, or null when the worker has been told
    // to stop first. A job waiting here therefore never blocks the worker's
    // release on the message thread.
    static std::unique_ptr<juce::MessageManagerLock> lockMessageThread();

    void run() override;

    std::atomic<float> brightness { 0.0f };
    std::atomic<float> contrast { 0.0f };

private:
    // Only getShared makes one and only retire ends one.
    SharedData();
    ~SharedData() override;

    static void retire (SharedData* worker);
    static void reclaimEnded();

    juce::CriticalSection jobLock;
    std::deque<std::function<void()>> pendingJobs;
    bool workerActive = false;  // guarded by jobLock: set before a start, cleared by run when idle

    juce::CriticalSection startLock;
    std::atomic<int> stopWaitMs { defaultStopWaitMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedData)
};
}
