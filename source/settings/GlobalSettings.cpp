#include "GlobalSettings.h"

#include "HiddenText.h"
#include "SafeXmlReader.h"
#include "platform/PlatformFolders.h"
#include "PluginIdentity.h"

#include <algorithm>
#include <vector>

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
    std::vector<juce::String> names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.push_back (element.getAttributeName (i));

    std::stable_sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
    {
        return a.compareIgnoreCase (b) < 0;
    });

    auto copy = std::make_unique<juce::XmlElement> (element.getTagName());

    for (const auto& name : names)
        copy->setAttribute (name, element.getStringAttribute (name));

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
    return &reloadDocument (globalXml, getGlobalSettingsFile(), globalRootName);
}

juce::XmlElement* GlobalSettings::reloadProductSettings()
{
    return &reloadDocument (productXml, getProductSettingsFile(), productName + "_GLOBAL_SETTINGS");
}

juce::XmlElement& GlobalSettings::globalDocument()
{
    return globalXml != nullptr ? *globalXml : *reloadGlobalSettings();
}

juce::XmlElement& GlobalSettings::productDocument()
{
    return productXml != nullptr ? *productXml : *reloadProductSettings();
}

void GlobalSettings::saveGlobalSettings()
{
    globalDocument().writeTo (juce::File (getGlobalSettingsFile()));
}

bool GlobalSettings::saveProductSettings()
{
    return productDocument().writeTo (juce::File (getProductSettingsFile()));
}

bool GlobalSettings::getGlobalBool (const juce::String& key, bool defaultValue)
{
    return globalDocument().getBoolAttribute (key, defaultValue);
}

void GlobalSettings::setGlobalInt (const juce::String& key, int value)
{
    globalDocument().setAttribute (key, value);
}

int GlobalSettings::getProductInt (const juce::String& key)
{
    return productDocument().getIntAttribute (key, 0);
}

bool GlobalSettings::getProductBool (const juce::String& key)
{
    return productDocument().getBoolAttribute (key, true);
}

double GlobalSettings::getProductDouble (const juce::String& key, double defaultValue)
{
    return productDocument().getDoubleAttribute (key, defaultValue);
}

void GlobalSettings::setProductInt (const juce::String& key, int value)
{
    productDocument().setAttribute (key, value);
}

void GlobalSettings::setProductDouble (const juce::String& key, double value)
{
    productDocument().setAttribute (key, value);
}
