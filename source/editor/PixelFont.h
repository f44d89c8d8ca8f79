#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvane
{
    // The editor's 8x14 pixel face, embedded in the program. It is made once,
    // on first use, and registered with the toolkit's typeface registry under
    // its own family name: JUCE on Linux cannot find a face loaded from memory
    // by name, so a font that lost its typeface would otherwise draw nothing.
    juce::Typeface::Ptr pixelTypeface();

    // Every pixel-font Font is made here, on the shared typeface. Never make
    // one bold or restyle it: the registry knows the face only in its own style.
    juce::Font pixelFont (float height);

    // Asks for the editor's embedded faces to be made on the message thread
    // the next time its loop runs, once per process; call it as an instance
    // is made. On Linux the first face made from memory has JUCE read every
    // installed font first, which would otherwise hold up the first editor's
    // paint. A no-op elsewhere.
    void prepareEditorFacesSoon();
}
