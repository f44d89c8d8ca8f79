#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

#include <memory>

namespace tavric
{
// Finds the maker's folders and reads and writes the maker-wide and the
// product settings files. Every owner keeps its own instance; instances meet
// only in the files, so callers reload just before they read or write.
class GlobalSettings
{
public:
    GlobalSettings();
    ~GlobalSettings();

    juce::File getBaseFolder() const;
    juce::File getSettingsFolder() const;
    juce::File getTempFolder() const;
    juce::File getNewsFolder() const;
    juce::String getNewsCacheFile() const;
    juce::File getPresetsFolder() const;
    juce::String getGlobalSettingsFile() const;
    juce::String getProductSettingsFile() const;

    // Reads the file again; the returned document stays valid until the next
    // reload of the same file on this instance. Never null.
    juce::XmlElement* reloadGlobalSettings();
    juce::XmlElement* reloadProductSettings();
    // Both, with the folders looked up once (a processor's constructor).
    void reloadBothSettings();

    void saveGlobalSettings();
    bool saveProductSettings();

    bool getGlobalBool (const juce::String& key, bool defaultValue);
    void setGlobalInt (const juce::String& key, int value);

    int getProductInt (const juce::String& key);
    bool getProductBool (const juce::String& key);
    double getProductDouble (const juce::String& key, double defaultValue);
    void setProductInt (const juce::String& key, int value);
    void setProductDouble (const juce::String& key, double value);

    const juce::String productName;
    const juce::String makerName;

    // A save never waits for another process's lock: while one holds it, the
    // changes are kept (for this instance's next save) and handed to a
    // writer in the background, which writes them under the lock once it is
    // free (the save itself returns false). True while such writes wait.
    static bool hasPendingWrites();

    // Waits up to the time given for them; for tools and tests. False when
    // some were not written (the lock never came free, or a write failed).
    static bool waitForPendingWrites (int timeoutMilliseconds);

private:
    juce::XmlElement& globalDocument();
    juce::XmlElement& productDocument();

    // Keys set since the last load, in order, with their texts.
    using Changes = std::vector<std::pair<juce::String, juce::String>>;

    bool saveDocument (std::unique_ptr<juce::XmlElement>& document, Changes& changes,
                       const juce::String& path, const juce::String& freshRootName);
    static void noteChange (Changes& changes, const juce::XmlElement& document, const juce::String& key);

    std::unique_ptr<juce::XmlElement> productXml;
    std::unique_ptr<juce::XmlElement> globalXml;
    Changes productChanges, globalChanges;

    JUCE_DECLARE_NON_COPYABLE (GlobalSettings)
};

// Follows a link or junction, then creates the folder (and its parents) when
// it is missing. Failures are left for later writes to report.
juce::File resolveAndCreateFolder (juce::File folder);

// A copy of the element's attributes sorted by name, ignoring case; children
// and text are dropped.
std::unique_ptr<juce::XmlElement> copyWithSortedAttributes (const juce::XmlElement& element);
}
