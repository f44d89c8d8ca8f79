/*
 * Keeps the maker-wide settings and this product's settings as two XML documents, each loaded on
 * first use and saved as a whole file. Setters change the held document and also record the key
 * with its new text in a list of changes. Saving takes a file lock, rereads the file, applies only
 * those recorded changes and swaps the result in with replaceFileWithText. When another process
 * holds the lock, the changes stay for the next save and also go to a background thread that
 * retries for up to 30 seconds. The folder helpers resolve links and create missing folders below
 * the public documents folder.
 */
#include "GlobalSettings.h"

#include "FileReplacement.h"
#include "ground/HiddenText.h"
#include "ground/NumberText.h"
#include "SafeXmlReader.h"
#include "platform/PlatformFileLock.h"
#include "platform/PlatformFolders.h"
#include "PluginIdentity.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <vector>

namespace tavric
{
namespace
{
    // Static locals, so the text is revealed once, on the first call, and then shared.
    const juce::String& presetsSubPath()
    {
        static constexpr tavric::HiddenText hidden ("/Presets/");
        static const juce::String text = hidden.reveal();
        return text;
    }

    // One file for every product of the maker; product files are named after the product instead.
    const char* const globalSettingsFileName = "Ovaltrix.qzs";
    const char* const globalRootName = "OVALTRIX_GLOBAL_SETTINGS";

    // A missing file is created empty first. A file that does not parse, that empty one included,
    // gives a fresh element named freshRootName. The held document is replaced by a copy with
    // sorted attributes, which is returned.
    juce::XmlElement& reloadDocument (std::unique_ptr<juce::XmlElement>& document,
                                      const juce::String& path,
                                      const juce::String& freshRootName)
    {
        const juce::File file (path);

        if (! file.existsAsFile())
            file.create();

        auto parsed = tavric::SafeXmlReader::parseFile (file);

        if (parsed == nullptr)
            parsed = std::make_unique<juce::XmlElement> (freshRootName);

        document = copyWithSortedAttributes (*parsed);
        return *document;
    }
}

// Follows a link only when it exists and its target resolves; otherwise the path is used as is.
// The result of createDirectory is not checked, so the returned folder may still be missing.
juce::File resolveAndCreateFolder (juce::File folder)
{
    if (folder.exists() && tavric::platform::isLinkOrJunction (folder))
    {
        const auto target = tavric::platform::getLinkTarget (folder);

        if (target.getFullPathName().isNotEmpty())
            folder = target;
    }

    if (folder.getFullPathName().isNotEmpty() && ! folder.exists())
        folder.createDirectory();

    return folder;
}

// Copies only the tag name and attributes; child elements and text are left out.
std::unique_ptr<juce::XmlElement> copyWithSortedAttributes (const juce::XmlElement& element)
{
    struct Attribute
    {
        juce::String name, value;
    };

    // JUCE keeps attributes in a linked list: asking for attribute i, or
    // setting one, walks it from the start. So they are taken off the front
    // of a copy, and the sorted element is built by the parser, which appends.
    std::vector<Attribute> attributes;
    juce::XmlElement source (element);

    // Always takes attribute 0 of the copy and removes it, until no name is left.
    for (juce::String name; (name = source.getAttributeName (0)).isNotEmpty();)
    {
        attributes.push_back ({ name, source.getAttributeValue (0) });
        source.removeAttribute (name);
    }

    // Case-insensitive, and stable, so names equal but for case keep their order in the file:
    // "Zoom", "alpha", "Beta" become "alpha", "Beta", "Zoom".
    std::stable_sort (attributes.begin(), attributes.end(), [] (const Attribute& a, const Attribute& b)
    {
        return a.name.compareIgnoreCase (b.name) < 0;
    });

    // A repeated name keeps its first value, as a lookup by name finds it.
    std::unordered_set<juce::String> seen;
    juce::MemoryOutputStream text;
    text << "<" << element.getTagName();

    for (const auto& attribute : attributes)
        if (seen.insert (attribute.name).second)
            text << " " << attribute.name << "=\""
                 << attribute.value.replace ("&", "&amp;").replace ("<", "&lt;").replace ("\"", "&quot;") << "\"";

    text << "/>";

    if (auto copy = juce::parseXML (text.toString()))
        return copy;

    // Only for names the parser cannot take, which no file we read can hold.
    auto copy = std::make_unique<juce::XmlElement> (element.getTagName());

    // The fallback skips repeated names with hasAttribute, just as seen does above.
    for (const auto& attribute : attributes)
        if (! copy->hasAttribute (attribute.name))
            copy->setAttribute (attribute.name, attribute.value);

    return copy;
}

// Spaces are removed because both names become folder and file names: "Some Product" becomes
// "SomeProduct".
GlobalSettings::GlobalSettings()
    : productName (juce::String (kelvane::identity::productName).removeCharacters (" ")),
      makerName (juce::String (kelvane::identity::makerName).removeCharacters (" "))
{
}

GlobalSettings::~GlobalSettings() = default;

juce::File GlobalSettings::getBaseFolder() const
{
    // Each folder getter resolves and creates its folder anew on every call.
    return resolveAndCreateFolder (tavric::platform::getPublicDocumentsFolder().getChildFile (makerName));
}

juce::File GlobalSettings::getSettingsFolder() const
{
    return resolveAndCreateFolder (getBaseFolder().getChildFile ("Settings"));
}

juce::File GlobalSettings::getTempFolder() const
{
    return resolveAndCreateFolder (getBaseFolder().getChildFile ("Temp"));
}

juce::File GlobalSettings::getNewsFolder() const
{
    return resolveAndCreateFolder (getTempFolder().getChildFile ("News"));
}

juce::String GlobalSettings::getNewsCacheFile() const
{
    // Only the path; the cache file itself is not created here.
    return getNewsFolder().getChildFile (productName + ".qzn").getFullPathName();
}

juce::File GlobalSettings::getPresetsFolder() const
{
    // Leading slashes are trimmed so the child path stays relative to the base folder, giving
    // "Presets/" followed by the product name.
    const auto relative = presetsSubPath().trimCharactersAtStart ("/\\") + productName;
    return resolveAndCreateFolder (getBaseFolder().getChildFile (relative));
}

juce::String GlobalSettings::getGlobalSettingsFile() const
{
    return getSettingsFolder().getChildFile (globalSettingsFileName).getFullPathName();
}

juce::String GlobalSettings::getProductSettingsFile() const
{
    return getSettingsFolder().getChildFile (productName + ".qzs").getFullPathName();
}

// Drops this instance's unsaved global changes, then rereads the file.
juce::XmlElement* GlobalSettings::reloadGlobalSettings()
{
    globalChanges.clear();
    return &reloadDocument (globalXml, getGlobalSettingsFile(), globalRootName);
}

juce::XmlElement* GlobalSettings::reloadProductSettings()
{
    productChanges.clear();
    return &reloadDocument (productXml, getProductSettingsFile(), productName + "_GLOBAL_SETTINGS");
}

// Looks up the settings folder once for both files, instead of once per file.
void GlobalSettings::reloadBothSettings()
{
    const auto folder = getSettingsFolder();

    globalChanges.clear();
    reloadDocument (globalXml, folder.getChildFile (globalSettingsFileName).getFullPathName(), globalRootName);

    productChanges.clear();
    reloadDocument (productXml, folder.getChildFile (productName + ".qzs").getFullPathName(), productName + "_GLOBAL_SETTINGS");
}

// Loads the document on first use; later calls return the held one.
juce::XmlElement& GlobalSettings::globalDocument()
{
    return globalXml != nullptr ? *globalXml : *reloadGlobalSettings();
}

juce::XmlElement& GlobalSettings::productDocument()
{
    return productXml != nullptr ? *productXml : *reloadProductSettings();
}

// Whole files, swapped in only once all of the new text has arrived: the
// framework's own writer swaps in a file cut short by a full disk.
// Other instances and products write the same files: under a lock shared
// with them, the file is read again and this instance's own changes are
// applied to what it holds, so no key another one wrote meanwhile is lost.
namespace
{
    using SettingsChanges = std::vector<std::pair<juce::String, juce::String>>;

    // Applies the changes to the file as it is now; the caller holds the lock.
    bool writeChangesInto (const juce::File& file, const SettingsChanges& changes, const juce::String& freshRootName,
                           std::unique_ptr<juce::XmlElement>* held)
    {
        // The first usable source wins: the file as it is now on disk; else the held document, if
        // the file has bytes but cannot be read; else a fresh root, if the file is empty or
        // missing. A file that has bytes but cannot be read, with nothing held, is refused.
        std::unique_ptr<juce::XmlElement> document;

        if (auto onDisk = tavric::SafeXmlReader::parseFile (file))
            document = tavric::copyWithSortedAttributes (*onDisk);
        else if (held != nullptr && *held != nullptr && file.getSize() > 0)
            document = std::move (*held);
        else if (file.getSize() <= 0)
            document = std::make_unique<juce::XmlElement> (freshRootName);
        else
            return false;   // there, but not readable now: not written over blind

        // Only the recorded keys are set, so keys that others wrote stay, while a key changed here
        // overwrites theirs.
        for (const auto& [key, value] : changes)
            document->setAttribute (key, value);

        const bool written = tavric::replaceFileWithText (file, document->toString());

        // The held document takes the result even when the write failed, so it matches what was
        // attempted.
        if (held != nullptr)
            *held = std::move (document);

        return written;
    }

    // Settings changes that met another process's lock, written once the
    // lock is free, on a thread of their own; given up after 30 seconds.
    class PendingSettingsWriter : private juce::Thread
    {
    public:
        PendingSettingsWriter() : juce::Thread ("Settings Writer") {}
        // Waits up to two seconds for the thread to stop; the writer is destroyed with the other
        // statics.
        ~PendingSettingsWriter() override  { stopThread (2000); }

        // One job per file path. New changes are merged by key with the later value winning, the
        // 30-second clock restarts, and the failed flag is cleared.
        void add (const juce::File& file, const juce::String& freshRootName, const SettingsChanges& changes)
        {
            {
                const juce::ScopedLock sl (lock);
                auto& job = jobs[file.getFullPathName()];
                job.file = file;
                job.freshRootName = freshRootName;
                job.since = juce::Time::getMillisecondCounterHiRes();

                for (const auto& change : changes)
                {
                    const auto existing = std::find_if (job.changes.begin(), job.changes.end(),
                                                        [&change] (const auto& c) { return c.first == change.first; });

                    if (existing != job.changes.end())
                        existing->second = change.second;
                    else
                        job.changes.push_back (change);
                }

                failed = false;
            }

            // The thread starts on the first add; notify() wakes it from its wait.
            if (! isThreadRunning())
                startThread();

            notify();
        }

        bool hasJobs() const
        {
            const juce::ScopedLock sl (lock);
            return ! jobs.empty();
        }

        bool allWritten() const
        {
            const juce::ScopedLock sl (lock);
            return jobs.empty() && ! failed;
        }

    private:
        struct Job
        {
            juce::File file;
            juce::String freshRootName;
            SettingsChanges changes;
            double since = 0;
        };

        // Jobs are copied under the lock and written without it, so add() is never blocked by file
        // I/O. A job still blocked is tried again in the next round at once, paced by the 50 ms
        // lock wait.
        void run() override
        {
            while (! threadShouldExit())
            {
                std::vector<Job> waiting;

                {
                    const juce::ScopedLock sl (lock);

                    for (const auto& [path, job] : jobs)
                        waiting.push_back (job);
                }

                if (waiting.empty())
                {
                    // Sleeps until add() notifies the thread or the thread is asked to stop.
                    wait (-1);
                    continue;
                }

                for (const auto& job : waiting)
                {
                    const tavric::platform::ScopedFileLock fileLock (job.file, 50);
                    bool done = false, gaveUp = false;

                    // Writes when the lock was taken, or when it was not but no one else holds it.
                    // A failed write is given up at once rather than retried.
                    if (fileLock.isLocked() || ! fileLock.isHeldElsewhere())
                    {
                        done = writeChangesInto (job.file, job.changes, job.freshRootName, nullptr);
                        gaveUp = ! done;
                    }
                    else if (juce::Time::getMillisecondCounterHiRes() - job.since > 30000.0)
                    {
                        gaveUp = true;
                    }

                    if (done || gaveUp)
                    {
                        const juce::ScopedLock sl (lock);
                        const auto found = jobs.find (job.file.getFullPathName());

                        // Changes added meanwhile stay for the next round.
                        if (found != jobs.end() && found->second.changes == job.changes)
                            jobs.erase (found);

                        // Stays set until the next add(), so allWritten() reports any job given up
                        // since then.
                        failed = failed || gaveUp;
                    }
                }
            }
        }

        juce::CriticalSection lock;
        std::map<juce::String, Job> jobs;
        bool failed = false;
    };

    // A single writer shared by every instance in the module, created on first use.
    PendingSettingsWriter& pendingSettingsWriter()
    {
        static PendingSettingsWriter writer;
        return writer;
    }
}

bool GlobalSettings::hasPendingWrites()
{
    return pendingSettingsWriter().hasJobs();
}

// Polls every 2 ms. False on timeout, or when a job was given up since the last add; with a
// timeout of 500 and jobs still waiting after 500 ms, the result is false.
bool GlobalSettings::waitForPendingWrites (int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    while (pendingSettingsWriter().hasJobs())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        juce::Thread::sleep (2);
    }

    return pendingSettingsWriter().allWritten();
}

void GlobalSettings::saveGlobalSettings()
{
    // The result is dropped: unwritten changes simply stay for the next save.
    saveDocument (globalXml, globalChanges, getGlobalSettingsFile(), globalRootName);
}

bool GlobalSettings::saveProductSettings()
{
    return saveDocument (productXml, productChanges, getProductSettingsFile(), productName + "_GLOBAL_SETTINGS");
}

bool GlobalSettings::saveDocument (std::unique_ptr<juce::XmlElement>& document, Changes& changes,
                                   const juce::String& path, const juce::String& freshRootName)
{
    const juce::File file (path);

    // Never waited for, never written past: while another process holds the
    // lock, the changes stay here for the next save and go to the writer in
    // the background.
    const tavric::platform::ScopedFileLock lock (file, 0);

    if (lock.isHeldElsewhere())
    {
        // Unwritten changes stay in the list as well, so a later save that gets the lock writes
        // them too.
        if (! changes.empty())
            pendingSettingsWriter().add (file, freshRootName, changes);

        return false;
    }

    // Moved out before writing and put back only on failure, so changes recorded during the write
    // are not mixed in.
    auto own = std::move (changes);
    changes.clear();

    // A file there but not readable now (another program's damage, a size
    // past the reader's cap): what this instance holds is the most that is
    // known of it, as before files were shared.
    if (document == nullptr)
        document = std::make_unique<juce::XmlElement> (freshRootName);

    // On success the held document is the file as just written.
    if (writeChangesInto (file, own, freshRootName, &document))
        return true;

    // Kept for the next save.
    changes = std::move (own);
    return false;
}

// Records the value as the document now holds it, in its text form. There is one entry per key,
// updated in place, so saving two changes to the same key writes only the later one.
void GlobalSettings::noteChange (Changes& changes, const juce::XmlElement& document, const juce::String& key)
{
    const auto value = document.getStringAttribute (key);

    for (auto& change : changes)
    {
        if (change.first == key)
        {
            change.second = value;
            return;
        }
    }

    changes.emplace_back (key, value);
}

bool GlobalSettings::getGlobalBool (const juce::String& key, bool defaultValue)
{
    return globalDocument().getBoolAttribute (key, defaultValue);
}

void GlobalSettings::setGlobalInt (const juce::String& key, int value)
{
    globalDocument().setAttribute (key, value);
    // The value is read back after it is set, so the record matches the stored text.
    noteChange (globalChanges, globalDocument(), key);
}

int GlobalSettings::getProductInt (const juce::String& key)
{
    // A missing or unreadable key reads as 0.
    return tavric::readIntAttribute (productDocument(), key, 0);
}

bool GlobalSettings::getProductBool (const juce::String& key)
{
    // A missing key reads as true.
    return productDocument().getBoolAttribute (key, true);
}

double GlobalSettings::getProductDouble (const juce::String& key, double defaultValue)
{
    return tavric::readDoubleAttribute (productDocument(), key, defaultValue);
}

void GlobalSettings::setProductInt (const juce::String& key, int value)
{
    productDocument().setAttribute (key, value);
    noteChange (productChanges, productDocument(), key);
}

void GlobalSettings::setProductDouble (const juce::String& key, double value)
{
    productDocument().setAttribute (key, value);
    // The change list holds the double in the text form the document stores it in.
    noteChange (productChanges, productDocument(), key);
}
}
