// Kelvane::loadPresetFile on a file holding any bytes, on one processor for
// the whole run. The preset it then saves must load again.

#include "FuzzSupport.h"

#include "processor/Kelvane.h"
#include "settings/SafeXmlReader.h"

using namespace kelvane;
using namespace tavric;

using namespace kelvane::fuzzing;

namespace
{
    juce::File folder()  { return juce::File ("~").getChildFile ("fuzz-presets"); }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useFreshHome();
    initialiseJuce();
    processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto input = folder().getChildFile ("Input.qzp");
    writeFile (input, data, size);
    processor().loadPresetFile (input.getFullPathName());

    const auto saved = folder().getChildFile ("Saved.qzp");
    require (processor().savePresetFile (saved).wasOk(), "a preset is saved");
    require (tavric::SafeXmlReader::parseFile (saved) != nullptr, "the saved preset reads back");
    return 0;
}
