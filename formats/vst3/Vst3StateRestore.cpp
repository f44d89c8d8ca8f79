/*
 * Passes a host's saved state to the processor. It returns false when the size does not fit an int
 * or the processor is not a TavricProcessor; otherwise it returns what restoreHostState reports.
 */
#include "Vst3ComponentState.h"

#include "processor/tavric/TavricProcessor.h"
#include "settings/SafeXmlReader.h"

#include <limits>

namespace kelvane::vst3
{
static_assert (maximumStateSize >= tavric::SafeXmlReader::maximumBytes + 1024 * 1024,
               "a state the processor would read must fit what the module takes from the host");

bool restoreProcessorState (juce::AudioProcessor& processor, const char* data, size_t size)
{
    // The int handed on below could not hold a larger size.
    if (size > (size_t) std::numeric_limits<int>::max())
        return false;

    // Only our processor can say whether it applied a state.
    auto* ours = dynamic_cast<tavric::TavricProcessor*> (&processor);
    return ours != nullptr && ours->restoreHostState (data, (int) size);
}
}
