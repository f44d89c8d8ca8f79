/*
 * Draws the vector knob as layers painted in a fixed order, each over the ones before: end dots,
 * ticks, body, value arc, cap, pointer and centre dot. KnobGeometry first turns the style's
 * fractions of s into pixel sizes and square bounds centred in the area. Every layer then places
 * its parts through pointAt using the knob's own angles, and only the arc path converts them to
 * JUCE's. Colours pass through one helper that halves their alpha for a disabled knob. The two
 * colour helpers at the top build styles for callers.
 */
#include "KnobStyle.h"

#include <cmath>

namespace tavric
{
namespace
{
    // JUCE's arcs count from 12 o'clock; the knob's angles from 3 o'clock.
    float toJuceAngle (float angle) noexcept
    {
        // JUCE's clockwise-from-12 angle t puts a point at (cx + r sin t, cy - r cos t); with t =
        // a + pi/2 that is (cx + r cos a, cy + r sin a), matching pointAt. The default start 3
        // pi/4 becomes 5 pi/4.
        return angle + juce::MathConstants<float>::halfPi;
    }

    void fillCircle (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
    }

    juce::ColourGradient gradient (juce::Colour from, juce::Point<float> start, juce::Colour to, juce::Point<float> end,
                                   juce::Colour middle, double middlePosition)
    {
        juce::ColourGradient result (from, start, to, end, false);
        result.addColour (middlePosition, middle);
        return result;
    }
}

juce::Colour lightenedTowardWhite (juce::Colour colour, float keep)
{
    // keep 1 leaves a channel unchanged and keep 0 makes it 255. With keep 0.5, a channel of 0
    // becomes 255 - 127.5, truncated to 127. Alpha is carried over untouched.
    auto channel = [keep] (juce::uint8 c) { return (juce::uint8) (255.0f - (255.0f - (float) c) * keep); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()), colour.getAlpha());
}

KnobStyle makeAccentKnobStyle (juce::Colour colour)
{
    KnobStyle style;
    style.accentColour = colour;
    style.pointerColour = colour;
    style.centreDotColour = colour;
    style.accentGlowColour = lightenedTowardWhite (colour, 0.5555556f).withAlpha ((juce::uint8) 0x66);
    return style;
}

//==============================================================================
KnobGeometry::KnobGeometry (juce::Rectangle<float> area, const KnobStyle& style)
{
    // The area loses one pixel on each side, clamped at zero, and s is the smaller side. A 70 by
    // 70 area gives inner 68 by 68, s = 68, and a body of 0.78 x 68 = 53.04 px.
    inner = { area.getX() + 1.0f, area.getY() + 1.0f, juce::jmax (area.getWidth() - 2.0f, 0.0f), juce::jmax (area.getHeight() - 2.0f, 0.0f) };
    s = juce::jmin (inner.getWidth(), inner.getHeight());
    centre = inner.getCentre();

    const float bodySide = style.bodyDiameter * s;
    body = juce::Rectangle<float> (bodySide, bodySide).withCentre (centre);

    // Both insets are taken from each side of the body, scaled by s, and the side is clamped at
    // zero. With s = 68 the default arc inset 0.19 gives 53.04 - 2 x 12.92 = 27.2 px.
    auto insetSquare = [this] (float inset)
    {
        const float side = juce::jmax (body.getWidth() - 2.0f * inset * s, 0.0f);
        return juce::Rectangle<float> (side, side).withCentre (centre);
    };

    arc = insetSquare (style.arcInset);
    cap = insetSquare (style.capInset);

    tickOuter = style.tickOuterRadius * s;
    tickInner = (style.tickOuterRadius - style.tickLength) * s;
    tickThickness = juce::jmax (style.tickThickness * s, 1.0f);
    endDotRadius = style.endDotRadius * s;
    endDotDistance = style.endDotDistance * s;
    pointerThickness = juce::jmax (style.pointerThickness * s, 2.0f);
    centreDotRadius = style.centreDotRadius * s;
}

juce::Point<float> KnobGeometry::pointAt (float angle, float radius) const
{
    return { centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle) };
}

//==============================================================================
void drawVectorKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion,
                     const KnobStyle& style, bool enabled)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    // A disabled knob keeps every colour but at half its alpha, applied through c to every layer
    // below.
    const float a = enabled ? 1.0f : 0.5f;
    auto c = [a] (juce::Colour colour) { return colour.withMultipliedAlpha (a); };

    const KnobGeometry geo (area, style);
    const float s = geo.s;
    // A NaN or infinite proportion draws as the minimum; values outside 0..1 are clamped. With the
    // default range of 3 pi/2, p = 0.5 gives 3 pi/4 + 3 pi/4 = 3 pi/2, straight up, since y grows
    // downward.
    const float p = juce::jlimit (0.0f, 1.0f, std::isfinite (proportion) ? proportion : 0.0f);
    const float range = style.endAngle - style.startAngle;
    const float valueAngle = style.startAngle + range * p;

    // End dots.
    if (style.showEndDots)
    {
        for (auto angle : { style.startAngle, style.endAngle })
        {
            const auto at = geo.pointAt (angle, geo.endDotDistance);
            // Each shadow is the same shape drawn first, shifted a little downward, so the
            // coloured part sits on it.
            fillCircle (g, at.translated (0.0f, 0.8f), geo.endDotRadius, c (style.endDotShadowColour));
            fillCircle (g, at, geo.endDotRadius, c (style.endDotColour));
        }
    }

    // Ticks.
    if (style.showTicks && style.tickCount > 0)
    {
        float lo = 0.0f, hi = 1.0f;

        // Keeping one tick gap plus the margin free at both ends stops ticks from overlapping the
        // end dots. With 25 ticks the gap is 1/26, so the ticks span about 0.038 to 0.962 of the
        // range.
        if (style.showEndDots && style.ticksAvoidEndDots)
        {
            const float gap = 1.0f / (float) (style.tickCount + 1);
            const float margin = juce::jmax (style.tickEndMargin, 0.0f);
            lo = gap + margin;
            hi = 1.0f - gap - margin;
        }

        for (int i = 0; i < style.tickCount; ++i)
        {
            // Ticks are spread evenly from lo to hi inclusive; a single tick sits at the middle of
            // that span, avoiding a division by zero.
            const float t = lo + (hi - lo) * (style.tickCount < 2 ? 0.5f : (float) i / (float) (style.tickCount - 1));
            const float angle = style.startAngle + range * t;
            const juce::Line<float> line (geo.pointAt (angle, geo.tickInner), geo.pointAt (angle, geo.tickOuter));

            g.setColour (c (style.tickShadowColour));
            g.drawLine (line.getStart().x, line.getStart().y + 0.7f, line.getEnd().x, line.getEnd().y + 0.7f, geo.tickThickness);

            auto colour = style.tickColour;

            // Ticks at or below the value are blended toward the accent, with the highlight amount
            // capped at 1 for a full accent.
            if (style.tickHighlight > 0.0f && t <= p)
                colour = colour.interpolatedWith (style.accentColour, juce::jmin (style.tickHighlight, 1.0f));

            g.setColour (c (colour));
            g.drawLine (line, geo.tickThickness);
        }
    }

    // Body.
    {
        const auto& body = geo.body;
        const float d = body.getWidth();

        g.setColour (c (style.bodyShadowColour));
        g.fillEllipse (body.translated (0.0f, 0.022f * s));

        // The body gradient runs from the light colour near the upper left to the dark colour at
        // the bottom-right corner of its square, passing the mid colour halfway.
        g.setGradientFill (gradient (c (style.bodyLightColour), { body.getX() + 0.24f * d, body.getY() + 0.14f * d },
                                     c (style.bodyDarkColour), { body.getX() + d, body.getY() + d },
                                     c (style.bodyMidColour), 0.5));
        g.fillEllipse (body);

        const auto ring = body.reduced (style.bodyRingInset * s);
        const float ringThickness = style.bodyRingThickness * s;
        g.setColour (c (style.bodyRingColour));
        g.drawEllipse (ring, ringThickness);
        g.setColour (c (style.bodyRingHighlightColour));
        g.drawEllipse (ring.translated (0.0f, -0.4f), ringThickness * 0.38f);

        g.setColour (c (style.bodyGlossColour));
        g.fillEllipse (body.getX() + 0.18f * d, body.getY() + 0.09f * d, 0.64f * d, 0.14f * d);

        g.setColour (c (style.bodyOutlineColour));
        g.drawEllipse (body, 1.0f);
    }

    // Arc.
    if (style.showArc)
    {
        const float w = juce::jmax (style.arcThickness * s, 1.0f);
        const auto& circle = geo.arc;

        // The path mode strokes the full track along the range and then the value part over it.
        // The other mode draws two whole rings on the same circle, with the accent ring on top.
        if (style.arcAsPath)
        {
            const juce::PathStrokeType stroke (w, juce::PathStrokeType::curved,
                                               style.arcRoundedEnds ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt);

            auto strokeArc = [&] (float from, float to, juce::Colour colour)
            {
                juce::Path path;
                path.addCentredArc (circle.getCentreX(), circle.getCentreY(), circle.getWidth() * 0.5f, circle.getHeight() * 0.5f,
                                    0.0f, toJuceAngle (from), toJuceAngle (to), true);
                g.setColour (c (colour));
                g.strokePath (path, stroke);
            };

            strokeArc (style.startAngle, style.endAngle, style.arcTrackColour);

            if (style.arcBipolar)
            {
                const float middle = style.startAngle + range * 0.5f;

                // Bipolar arcs grow from the middle of the range toward the value. Near the
                // middle, a sliver of 0.2 percent of the range on each side stays visible (about
                // 0.009 rad for the default range).
                if (p > 0.501f)
                    strokeArc (middle, valueAngle, style.accentColour);
                else if (p < 0.499f)
                    strokeArc (valueAngle, middle, style.accentColour);
                else
                    strokeArc (middle - 0.002f * std::abs (range), middle + 0.002f * std::abs (range), style.accentColour);
            }
            else if (p > 0.0f)
            {
                strokeArc (style.startAngle, valueAngle, style.accentColour);
            }
        }
        else
        {
            g.setColour (c (style.arcTrackColour));
            g.drawEllipse (circle, w);
            g.setColour (c (style.accentColour));
            g.drawEllipse (circle, w);
        }
    }

    // Cap.
    {
        const auto& cap = geo.cap;
        const float side = cap.getWidth();

        g.setColour (c (style.capShadowColour));
        g.fillEllipse (cap.translated (0.0f, 0.012f * s));

        g.setColour (c (style.capRingColour));
        g.drawEllipse (cap.expanded (0.01f * s), 0.02f * s);

        g.setGradientFill (gradient (c (style.capLightColour), { cap.getCentreX() - 0.18f * side, cap.getY() + 0.18f * side },
                                     c (style.capDarkColour), { cap.getCentreX() + 0.38f * side, cap.getBottom() },
                                     c (style.capMidColour), 0.55));
        g.fillEllipse (cap);

        g.setColour (c (style.capGlossColour));
        g.fillEllipse (cap.getX() + 0.18f * side, cap.getY() + 0.13f * side, 0.64f * side, 0.18f * side);

        g.setColour (c (style.capOutlineColour));
        g.drawEllipse (cap, 1.0f);
    }

    // Pointer.
    {
        const float ri = style.pointerInnerRadius * s;
        float ro = (style.pointerInnerRadius + style.pointerLength) * s;

        // The pointer stops short of the ticks by the gap. With s = 68 the default outer end of
        // 27.2 px is below the limit of 30.06 - 1.50 = 28.56 px, so it stays as it is.
        if (style.showTicks)
            ro = juce::jmin (ro, geo.tickInner - style.pointerTickGap * s);

        // However small the knob, the pointer keeps a length of at least its thickness, so it
        // never shrinks to a dot or reverses.
        ro = juce::jmax (ro, ri + geo.pointerThickness);

        auto strokeLine = [&] (juce::Point<float> offset, float thickness, juce::Colour colour)
        {
            juce::Path line;
            line.startNewSubPath (geo.pointAt (valueAngle, ri) + offset);
            line.lineTo (geo.pointAt (valueAngle, ro) + offset);
            g.setColour (c (colour));
            g.strokePath (line, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        };

        // Three strokes along the same line: a thicker shadow offset down and right, the pointer
        // colour, then a thin core at 32 percent of its width.
        strokeLine ({ 0.8f, 1.0f }, geo.pointerThickness + 1.0f, style.pointerShadowColour);
        strokeLine ({}, geo.pointerThickness, style.pointerColour);
        strokeLine ({}, geo.pointerThickness * 0.32f, style.pointerCoreColour);
    }

    // Centre dot.
    if (style.showCentreDot)
    {
        const float r = geo.centreDotRadius;
        const auto dot = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (geo.centre);

        g.setColour (c (style.centreDotShadowColour));
        g.fillEllipse (dot.translated (0.0f, 0.8f));
        g.setColour (c (style.centreDotColour));
        g.fillEllipse (dot);

        // The inner dot is inset by 32 percent of the radius on each side and shaded from its
        // upper left toward its bottom-right corner, leaving a rim of the plain dot colour.
        const auto innerDot = dot.reduced (0.32f * r);
        g.setGradientFill (juce::ColourGradient (c (style.centreDotLightColour),
                                                 { innerDot.getX() + 0.3f * innerDot.getWidth(), innerDot.getY() + 0.2f * innerDot.getHeight() },
                                                 c (style.centreDotDarkColour), innerDot.getBottomRight(), false));
        g.fillEllipse (innerDot);

        g.setColour (c (style.centreDotOutlineColour));
        g.drawEllipse (dot, 1.0f);
    }
}
}
