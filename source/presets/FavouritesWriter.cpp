#include "FavouritesWriter.h"

#include "platform/PlatformFileLock.h"
#include "settings/FileReplacement.h"

#include <chrono>
#include <utility>

namespace tavric
{
bool isSameFavouritesFile (const platform::FileStamp& now, const platform::FileStamp& then)
{
    return now.isRegularFile && now.modified == then.modified && now.size == then.size && now.identity == then.identity
        && (now.identity != 0 || juce::Time::currentTimeMillis() - now.modified > 2000);
}

//==============================================================================
FavouritesWriter::FavouritesWriter (const juce::File& fileToWrite, std::function<void()> callback)
    : juce::Thread ("Favourites Writer"), file (fileToWrite), finishedCallback (std::move (callback))
{
}

FavouritesWriter::~FavouritesWriter()
{
    // What is queued is still written; only the wait for another process's
    // lock is cut short.
    {
        const std::lock_guard<std::mutex> guard (mutex);
        finishedCallback = nullptr;
    }

    exitAskedAt = juce::Time::getMillisecondCounterHiRes();
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
}

void FavouritesWriter::add (std::vector<Change> changes, const platform::FileStamp& known)
{
    if (changes.empty())
        return;

    {
        const std::lock_guard<std::mutex> guard (mutex);

        if (queue.empty())
            queue = std::move (changes);
        else
            queue.insert (queue.end(), std::make_move_iterator (changes.begin()), std::make_move_iterator (changes.end()));

        knownStamp = known;
        running = true;
    }

    if (! isThreadRunning())
        startThread();

    notify();
}

bool FavouritesWriter::isBusy() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return running;
}

bool FavouritesWriter::flush (int timeoutMilliseconds)
{
    std::unique_lock<std::mutex> guard (mutex);
    return idle.wait_for (guard, std::chrono::milliseconds (timeoutMilliseconds), [this] { return ! running; });
}

FavouritesWriter::Result FavouritesWriter::take()
{
    const std::lock_guard<std::mutex> guard (mutex);

    if (running || ! result.done)
        return {};

    // Either way the queuing side now shows what the file holds.
    if (result.stored.has_value() || ! result.written)
        foundOutsideChanges = false;

    return std::exchange (result, {});
}

//==============================================================================
void FavouritesWriter::run()
{
    for (;;)
    {
        bool queued = false;

        {
            const std::lock_guard<std::mutex> guard (mutex);
            queued = ! queue.empty();
        }

        if (queued)
            writeQueue();
        else if (threadShouldExit())
            return;
        else
            wait (-1);
    }
}

void FavouritesWriter::writeQueue()
{
    auto started = juce::Time::getMillisecondCounterHiRes();

    for (;;)
    {
        Result failure;
        const auto step = writeQueuedChanges (started, failure);

        if (step == Step::waitingForLock)
            continue;

        if (step == Step::failed)
        {
            finish (std::move (failure));
            return;
        }

        bool handBack = false;

        {
            const std::lock_guard<std::mutex> guard (mutex);
            handBack = foundOutsideChanges && queue.empty();
        }

        // Copied outside the lock: a star queued meanwhile need not wait for it.
        std::optional<PresetFavourites> stored;

        if (handBack)
            stored = written;

        std::function<void()> callback;

        {
            const std::lock_guard<std::mutex> guard (mutex);

            if (! queue.empty())
            {
                started = juce::Time::getMillisecondCounterHiRes();
                continue;
            }

            // A failure not yet taken is still told.
            auto problem = result.done && ! result.written ? result.problem : std::exchange (note, {});
            result = { true, true, std::move (problem), writtenStamp, std::move (stored) };
            running = false;
            callback = finishedCallback;
        }

        idle.notify_all();

        if (callback != nullptr)
            callback();

        return;
    }
}

FavouritesWriter::Step FavouritesWriter::writeQueuedChanges (double started, Result& failure)
{
    const platform::ScopedFileLock lock (file, 50);

    // Without the lock because another process holds it: wait, within the
    // patience (shorter once the library is gone). Without the lock for any
    // other reason (no folder yet), the write goes ahead as it would without
    // any lock.
    if (! lock.isLocked() && lock.isHeldElsewhere())
    {
        waitingForLock = true;
        const auto now = juce::Time::getMillisecondCounterHiRes();
        const bool exiting = threadShouldExit();

        if (now - started < patience && ! (exiting && now - exitAskedAt >= exitPatienceMilliseconds))
            return Step::waitingForLock;

        waitingForLock = false;
        failure = { true, false, "Could not save favourites: another program keeps the Settings folder locked", {}, {} };
        return Step::failed;
    }

    waitingForLock = false;
    std::vector<Change> changes;
    platform::FileStamp known;

    {
        const std::lock_guard<std::mutex> guard (mutex);
        changes.swap (queue);
        known = knownStamp;
    }

    // The list as written last is still the file's unless someone else
    // swapped another file in: then it is read again.
    const auto before = platform::getFileStamp (file);

    if (! writtenValid || ! isSameFavouritesFile (before, writtenStamp))
    {
        writtenValid = false;

        // Stars the reader could not read (another program wrote the file
        // meanwhile, say) are kept aside, never replaced by the few known here.
        if (! written.load (file))
        {
            const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable").getNonexistentSibling (false);

            if (! file.moveFileTo (aside))
            {
                failure = { true, false, "Favourites were not saved: the favourites file could not be read or kept aside", {}, {} };
                return Step::failed;
            }

            const std::lock_guard<std::mutex> guard (mutex);
            note = "The favourites file could not be read; it was kept as " + aside.getFileName();
        }

        if (! isSameFavouritesFile (before, known))
        {
            const std::lock_guard<std::mutex> guard (mutex);
            foundOutsideChanges = true;
        }
    }

    for (const auto& change : changes)
    {
        if (change.add)
            written.add (change.key);
        else
            written.remove (change.key);
    }

    const auto outcome = written.write (file);

    if (outcome != ReplaceResult::written)
    {
        writtenValid = false;
        failure = { true, false, outcome == ReplaceResult::readOnly ? "Could not save favourites: the file or its folder is read-only"
                                                                    : "Could not save favourites", {}, {} };
        return Step::failed;
    }

    writtenStamp = platform::getFileStamp (file);
    writtenValid = true;
    return Step::written;
}

void FavouritesWriter::finish (Result finished)
{
    std::function<void()> callback;

    {
        const std::lock_guard<std::mutex> guard (mutex);
        queue.clear();
        note = {};

        // The queuing side shows changes the file does not hold: the next
        // write hands the list back, should this result not be taken first.
        foundOutsideChanges = true;
        result = std::move (finished);
        running = false;
        callback = finishedCallback;
    }

    idle.notify_all();

    if (callback != nullptr)
        callback();
}
}
