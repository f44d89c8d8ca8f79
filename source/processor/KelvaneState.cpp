#include "Kelvane.h"

#include "PluginIdentity.h"
#include "platform/PlatformClipboard.h"
#include "platform/PlatformListing.h"
#include "settings/FileReplacement.h"
#include "ground/HiddenText.h"
#include "ground/NumberText.h"
#include "settings/SafeXmlReader.h"

#include <algorithm>
#include <cstring>

namespace kelvane
{
using namespace tavric;

namespace
{
    // A preset must carry this within its first bytes to be loaded...
    const juce::String& loadMarker()
    {
        static constexpr HiddenText hidden ("Kelvane_SETTINGS");
        static const juce::String text = hidden.reveal();
        return text;
    }

    // ...and a written one must show this for the save to count.
    const juce::String& saveMarker()
    {
        static constexpr HiddenText hidden ("SETTINGS");
        static const juce::String text = hidden.reveal();
        return text;
    }

    const juce::String& saveFailureText()
    {
        static constexpr HiddenText hidden ("The preset was not saved");
        static const juce::String text = hidden.reveal();
        return text;
    }

    constexpr int markerSearchBytes = 4096;

    // Leading decimal integer with wrap-around, read as 64 bits: "-1" is all bits set.
    uint64_t readInteger64 (const juce::String& text)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *p == '-';

        if (negative)
            ++p;

        uint64_t value = 0;

        for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
            value = value * 10 + (uint64_t) (c - '0');

        return negative ? (uint64_t) 0 - value : value;
    }

    bool fileStartsWithMarker (const juce::File& file, const juce::String& marker)
    {
        // Opened first, then checked: a pipe is refused, never waited on.
        juce::MemoryBlock data;

        if (! platform::readPlainFile (file, markerSearchBytes - 1, data) || data.isEmpty())
            return false;

        const auto* head = static_cast<const char*> (data.getData());
        const auto numRead = (int) juce::jmin (data.getSize(), (size_t) markerSearchBytes);

        const auto* needle = marker.toRawUTF8();
        const auto needleLength = std::strlen (needle);

        if (needleLength == 0)
            return true;

        const char* begin = head;
        const char* end = head + numRead;
        return std::search (begin, end, needle, needle + needleLength) != end;
    }

    juce::String settingsTag (const juce::AudioProcessor& processor)
    {
        return processor.getName().removeCharacters (" ") + "_SETTINGS";
    }
}

juce::String parameterAttributeName (const juce::AudioProcessorParameter& parameter)
{
    const auto name = parameter.getName (50).removeCharacters (" ");

    if (name.isEmpty() || juce::CharacterFunctions::isDigit (name[0]))
        return "Param" + name;

    return name;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> Kelvane::createSettingsXml()
{
    auto element = std::make_unique<juce::XmlElement> (settingsTag (*this));

    // The notes never write the parameters: these are the user's values.
    const auto& allParameters = getParameters();

    for (int index = 0; index < allParameters.size(); ++index)
    {
        auto* parameter = allParameters[index];
        const auto attribute = parameterAttributeName (*parameter);

        if (auto* choice = dynamic_cast<TavricParameterChoice*> (parameter))
            element->setAttribute (attribute, choice->choices[choice->getIndex()]);
        else
            element->setAttribute (attribute, (double) parameter->getValue());
    }

    element->setAttribute ("CircuitView", (int) circuitView);
    element->setAttribute ("RingModBands", juce::String ((juce::int64) getRingModBands()));
    element->setAttribute ("Version", kelvane::identity::versionString);
    return element;
}

void Kelvane::applySettingsXml (const juce::XmlElement* element, bool asPreset)
{
    // Exact, letter case included: the framework's hasTagName ignores case.
    if (element != nullptr && element->getTagName() == settingsTag (*this))
    {
        element->getStringAttribute ("Version", "noversion");
        circuitView = (uint8_t) readInteger64 (element->getStringAttribute ("CircuitView", "0"));
        setRingModBands (readInteger64 (element->getStringAttribute ("RingModBands", "0")));

        for (auto* parameter : getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

            if (ranged == nullptr)
                continue;

            if (asPreset && ranged->getName (50).removeCharacters (" ") == "DSPBypass")
                continue;

            if (asPreset && viewSettings.lockedParameters.contains (ranged->getName (50)))
                continue;

            const auto attribute = parameterAttributeName (*ranged);
            float value = ranged->getDefaultValue();

            if (auto* choice = dynamic_cast<TavricParameterChoice*> (ranged))
            {
                const auto text = element->getStringAttribute (attribute);

                // Older files stored Shift as a number.
                if (choice == parameters.shiftParameter && text.isNotEmpty() && ! choice->choices.contains (text))
                    value = readLeadingDouble (text) >= 0.5 ? 1.0f : 0.5f;
                else if (text.isNotEmpty())
                    value = choice->getValueForText (text);
            }
            else if (element->hasAttribute (attribute))
            {
                // A number beyond range reads as infinity, which falls back below.
                value = (float) readDoubleAttribute (*element, attribute, value);
            }

            if (! std::isfinite (value))
                value = ranged->getDefaultValue();

            ranged->beginChangeGesture();
            ranged->setValue (value);
            ranged->setValueNotifyingHost (value);
            ranged->endChangeGesture();
        }
    }

    // Whatever could be applied, the next block starts clean.
    bandsReplacedByLoad.store (1);
    dirtyBands.fetch_or (allBandsMask);
    dirtyFlags.fetch_or (allFlags);
    parametersChanged.store (1);
    noteResetRequested.store (1);
    fadeInRequested.store (1);
}

//==============================================================================
void Kelvane::getStateInformation (juce::MemoryBlock& destination)
{
    auto element = createSettingsXml();
    element->setAttribute ("ParameterLock", viewSettings.lockedParameterList);
    element->setAttribute ("Preset", viewSettings.presetPath);
    copyXmlToBinary (*element, destination);
}

void Kelvane::setStateInformation (const void* data, int sizeInBytes)
{
    restoreHostState (data, sizeInBytes);
}

bool Kelvane::restoreHostState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return false;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != tavric::binaryStateMarker)
        return false;

    // The length must describe the text that is there: a text without a zero
    // byte in it, then the closing zero or nothing. A length that says more
    // or less than the bytes hold belongs to a damaged state.
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto afterHeader = (size_t) sizeInBytes - 8;
    const bool textToTheEnd = length == afterHeader;
    const bool textThenZero = length + 1 == afterHeader && bytes[sizeInBytes - 1] == 0;

    if (length == 0 || ! (textToTheEnd || textThenZero) || std::memchr (bytes + 8, 0, length) != nullptr)
        return false;

    const auto element = SafeXmlReader::parse (bytes + 8, length);

    // Another element is refused whole, as a text that does not parse is:
    // a host told it was not loaded must find nothing changed.
    if (element == nullptr || element->getTagName() != settingsTag (*this))
        return false;

    viewSettings.presetPath = element->getStringAttribute ("Preset");
    viewSettings.lockedParameters.clear();
    viewSettings.lockedParameterList = element->getStringAttribute ("ParameterLock");
    viewSettings.lockedParameters.addTokens (viewSettings.lockedParameterList, "|", "");

    applySettingsXml (element.get(), false);
    return true;
}

//==============================================================================
void Kelvane::loadPresetFile (const juce::String& path)
{
    viewSettings.presetPath = path;

    // Only a full path to a real file; a relative path would depend on the host's working folder.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    const juce::File file (path);

    if (! fileStartsWithMarker (file, loadMarker()))
        return;

    const auto element = SafeXmlReader::parseFile (file);
    applySettingsXml (element.get(), true);
}

juce::Result Kelvane::savePresetFile (const juce::File& file)
{
    return savePresetFile (file, nullptr);
}

juce::Result Kelvane::savePresetFile (const juce::File& file, const std::function<void (juce::XmlElement&)>& amend)
{
    const auto element = createSettingsXml();

    if (file.getFullPathName().isEmpty())
        return juce::Result::fail (saveFailureText());

    if (amend != nullptr)
        amend (*element);

    // Written beside the file and swapped in; only when the file now holds
    // exactly the new text does the save count. An old preset left in place
    // (a folder that cannot be written, a full disk) still carries the marker,
    // and finding that would report the user's edits as saved.
    file.getParentDirectory().createDirectory();

    const auto text = element->toString (juce::XmlElement::TextFormat());

    // A text the reader would refuse (an amendment beyond its size cap) would
    // be a preset that never loads.
    if (amend != nullptr && SafeXmlReader::parse (text) == nullptr)
        return juce::Result::fail (saveFailureText());

    if (replaceFileWithText (file, text) && fileStartsWithMarker (file, saveMarker()))
        return juce::Result::ok();

    return juce::Result::fail (saveFailureText());
}

juce::File Kelvane::getInitPresetFile() const
{
    return settings.getPresetsFolder().getChildFile ("Factory").getChildFile ("(Init).qzp");
}

void Kelvane::loadInitPreset()
{
    const auto file = getInitPresetFile();

    if (! file.existsAsFile())
    {
        for (auto* parameter : getParameters())
        {
            const auto value = parameter->getDefaultValue();
            parameter->setValue (value);
            parameter->setValueNotifyingHost (value);
        }

        return;
    }

    loadPresetFile (file.getFullPathName());

    // The init preset's values are what "reset to default" returns to from now on.
    for (auto* parameter : getParameters())
    {
        if (auto* floatParameter = dynamic_cast<TavricParameterFloat*> (parameter))
            floatParameter->setDefaultPlainValue (floatParameter->map (floatParameter->getValue()));
        else if (auto* boolParameter = dynamic_cast<TavricParameterBool*> (parameter))
            boolParameter->setDefaultNormalised (boolParameter->getValue());
        else if (auto* choiceParameter = dynamic_cast<TavricParameterChoice*> (parameter))
            choiceParameter->setDefaultIndex (choiceParameter->getIndex());
    }
}

//==============================================================================
void Kelvane::copySettingsToClipboard()
{
    platform::copyTextToClipboard (createSettingsXml()->toString());
}

void Kelvane::pasteSettingsFromClipboard()
{
    const auto element = SafeXmlReader::parse (platform::textFromClipboard());
    applySettingsXml (element.get(), false);
}
}
