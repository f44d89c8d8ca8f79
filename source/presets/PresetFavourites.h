#pragma once

#include "settings/FileReplacement.h"

#include <juce_core/juce_core.h>

#include <unordered_set>

namespace tavric
{
// The favourite presets' keys, in file order with new keys appended; no empty
// key and no key twice (exact comparison). Every plug-in instance shares
// one file, so a change reloads the file, applies itself and writes the file
// back at once: stars another instance set in the meantime stay.
class PresetFavourites
{
public:
    // Replaces the list with the file's; a missing, empty or unreadable file
    // gives an empty list. False only for a file that holds something the
    // reader refused: writing over it would lose every star it holds.
    bool load (const juce::File& file);

    // Writes the whole list; false when the file could not be replaced.
    bool save (const juce::File& file) const;

    // As save, saying why: a read-only file is left alone.
    ReplaceResult write (const juce::File& file) const;

    // A key XML cannot carry (a file name with a control character) is not
    // taken: written out, it would make the whole file unreadable.
    void add (const juce::String& key);
    void remove (const juce::String& key);
    bool contains (const juce::String& key) const   { return present.count (key) != 0; }

    const juce::StringArray& getKeys() const noexcept { return keys; }
    int size() const noexcept                        { return keys.size(); }

private:
    juce::StringArray keys;
    std::unordered_set<juce::String> present;
};
}
