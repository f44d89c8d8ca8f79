#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace kelvane
{
    // The one-row keyboard under the band bars in MIDI mode: exactly the
    // notes of the band grid (21 to 117, 57 white keys), drawn in the two
    // palette colours, on the processor's keyboard state. Keys pressed with
    // the mouse become notes in the state; notes in the state light up.
    class BandKeyboard : public juce::MidiKeyboardComponent
    {
    public:
        static constexpr int lowestNote = 21;
        static constexpr int highestNote = 117;
        static constexpr int whiteKeyCount = 57;
        static constexpr float blackKeyWidthRatio = 0.6f;

        explicit BandKeyboard (juce::MidiKeyboardState& keyboardState);

        // Foreground and secondary of the palette.
        void setPaletteColours (juce::Colour foreground, juce::Colour background);
        juce::Colour getForeground() const noexcept { return foreground; }
        juce::Colour getBackground() const noexcept { return background; }

        // Black keys are an odd number of pixels wide, at least 3, ...
        static int blackKeyWidth (float whiteKeyWidth) noexcept;

        // ... centred on the pixel column of the boundary to the next white
        // key (which starts at nextWhiteStart), counted from the keyboard's
        // first key (which starts at firstKeyStart).
        static float blackKeyLeft (float nextWhiteStart, float firstKeyStart, float whiteKeyWidth) noexcept;

        // "C1" to "C8" for the Cs inside the range, else nothing.
        static juce::String keyLabel (int note);

        juce::Range<float> getKeyPosition (int midiNoteNumber, float whiteKeyWidth) const override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        void drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                            bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour) override;
        void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                            bool isDown, bool isOver, juce::Colour noteFillColour) override;

    private:
        juce::Colour foreground { 0xffffffff };
        juce::Colour background { 0xff000000 };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandKeyboard)
    };
}
