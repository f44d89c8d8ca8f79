// No JUCE here: Xlib's macros clash with JUCE's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

namespace kelvane::testing
{
// Declared for the tests in GuiTestSupport.h, which brings JUCE in.
bool readWindowPixelsFromDisplay (unsigned long window, int width, int height, std::vector<std::uint32_t>& argb);
void movePointerOnDisplay (int x, int y);

namespace
{
    // Where a channel sits in a pixel, and how many bits it has.
    struct Channel
    {
        explicit Channel (unsigned long channelMask) : mask (channelMask)
        {
            if (mask == 0)
                return;

            while (((mask >> shift) & 1u) == 0)
                ++shift;

            while (((mask >> (shift + bits)) & 1u) != 0)
                ++bits;
        }

        std::uint32_t of (unsigned long pixel) const
        {
            if (bits == 0)
                return 0;

            const auto value = (std::uint32_t) ((pixel & mask) >> shift);
            const auto top = (1u << bits) - 1u;
            return (value * 255u + top / 2u) / top;
        }

        unsigned long mask;
        int shift = 0, bits = 0;
    };
}

// What the server holds for the window now: what every client sees there,
// whatever the toolkit believes it painted. Waits for every request sent so
// far on any connection the server has read, by a round trip of its own.
bool readWindowPixelsFromDisplay (unsigned long window, int width, int height, std::vector<std::uint32_t>& argb)
{
    argb.clear();

    if (window == 0 || width <= 0 || height <= 0)
        return false;

    Display* const display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    XSync (display, False);

    // A window that is not mapped has no pixels to give (X would report an error).
    XWindowAttributes attributes {};
    XImage* image = nullptr;

    if (XGetWindowAttributes (display, (Window) window, &attributes) != 0 && attributes.map_state == IsViewable
         && width <= attributes.width && height <= attributes.height)
        image = XGetImage (display, (Window) window, 0, 0, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);

    bool read = false;

    if (image != nullptr)
    {
        const Channel red (image->red_mask), green (image->green_mask), blue (image->blue_mask);
        argb.reserve ((size_t) width * (size_t) height);

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                argb.push_back (0xff000000u | (red.of (pixel) << 16) | (green.of (pixel) << 8) | blue.of (pixel));
            }
        }

        XDestroyImage (image);
        read = true;
    }

    XCloseDisplay (display);
    return read;
}

// Moves the display's pointer to a point of the root window, so that no
// control a test reads back is under it.
void movePointerOnDisplay (int x, int y)
{
    Display* const display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, x, y);
    XSync (display, False);
    XCloseDisplay (display);
}
}
