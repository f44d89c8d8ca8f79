/*
 * Draws two custom knobs on top of the toolkit knob, each adding its own picture after the base
 * has drawn: the pan knob adds an arc from straight up to its pointer, and the shape knob adds a
 * small curve built from the display snapshot's phase order. The angle and point calculations are
 * static, so they can be checked without a component. The draw methods only add their picture when
 * the frame passes the shared size check. In every case they return the base knob's result.
 */
#include "ProductKnobs.h"

#include <cmath>

namespace kelvane
{
namespace
{
    constexpr float straightUp = 4.712389f;                 // 3 pi / 2, clockwise from 3 o'clock
    constexpr float sweep = 4.649557f;                      // the product knob's 0.76 pi .. 2.24 pi
    constexpr float sweepStart = 2.3876104f;
    constexpr float quarterTurn = juce::MathConstants<float>::halfPi;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    // The gap left before the pointer, so the arc stops short of it.
    const float pointerGap = (float) std::asin (0.0835820883512497) - 0.02f;

    // A picture wider than this is no knob's.
    constexpr float widestPreview = 4096.0f;

    // A frame no knob has (not a number, or far beyond any window) would send
    // coordinates past what JUCE's renderer can hold in an int.
    bool isKnobFrame (juce::Rectangle<float> area)
    {
        // A width of 16384 passes, but 16385 fails, as does any NaN or infinite coordinate.
        const float widest = 16384.0f;
        return std::isfinite (area.getX()) && std::isfinite (area.getY())
            && std::abs (area.getX()) <= widest && std::abs (area.getY()) <= widest
            && area.getWidth() > 0.0f && area.getHeight() > 0.0f
            && area.getWidth() <= widest && area.getHeight() <= widest;
    }

    // Only the alpha is scaled, and it is capped at 255: an opaque colour with factor 0.55 gets
    // alpha 255 x 0.55 = 140.25, which rounds to 140.
    juce::Colour dimmedWhenDisabled (juce::Colour colour, bool enabled, float factor)
    {
        if (enabled)
            return colour;

        return colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) colour.getAlpha() * factor)));
    }
}

//==============================================================================
juce::Range<float> BipolarPanKnob::arcAngles (float proportion)
{
    // Not a number is no position at all: no arc.
    if (! (std::abs (proportion - 0.5f) >= 0.001f))
        return {};

    // Maps 0..1 onto the sweep: 0 gives 2.388 (0.76 pi), 1 gives 7.037 (2.24 pi), and 0.5 gives
    // 4.712, which is straight up, so the centre of the range points at 12 o'clock.
    const float pointer = proportion * sweep + sweepStart;
    // Right of the top, the arc runs from straight up to just short of the pointer; left of it,
    // from just past the pointer up to straight up. At 0.75 the pointer is at 5.875, so the arc
    // runs from 4.712 to 5.875 less the gap.
    const float start = pointer > straightUp ? straightUp : pointer + pointerGap;
    const float end = pointer > straightUp ? pointer - pointerGap : straightUp;

    // A pointer closer to the top than the gap would give a reversed or empty range, so it draws
    // no arc.
    if (! (start < end))
        return {};

    return { start, end };
}

bool BipolarPanKnob::drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion)
{
    // The base knob is drawn first so the arc sits over it.
    const bool drawn = tavric::TavricKnob::drawKnob (g, area, proportion);

    const auto angles = arcAngles (proportion);
    const float size = juce::jmin (area.getWidth(), area.getHeight());

    if (angles.isEmpty() || ! isKnobFrame (area))
        return drawn;

    const auto centre = area.getCentre();
    const float radius = size * 0.335f;

    // JUCE measures arcs from 12 o'clock.
    juce::Path arc;
    // Adding a quarter turn converts from 3 o'clock to 12 o'clock: straight up, 3 pi / 2, becomes
    // 2 pi, which is 12 o'clock.
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f,
                       angles.getStart() + quarterTurn, angles.getEnd() + quarterTurn, true);

    g.setColour (dimmedWhenDisabled (arcColour, isEnabled(), 0.5f));
    g.strokePath (arc, juce::PathStrokeType (size * 0.07f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    return drawn;
}

//==============================================================================
std::vector<juce::Point<float>> TripShapeKnob::previewPoints (juce::Rectangle<float> area, float proportion,
                                                              const PhaseOrder& order, bool inverted)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (! (std::isfinite (x) && std::isfinite (y) && std::isfinite (w) && std::isfinite (h)))
        return {};

    // The picture spans 43% of the frame's width, starting at 28.5% of it.
    const float previewWidth = juce::jmax (0.43f * w, 0.0f);

    if (previewWidth > widestPreview)
        return {};

    if (std::isnan (proportion))
        proportion = 0.0f;

    const float left = x + 0.285f * w;
    // There is one point per rounded pixel plus one, and never fewer than two. Since the divisor
    // is that pixel count (1 for widths of 0 or 1), t always runs from 0 to 1: a width of 100
    // gives 101 points, 0.01 apart.
    const int f = juce::roundToInt (previewWidth);
    const int count = juce::jmax (f + 1, 2);
    const float divisor = f + 1 > 2 ? (float) f : 1.0f;
    const float q = juce::jmin (proportion, 1.0f);
    // Dividing by tanh(3.25) makes the squared wave reach exactly 0 and 1 at the sine's extremes.
    const float steepness = std::tanh (3.25f);
    const int lastBand = KelvaneDisplaySnapshot::numBands - 1;

    std::vector<juce::Point<float>> points;
    points.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        const float t = (float) i / divisor;

        // One cycle from its top; squared, with neighbours alternating
        // (odd against even bands); the bands' fixed scatter.
        const float smooth = std::sin ((t + 0.25f) * twoPi) * 0.5f + 0.5f;
        const float squared = std::tanh (3.25f * (2.0f * smooth - 1.0f)) / steepness * 0.5f + 0.5f;
        const float alternating = (i % 2) != 0 ? squared : 1.0f - squared;
        // Spreads the points across the band indices 0..lastBand, so each point reads the phase of
        // the band under it.
        const int k = juce::jlimit (0, lastBand, juce::roundToInt ((float) (i * lastBand) / divisor));
        const float scattered = std::sin (((float) order[(size_t) k] / 48.0f + 0.25f) * twoPi) * 0.5f + 0.5f;

        float v;

        // A negative proportion shows the smooth cycle. Up to 0.5 the curve blends from smooth
        // towards alternating (0.25 is halfway); above 0.5 it blends from alternating to
        // scattered, reaching scattered at 1.
        if (proportion < 0.0f)
            v = smooth;
        else if (q <= 0.5f)
            v = smooth + (alternating - smooth) * 2.0f * q;
        else
            v = alternating + (scattered - alternating) * (2.0f * q - 1.0f);

        if (inverted)
            v = 1.0f - v;

        // A value of 0 sits at 61% of the frame's height and 1 at 39%, so higher values draw
        // higher up.
        points.push_back ({ left + previewWidth * t, y + 0.61f * h - 0.22f * h * v });
    }

    return points;
}

bool TripShapeKnob::drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion)
{
    const bool drawn = tavric::TavricKnob::drawKnob (g, area, proportion);

    // Without a phase order there is nothing to picture, and only the base knob is drawn.
    if (! phaseOrder.has_value() || ! isKnobFrame (area))
        return drawn;

    // This reads the same 0.5 threshold as the header's "Trip Phase" rule; with no parameter set,
    // the picture is not inverted.
    const bool inverted = tripPhase != nullptr && tripPhase->getValue() >= 0.5f;
    const auto points = previewPoints (area, proportion, *phaseOrder, inverted);

    if (points.empty())
        return drawn;

    juce::Path curve;
    curve.startNewSubPath (points.front());

    for (size_t i = 1; i < points.size(); ++i)
        curve.lineTo (points[i]);

    g.setColour (dimmedWhenDisabled (waveformColour, isEnabled(), 0.55f));
    g.strokePath (curve, juce::PathStrokeType (1.35f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    return drawn;
}
}
