#pragma once

// Helpers for tests of components: run the message loop, paint into images
// and probe pixels, make mouse and wheel events, hold modifier keys, and put
// a component on the desktop (for tests that run under a virtual display).
//
// Test programs link the shared code built with JUCE's modal loops permitted,
// and one ScopedJuceInitialiser_GUI lives for the whole process
// (JuceEnvironment.cpp).

#include "TestDisplay.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace kelvane::testing
{
    // The background paintings start from, and the colour of a layer switched off.
    inline const juce::Colour transparent = juce::Colours::transparentBlack;

    //==============================================================================
    // Runs the message loop for about this long: timers, asynchronous calls and
    // messages are served.
    void runMessageLoop (int milliseconds);

    // Serves one pending message, if any; false when none was waiting.
    bool dispatchPendingMessage();

    // Runs the message loop until the condition holds. The guard only stops a
    // hang: no test asserts on how long anything takes.
    bool runMessageLoopUntil (const std::function<bool()>& done, int guardMilliseconds = 20000);

    //==============================================================================
    // The component and its children painted into an ARGB image of its size
    // (times scale) on the given background.
    juce::Image paintToImage (juce::Component& component, float scale = 1.0f,
                              juce::Colour background = juce::Colours::transparentBlack);

    // An image of the size, cleared to the background, with a painter's output.
    juce::Image paintToImage (int width, int height, const std::function<void (juce::Graphics&)>& painter,
                              juce::Colour background = juce::Colours::transparentBlack);

    // True when every channel (alpha included) differs by at most the tolerance.
    bool coloursMatch (juce::Colour a, juce::Colour b, int tolerance);

    // The pixel at (x, y) is the expected colour within the tolerance.
    ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 3);

    // Pixels in the area (the whole image when empty) that differ from the
    // background by more than the tolerance.
    int countInk (const juce::Image& image, juce::Colour background, int tolerance = 24,
                  juce::Rectangle<int> area = {});

    // The smallest rectangle holding every such pixel; empty when there is none.
    juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour background, int tolerance = 24);

    // True when both images have the same size and all pixels match within the tolerance.
    bool imagesMatch (const juce::Image& a, const juce::Image& b, int tolerance);

    //==============================================================================
    // A mouse event on the component at a point in its own coordinates.
    juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                   juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                   int clicks = 1, bool dragged = false);

    juce::MouseEvent mouseEventAt (juce::Component& component,
                                   juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                   int clicks = 1);

    // A press and release at the centre, as a component sees a click.
    void click (juce::Component& component, juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);

    // Wheel movement; deltas of 1 are one notch in JUCE's units.
    juce::MouseWheelDetails wheel (float deltaY, float deltaX = 0.0f, bool reversed = false,
                                   bool smooth = false, bool inertial = false);

    // The modifier keys components read (ModifierKeys::currentModifiers)
    // while this exists.
    class ScopedModifiers
    {
    public:
        explicit ScopedModifiers (juce::ModifierKeys modifiers);
        ~ScopedModifiers();

    private:
        juce::ModifierKeys previous;
    };

    //==============================================================================
    // Moves the display's pointer to a point of the screen (for a test that
    // wants no control under it).
    void movePointerTo (int screenX, int screenY);

    // Puts the component on the desktop in a visible window of the given size,
    // for tests that need a peer, focus, menus or message boxes (run them under
    // the virtual display: the DISPLAY option of kelvane_add_tests).
    class DesktopWindow
    {
    public:
        DesktopWindow (juce::Component& content, int width, int height);
        ~DesktopWindow();

        juce::Component& getWindow() { return *window; }

        // What the display shows of the content now, read back from the X
        // server: only what really reached the screen through the window's
        // own repaints (a snapshot would paint everything afresh). Waits for
        // the window's pending repaints first. Null when nothing could be read.
        juce::Image readBack();

        // How many paints since the last call drew all of the content at
        // once (the toolkit's window sometimes does so on its own). A test of
        // what the content's own repaints put on the screen can tell such a
        // paint from them.
        int takeWholePaints();

        // Repaints one pixel of the content until a paint of that pixel alone
        // reaches the window: then nothing invalidated earlier is still on its
        // way (on a loaded machine paints lag behind and merge). False when
        // that never happened.
        bool settlePaints();

    private:
        std::unique_ptr<juce::Component> window;
        juce::Component& content;
    };

    // A picture file's bytes: a PNG of one colour.
    inline std::string pngBytes (int width, int height, juce::Colour colour = juce::Colours::orange)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        image.clear (image.getBounds(), colour);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }
}
