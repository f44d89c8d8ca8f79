/*
 * Finds the first usable PNG or JPEG photo in each bank folder and keeps decoded, shrunk copies in
 * a short most-recently-used list. find answers at once from the stored records and queues a look
 * when one is needed. findNow puts the folder first in the queue and waits for that look. Every
 * look runs on one process-wide worker thread that all caches share; a cache holds it only while
 * active or while findNow waits. File reading and decoding happen outside the cache's lock, and
 * each look's result is merged back under it.
 */
#include "BankPhotoCache.h"

#include "PictureDecoding.h"
#include "PresetSortOrders.h"
#include "PresetText.h"
#include "platform/PlatformFolders.h"
#include "platform/PlatformListing.h"

#include <algorithm>
#include <thread>

namespace tavric
{
namespace
{
    bool isPhotoFile (const juce::File& file)
    {
        const auto extension = file.getFileExtension();
        return equalsIgnoringCase (extension, ".png") || equalsIgnoringCase (extension, ".jpg")
            || equalsIgnoringCase (extension, ".jpeg");
    }
}

//==============================================================================
// The process's one photo thread. Caches with work wait in a queue; the
// thread takes one folder of the first, then puts it at the back when it has
// more, so a browser with many banks does not hold up another's.
class BankPhotoCache::Worker
{
public:
    // Returns once the thread carries its name.
    Worker() : thread ([this] { run(); })
    {
        std::unique_lock<std::mutex> sl (lock);
        done.wait (sl, [this] { return named; });
    }

    ~Worker()
    {
        {
            const std::lock_guard<std::mutex> sl (lock);
            // quit is set under the lock so that a run about to sleep on wake cannot miss it.
            quit = true;
        }

        wake.notify_all();
        thread.join();
    }

    // The running worker, or a new one.
    static std::shared_ptr<Worker> acquire()
    {
        const std::lock_guard<std::mutex> sl (registryLock());

        // The registry holds only a weak pointer, so the worker lives as long as some cache holds
        // it; after the last holder lets go, the next acquire starts a new thread.
        if (auto running = registry().lock())
            return running;

        auto made = std::make_shared<Worker>();
        registry() = made;
        return made;
    }

    static bool isRunning()
    {
        const std::lock_guard<std::mutex> sl (registryLock());
        return ! registry().expired();
    }

    void post (BankPhotoCache& cache)
    {
        {
            const std::lock_guard<std::mutex> sl (lock);

            // A cache is in the queue at most once, however many folders it has pending; it gets
            // one folder per turn.
            if (std::find (waiting.begin(), waiting.end(), &cache) == waiting.end())
                waiting.push_back (&cache);
        }

        wake.notify_all();
    }

    // After this the thread is not inside the cache and will not enter it.
    void withdraw (BankPhotoCache& cache)
    {
        std::unique_lock<std::mutex> sl (lock);
        // Waits on done, which run signals after every look, until the thread is out of this
        // cache; removing the cache then stops it from being picked again. The caller must not
        // hold the cache's lock, because the look in progress needs it to finish.
        done.wait (sl, [&] { return current != &cache; });
        waiting.erase (std::remove (waiting.begin(), waiting.end(), &cache), waiting.end());
    }

private:
    static std::mutex& registryLock()
    {
        static std::mutex m;
        return m;
    }

    static std::weak_ptr<Worker>& registry()
    {
        static std::weak_ptr<Worker> w;
        return w;
    }

    void run()
    {
        juce::Thread::setCurrentThreadName ("Bank Photos");

        {
            const std::lock_guard<std::mutex> sl (lock);
            named = true;
        }

        done.notify_all();

        for (;;)
        {
            BankPhotoCache* cache = nullptr;

            {
                std::unique_lock<std::mutex> sl (lock);
                wake.wait (sl, [this] { return quit || ! waiting.empty(); });

                if (quit)
                    return;

                // current is set in the same locked step as the pop, so withdraw cannot slip in
                // between.
                cache = waiting.front();
                waiting.pop_front();
                current = cache;
            }

            // lookAtNext runs without the worker's lock, so other caches can post and withdraw
            // meanwhile.
            const bool more = cache->lookAtNext();

            {
                const std::lock_guard<std::mutex> sl (lock);
                current = nullptr;

                // A cache with more work is requeued at the back: with cache A holding three
                // folders and B one, the looks go A, B, A, A.
                if (more && std::find (waiting.begin(), waiting.end(), cache) == waiting.end())
                    waiting.push_back (cache);
            }

            done.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable wake, done;
    std::deque<BankPhotoCache*> waiting;
    BankPhotoCache* current = nullptr;
    bool quit = false, named = false;
    std::thread thread;
};

//==============================================================================
BankPhotoCache::BankPhotoCache (std::function<void()> arrivedCallback)
    : arrived (std::move (arrivedCallback))
{
}

BankPhotoCache::~BankPhotoCache()
{
    {
        const std::lock_guard<std::mutex> sl (lock);
        // quit makes lookAtNext return at once and makes queue refuse work before the worker is
        // withdrawn.
        quit = true;
    }

    releaseWorker();
}

bool BankPhotoCache::isWorkerRunning()
{
    return Worker::isRunning();
}

void BankPhotoCache::setActive (bool shouldBeActive)
{
    {
        const std::lock_guard<std::mutex> sl (lock);

        if (active == shouldBeActive)
            return;

        active = shouldBeActive;
    }

    if (! shouldBeActive)
        releaseWorker();
}

bool BankPhotoCache::isActive() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return active;
}

void BankPhotoCache::releaseWorker()
{
    std::shared_ptr<Worker> held;

    {
        const std::lock_guard<std::mutex> sl (lock);
        // The worker is taken out under the lock, but withdraw runs after the lock is released,
        // since a look inside this cache needs that lock to end.
        held = std::move (worker);
        worker = nullptr;
        pending.clear();

        // Asked for again when next wanted.
        for (auto& item : records)
            item.second.queued = false;
    }

    if (held != nullptr)
        held->withdraw (*this);

    // The last cache to let go ends the thread here.
    held.reset();
    // Wakes findNow and waitUntilIdle callers, whose waits end once the worker is released or the
    // queue is empty.
    looked.notify_all();
}

void BankPhotoCache::setDecodeObserver (std::function<void (const juce::File&)> observer)
{
    const std::lock_guard<std::mutex> sl (lock);
    decodeObserver = std::move (observer);
}

//==============================================================================
void BankPhotoCache::queue (const juce::String& folder, FolderRecord& record, bool first)
{
    // An inactive cache asks only for a look its caller waits for.
    if ((record.queued && ! first) || quit || (! active && ! first))
        return;

    // Called with lock held, as find and findNow do. The worker is acquired lazily, by the first
    // folder queued after a release.
    if (worker == nullptr)
        worker = Worker::acquire();

    // With first set, an already queued folder leaves its old place and goes to the front, so it
    // never appears twice in pending.
    if (record.queued)
        pending.erase (std::remove (pending.begin(), pending.end(), folder), pending.end());

    record.queued = true;

    if (first)
        pending.push_front (folder);
    else
        pending.push_back (folder);

    worker->post (*this);
}

juce::Image BankPhotoCache::takePicture (const juce::String& path, juce::int64 modified, juce::int64 size, bool touch)
{
    // pictures is ordered most recently used first. A match needs path, modification time and size
    // all equal, so a changed file misses. With touch set, the entry moves to the front, away from
    // eviction.
    for (auto it = pictures.begin(); it != pictures.end(); ++it)
    {
        if (it->path == path && it->modified == modified && it->size == size)
        {
            if (! touch)
                return it->image;

            pictures.splice (pictures.begin(), pictures, it);
            return pictures.front().image;
        }
    }

    return {};
}

BankPhotoCache::Lookup BankPhotoCache::find (const juce::String& folder, bool wantPicture)
{
    if (folder.isEmpty())
        return {};

    const std::lock_guard<std::mutex> sl (lock);
    // operator[] makes an empty record for an unseen folder, and its looks count of zero reports
    // the folder as not yet known.
    auto& record = records[folder];
    Lookup result;
    result.known = record.looks > 0;
    result.hasPhoto = record.hasPhoto;

    // Only a tile being drawn counts as a use; the rows' refresh does not.
    if (record.hasPhoto)
        result.picture = takePicture (record.photoPath, record.photoModified, record.photoSize, wantPicture);

    // A known photo that has been evicted from pictures marks the folder for another decode.
    if (wantPicture && record.hasPhoto && ! result.picture.isValid())
        record.wantPicture = true;

    if (record.stale || record.wantPicture)
        queue (folder, record, false);

    return result;
}

juce::Image BankPhotoCache::findNow (const juce::String& folder, int timeoutMilliseconds)
{
    if (folder.isEmpty())
        return {};

    std::unique_lock<std::mutex> sl (lock);
    auto& record = records[folder];

    // A look already under way may have read the folder before the caller
    // changed it: the answer is the look after it.
    const auto wanted = record.looks + (busy && current == folder ? 2 : 1);
    // Worked number: with looks at 3 and the worker inside this very folder, wanted is 5;
    // otherwise it is 4.
    record.stale = true;
    record.wantPicture = true;
    queue (folder, record, true);

    // The wait also ends on quit or on a released worker, but only a reached look count counts as
    // answered. Otherwise the result is an empty image.
    const bool answered = looked.wait_for (sl, std::chrono::milliseconds (timeoutMilliseconds),
                                           [&] { return records[folder].looks >= wanted || quit || worker == nullptr; })
                           && records[folder].looks >= wanted;

    const auto& now = records[folder];
    const auto picture = answered && now.hasPhoto ? takePicture (now.photoPath, now.photoModified, now.photoSize, true)
                                                  : juce::Image();

    // An inactive cache kept the worker only for this look.
    if (! active && pending.empty())
    {
        // The lock is released first because releaseWorker takes it again and then waits on the
        // worker.
        sl.unlock();
        releaseWorker();
    }

    return picture;
}

void BankPhotoCache::markAllStale()
{
    const std::lock_guard<std::mutex> sl (lock);

    for (auto& item : records)
        item.second.stale = true;
}

void BankPhotoCache::forgetFolder (const juce::String& folder)
{
    const std::lock_guard<std::mutex> sl (lock);
    const juce::File dir (folder);

    // Drops the decoded pictures of files directly in that folder. Clearing listed makes the next
    // look list the folder again, though nothing is queued here.
    pictures.remove_if ([&dir] (const Picture& p) { return juce::File (p.path).getParentDirectory() == dir; });

    if (auto found = records.find (folder); found != records.end())
    {
        found->second.stale = true;
        found->second.listed = false;
    }
}

int BankPhotoCache::getPictureCount() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return (int) pictures.size();
}

int BankPhotoCache::getQueuedCount() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return (int) pending.size() + (busy ? 1 : 0);
}

bool BankPhotoCache::waitUntilIdle (int timeoutMilliseconds)
{
    std::unique_lock<std::mutex> sl (lock);
    // True once nothing is queued or under way, or once the cache is quitting; false on timeout.
    return looked.wait_for (sl, std::chrono::milliseconds (timeoutMilliseconds),
                            [this] { return (pending.empty() && ! busy) || quit; });
}

//==============================================================================
bool BankPhotoCache::lookAtNext()
{
    juce::String folder;

    {
        const std::lock_guard<std::mutex> sl (lock);

        if (quit || pending.empty())
            return false;

        folder = pending.front();
        pending.pop_front();
        // busy and current are set before the lock is released, so a findNow on this folder waits
        // for the look after this one.
        busy = true;
        current = folder;
    }

    lookAt (folder);
    // Waiters wake only after lookAt has stored the result and cleared busy. arrived runs on the
    // worker thread without the lock.
    looked.notify_all();

    if (arrived != nullptr)
        arrived();

    const std::lock_guard<std::mutex> sl (lock);
    return ! pending.empty() && ! quit;
}

void BankPhotoCache::lookAt (const juce::String& folderPath)
{
    FolderRecord record;

    {
        const std::lock_guard<std::mutex> sl (lock);
        auto& stored = records[folderPath];
        // The record is copied and its request flags cleared first, so a find or findNow during
        // the slow work below sets them anew and the merge at the end keeps them.
        record = stored;
        stored.queued = false;
        stored.stale = false;
        stored.wantPicture = false;
    }

    // The photo found last time; unchanged, it is decoded again only for a
    // tile that wants it (it may have been pushed out of the cache).
    const auto known = record;

    // A relative path becomes an empty File and is treated as no folder, which clears its
    // candidates.
    const auto folder = juce::File::isAbsolutePath (folderPath) ? juce::File (folderPath) : juce::File();
    const auto folderStamp = folder != juce::File() ? platform::getFileStamp (folder) : platform::FileStamp();
    const bool isFolder = folder != juce::File() && folder.isDirectory();

    // A folder changed within the last moments may change again within the
    // same tick of the file system's clock, unseen: such a folder is listed.
    const bool recent = juce::Time::currentTimeMillis() - folderStamp.modified < 2000;

    // Worked number for recent: a folder stamped 1500 ms before the look is listed again even when
    // its time matches the last listing, while one stamped 3000 ms before is not. A time of zero
    // always lists.
    if (! isFolder)
    {
        record.candidates.clear();
        record.listed = false;
    }
    else if (! record.listed || record.folderTime != folderStamp.modified || folderStamp.modified == 0 || recent)
    {
        juce::StringArray found;

        for (const auto& item : platform::listFolder (folder))
            if (item.isRegularFile && ! item.nameReplaced && isPhotoFile (item.file))
                found.add (item.file.getFullPathName());

        // The first candidate in this order that yields a picture becomes the folder's photo.
        sortBankPhotoCandidates (found);
        record.candidates = found;
        record.folderTime = folderStamp.modified;
        record.listed = true;
    }

    record.hasPhoto = false;

    for (const auto& path : record.candidates)
    {
        const juce::File file (path);
        const auto stamp = platform::getFileStamp (file);

        if (! stamp.isRegularFile || stamp.size < 1 || stamp.size > maximumPhotoBytes)
            continue;

        std::function<void (const juce::File&)> observer;

        {
            const std::lock_guard<std::mutex> sl (lock);

            // A cached decode with the same path, time and size is reused. When no tile wants the
            // picture, the unchanged photo from the last look is accepted without decoding.
            if (takePicture (path, stamp.modified, stamp.size, record.wantPicture).isValid()
                 || (! record.wantPicture && known.hasPhoto && known.photoPath == path
                     && known.photoModified == stamp.modified && known.photoSize == stamp.size))
            {
                record.hasPhoto = true;
                record.photoPath = path;
                record.photoModified = stamp.modified;
                record.photoSize = stamp.size;
                break;
            }

            // A file that failed to decode is not tried again until it changes.
            if (auto bad = failed.find (path); bad != failed.end()
                 && bad->second.modified == stamp.modified && bad->second.size == stamp.size)
                continue;

            // The observer is copied under the lock and called outside it.
            observer = decodeObserver;
        }

        if (observer != nullptr)
            observer (file);

        juce::MemoryBlock data;
        juce::Image picture;

        // A pipe swapped in for the file is refused, never waited on.
        if (platform::readPlainFile (file, (size_t) maximumPhotoBytes, data) && (juce::int64) data.getSize() <= maximumPhotoBytes)
            picture = shrinkPicture (decodePicture (data.getData(), data.getSize()), maximumPhotoSide);

        const std::lock_guard<std::mutex> sl (lock);

        // A failure is remembered by time and size, and the next candidate is tried.
        if (! picture.isValid())
        {
            failed[path] = { stamp.modified, stamp.size };
            continue;
        }

        failed.erase (path);
        pictures.push_front ({ path, stamp.modified, stamp.size, picture });

        while ((int) pictures.size() > maximumPictures)
            pictures.pop_back();

        record.hasPhoto = true;
        record.photoPath = path;
        record.photoModified = stamp.modified;
        record.photoSize = stamp.size;
        break;
    }

    const std::lock_guard<std::mutex> sl (lock);
    auto& stored = records[folderPath];
    const bool queuedMeanwhile = stored.queued, staleMeanwhile = stored.stale;
    const bool wantedMeanwhile = stored.wantPicture;
    // The result replaces the stored record but keeps the request flags set during the look; looks
    // counts on from the copy taken at the start.
    stored = record;
    stored.queued = queuedMeanwhile;
    stored.stale = staleMeanwhile;
    stored.wantPicture = wantedMeanwhile;
    stored.looks = record.looks + 1;

    // In the same step as the count: a caller that sees this look done never
    // also sees it under way (and waits for one look more than comes).
    busy = false;
    current = {};
}
}
