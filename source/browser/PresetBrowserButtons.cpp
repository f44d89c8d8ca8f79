/*
 * Paints the browser's small buttons from vector shapes, with no images; each icon is worked out
 * from the button's current size, so it scales with the layout. PresetBrowserIconButton picks its
 * drawing by iconId. It fills a rounded hover plate in the accent colour on mouse-over or press,
 * switches to pressedColour while down and fades the icon when disabled. PresetBrowserCloseButton
 * shares the hover plate through hoverFill and draws a cross. The helpers in the anonymous
 * namespace build the tray, arrow, folder, picture and dark-mode shapes in a box given as x, y,
 * width a and height b, and makeMoonPath supplies the moon outline.
 */
#include "PresetBrowserButtons.h"

#include <cmath>

using namespace tavric;

namespace
{
    constexpr int iconHoverAlpha = 184;    // 0.72 of full
    constexpr int closeHoverAlpha = 191;   // 0.75 of full
    constexpr int pressedAlpha = 242;      // 0.95 of full

    // The tray and arrow of the export, import and move-to icons, in the
    // enlarged box (x, y, a, b).
    void addTray (juce::Path& p, float x, float y, float a, float b)
    {
        // A bar across the bottom of the box, from 0.1 to 0.9 of the width and from 0.68 to 0.88
        // of the height.
        p.addRoundedRectangle (x + 0.1f * a, y + 0.68f * b, 0.8f * a, 0.2f * b, 0.12f * a);
    }

    void addArrow (juce::Path& p, float x, float y, float a, float b)
    {
        // The arrow points up: a stem from 0.2 to 0.62 of the height under a triangle whose tip is
        // at 0.08; callers rotate it for other directions.
        p.addRoundedRectangle (x + 0.42f * a, y + 0.2f * b, 0.16f * a, 0.42f * b, 0.45f * 0.16f * a);
        p.addTriangle (x + 0.5f * a, y + 0.08f * b, x + 0.74f * a, y + 0.3f * b, x + 0.26f * a, y + 0.3f * b);
    }

    juce::Path makeFolderPath (float x, float y, float a, float b)
    {
        // Maps fractions of the box to points, so the folder outline below is given in 0 to 1
        // units.
        const auto at = [=] (float u, float v) { return juce::Point<float> (x + u * a, y + v * b); };
        juce::Path p;
        // The outline runs up the left side, across a tab at the top left, down the right side and
        // back along the bottom, with quadratic curves rounding each corner.
        p.startNewSubPath (at (0.1f, 0.4f));
        p.lineTo (at (0.1f, 0.29f));
        p.quadraticTo (at (0.1f, 0.2f), at (0.19f, 0.2f));
        p.lineTo (at (0.36f, 0.2f));
        p.quadraticTo (at (0.42f, 0.2f), at (0.45f, 0.25f));
        p.lineTo (at (0.51f, 0.34f));
        p.lineTo (at (0.81f, 0.34f));
        p.quadraticTo (at (0.9f, 0.34f), at (0.9f, 0.43f));
        p.lineTo (at (0.9f, 0.77f));
        p.quadraticTo (at (0.9f, 0.86f), at (0.81f, 0.86f));
        p.lineTo (at (0.19f, 0.86f));
        p.quadraticTo (at (0.1f, 0.86f), at (0.1f, 0.77f));
        p.closeSubPath();
        return p;
    }

    void drawPicture (juce::Graphics& g, juce::Rectangle<float> r)
    {
        const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
        // Drawn in r itself, not in the enlarged box the other icons use: a frame inset a pixel
        // top and bottom, a 2.5-pixel dot near the top right and a hill line across the lower
        // half.
        g.drawRoundedRectangle (x, y + 1.0f, w, h - 2.0f, 2.0f, 1.4f);
        g.fillEllipse (x + 0.64f * w, y + 1.0f + 0.18f * (h - 2.0f), 2.5f, 2.5f);

        juce::Path hills;
        hills.startNewSubPath (x + 2.0f, y + h - 4.0f);
        hills.lineTo (x + 0.36f * w, y + 1.0f + 0.5f * (h - 2.0f));
        hills.lineTo (x + 0.58f * w, y + h - 4.0f);
        hills.lineTo (x + w - 2.0f, y + 2.0f + 0.5f * (h - 2.0f));
        g.strokePath (hills, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void drawDarkModeIcon (juce::Graphics& g, juce::Rectangle<float> r, bool sun)
    {
        // c and d are the box height and width less two pixels, clamped at 0; unit is 0.42 of the
        // smaller, so a 21-pixel square gives 19 and about 8.
        const float c = juce::jmax (r.getHeight() - 2.0f, 0.0f);
        const float d = juce::jmax (r.getWidth() - 2.0f, 0.0f);
        const float unit = 0.42f * juce::jmin (c, d);
        const juce::Point<float> centre (r.getX() + 1.0f + d / 2.0f, r.getY() + 1.0f + c / 2.0f);

        if (sun)
        {
            // Toggle on draws a sun: a disc 1.16 units across and eight rays 45 degrees apart,
            // each from 0.9 to 1.22 units out, leaving a gap between the rays and the disc's 0.58
            // radius.
            const float diameter = 1.16f * unit;
            g.fillEllipse (centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter);

            for (int k = 0; k < 8; ++k)
            {
                const float angle = (float) k * juce::MathConstants<float>::pi / 4.0f;
                const juce::Point<float> direction (std::cos (angle), std::sin (angle));
                g.drawLine ({ centre + direction * (0.9f * unit), centre + direction * (1.22f * unit) }, 1.3f);
            }
            return;
        }

        // Toggle off draws the moon: makeMoonPath's outline is moved by -45,-45 so its middle sits
        // at the origin, scaled so 90 units fit the box less two more pixels, then placed; a
        // 21-pixel box gives a scale of 17/90.
        const float scale = juce::jmin (juce::jmax (c - 2.0f, 0.0f), juce::jmax (d - 2.0f, 0.0f)) / 90.0f;
        const juce::Point<float> place (r.getX() + 2.0f + (d - 2.0f) / 2.0f, r.getY() + 2.0f + (c - 2.0f) / 2.0f);
        g.fillPath (makeMoonPath(), juce::AffineTransform::translation (-45.0f, -45.0f)
                                        .scaled (scale)
                                        .translated (place.x, place.y));
    }
}

juce::Path tavric::makeMoonPath()
{
    // Thirteen cubic segments, each given as first control point, second control point and end
    // point.
    static constexpr float curves[13][6] = {
        { 87.36f, 60.277f, 86.681f, 60.194f, 86.128f, 60.486f },
        { 70.294f, 68.884f, 50.862f, 63.298f, 41.896f, 47.768f },
        { 32.93f, 32.238f, 37.806f, 12.619f, 52.997f, 3.103f },
        { 53.528f, 2.771f, 53.793f, 2.14f, 53.658f, 1.529f },
        { 53.524f, 0.917f, 53.02f, 0.455f, 52.399f, 0.376f },
        { 42.556f, -0.889f, 32.809f, 1.068f, 24.206f, 6.036f },
        { 13.8f, 12.041f, 6.356f, 21.743f, 3.246f, 33.35f },
        { 0.136f, 44.957f, 1.732f, 57.08f, 7.741f, 67.487f },
        { 13.749f, 77.894f, 23.45f, 85.338f, 35.057f, 88.448f },
        { 38.933f, 89.486f, 42.866f, 90.0f, 46.774f, 90.0f },
        { 54.569f, 90.0f, 62.263f, 87.956f, 69.194f, 83.954f },
        { 77.795f, 78.988f, 84.365f, 71.524f, 88.191f, 62.368f },
        { 88.433f, 61.79f, 88.285f, 61.123f, 87.823f, 60.7f },
    };

    juce::Path moon;
    // Starts at the last segment's end point, so the path closes on itself with no straight seam.
    moon.startNewSubPath (87.823f, 60.7f);
    for (const auto& c : curves)
        moon.cubicTo (c[0], c[1], c[2], c[3], c[4], c[5]);
    moon.closeSubPath();
    return moon;
}

//==============================================================================
PresetBrowserIconButton::PresetBrowserIconButton (const juce::String& name) : juce::Button (name)
{
}

juce::Rectangle<float> PresetBrowserIconButton::iconBox (float width, float height)
{
    // A 28-pixel square button gives a 21-pixel square at 3.5, 3.5; a button of 9 pixels or less
    // gives an empty box.
    const float w2 = juce::jmax (width - 2.0f, 0.0f), h2 = juce::jmax (height - 2.0f, 0.0f);
    return { 3.5f, 3.5f, juce::jmax (w2 - 5.0f, 0.0f), juce::jmax (h2 - 5.0f, 0.0f) };
}

juce::Colour PresetBrowserIconButton::hoverFill (juce::Colour accent, bool pressed, int hoverAlpha)
{
    // A pressed button always gets pressedAlpha; hoverAlpha applies only while hovering.
    return accent.withAlpha ((juce::uint8) (pressed ? pressedAlpha : hoverAlpha));
}

void PresetBrowserIconButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float w2 = juce::jmax (w - 2.0f, 0.0f), h2 = juce::jmax (h - 2.0f, 0.0f);

    // The plate is inset a pixel on each side, with 4-pixel corners.
    if (isMouseOver || isButtonDown)
    {
        g.setColour (hoverFill (accentColour, isButtonDown, iconHoverAlpha));
        g.fillRoundedRectangle (1.0f, 1.0f, w2, h2, 4.0f);
    }

    auto colour = isButtonDown ? pressedColour : iconColour;
    // A disabled icon keeps 35 percent of its alpha, so 255 becomes 89.
    if (! isEnabled())
        colour = colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * 0.35f)));
    g.setColour (colour);

    // cx, cy is the middle of the plate; the plus and minus are drawn from it with fixed 5-pixel
    // arms, so they do not scale.
    const float cx = w2 / 2.0f + 1.0f, cy = h2 / 2.0f + 1.0f;
    const auto r = iconBox (w, h);
    // The shape helpers work in iconBox widened by 2 pixels on each side; for a 28-pixel button
    // that is x = y = 1.5 and a = b = 25.
    const float x = r.getX() - 2.0f, y = r.getY() - 2.0f;
    const float a = juce::jmax (r.getWidth() + 4.0f, 0.0f), b = juce::jmax (r.getHeight() + 4.0f, 0.0f);
    // Shapes that scale with the box are skipped when iconBox is empty, since all their sizes
    // would be zero.
    const bool emptyBox = r.getWidth() <= 0.0f || r.getHeight() <= 0.0f;
    const auto boxCentre = juce::Point<float> (x + 0.5f * a, y + 0.5f * b);

    switch (iconId)
    {
        case addIcon:
        {
            juce::Path plus;
            plus.addLineSegment ({ cx - 5.0f, cy, cx + 5.0f, cy }, 1.8f);
            plus.addLineSegment ({ cx, cy - 5.0f, cx, cy + 5.0f }, 1.8f);
            g.fillPath (plus);
            break;
        }
        case removeIcon:
            g.drawLine (cx - 5.0f, cy, cx + 5.0f, cy, 1.8f);
            break;
        case moveToIcon:
        {
            if (emptyBox)
                break;
            juce::Path p;
            addTray (p, x, y, a, b);
            addArrow (p, x, y, a, b);
            // A quarter turn clockwise about the box centre makes the up-pointing tray and arrow
            // point right.
            g.fillPath (p, juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, boxCentre.x, boxCentre.y));
            break;
        }
        case importIcon:
        {
            if (emptyBox)
                break;
            juce::Path tray, arrow;
            addTray (tray, x, y, a, b);
            addArrow (arrow, x, y, a, b);
            g.fillPath (tray);
            // The arrow is turned upside down about the centre and lifted by 0.3 of the height:
            // its tip moves from 0.08 to 0.92 and then to 0.62, just above the tray at 0.68.
            g.fillPath (arrow, juce::AffineTransform::rotation (juce::MathConstants<float>::pi, boxCentre.x, boxCentre.y)
                                   .translated (0.0f, -0.3f * b));
            break;
        }
        case exportIcon:
        {
            if (emptyBox)
                break;
            juce::Path p;
            addTray (p, x, y, a, b);
            addArrow (p, x, y, a, b);
            // Export keeps the arrow pointing up out of the tray.
            g.fillPath (p);
            break;
        }
        case deleteIcon:
        {
            if (emptyBox)
                break;
            juce::Path bin;
            // Bin body, lid and handle, stacked from the bottom up.
            bin.addRoundedRectangle (x + 0.18f * a, y + 0.28f * b, 0.64f * a, 0.62f * b, 0.12f * a);
            bin.addRoundedRectangle (x + 0.12f * a, y + 0.16f * b, 0.76f * a, 0.14f * b, 0.08f * a);
            bin.addRoundedRectangle (x + 0.38f * a, y + 0.06f * b, 0.24f * a, 0.1f * b, 0.08f * a);
            g.fillPath (bin);
            break;
        }
        case showInFolderIcon:
            if (! emptyBox)
                g.fillPath (makeFolderPath (x, y, a, b));
            break;
        case photoIcon:
            drawPicture (g, r);
            break;
        case darkModeIcon:
            // The toggle state chooses between sun and moon.
            if (! emptyBox)
                drawDarkModeIcon (g, r, getToggleState());
            break;
        default:
            break;
    }
}

//==============================================================================
PresetBrowserCloseButton::PresetBrowserCloseButton() : juce::Button ("Close preset browser")
{
}

void PresetBrowserCloseButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    if (isMouseOver || isButtonDown)
    {
        g.setColour (PresetBrowserIconButton::hoverFill (accentColour, isButtonDown, closeHoverAlpha));
        g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 5.0f);
    }

    // Below 12 pixels the 6-pixel insets would leave no room for the cross, so only the hover
    // plate is drawn.
    if (w < 12.0f || h < 12.0f)
        return;

    juce::Path cross;
    // Two strokes from corner to corner, each end 6 pixels in from the edges.
    cross.addLineSegment ({ 6.0f, 6.0f, w - 6.0f, h - 6.0f }, 1.6f);
    cross.addLineSegment ({ w - 6.0f, 6.0f, 6.0f, h - 6.0f }, 1.6f);
    g.setColour (isButtonDown ? pressedColour : iconColour);
    g.fillPath (cross);
}
