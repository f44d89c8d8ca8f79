#include "GlobalSettings.h"

#include "FileReplacement.h"
#include "ground/HiddenText.h"
#include "ground/NumberText.h"
#include "SafeXmlReader.h"
#include "platform/PlatformFileLock.h"
#include "platform/PlatformFolders.h"
#include "PluginIdentity.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace tavric
{
namespace
{
    const juce::String& presetsSubPath()
    {
        static constexpr tavric::HiddenText hidden ("/Presets/");
        static const juce::String text = hidden.reveal();
        return text;
    }

    const char* const globalSettingsFileName = "Ovaltrix.qzs";
    const char* const globalRootName = "OVALTRIX_GLOBAL_SETTINGS";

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

    for (juce::String name; (name = source.getAttributeName (0)).isNotEmpty();)
    {
        attributes.push_back ({ name, source.getAttributeValue (0) });
        source.removeAttribute (name);
    }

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

    for (const auto& attribute : attributes)
        if (! copy->hasAttribute (attribute.name))
            copy->setAttribute (attribute.name, attribute.value);

    return copy;
}

GlobalSettings::GlobalSettings()
    : productName (juce::String (kelvane::identity::productName).removeCharacters (" ")),
      makerName (juce::String (kelvane::identity::makerName).removeCharacters (" "))
{
}

GlobalSettings::~GlobalSettings() = default;

juce::File GlobalSettings::getBaseFolder() const
{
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
    return getNewsFolder().getChildFile (productName + ".qzn").getFullPathName();
}

juce::File GlobalSettings::getPresetsFolder() const
{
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

void GlobalSettings::reloadBothSettings()
{
    const auto folder = getSettingsFolder();

    globalChanges.clear();
    reloadDocument (globalXml, folder.getChildFile (globalSettingsFileName).getFullPathName(), globalRootName);

    productChanges.clear();
    reloadDocument (productXml, folder.getChildFile (productName + ".qzs").getFullPathName(), productName + "_GLOBAL_SETTINGS");
}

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
void GlobalSettings::saveGlobalSettings()
{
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
    const tavric::platform::ScopedFileLock lock (file);

    auto own = std::move (changes);
    changes.clear();

    if (auto onDisk = tavric::SafeXmlReader::parseFile (file))
        document = copyWithSortedAttributes (*onDisk);
    else if (document == nullptr || file.getSize() <= 0)
        document = std::make_unique<juce::XmlElement> (freshRootName);
    // Otherwise the file is there but cannot be read now (another program's
    // damage, a size past the reader's cap): what this instance holds is the
    // most that is known of it, as before files were shared.

    for (const auto& [key, value] : own)
        document->setAttribute (key, value);

    if (tavric::replaceFileWithText (file, document->toString()))
        return true;

    // Kept for the next save.
    changes = std::move (own);
    return false;
}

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
    noteChange (globalChanges, globalDocument(), key);
}

int GlobalSettings::getProductInt (const juce::String& key)
{
    return tavric::readIntAttribute (productDocument(), key, 0);
}

bool GlobalSettings::getProductBool (const juce::String& key)
{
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
    noteChange (productChanges, productDocument(), key);
}
}
