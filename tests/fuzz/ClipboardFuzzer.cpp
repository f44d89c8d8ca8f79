// The paste path without a real clipboard: the text as the clipboard would
// hand it over, read by the safe reader and applied as a paste applies it.

#include "FuzzSupport.h"

#include "processor/Kelvane.h"
#include "settings/SafeXmlReader.h"

#include <cmath>

using namespace kelvane;
using namespace tavric;

using namespace kelvane::fuzzing;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useFreshHome();
    initialiseJuce();
    processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto element = tavric::SafeXmlReader::parse (asText (data, size));

    processor().applySettingsXml (element.get(), false);

    for (auto* parameter : processor().getParameters())
        require (std::isfinite (parameter->getValue()), "every value is finite");

    // What copy would put on the clipboard pastes again.
    require (tavric::SafeXmlReader::parse (processor().createSettingsXml()->toString()) != nullptr, "a copy reads back");
    return 0;
}
