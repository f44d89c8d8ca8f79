// Kelvane::restoreHostState (what setStateInformation does) on any bytes, on
// one processor for the whole run. A state it refuses changes nothing; the
// state it then reports must be one it reads back.

#include "FuzzSupport.h"

#include "processor/Kelvane.h"
#include "settings/SafeXmlReader.h"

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
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    juce::MemoryBlock before;
    processor().getStateInformation (before);

    const bool applied = processor().restoreHostState (data, (int) size);

    juce::MemoryBlock state;
    processor().getStateInformation (state);
    require (applied || state == before, "a refused state changes nothing");
    require (state.getSize() > 9, "a state is written");

    const auto* bytes = static_cast<const char*> (state.getData());
    require (tavric::SafeXmlReader::parse (bytes + 8, state.getSize() - 8) != nullptr, "the written state reads back");
    return 0;
}
