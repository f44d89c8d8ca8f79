/*
 * Test helpers for components, in five groups: pumping JUCE's message queue, painting into
 * software images and comparing pixels, making mouse and wheel events, swapping the global
 * modifier keys, and showing a component in a real desktop window. The image checks all rest on
 * coloursMatch, a per-channel tolerance test. DesktopWindow puts the caller's component inside a
 * white Backdrop that records the clip of every paint. Its readBack flushes pending repaints and
 * then copies what the X display shows through readWindowPixelsFromDisplay. settlePaints and
 * takeWholePaints read and clear that paint record, so the order in which a test calls them
 * matters.
 */
#include "GuiTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace juce
{
    // JUCE's own dispatch step (what its message loop calls): tests pump
    // messages with it, so the shared code needs no modal loops compiled in.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kelvane::testing
{
// DisplayReadback.cpp: Xlib's side, kept apart from JUCE's names.
bool readWindowPixelsFromDisplay (unsigned long window, int width, int height, std::vector<std::uint32_t>& argb);
void movePointerOnDisplay (int x, int y);

// Passing true makes the dispatch return at once when the queue is empty instead of blocking, so
// callers can sleep or check a deadline between messages.
bool dispatchPendingMessage()
{
    return juce::dispatchNextMessageOnSystemQueue (true);
}

// Because the loop is do-while, at least one dispatch happens even for 0 ms. When nothing is
// pending it sleeps 1 ms, so an idle loop does not spin a core.
void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::currentTimeMillis() + milliseconds;

    do
    {
        if (! dispatchPendingMessage())
            juce::Thread::sleep (1);
    }
    while (juce::Time::currentTimeMillis() < end);
}

// The condition is checked before every 5 ms slice, so it returns true at once when the condition
// already holds. It returns false only when the guard passes while the condition is still false.
bool runMessageLoopUntil (const std::function<bool()>& done, int guardMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) guardMilliseconds;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        runMessageLoop (5);
    }

    return true;
}

//==============================================================================
juce::Image paintToImage (juce::Component& component, float scale, juce::Colour background)
{
    // Rounding, not truncation, decides the size: a width of 101 at scale 1.5 gives 151.5, which
    // becomes 152.
    const int width = juce::roundToInt ((float) component.getWidth() * scale);
    const int height = juce::roundToInt ((float) component.getHeight() * scale);

    return paintToImage (width, height, [&] (juce::Graphics& g)
                         {
                             // The scale is applied before painting, so the component draws in its
                             // own unscaled coordinates and the transform enlarges the result.
                             g.addTransform (juce::AffineTransform::scale (scale));
                             component.paintEntireComponent (g, true);
                         },
                         background);
}

juce::Image paintToImage (int width, int height, const std::function<void (juce::Graphics&)>& painter, juce::Colour background)
{
    // jmax keeps the image at least 1 by 1, so a zero-sized component still yields a valid image.
    // The true argument clears it to transparent black.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true, juce::SoftwareImageType());

    {
        // The Graphics lives in its own scope, so it is destroyed, and its drawing finished,
        // before the image is returned.
        juce::Graphics g (image);

        // A transparent background needs no fill, because the image was already cleared.
        if (! background.isTransparent())
            g.fillAll (background);

        painter (g);
    }

    return image;
}

bool coloursMatch (juce::Colour a, juce::Colour b, int tolerance)
{
    // Every channel, alpha included, must be within the tolerance. Alpha 255 against 250 differs
    // by 5, so it fails at tolerance 3 even when the colours agree.
    return std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance
        && std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    // A point outside the image is reported as a failure instead of being read.
    if (! image.getBounds().contains (x, y))
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") lies outside the image";

    const auto actual = image.getPixelAt (x, y);

    if (coloursMatch (actual, expected, tolerance))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true)
                                         << " within " << tolerance;
}

int countInk (const juce::Image& image, juce::Colour background, int tolerance, juce::Rectangle<int> area)
{
    // An empty area stands for the whole image. Any area is then clipped to the image, so a
    // rectangle running past the edges counts only pixels that exist.
    if (area.isEmpty())
        area = image.getBounds();

    area = area.getIntersection (image.getBounds());
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! coloursMatch (image.getPixelAt (x, y), background, tolerance))
                ++count;

    return count;
}

juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour background, int tolerance)
{
    // Extremes start beyond the image, so the first ink pixel sets all four. If right is still -1
    // at the end, no pixel differed. With ink at (2,3) and (5,4), the result is x 2, y 3, width 4,
    // height 2.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (! coloursMatch (image.getPixelAt (x, y), background, tolerance))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
        }
    }

    if (right < 0)
        return {};

    return { left, top, right - left + 1, bottom - top + 1 };
}

bool imagesMatch (const juce::Image& a, const juce::Image& b, int tolerance)
{
    // Images of different size never match, whatever the tolerance.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! coloursMatch (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                return false;

    return true;
}

//==============================================================================
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                               juce::ModifierKeys modifiers, int clicks, bool dragged)
{
    // Each event gets a time of its own: JUCE drops a wheel event whose time
    // equals the one before.
    static juce::int64 lastTime = 0;
    // Each event's time is strictly later than the one before: two calls in the same millisecond
    // 1000 get 1000 and 1001.
    lastTime = juce::jmax (lastTime + 1, juce::Time::currentTimeMillis());
    const juce::Time now (lastTime);

    // The component is both the event component and the originator. The mouse-down position and
    // time equal the event's own, as for a fresh press.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now,
                             clicks, dragged);
}

juce::MouseEvent mouseEventAt (juce::Component& component, juce::ModifierKeys modifiers, int clicks)
{
    // Uses the centre of the component's local bounds, so the point lies inside it whatever its
    // size.
    return mouseEventAt (component, component.getLocalBounds().getCentre().toFloat(), modifiers, clicks);
}

void click (juce::Component& component, juce::ModifierKeys modifiers)
{
    // The pressed modifiers are current while mouseDown runs, and the buttonless ones while
    // mouseUp runs. On return, released is destroyed first and held second, so the modifiers
    // before the click come back.
    const ScopedModifiers held (modifiers);
    component.mouseDown (mouseEventAt (component, modifiers));

    const ScopedModifiers released (modifiers.withoutMouseButtons());
    component.mouseUp (mouseEventAt (component, modifiers.withoutMouseButtons()));
}

juce::MouseWheelDetails wheel (float deltaY, float deltaX, bool reversed, bool smooth, bool inertial)
{
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = reversed;
    details.isSmooth = smooth;
    details.isInertial = inertial;
    return details;
}

// The previous global modifiers are kept so the destructor can put them back. Nested instances
// therefore restore correctly only when destroyed in reverse order.
ScopedModifiers::ScopedModifiers (juce::ModifierKeys modifiers)
    : previous (juce::ModifierKeys::currentModifiers)
{
    juce::ModifierKeys::currentModifiers = modifiers;
}

ScopedModifiers::~ScopedModifiers()
{
    juce::ModifierKeys::currentModifiers = previous;
}

//==============================================================================
namespace
{
    // An opaque white window whose paintOverChildren runs after the content has painted. It
    // records the clip of each paint in paintedAreas, which is read and cleared by takeWholePaints
    // and settlePaints.
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }

        // Every paint of the window passes here, whatever its content covers.
        void paintOverChildren (juce::Graphics& g) override { paintedAreas.push_back (g.getClipBounds()); }

        std::vector<juce::Rectangle<int>> paintedAreas;
    };
}

// The window sits at (40, 40) and the content fills it exactly. The final 50 ms of message loop
// lets the peer appear and receive its first paints before a test looks at it.
DesktopWindow::DesktopWindow (juce::Component& contentToShow, int width, int height)
    : window (std::make_unique<Backdrop>()), content (contentToShow)
{
    window->setOpaque (true);
    window->setBounds (40, 40, width, height);
    content.setBounds (0, 0, width, height);
    window->addAndMakeVisible (content);
    window->addToDesktop (0);
    window->setVisible (true);
    window->toFront (true);
    runMessageLoop (50);
}

int DesktopWindow::takeWholePaints()
{
    auto& paints = static_cast<Backdrop&> (*window).paintedAreas;
    // The content's bounds are converted into window coordinates, so a paint counts only when its
    // clip covered all of the content.
    const auto whole = window->getLocalArea (&content, content.getLocalBounds());
    const auto count = std::count_if (paints.begin(), paints.end(), [&] (auto& area) { return area.contains (whole); });
    // Clearing makes the next call count only paints that came after this one.
    paints.clear();
    return (int) count;
}

bool DesktopWindow::settlePaints()
{
    auto& paints = static_cast<Backdrop&> (*window).paintedAreas;
    // The content's top-left pixel in window coordinates: the only clip an undisturbed one-pixel
    // repaint should produce.
    const auto pixel = window->getLocalArea (&content, juce::Rectangle<int> (0, 0, 1, 1));

    // Each attempt clears the record, invalidates one pixel and waits through readBack, about 120
    // ms of message loop. Success needs exactly one paint with exactly that clip. An extra or
    // merged paint means earlier invalidations were still arriving.
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        paints.clear();
        content.repaint (0, 0, 1, 1);
        readBack();

        if (paints.size() == 1 && paints.front() == pixel)
            return true;
    }

    return false;
}

juce::Image DesktopWindow::readBack()
{
    auto* peer = window->getPeer();

    // Without a peer, nothing is on screen and a null image is returned.
    if (peer == nullptr)
        return {};

    // The peer draws what was invalidated on its own timer; what it has not
    // drawn yet is not on the screen either.
    runMessageLoop (60);
    // Flushing between two waits catches repaints queued both before and after the flush.
    peer->performAnyPendingRepaintsNow();
    runMessageLoop (60);

    // The content's area, clipped to the window, so parts of the content outside it are never
    // read.
    const auto area = window->getLocalArea (&content, content.getLocalBounds()).getIntersection (window->getLocalBounds());
    // On this display the peer's native handle is the X window id, passed on as a number.
    const auto windowId = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();
    std::vector<std::uint32_t> pixels;

    if (! readWindowPixelsFromDisplay (windowId, window->getWidth(), window->getHeight(), pixels))
        return {};

    // The image is not cleared, because the loops below write every pixel.
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            data.setPixelColour (x, y, juce::Colour ((juce::uint32) pixels[(size_t) ((area.getY() + y) * window->getWidth() + area.getX() + x)]));

    return image;
}

void movePointerTo (int screenX, int screenY)
{
    movePointerOnDisplay (screenX, screenY);
    // The wait lets JUCE handle the pointer move before the test goes on.
    runMessageLoop (30);
}

DesktopWindow::~DesktopWindow()
{
    // The content belongs to the caller, so it is detached before the window is removed and freed,
    // and is left without a parent.
    window->removeChildComponent (&content);
    window->removeFromDesktop();
}
}
