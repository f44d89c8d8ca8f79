#pragma once

#include <juce_core/juce_core.h>

namespace tavric::platform
{
    // True for an http or https address with a host: the only addresses the
    // product ever opens.
    bool isWebAddress (const juce::String& address);

    // Opens the address in the default web browser; anything but an http or
    // https address is refused. On Linux xdg-open gets it as its one argument,
    // never through a shell. True when the browser was asked.
    bool openWebAddress (const juce::String& address);
}
