#pragma once

#include "BandKeyboard.h"
#include "CycleButtons.h"
#include "Palettes.h"
#include "ProductKnobs.h"
#include "TripPanDisplay.h"

#include "processor/KelvaneEditorView.h"
#include "toolkit/ControlAttachment.h"
#include "toolkit/TavricBox.h"
#include "toolkit/TavricButton.h"
#include "toolkit/TavricKnob.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace kelvane
{
    class KelvaneBandField;
    class KelvanePluginWindow;
    class RetroLookAndFeel;

    // Everything below the header: the row over the bars (readout, RING MOD,
    // DOWNSAMPLE, MIDI keys, FLIP, ANALYZE), the keyboard, and the knobs,
    // toggles and captions of the bottom row. It keeps how each control
    // follows its parameter, the locks, and the one-shot actions over many
    // parameters. Its controls are children of the window.
    class KelvaneControlPanel : public juce::Slider::Listener,
                                public juce::Button::Listener,
                                public juce::ActionListener
    {
    public:
        static constexpr int numBands = KelvaneParameters::numBands;
        static constexpr int captionCount = 12;

        // The window's timer that restores the stored locks once, a second
        // after each build.
        static constexpr int lockRestoreTimerId = 1;

        struct Controls
        {
            juce::Label bandReadoutLabel;
            juce::Label flashLabel;
            tavric::TavricButton midiKeysButton, ringModButton, downsampleButton, slopeButton, softClipButton,
                                 tripOnButton, syncButton, phaseButton;
            juce::TextButton ringModActionButton { "RANDOM" }, flipButton { "FLIP" }, analyseButton { "ANALYZE" };
            std::unique_ptr<BandKeyboard> bandKeyboard;

            tavric::TavricKnob inputKnob, outputKnob, mixKnob, resonanceKnob, speedKnob, intensityKnob, toPanKnob;
            TripShapeKnob shapeKnob;
            BipolarPanKnob panOddKnob, panEvenKnob;
            ChoiceCycleButton shiftButton;
            TripPanDisplay tripPanDisplay;
            juce::OwnedArray<juce::Label> controlLabels; // the captions under the bottom row
        };

        // ANALYZE's capture: the shape the bars show while it runs, and the
        // marks they keep after.
        struct Analysis
        {
            bool analysing = false, analysisHasResult = false;
            std::array<float, numBands> analysisGhost {}, analysisPeak {};
            std::array<double, numBands> analysisPeakHoldUntil {};
            float analysisDecayingMax = 0.0f;
        };

        KelvaneControlPanel (KelvanePluginWindow& window, const KelvaneEditorView& processorView,
                             KelvaneBandField& bandField, RetroLookAndFeel& retroLookAndFeel);
        ~KelvaneControlPanel() override;

        // Ends open gestures, leaves the controls' listeners and stops an
        // analysis: first of all when the window closes.
        void closeDown();

        //==============================================================================
        // A display build: the lock lists are emptied first, the header hands
        // over its bound toggle (Bypass), then the panel builds its controls.
        void forgetLockables();
        void adoptHeaderToggle (tavric::TavricButton& button);
        void buildControlPanel();
        void layoutControls();

        // One poll: the controls, the analysis marks, the bars, the row's
        // toggles, Trip's pan, the ring-mod marks and the timed highlights.
        void poll();

        // Knobs, toggles and boxes take their parameters' values (the poll,
        // and a preset load).
        void syncControlsFromParameters();
        void refreshFromProcessor();
        void updateRingModDisplay();
        void expireTimedHighlights();

        //==============================================================================
        // One-shot actions over many parameters.
        void randomiseAll();
        void flipBandLevels();
        void setAnalysing (bool on, bool apply);
        void updateAnalysisGhost();
        void randomiseRingModBands();
        void setRandomSeed (juce::int64 seed) { random.setSeed (seed); }

        //==============================================================================
        // Locks: the processor keeps the names of the locked parameters; the
        // controls show them again after each build.
        void storeParameterLocks();
        void restoreParameterLocks();
        void restoreLocksIfPending();

        // The controls' lock messages: one lock changed, lock all, unlock all.
        void actionListenerCallback (const juce::String& message) override;

        //==============================================================================
        void applyPalette (const PaletteColours& colours);
        void rebuildButtonImages (const PaletteColours& colours, int pixelScale);
        void setSwapMouseButtons (bool swap);

        // A click outside the controls ends value editing.
        void endValueEditing();

        // Host gestures the attachments opened and have not closed.
        int countOpenGestures() const noexcept;
        // Each attachment ends what its control left open, once.
        void releaseAttachments();

        //==============================================================================
        Controls& getControls() noexcept { return controls; }
        Analysis& getAnalysis() noexcept { return analysis; }
        const Analysis& getAnalysis() const noexcept { return analysis; }
        bool isAnalysing() const noexcept { return analysis.analysing; }
        double getFlashUntil() const noexcept { return flashUntil; }
        int getShownShiftIndex() const noexcept { return shownShiftIndex; }
        float getShownRetunedFrequency (int band) const { return shownRetunedFrequencies[(size_t) band]; }

        // The lockable controls in the order the locks and the randomiser visit them.
        juce::Array<tavric::TavricKnob*>& getLockableKnobs() noexcept { return lockableKnobs; }
        juce::Array<tavric::TavricButton*>& getLockableButtons() noexcept { return lockableButtons; }
        juce::Array<tavric::TavricBox*>& getLockableBoxes() noexcept { return lockableBoxes; }

        tavric::KnobAttachment* attachmentOf (const tavric::TavricKnob& knob) const;
        tavric::ButtonAttachment* attachmentOf (const juce::Button& button) const;

        // The knobs in build order; the toggles in the order of the button picture table.
        std::array<tavric::TavricKnob*, 10> allKnobs() noexcept;
        std::array<tavric::TavricButton*, 8> allToggleButtons() noexcept;

        // What the knobs, the bars and the toggles tell after their
        // attachments have written the parameter.
        void sliderValueChanged (juce::Slider*) override;
        void sliderDragStarted (juce::Slider*) override;
        void sliderDragEnded (juce::Slider*) override;
        void buttonClicked (juce::Button*) override;

    private:

        void addToggleButton (tavric::TavricButton& button, juce::RangedAudioParameter* parameter,
                              const juce::String& offText, const juce::String& onText,
                              int width, int height, bool small);
        void addKnobControl (tavric::TavricKnob& knob, juce::RangedAudioParameter* parameter);
        void addStyledLabel (juce::Label& label, const juce::String& text, juce::Colour colour);
        void attachKnob (tavric::TavricKnob& knob);
        void attachButton (tavric::TavricButton& button);
        void disconnectControls();

        juce::Rectangle<int> frequencyStripArea() const;
        bool isMidiModeOn() const;
        int shiftIndex() const;

        KelvanePluginWindow& window;
        const KelvaneEditorView& view;
        KelvaneBandField& bandField;
        RetroLookAndFeel& retroLookAndFeel;

        Controls controls;
        Analysis analysis;

        juce::Array<tavric::TavricKnob*> lockableKnobs;
        juce::Array<tavric::TavricButton*> lockableButtons;
        juce::Array<tavric::TavricBox*> lockableBoxes;

        double flashUntil = 0.0;
        std::optional<bool> shownTripPhase, shownTripSync;
        int shownShiftIndex = -1;
        bool shownMidiMode = false;
        std::array<float, numBands> shownRetunedFrequencies {};

        juce::Random random;

        // How each control follows its parameter, in build order: the only
        // writers of the parameters, and what the poll asks to show their
        // values. Gone before the controls they watch.
        std::vector<std::unique_ptr<tavric::KnobAttachment>> knobAttachments;
        std::vector<std::unique_ptr<tavric::ButtonAttachment>> buttonAttachments;
        std::vector<std::unique_ptr<tavric::BoxAttachment>> boxAttachments;

        JUCE_DECLARE_NON_COPYABLE (KelvaneControlPanel)
    };
}
