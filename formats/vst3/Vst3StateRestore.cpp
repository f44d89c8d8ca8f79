#include "Vst3ComponentState.h"

#include "processor/tavric/TavricProcessor.h"

#include <limits>

namespace kelvane::vst3
{
bool restoreProcessorState (juce::AudioProcessor& processor, const char* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return false;

    if (auto* ours = dynamic_cast<tavric::TavricProcessor*> (&processor))
        return ours->restoreHostState (data, (int) size);

    processor.setStateInformation (data, (int) size);
    return true;
}
}
