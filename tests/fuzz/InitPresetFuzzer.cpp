// A new processor with any bytes as its factory init preset. Slow: every
// input builds a processor, as every plug-in instance does.

#include "FuzzSupport.h"

#include "processor/Kelvane.h"
#include "settings/GlobalSettings.h"
#include "settings/SafeXmlReader.h"

#include <cmath>

using namespace kelvane::fuzzing;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useFreshHome();
    initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (const auto element = tavric::SafeXmlReader::parse (data, size))
        if (hasExponentJuceOverflows (*element))
            return 0;

    static const auto initPreset = GlobalSettings().getPresetsFolder().getChildFile ("Factory").getChildFile ("(Init).qzp");
    writeFile (initPreset, data, size);

    Kelvane processor;

    for (auto* parameter : processor.getParameters())
    {
        require (std::isfinite (parameter->getValue()), "every value is finite");
        require (std::isfinite (parameter->getDefaultValue()), "every default is finite");
    }

    return 0;
}
