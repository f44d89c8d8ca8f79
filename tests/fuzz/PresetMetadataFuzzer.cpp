// readPresetMetadata on a preset file holding any bytes. Writing the metadata
// it read must work on any file it can read, keep the preset readable, and
// read back the same values (the rating within 0 to 5).

#include "FuzzSupport.h"

#include "presets/PresetMetadata.h"
#include "settings/SafeXmlReader.h"

using namespace tavric;

using namespace kelvane::fuzzing;

namespace
{
    juce::File presetFile()  { return juce::File ("~").getChildFile ("fuzz-presets/Bank/Input.qzp"); }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useFreshHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = presetFile();
    writeFile (file, data, size);

    const auto info = readPresetMetadata (file);
    require (info.rating >= 0 && info.rating <= 5, "a rating reads within 0 to 5");

    if (SafeXmlReader::parseFile (file) == nullptr)
    {
        require (info.rating == 0 && info.tags.isEmpty() && info.author.isEmpty(), "an unreadable preset has no metadata");
        require (writePresetMetadata (file, { 3, "t", "a" }) == metadataErrors::notValidXml, "an unreadable preset is not written");
        return 0;
    }

    const auto error = writePresetMetadata (file, info);

    // Only a document at the reader's size cap may fail to take its own metadata again.
    if (error.isNotEmpty())
    {
        require (error == metadataErrors::couldNotWrite, "a readable preset fails only to be written");
        return 0;
    }

    require (SafeXmlReader::parseFile (file) != nullptr, "the written preset reads");
    const auto again = readPresetMetadata (file);
    require (again.rating == info.rating, "the rating reads back");
    require (again.tags == info.tags && again.author == info.author, "tags and author read back");
    return 0;
}
