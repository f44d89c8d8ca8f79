#include "Kelvane.h"

#include <cmath>

namespace kelvane
{
// Notes, pitch bend and the modulation wheel, and MIDI Mode. Audio thread
// only; nothing here allocates.

namespace
{
    constexpr uint8_t noteOff = 0x80, noteOn = 0x90, controller = 0xb0, pitchBend = 0xe0;
    constexpr uint8_t modulationWheel = 1, allSoundOff = 120, allNotesOff = 123;

    float secondsFromController (float proportion) noexcept
    {
        return proportion * 4.98f + 0.02f;
    }
}

bool Kelvane::affectsBands (const uint8_t* data, int size) noexcept
{
    if (data == nullptr || size < 1)
        return false;

    const uint8_t status = data[0] & 0xf0;
    return status == noteOff || status == noteOn || status == pitchBend
        || (status == controller && size >= 2
            && (data[1] == modulationWheel || data[1] == allSoundOff || data[1] == allNotesOff));
}

bool Kelvane::handleMidiEvent (const uint8_t* data, int size)
{
    if (data == nullptr || size < 1)
        return false;

    const uint8_t status = data[0] & 0xf0;
    const int channel = data[0] & 0x0f;
    const int first = size > 1 ? data[1] & 0x7f : 0;
    const int second = size > 2 ? data[2] & 0x7f : 0;

    // The pitch-bend wheel sets how fast band levels rise, the modulation wheel how fast they fall.
    if (status == pitchBend)
    {
        riseControl = secondsFromController ((float) (second * 128 + first) / 16383.0f);
        engine.setRiseFallTimes (riseControl, fallControl);
        return true;
    }

    if (status == controller && first == modulationWheel)
    {
        fallControl = secondsFromController ((float) second / 127.0f);
        engine.setRiseFallTimes (riseControl, fallControl);
        return true;
    }

    if (status == noteOn && second > 0)
    {
        noteTables[channel][first] = { (float) second / 127.0f, ++noteOrderCounter };
        heldNotes[channel][first >> 6] |= uint64_t (1) << (first & 63);
        heldWords |= 1u << (channel * 2 + (first >> 6));
    }
    else if (status == noteOn || status == noteOff)
    {
        noteTables[channel][first] = { 0.0f, ++noteOrderCounter };
        auto& word = heldNotes[channel][first >> 6];
        word &= ~(uint64_t (1) << (first & 63));

        if (word == 0)
            heldWords &= ~(1u << (channel * 2 + (first >> 6)));
    }
    else if (status == controller && (first == allNotesOff || first == allSoundOff))
    {
        for (auto& note : noteTables[channel])
            note = {};

        heldNotes[channel][0] = heldNotes[channel][1] = 0;
        heldWords &= ~(3u << (channel * 2));

        // The keyboard strip lets go of that channel's keys too.
        if (first == allSoundOff)
        {
            keyboardMessage.clear();
            keyboardMessage.addEvent (juce::MidiMessage::allNotesOff (channel + 1), 0);
            keyboardState.processNextMidiBuffer (keyboardMessage, 0, 1, false);
            keyboardMessage.clear();
        }
    }
    else
    {
        return false;
    }

    retuneBandsFromNotes();
    return true;
}

void Kelvane::retuneBandsFromNotes()
{
    const bool midiMode = midiModeActive.load();
    const int shiftIndex = parameters.shiftParameter->getIndex();
    lastShiftIndex = shiftIndex;

    // Filled only for the bands in `held`: a note event runs this, and
    // clearing whole arrays each time would cost more than the notes.
    float frequency[numBands];
    float velocity[numBands];
    uint64_t order[numBands];
    uint64_t held = 0;

    // The band table of the grid in force: MIDI Mode, or the default grid at this shift.
    const int grid = midiMode ? 3 : juce::jlimit (0, 2, shiftIndex);

    // Only the held notes, in the order of channel and note number.
    for (uint32_t words = heldWords; words != 0; words &= words - 1)
    {
        const int channel = __builtin_ctz (words) / 2, word = __builtin_ctz (words) % 2;

        for (uint64_t bits = heldNotes[channel][word]; bits != 0; bits &= bits - 1)
        {
            const int note = word * 64 + __builtin_ctzll (bits);
            const auto& entry = noteTables[channel][note];
            const int band = noteBands[grid][note];
            const auto bit = uint64_t (1) << band;

            // The note started last wins its band.
            if ((held & bit) == 0 || entry.order >= order[band])
            {
                frequency[band] = noteFrequencies[note];
                velocity[band] = entry.velocity;
                order[band] = entry.order;
            }

            held |= bit;
        }
    }

    const auto heldValue = [held] (const float* values, int band)
    {
        return (held & (uint64_t (1) << band)) != 0 ? values[band] : 0.0f;
    };

    // Outside MIDI Mode bands are never retuned (no frequencies: all zero).
    if (midiMode)
    {
        float tuning[numBands];

        for (int band = 0; band < numBands; ++band)
            tuning[band] = heldValue (frequency, band);

        engine.setNoteTuning (tuning, true);
    }
    else
    {
        engine.setNoteTuning (nullptr, false);
    }

    if (midiMode || publishedFrequencies != 0)
        for (int band = 0; band < numBands; ++band)
            publishRetunedFrequency (band, midiMode ? heldValue (frequency, band) : 0.0f);

    // Every band in MIDI Mode; otherwise the bands notes hold now or held before.
    for (uint64_t bands = midiMode ? allBandsMask : (held | heldNoteBands); bands != 0; bands &= bands - 1)
    {
        const int band = __builtin_ctzll (bands);
        setBandFromNotes (band, heldValue (velocity, band));
    }

    // The bands set here wait in noteDirtyBands for the next
    // applyParameterChanges, which also evaluates the level compensation a
    // retune may need with no level changed.
    heldNoteBands = held;
    notesChanged = true;
}

void Kelvane::publishRetunedFrequency (int band, float frequency) noexcept
{
    // The editor reads each value on its own; a locked exchange per band and
    // note would cost more than the retune itself.
    displaySnapshot.publishRetunedFrequency (band, frequency);

    const auto bit = uint64_t (1) << band;
    publishedFrequencies = frequency != 0.0f ? (publishedFrequencies | bit) : (publishedFrequencies & ~bit);
}

void Kelvane::releaseAllNotes()
{
    for (auto& channel : noteTables)
        for (auto& note : channel)
            note = {};

    for (auto& channel : heldNotes)
        channel[0] = channel[1] = 0;

    heldWords = 0;
}

void Kelvane::clearNoteTuning()
{
    engine.setNoteTuning (nullptr, false);

    for (int band = 0; band < numBands; ++band)
        publishRetunedFrequency (band, 0.0f);
}

void Kelvane::resetNotes()
{
    // Notes end; a MIDI Mode that is on stays on, with the user's values kept.
    // After a load the loaded values stand, so nothing is closed here.
    bandsReplacedByLoad.store (0);
    heldNoteBands = 0;
    releaseAllNotes();
    clearNoteTuning();

    if (midiModeActive.load())
        retuneBandsFromNotes();
}

void Kelvane::applyMidiModeSwitch()
{
    const bool wanted = parameters.midiModeParameter->getValue() >= 0.5f;

    if (wanted != midiModeActive.load())
    {
        clearNoteTuning();

        if (wanted)
        {
            // Bands the notes set go back to silence when the mode ends.
            closedAfterMidiMode = noteDrivenBands;
            midiModeActive.store (true);
        }
        else
        {
            // The user's values come back, but for the bands closed above.
            midiModeActive.store (false);

            for (int band = 0; band < numBands; ++band)
            {
                const auto bit = uint64_t (1) << band;
                const float before = bandValue (band);

                if ((closedAfterMidiMode & bit) != 0)
                    noteBandLevels[band] = 0.0f;

                noteDrivenBands = (noteDrivenBands & ~bit) | (closedAfterMidiMode & bit);

                if (bandValue (band) != before)
                {
                    noteDirtyBands |= bit;
                    notesChanged = true;
                }
            }

            closedAfterMidiMode = 0;
        }

        heldNoteBands = 0;
        retuneBandsFromNotes();
    }
    else if (! wanted && heldNoteBands != 0 && parameters.shiftParameter->getIndex() != lastShiftIndex)
    {
        // Held notes move to the bands of the shifted grid.
        retuneBandsFromNotes();
    }
}
}
