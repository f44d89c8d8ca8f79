#pragma once

#include "tavric/TavricParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace kelvane
{
    // The processor's parameters, by name: made once by the processor (which
    // owns them through its parameter list) and read by the chain and the
    // editor. A host and the editor change them; the editor does it inside
    // host gestures (the window's own, which closes what it opened).
    struct KelvaneParameters
    {
        static constexpr int numBands = 48;

        std::array<tavric::TavricParameterFloat*, numBands> bandLevelParameters {};
        tavric::TavricParameterFloat* inputParameter = nullptr;
        tavric::TavricParameterFloat* outputParameter = nullptr;
        tavric::TavricParameterFloat* mixParameter = nullptr;
        tavric::TavricParameterFloat* resonanceParameter = nullptr;
        tavric::TavricParameterFloat* tripSpeedParameter = nullptr;
        tavric::TavricParameterFloat* tripShapeParameter = nullptr;
        tavric::TavricParameterFloat* tripIntensityParameter = nullptr;
        tavric::TavricParameterFloat* tripToPanParameter = nullptr;
        tavric::TavricParameterBool* tripOnParameter = nullptr;
        tavric::TavricParameterBool* tripPhaseParameter = nullptr;
        tavric::TavricParameterBool* ringModParameter = nullptr;
        tavric::TavricParameterBool* downsampleParameter = nullptr;
        tavric::TavricParameterBool* midiModeParameter = nullptr;
        tavric::TavricParameterChoice* oversamplingParameter = nullptr;
        tavric::TavricParameterBool* tripSyncParameter = nullptr;
        tavric::TavricParameterFloat* panOddParameter = nullptr;
        tavric::TavricParameterFloat* panEvenParameter = nullptr;
        tavric::TavricParameterChoice* shiftParameter = nullptr;
        tavric::TavricParameterBool* slopeParameter = nullptr;
        tavric::TavricParameterBool* softClipParameter = nullptr;
        tavric::TavricParameterBool* bandBypassParameter = nullptr;
        tavric::TavricParameterBool* dspBypassParameter = nullptr;
    };
}
