#pragma once

#include "processor/KelvaneEditorView.h"
#include "toolkit/ControlAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace kelvane
{
    // The 48 band bars and what is done on them: strokes that draw levels,
    // ring-mod band clicks, the wheel and the readout. The bars are children
    // of the window, which hands the field its mouse events in its own
    // coordinates.
    class KelvaneBandField
    {
    public:
        static constexpr int numBands = KelvaneParameters::numBands;

        // What the field asks of the window around it.
        struct WindowHooks
        {
            std::function<bool()> isAnalysing;
            std::function<void()> stopAnalysing;
            std::function<double()> now;
            std::function<void()> showRingModSet;
        };

        KelvaneBandField (const KelvaneEditorView& processorView, juce::Label& readout, WindowHooks hooksToUse);

        // Puts one bar on the parent and attaches it to its band, keeping the
        // attachment across rebuilds while the band stays.
        void setUpBar (int band, juce::Component& parent, juce::LookAndFeel& lookAndFeel,
                       juce::Slider::Listener* listener);

        juce::Slider& bar (int band) { return bandSliders[(size_t) band]; }
        const juce::Slider& bar (int band) const { return bandSliders[(size_t) band]; }
        std::array<juce::Slider, numBands>& allBars() noexcept { return bandSliders; }
        tavric::SliderAttachment* attachment (int band) const { return attachments[(size_t) band].get(); }
        // The band whose bar this is, or -1.
        int indexOfBar (const juce::Slider* slider) const noexcept;

        void releaseAttachments();
        int countOpenGestures() const noexcept;

        //==============================================================================
        juce::Rectangle<int> bandArea() const;
        int bandIndexAt (int x) const;
        void setBandLevelAt (juce::Point<int> position);
        void showBandInfo (int band);
        float bandFrequency (int band) const;
        int getReadoutBand() const noexcept { return readoutBand; }

        // The bars take the levels as shown, unless a stroke or an analysis
        // holds them.
        void updateBandSliders();

        // Moving ODD or EVEN dims the bands of the other parity for a while.
        void dimPanBands (int parity);
        void expirePanDimming (double now);

        //==============================================================================
        // Positions in the parent's coordinates; false: not the field's event.
        bool mouseMove (juce::Point<int> position);
        bool mouseDown (juce::Point<int> position);
        void mouseDrag (juce::Point<int> position);
        void mouseUp();
        bool mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel, juce::Point<int> position);

        //==============================================================================
        bool isDrawing() const noexcept { return drawingBands; }
        void setDrawing (bool drawing) noexcept { drawingBands = drawing; }
        int getPendingRingModBand() const noexcept { return pendingRingModBand; }
        juce::Point<int> getRingModClickPosition() const noexcept { return ringModClickPosition; }
        int getPanDimParity() const noexcept { return panDimParity; }
        double getPanDimUntil() const noexcept { return panDimUntil; }
        void setPanDimming (int parity, double until) noexcept { panDimParity = parity; panDimUntil = until; }

    private:
        void beginStroke();
        bool isMidiModeOn() const;
        int shiftIndex() const;

        // Below this a bar's change is not worth a repaint.
        static constexpr double barValueStep = 0.00001;

        const KelvaneEditorView& view;
        juce::Label& readoutLabel;
        WindowHooks hooks;

        std::array<juce::Slider, numBands> bandSliders;
        // Gone before the bars they watch.
        std::array<std::unique_ptr<tavric::SliderAttachment>, numBands> attachments;

        bool drawingBands = false;
        int pendingRingModBand = -1;
        juce::Point<int> ringModClickPosition;
        int readoutBand = 0;
        int panDimParity = -1;
        double panDimUntil = 0.0;

        JUCE_DECLARE_NON_COPYABLE (KelvaneBandField)
    };
}
