/*
 * Tests the Kelvane processor as hosts and editors see it. It covers the seventy parameters in
 * order with names, IDs, defaults and texts, and the dirty band mask, flag bits and change notice
 * that parameter moves raise. It also covers the ring-mod band mask, view settings and preferences
 * loaded from and saved to the settings files, bus layouts, fixed host answers, the bypass
 * crossfade, refusal of non-finite values, the notifications check, and text round trips.
 * KelvaneProbe reads internal state, and ProcessorTest helpers such as takeAllRequests, scramble
 * and values prepare and compare each case.
 */
#include "ProcessorFixture.h"
#include "KelvaneProbe.h"

#include "ParameterTable.h"

using namespace kelvane;
using namespace tavric;

using namespace kelvane::testing;

namespace
{
    class KelvaneTest : public ProcessorTest {};
}

TEST_F (KelvaneTest, HasSeventyParametersInHostOrder)
{
    Kelvane processor;
    const auto& parameters = processor.getParameters();
    const auto expected = parameterTable();

    // Both the processor and the expected table must hold seventy entries before the loop indexes
    // them side by side.
    ASSERT_EQ (parameters.size(), 70);
    ASSERT_EQ (expected.size(), 70u);

    for (int i = 0; i < 70; ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        const auto& row = expected[(size_t) i];

        EXPECT_EQ (parameter->getName (100), row.name);
        // Each ID is its display name with the spaces removed, so "Trip Speed" becomes
        // "TripSpeed".
        EXPECT_EQ (parameter->getParameterID(), juce::String (row.name).removeCharacters (" "));
        EXPECT_EQ (parameter->getVersionHint(), row.versionHint) << row.name;
        EXPECT_NEAR (parameter->getValue(), row.defaultValue, 1.0e-6f) << row.name;
        EXPECT_NEAR (parameter->getDefaultValue(), row.defaultValue, 1.0e-6f) << row.name;
        EXPECT_EQ (parameter->getCurrentValueAsText(), row.defaultText) << row.name;
    }

    // Parameter 52's ID keeps its leading digit, but its attribute name gets a "Param" prefix,
    // while Band1 and DSPBypass are used unchanged.
    EXPECT_EQ (parameters[52]->getName (100), "24 dB Oct");
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[52])->getParameterID(), "24dBOct");
    EXPECT_EQ (parameterAttributeName (*parameters[52]), "Param24dBOct");
    EXPECT_EQ (parameterAttributeName (*parameters[0]), "Band1");
    EXPECT_EQ (parameterAttributeName (*parameters[62]), "DSPBypass");
}

TEST_F (KelvaneTest, MembersPointAtTheirParameters)
{
    Kelvane p;
    // Index 47 is the last of the 48 band level parameters.
    EXPECT_EQ (p.getKelvaneParameters().bandLevelParameters[47]->getName (100), "Band 48");
    EXPECT_EQ (p.getKelvaneParameters().inputParameter->getName (100), "Input");
    EXPECT_EQ (p.getKelvaneParameters().outputParameter->getName (100), "Output");
    EXPECT_EQ (p.getKelvaneParameters().mixParameter->getName (100), "Mix");
    EXPECT_EQ (p.getKelvaneParameters().resonanceParameter->getName (100), "Resonance");
    EXPECT_EQ (p.getKelvaneParameters().tripSpeedParameter->getName (100), "Trip Speed");
    EXPECT_EQ (p.getKelvaneParameters().tripShapeParameter->getName (100), "Trip Shape");
    EXPECT_EQ (p.getKelvaneParameters().tripIntensityParameter->getName (100), "Trip Intensity");
    EXPECT_EQ (p.getKelvaneParameters().tripToPanParameter->getName (100), "Trip To Pan");
    EXPECT_EQ (p.getKelvaneParameters().tripOnParameter->getName (100), "Trip On");
    EXPECT_EQ (p.getKelvaneParameters().tripPhaseParameter->getName (100), "Trip Phase");
    EXPECT_EQ (p.getKelvaneParameters().ringModParameter->getName (100), "RingMod");
    EXPECT_EQ (p.getKelvaneParameters().downsampleParameter->getName (100), "Downsample");
    EXPECT_EQ (p.getKelvaneParameters().midiModeParameter->getName (100), "MIDI Mode");
    EXPECT_EQ (p.getKelvaneParameters().oversamplingParameter->getName (100), "Oversampling");
    EXPECT_EQ (p.getKelvaneParameters().tripSyncParameter->getName (100), "Trip Sync");
    EXPECT_EQ (p.getKelvaneParameters().panOddParameter->getName (100), "Pan Odd");
    EXPECT_EQ (p.getKelvaneParameters().panEvenParameter->getName (100), "Pan Even");
    EXPECT_EQ (p.getKelvaneParameters().shiftParameter->getName (100), "Shift");
    EXPECT_EQ (p.getKelvaneParameters().slopeParameter->getName (100), "24 dB Oct");
    EXPECT_EQ (p.getKelvaneParameters().softClipParameter->getName (100), "SoftClip");
    EXPECT_EQ (p.getKelvaneParameters().bandBypassParameter->getName (100), "Band Bypass");
    EXPECT_EQ (p.getKelvaneParameters().dspBypassParameter->getName (100), "DSPBypass");
}

TEST_F (KelvaneTest, ItsEditorsBringTheirOwnLookWithoutMakingItTheDefault)
{
    // Taken before any editor exists, so the last check can show that making and destroying two
    // editors left the global default in place.
    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();

    {
        // As a module makes them.
        std::unique_ptr<juce::AudioProcessor> firstMade (createPluginFilter()), secondMade (createPluginFilter());
        ASSERT_NE (dynamic_cast<Kelvane*> (firstMade.get()), nullptr);
        ASSERT_NE (dynamic_cast<Kelvane*> (secondMade.get()), nullptr);
        ASSERT_TRUE (firstMade->hasEditor());

        std::unique_ptr<juce::AudioProcessorEditor> first (firstMade->createEditor()), second (secondMade->createEditor());
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);
        EXPECT_EQ (&first->processor, firstMade.get());
        // Each editor holds its own look-and-feel instance, distinct from the other editor's and
        // from the global default.
        EXPECT_NE (&first->getLookAndFeel(), &second->getLookAndFeel());
        EXPECT_NE (&first->getLookAndFeel(), &defaultLook);
        EXPECT_NE (&second->getLookAndFeel(), &defaultLook);
    }

    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &defaultLook);
}

TEST_F (KelvaneTest, TripSpeedTextsFollowTripSync)
{
    Kelvane processor;
    // Free-running, the default shows as a frequency in hertz.
    EXPECT_EQ (processor.getKelvaneParameters().tripSpeedParameter->getCurrentValueAsText(), "0.09 Hz");

    processor.getKelvaneParameters().tripSyncParameter->setValue (1.0f);
    // With Trip Sync at 1 the same value shows as a bar count, and typed text reads in that mode
    // too, so "1/4" maps to 0.52.
    EXPECT_EQ (processor.getKelvaneParameters().tripSpeedParameter->getCurrentValueAsText(), "4 BARS");
    EXPECT_FLOAT_EQ (processor.getKelvaneParameters().tripSpeedParameter->getValueForText ("1/4"), 0.52f);

    processor.getKelvaneParameters().tripSyncParameter->setValue (0.4f);
    // At a Trip Sync of 0.4 the texts are free-running again, so the top of the range reads as
    // 2.00 kHz.
    EXPECT_EQ (processor.getKelvaneParameters().tripSpeedParameter->getText (1.0f, 0), "2.00 kHz");
}

TEST_F (KelvaneTest, EverythingIsDirtyAfterConstruction)
{
    Kelvane processor;
    // A new processor has every band bit and all seven flag bits set: 127 covers the flags 1 to 64
    // used in the next test.
    EXPECT_EQ (KelvaneProbe::dirtyBands (processor).load(), Kelvane::allBandsMask);
    EXPECT_EQ (KelvaneProbe::dirtyFlags (processor).load(), 127u);
    EXPECT_EQ (processor.getRingModBands(), 0u);
    EXPECT_EQ (KelvaneProbe::circuitView (processor), 0);
    EXPECT_EQ (processor.getViewSettings().presetPath, "(Init)");
}

TEST_F (KelvaneTest, ParameterMovesRaiseTheirFlags)
{
    Kelvane processor;

    // Each case pairs a parameter with the flag it must raise; 0 means the move raises no flag and
    // no change notice.
    struct Case { juce::AudioProcessorParameter* parameter; uint32_t flags; };
    const Case cases[] = {
        { processor.getKelvaneParameters().mixParameter, 0 }, { processor.getKelvaneParameters().inputParameter, 0 }, { processor.getKelvaneParameters().outputParameter, 0 },
        { processor.getKelvaneParameters().softClipParameter, 0 }, { processor.getKelvaneParameters().ringModParameter, 0 }, { processor.getKelvaneParameters().downsampleParameter, 0 },
        { processor.getKelvaneParameters().midiModeParameter, 0 }, { processor.getKelvaneParameters().oversamplingParameter, 0 },
        { processor.getKelvaneParameters().bandBypassParameter, 1 }, { processor.getKelvaneParameters().shiftParameter, 2 }, { processor.getKelvaneParameters().slopeParameter, 4 },
        { processor.getKelvaneParameters().resonanceParameter, 8 }, { processor.getKelvaneParameters().tripSpeedParameter, 16 }, { processor.getKelvaneParameters().tripShapeParameter, 16 },
        { processor.getKelvaneParameters().tripIntensityParameter, 16 }, { processor.getKelvaneParameters().tripToPanParameter, 16 }, { processor.getKelvaneParameters().tripOnParameter, 16 },
        { processor.getKelvaneParameters().tripPhaseParameter, 16 }, { processor.getKelvaneParameters().tripSyncParameter, 16 }, { processor.getKelvaneParameters().panOddParameter, 32 },
        { processor.getKelvaneParameters().panEvenParameter, 32 }, { processor.getKelvaneParameters().dspBypassParameter, 64 },
    };

    for (const auto& c : cases)
    {
        // Clearing before each move lets every case see only the flags and notice from its own
        // move.
        takeAllRequests (processor);
        c.parameter->setValue (0.9f);
        EXPECT_EQ (KelvaneProbe::dirtyFlags (processor).load(), c.flags) << c.parameter->getName (100);
        EXPECT_EQ (KelvaneProbe::dirtyBands (processor).load(), 0u) << c.parameter->getName (100);
        // The change notice is 1 exactly when a flag was raised, so moves of parameters with flag
        // 0 leave it at 0.
        EXPECT_EQ (KelvaneProbe::parametersChanged (processor).load(), c.flags != 0 ? 1 : 0) << c.parameter->getName (100);
    }

    takeAllRequests (processor);
    // Both setValue and setValueNotifyingHost mark their band, giving bits 47 and 2, while the
    // notice stays 1 after two moves.
    processor.getKelvaneParameters().bandLevelParameters[47]->setValue (0.1f);
    processor.getKelvaneParameters().bandLevelParameters[2]->setValueNotifyingHost (0.2f);
    EXPECT_EQ (KelvaneProbe::dirtyBands (processor).load(), (uint64_t (1) << 47) | (uint64_t (1) << 2));
    EXPECT_EQ (KelvaneProbe::dirtyFlags (processor).load(), 0u);
    EXPECT_EQ (KelvaneProbe::parametersChanged (processor).load(), 1);
}

TEST_F (KelvaneTest, MarkingIgnoresBandsOutsideTheBank)
{
    Kelvane processor;
    takeAllRequests (processor);

    // Bands run from 0 to 47, so 48 and -1 set no bit and raise no notice.
    processor.markBandDirty (48);
    processor.markBandDirty (-1);
    EXPECT_EQ (KelvaneProbe::dirtyBands (processor).load(), 0u);
    EXPECT_EQ (KelvaneProbe::parametersChanged (processor).load(), 0);

    processor.markParametersDirty (Kelvane::panChanged | Kelvane::shiftChanged);
    // panChanged | shiftChanged gives 32 + 2 = 34, the same bits that Pan and Shift moves raised
    // above.
    EXPECT_EQ (KelvaneProbe::dirtyFlags (processor).load(), 34u);
    EXPECT_EQ (KelvaneProbe::parametersChanged (processor).load(), 1);
}

TEST_F (KelvaneTest, RingModMaskKeepsFortyEightBands)
{
    Kelvane processor;
    // All 64 bits go in, but only the low 48 are kept: (1 << 48) - 1.
    processor.setRingModBands (~uint64_t (0));
    EXPECT_EQ (processor.getRingModBands(), (uint64_t (1) << 48) - 1);

    processor.setRingModBands (0);
    // Indices outside 0 to 47 are ignored, so the mask stays 0.
    processor.setRingModBand (48, true);
    processor.setRingModBand (-3, true);
    EXPECT_EQ (processor.getRingModBands(), 0u);

    processor.setRingModBand (5, true);
    processor.setRingModBand (47, true);
    EXPECT_TRUE (processor.isRingModBand (5));
    EXPECT_TRUE (processor.isRingModBand (47));
    EXPECT_FALSE (processor.isRingModBand (60));
    EXPECT_FALSE (processor.isRingModBand (-1));

    processor.setRingModBand (5, false);
    EXPECT_EQ (processor.getRingModBands(), uint64_t (1) << 47);
    // The engine's copy is read straight after the call, with no processing in between.
    EXPECT_EQ (KelvaneProbe::engine (processor).ringModBands(), uint64_t (1) << 47) << "the engine's copy follows at once";
}

TEST_F (KelvaneTest, ReadsViewSettingsAndPreferencesWithinTheirLimits)
{
    // Each case gives the product settings attributes and the scale, brightness and contrast
    // expected after loading them.
    struct Case { std::string attributes; double scale; float brightness, contrast; };
    // The scale is clamped to 0.5 to 2, and brightness and contrast to -0.5 to 0.5. Non-finite
    // values fall back to the defaults, while the unparsable "big" ends at the 0.5 minimum, not
    // the default.
    const Case cases[] = {
        { "", 1.0, 0.0f, 0.0f },
        { "WindowSize=\"4\" Brightness=\"-0.8\" Contrast=\"0.9\"", 2.0, -0.5f, 0.5f },
        { "WindowSize=\"0.1\" Brightness=\"0.25\" Contrast=\"-0.125\"", 0.5, 0.25f, -0.125f },
        { "WindowSize=\"1.25\"", 1.25, 0.0f, 0.0f },
        { "WindowSize=\"nan\" Brightness=\"inf\" Contrast=\"-inf\"", 1.0, 0.0f, 0.0f },
        { "WindowSize=\"big\"", 0.5, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        clearMakerFolder();
        switchNotificationsOff();
        if (! c.attributes.empty())
            writeProductSettings (c.attributes);

        Kelvane processor;
        EXPECT_EQ (processor.getViewSettings().windowScale, c.scale) << c.attributes;
        EXPECT_EQ (processor.getViewSettings().displayBrightness, c.brightness) << c.attributes;
        EXPECT_EQ (processor.getViewSettings().displayContrast, c.contrast) << c.attributes;
    }

    clearMakerFolder();
    // The global preferences use QZ- attributes: both "1" and "yes" count as on, and QZ-pn1="0"
    // leaves notifications off.
    writeBytes (globalSettingsFile(), "<OVALTRIX_GLOBAL_SETTINGS QZ-AccelerateGUI=\"1\" QZ-LHMouse=\"yes\" QZ-pn1=\"0\"/>");
    Kelvane withPreferences;
    EXPECT_TRUE (withPreferences.getViewSettings().swapMouseButtons);
    EXPECT_TRUE (withPreferences.getViewSettings().accelerateGui);

    clearMakerFolder();
    Kelvane withoutFiles;
    EXPECT_FALSE (withoutFiles.getViewSettings().swapMouseButtons);
    EXPECT_FALSE (withoutFiles.getViewSettings().accelerateGui);
    // With no files present, constructing a processor writes both settings files.
    EXPECT_TRUE (globalSettingsFile().existsAsFile());
    EXPECT_TRUE (productSettingsFile().existsAsFile());
}

TEST_F (KelvaneTest, SavesViewSettingsClampingOnlyTheScale)
{
    Kelvane processor;
    // 3 exceeds the maximum of 2, so only the scale is clamped on save; brightness 0.7 is written
    // as is, though loading would clamp it to 0.5.
    processor.getViewSettings().windowScale = 3.0;
    processor.getViewSettings().displayBrightness = 0.7f;
    processor.getViewSettings().displayContrast = -0.25f;
    ASSERT_TRUE (processor.saveViewSettings());

    GlobalSettings reader;
    reader.reloadProductSettings();
    EXPECT_EQ (reader.getProductDouble ("WindowSize", 0.0), 2.0);
    // Compared with 0.7f widened to double, because 0.7f is not exactly 0.7.
    EXPECT_EQ (reader.getProductDouble ("Brightness", 0.0), (double) 0.7f);
    EXPECT_EQ (reader.getProductDouble ("Contrast", 0.0), -0.25);
    // The file stores the clamped scale as "2.0", with one decimal.
    EXPECT_TRUE (readBytes (productSettingsFile()).find ("WindowSize=\"2.0\"") != std::string::npos);
}

TEST_F (KelvaneTest, AcceptsMonoOrStereoInWithMatchingOrWiderOut)
{
    Kelvane processor;
    using Set = juce::AudioChannelSet;

    struct Case { Set in, out; bool supported; };
    // Input may be mono or stereo, and output may match it or widen mono to stereo; narrowing, a
    // disabled input and 5.1 are refused.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // A layout with no input bus at all, as an instrument would have, is refused.
    juce::AudioProcessor::BusesLayout instrument;
    instrument.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.isBusesLayoutSupported (instrument));
}

TEST_F (KelvaneTest, AnswersTheHostsFixedQuestions)
{
    Kelvane processor;
    EXPECT_EQ (processor.getName(), "Kelvane");
    EXPECT_EQ (processor.getTailLengthSeconds(), 5.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Any program index answers with the single program's name.
    EXPECT_EQ (processor.getProgramName (3), "Default");
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    // The default layout is stereo in and stereo out.
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST_F (KelvaneTest, TheEffectSwitchDrivesTheCrossfade)
{
    Kelvane processor;
    // A new processor starts with the effect applied, not bypassed.
    EXPECT_FALSE (KelvaneProbe::bypassCrossfade (processor).isBypassApplied());

    processor.setBypassed (true);
    EXPECT_TRUE (KelvaneProbe::bypassCrossfade (processor).isBypassApplied());
    // Bypassing sets the wet fade-out slot straight to 1, and un-bypassing sets the wet fade-in
    // slot to 0.
    EXPECT_EQ (KelvaneProbe::bypassCrossfade (processor).slot (wetFadeOut).value, 1.0f);

    processor.setBypassed (false);
    EXPECT_FALSE (KelvaneProbe::bypassCrossfade (processor).isBypassApplied());
    EXPECT_EQ (KelvaneProbe::bypassCrossfade (processor).slot (wetFadeIn).value, 0.0f);
}

TEST_F (KelvaneTest, NoParameterTakesANonFiniteValue)
{
    Kelvane processor;
    scramble (processor);
    const auto before = values (processor);
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];

        // Each text must read as a finite value, including "1e999", which exceeds the float range.
        for (const auto* text : { "nan", "-nan", "inf", "1e999" })
        {
            const float forText = parameter->getValueForText (text);
            ASSERT_TRUE (std::isfinite (forText)) << parameter->getName (50) << " \"" << text << "\"";
            parameter->setValue (forText);
        }

        // Setting NaN or minus infinity directly must leave the value unchanged.
        parameter->setValue (std::nanf (""));
        parameter->setValue (-INFINITY);

        // A non-finite value set directly changes nothing; typed "inf"
        // clamps like any value out of range.
        parameter->setValue (before[(size_t) i]);
        parameter->setValue (parameter->getValueForText ("nan"));
        parameter->setValue (std::nanf (""));
        parameter->setValue (INFINITY);

        // Discrete parameters are left out of the exact comparison.
        if (! parameter->isDiscrete())
        {
            EXPECT_EQ (parameter->getValue(), before[(size_t) i]) << parameter->getName (50);
        }
    }

    // No attribute of the saved element may hold nan or inf text, whatever was tried above.
    const auto element = processor.createSettingsXml();

    for (int i = 0; i < element->getNumAttributes(); ++i)
    {
        const auto value = element->getAttributeValue (i);
        EXPECT_FALSE (value.containsIgnoreCase ("nan") || value.containsIgnoreCase ("inf")) << element->getAttributeName (i) << "=" << value;
    }
}

TEST_F (KelvaneTest, ChecksForNotificationsLastOnlyWhenTheyAreOn)
{
    {
        // The fixture switched them off: no thread, no cache.
        Kelvane processor;
        EXPECT_EQ (processor.getNotifications().resourceName.length(), 7);
        EXPECT_EQ (processor.getNotifications().getThreadName(), "OvaltrixPN");
        EXPECT_FALSE (processor.getNotifications().isThreadRunning());
        EXPECT_TRUE (processor.getNotifications().getLatestNotifications().empty());
        EXPECT_FALSE (newsCacheFile().exists());
    }

    // A build that names a notice server would make the check contact it, so the rest of the test
    // is skipped in such builds.
    if (tavric::isNoticeServerConfigured (tavric::buildNoticeServer()))
    {
        GTEST_SKIP() << "this build names a notice server, which no test may ask";
    }

    // On, in a build without a server: the check creates the cache and its
    // download ends without asking anybody, so the cache stays empty.
    writeGlobalSettings ("QZ-pn1=\"1\"");
    Kelvane processor;
    EXPECT_TRUE (newsCacheFile().existsAsFile());
    // Waits up to 30 seconds for the check's thread to end before looking at the cache.
    ASSERT_TRUE (processor.getNotifications().waitForThreadToExit (30000));
    EXPECT_EQ (newsCacheFile().getSize(), 0);
    EXPECT_TRUE (processor.getNotifications().getLatestNotifications().empty());
}

TEST_F (KelvaneTest, EveryTextReadsBackToAValueThatShowsTheSameText)
{
    // Value, its text, the value read from that text, and that value's text:
    // the two texts agree for every parameter over its whole range, with the
    // Trip Speed texts both free and synced.
    for (const bool synced : { false, true })
    {
        Kelvane processor;
        processor.getKelvaneParameters().tripSyncParameter->setValue (synced ? 1.0f : 0.0f);

        for (auto* parameter : processor.getParameters())
        {
            // 4001 evenly spaced values, from 0 to 1 in steps of 1/4000.
            for (int step = 0; step <= 4000; ++step)
            {
                const float value = (float) step / 4000.0f;
                const auto text = parameter->getText (value, 1024);
                const float readBack = parameter->getValueForText (text);
                // Only the texts must agree, so the read-back value may differ from the original
                // as long as it shows the same text.
                EXPECT_EQ (parameter->getText (readBack, 1024), text)
                    << parameter->getName (100) << " at " << value << (synced ? " synced" : "");
            }
        }
    }
}

TEST_F (KelvaneTest, TypedWholeNumbersShowAsTyped)
{
    Kelvane processor;
    // Band 1 shows whole percents, and Pan Odd shows an amount followed by L or R.
    auto& band = *processor.getKelvaneParameters().bandLevelParameters[0];
    auto& pan = *processor.getKelvaneParameters().panOddParameter;

    for (int percent = 0; percent <= 100; ++percent)
    {
        const auto typed = juce::String (percent) + "%";
        // Texts truncate, so a typed value stored a hair below its step would show one lower; each
        // typed whole number must show exactly as typed.
        EXPECT_EQ (band.getText (band.getValueForText (typed), 1024), typed);
    }

    for (int amount = 1; amount <= 100; ++amount)
        for (const char* side : { "L", "R" })
        {
            const auto typed = juce::String (amount) + side;
            EXPECT_EQ (pan.getText (pan.getValueForText (typed), 1024), typed);
        }

    // Truncation stays for values that are really below the step.
    EXPECT_EQ (band.getText (0.999f, 1024), "99%");
    EXPECT_EQ (band.getText (0.5899f, 1024), "58%");
    // Unmapping -39.9 gives a left value shown as 39L, so pan amounts truncate toward zero, and
    // negative means left.
    EXPECT_EQ (pan.getText (pan.unmap (-39.9f), 1024), "39L");
}
