#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavric
{
    // The look of a vector knob. Sizes marked "x s" are fractions of the
    // knob's square size s (the smaller side of its drawing area less 2).
    //
    // Angles are radians from the positive x axis, growing clockwise on
    // screen: a point at angle a and radius r lies at (cx + r cos a,
    // cy + r sin a). The defaults put the minimum at lower left, pass the top
    // at the middle of the range and end at lower right.
    struct KnobStyle
    {
        int size = 70;                              // design pixels; the frame is size x scale
        float startAngle = 2.3561945f;              // 3 pi / 4
        float endAngle = 7.0685835f;                // 9 pi / 4

        bool showTicks = true;
        int tickCount = 25;
        bool ticksAvoidEndDots = true;
        float tickEndMargin = 0.0f;                 // part of the range kept free at each end
        float tickOuterRadius = 0.49f;              // x s
        float tickLength = 0.048f;                  // x s
        float tickThickness = 0.014f;               // x s, at least 1 px
        float tickHighlight = 0.0f;                 // > 0: ticks up to the value lean toward the accent
        juce::Colour tickColour { 0xfff4f0e9 };
        juce::Colour tickShadowColour { 0x28000000 };

        bool showEndDots = true;
        float endDotRadius = 0.028f;                // x s
        float endDotDistance = 0.47f;               // x s
        juce::Colour endDotColour { 0xffb9aea0 };
        juce::Colour endDotShadowColour { 0x30000000 };

        float bodyDiameter = 0.78f;                 // x s
        float bodyRingInset = 0.055f;               // x s
        float bodyRingThickness = 0.028f;           // x s
        juce::Colour bodyShadowColour { 0x66000000 };
        juce::Colour bodyLightColour { 0xffd8cfc1 };
        juce::Colour bodyMidColour { 0xffb0a496 };
        juce::Colour bodyDarkColour { 0xff49433d };
        juce::Colour bodyRingColour { 0x82000000 };
        juce::Colour bodyRingHighlightColour { 0x28ffffff };
        juce::Colour bodyOutlineColour { 0xb0000000 };
        juce::Colour bodyGlossColour { 0x36ffffff };

        bool showArc = true;
        bool arcAsPath = false;                     // arcs along the range, else two whole rings
        bool arcBipolar = false;                    // the value arc starts at the middle
        bool arcRoundedEnds = true;
        float arcInset = 0.19f;                     // x s, from the body
        float arcThickness = 0.044f;                // x s, at least 1 px
        juce::Colour arcTrackColour { 0xff151513 };
        juce::Colour accentColour { 0xff156694 };
        juce::Colour accentShadowColour { 0x99000000 };
        juce::Colour accentGlowColour { 0x60d6eeff };

        float capInset = 0.245f;                    // x s, from the body
        juce::Colour capLightColour { 0xffb7ab9c };
        juce::Colour capMidColour { 0xff9d9183 };
        juce::Colour capDarkColour { 0xff7c7267 };
        juce::Colour capShadowColour { 0x22000000 };
        juce::Colour capRingColour { 0x52000000 };
        juce::Colour capOutlineColour { 0x70000000 };
        juce::Colour capGlossColour { 0x2bffffff };

        bool showValueText = false;
        float valueTextInset = 0.2f;                // of the area's width and height
        float valueTextHeight = 0.24f;              // of the area's height; <= 0: 14 px
        juce::Colour valueTextColour { 0xfff4f0e9 };
        juce::Colour valueTextShadowColour { 0xaa000000 };

        float pointerInnerRadius = 0.12f;           // x s
        float pointerLength = 0.28f;                // x s
        float pointerThickness = 0.062f;            // x s, at least 2 px
        float pointerTickGap = 0.022f;              // x s, kept free inside the ticks
        juce::Colour pointerColour { 0xff156694 };
        juce::Colour pointerShadowColour { 0x99000000 };
        juce::Colour pointerCoreColour { 0xff181816 };

        bool showCentreDot = true;
        float centreDotRadius = 0.072f;             // x s
        juce::Colour centreDotColour { 0xff156694 };
        juce::Colour centreDotLightColour { 0xff4c463f };
        juce::Colour centreDotDarkColour { 0xff242320 };
        juce::Colour centreDotShadowColour { 0x80000000 };
        juce::Colour centreDotOutlineColour { 0xaa000000 };
    };

    // The defaults with the accent, pointer and centre dot in one colour, and
    // a lightened, translucent glow of it.
    KnobStyle makeAccentKnobStyle (juce::Colour colour);

    // Where the parts of a vector knob go in a drawing area.
    struct KnobGeometry
    {
        KnobGeometry (juce::Rectangle<float> area, const KnobStyle& style);

        juce::Rectangle<float> inner;
        float s = 0.0f;
        juce::Point<float> centre;
        juce::Rectangle<float> body, arc, cap;
        float tickOuter = 0.0f, tickInner = 0.0f, tickThickness = 0.0f;
        float endDotRadius = 0.0f, endDotDistance = 0.0f;
        float pointerThickness = 0.0f;
        float centreDotRadius = 0.0f;

        // The point at the angle and distance from the centre.
        juce::Point<float> pointAt (float angle, float radius) const;
    };

    // The layers of a vector knob showing the proportion p (0..1). Nothing is
    // drawn into an area without width or height.
    void drawVectorKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion,
                         const KnobStyle& style, bool enabled);

    // Each of red, green and blue moved toward white: 255 - (255 - c) x keep.
    juce::Colour lightenedTowardWhite (juce::Colour colour, float keep);
}
