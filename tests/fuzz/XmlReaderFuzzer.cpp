// The safe XML reader on any bytes. Whatever it accepts, JUCE must parse, and
// JUCE's own writing of the result must read back to the same elements.

#include "FuzzSupport.h"

#include "settings/SafeXmlReader.h"

using namespace kelvane::fuzzing;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useFreshHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto element = tavric::SafeXmlReader::parse (data, size);

    if (element == nullptr)
        return 0;

    const auto written = element->toString();
    const auto again = tavric::SafeXmlReader::parse (written);
    require (again != nullptr, "JUCE's writing of an accepted document is accepted");
    require (sameElements (*element, *again), "JUCE's writing of an accepted document reads back the same");
    return 0;
}
