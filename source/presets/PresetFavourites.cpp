#include "PresetFavourites.h"

#include <cstring>

#include "PresetText.h"
#include "settings/FileReplacement.h"
#include "settings/SafeXmlReader.h"

namespace tavric
{
bool PresetFavourites::load (const juce::File& file)
{
    keys.clear();
    present.clear();
    const auto root = SafeXmlReader::parseFile (file);

    if (root == nullptr)
        return ! file.exists() || (file.existsAsFile() && file.getSize() == 0);

    for (auto* child : root->getChildIterator())
        if (equalsIgnoringCase (child->getTagName(), "Preset"))
            add (child->getStringAttribute ("path"));

    return true;
}

bool PresetFavourites::save (const juce::File& file) const
{
    return write (file) == ReplaceResult::written;
}

ReplaceResult PresetFavourites::write (const juce::File& file) const
{
    juce::XmlElement root ("OvaltrixPresetFavorites");

    for (const auto& key : keys)
        root.createNewChildElement ("Preset")->setAttribute ("path", key);

    // A text the reader would refuse (beyond its size cap) would lose every star at the next load.
    const auto text = root.toString (juce::XmlElement::TextFormat());

    if (SafeXmlReader::parse (text) == nullptr || ! file.getParentDirectory().createDirectory().wasOk())
        return ReplaceResult::failed;

    const auto* utf8 = text.toRawUTF8();
    return replaceFile (file, utf8, std::strlen (utf8));
}

void PresetFavourites::add (const juce::String& key)
{
    if (key.isNotEmpty() && holdsOnlyXmlCharacters (key) && present.insert (key).second)
        keys.add (key);
}

void PresetFavourites::remove (const juce::String& key)
{
    if (present.erase (key) != 0)
        keys.removeString (key);
}
}
