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

    // Put in front, last key first: appending walks the whole list each time,
    // which made a star with thousands stored take half a second.
    for (int i = keys.size(); --i >= 0;)
    {
        auto* child = new juce::XmlElement ("Preset");
        child->setAttribute ("path", keys[i]);
        root.prependChildElement (child);
    }

    // A text the reader would refuse (beyond its size cap) would lose every star at the next load.
    const auto text = root.toString (juce::XmlElement::TextFormat());

    // Every key is XML-safe (add refuses the rest), so only the reader's size
    // cap could refuse the text.
    if (text.getNumBytesAsUTF8() > SafeXmlReader::maximumBytes || ! file.getParentDirectory().createDirectory().wasOk())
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
    if (present.erase (key) == 0)
        return;

    // Each key is held once, and the one unstarred is most often a recent
    // one: looked for from the end, comparing bytes (the framework's
    // comparison decodes every character, slow over thousands of keys).
    const auto* wanted = key.toRawUTF8();

    for (int i = keys.size(); --i >= 0;)
    {
        if (std::strcmp (keys.getReference (i).toRawUTF8(), wanted) == 0)
        {
            keys.remove (i);
            return;
        }
    }
}
}
