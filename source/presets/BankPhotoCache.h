#pragma once

#include <juce_graphics/juce_graphics.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>

namespace tavric
{
// The photos of the bank tiles. A worker thread lists the bank folders, picks
// each one's picture and decodes it; the message thread only looks into what
// the worker left, so opening the browser or typing a search never waits on
// the disk or a decoder. At most maximumPictures decoded pictures are kept,
// the one unused longest goes first; what the worker learnt of each folder
// (which file is its photo, which files failed to decode) is small and kept.
//
// One worker thread serves every cache of the process, one folder at a time
// in turn. It starts when a cache first has work for it and ends when the
// last cache that held it lets go: a cache holds it from its first request
// until it is made inactive (its browser hidden) or destroyed.
class BankPhotoCache
{
public:
    // arrived is called on the worker after every folder it looked at.
    explicit BankPhotoCache (std::function<void()> arrived);
    ~BankPhotoCache();

    // While inactive, find asks the worker for nothing and the cache lets go
    // of the worker (waiting for a look of its own under way to end); made
    // active again, the next find asks for what is missing.
    void setActive (bool shouldBeActive);
    bool isActive() const;

    // Whether the process's photo worker runs now.
    static bool isWorkerRunning();

    struct Lookup
    {
        bool known = false;         // the worker has looked at the folder at least once
        bool hasPhoto = false;      // and found a photo there
        juce::Image picture;        // empty while not decoded, or pushed out of the cache
    };

    // Message thread, no disk access. Asks the worker to look at the folder
    // when it never did or the folder was marked stale, and, with
    // wantPicture, when its photo was pushed out of the cache.
    Lookup find (const juce::String& folder, bool wantPicture);

    // Has the worker look at the folder now and waits for it.
    juce::Image findNow (const juce::String& folder, int timeoutMilliseconds = 20000);

    // Every folder is looked at again when next asked for (after a scan).
    void markAllStale();

    // The folder's photo was replaced: its pictures go, it is looked at again.
    void forgetFolder (const juce::String& folder);

    int getPictureCount() const;
    int getQueuedCount() const;

    // Waits until the worker has nothing left to do.
    bool waitUntilIdle (int timeoutMilliseconds);

    // Test seam: hears every decode, on the thread that decodes.
    void setDecodeObserver (std::function<void (const juce::File&)> observer);

    static constexpr int maximumPictures = 64;
    static constexpr juce::int64 maximumPhotoBytes = 20971520;
    static constexpr int maximumPhotoSide = 768;

private:
    class Worker;

    struct FolderRecord
    {
        bool stale = true;
        bool queued = false;
        bool wantPicture = false;       // a tile wants its photo decoded again
        int looks = 0;
        bool hasPhoto = false;
        juce::String photoPath;
        juce::int64 photoModified = 0, photoSize = 0;

        // The folder's picture files, listed again only when its time changed.
        juce::int64 folderTime = 0;
        bool listed = false;
        juce::StringArray candidates;
    };

    struct Picture
    {
        juce::String path;
        juce::int64 modified = 0, size = 0;
        juce::Image image;
    };

    struct FailedFile
    {
        juce::int64 modified = 0, size = 0;
    };

    // On the worker: looks at the next folder asked for; true when more wait.
    bool lookAtNext();
    void releaseWorker();
    void lookAt (const juce::String& folder);
    void queue (const juce::String& folder, FolderRecord& record, bool first);
    juce::Image takePicture (const juce::String& path, juce::int64 modified, juce::int64 size, bool touch);

    std::function<void()> arrived;
    std::function<void (const juce::File&)> decodeObserver;

    mutable std::mutex lock;
    std::condition_variable looked;
    std::map<juce::String, FolderRecord> records;
    std::deque<juce::String> pending;
    std::list<Picture> pictures;                    // most recently used first
    std::map<juce::String, FailedFile> failed;
    juce::String current;                           // the folder the worker looks at
    bool busy = false, quit = false, active = true;
    std::shared_ptr<Worker> worker;                 // held while there was work, and active
};
}
