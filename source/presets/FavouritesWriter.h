#pragma once

#include "PresetFavourites.h"
#include "platform/PlatformFolders.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace tavric
{
// True when the file stamped now is still the file stamped then. Every write
// swaps a new file in, so an unchanged identity, time and size is the same
// file; without an identity, a file changed a moment ago may have changed
// again within one clock tick.
bool isSameFavouritesFile (const platform::FileStamp& now, const platform::FileStamp& then);

//==============================================================================
// Writes one library's changes of the favourites on its own thread, so a star
// costs the message thread no write of the whole file. Each write holds the
// Settings folder's lock, reads the file unless it is still the one this
// writer wrote last (another instance may have changed it), applies every
// change queued so far, in order, and swaps the whole new file in. It never
// writes without the lock: while another process holds it, it tries again,
// and gives up (dropping the queue) after the patience set. What is queued
// when the writer is destroyed is still written.
class FavouritesWriter : private juce::Thread
{
public:
    struct Change
    {
        juce::String key;
        bool add = true;
    };

    struct Result
    {
        bool done = false, written = false;

        // Why it was not written; or, written, what the user should know.
        juce::String problem;

        // The file as this writer left it.
        platform::FileStamp stamp;

        // The list as stored, when the file held changes made elsewhere
        // since the queuing side last knew it; empty otherwise.
        std::optional<PresetFavourites> stored;
    };

    // The callback comes on the writer's thread once a queue is written or
    // given up; never from the destructor.
    FavouritesWriter (const juce::File& fileToWrite, std::function<void()> finishedCallback);
    ~FavouritesWriter() override;

    // How long another process may hold the lock before the queue is given up.
    void setLockPatience (int milliseconds) noexcept   { patience = milliseconds; }

    // Once destroyed, the writer waits for another process's lock at most this
    // long before what is queued is lost.
    static constexpr int exitPatienceMilliseconds = 3000;

    // Queues changes. `known` is the file as the queuing side last read or
    // wrote it: a file found otherwise comes back in the result.
    void add (std::vector<Change> changes, const platform::FileStamp& known);

    // Something is queued or being written.
    bool isBusy() const;

    // It found another process holding the lock and is waiting for it.
    bool isWaitingForLock() const noexcept             { return waitingForLock; }

    // Waits, up to the time given, until nothing is queued or being written.
    bool flush (int timeoutMilliseconds);

    // The result once everything queued is written (or given up), taken once.
    Result take();

private:
    enum class Step { waitingForLock, written, failed };

    void run() override;
    void writeQueue();
    Step writeQueuedChanges (double started, Result& failure);
    void finish (Result finished);

    const juce::File file;
    std::function<void()> finishedCallback;
    std::atomic<int> patience { 30000 };
    std::atomic<bool> waitingForLock { false };
    std::atomic<double> exitAskedAt { 0.0 };

    mutable std::mutex mutex;
    std::condition_variable idle;
    std::vector<Change> queue;
    platform::FileStamp knownStamp;
    Result result;
    juce::String note;
    bool running = false;   // queued or being written

    // The writer's thread only: the list as it last wrote it.
    PresetFavourites written;
    platform::FileStamp writtenStamp;
    bool writtenValid = false;
    bool foundOutsideChanges = false;

    JUCE_DECLARE_NON_COPYABLE (FavouritesWriter)
};
}
