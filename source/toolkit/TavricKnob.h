#pragma once

#include "KnobStyle.h"
#include "ParameterLock.h"
#include "ParameterMenus.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tavric
{
    // How a knob shows its value.
    enum ValuePopupStyle
    {
        caption = 0,        // a label under the knob
        popupDisplay = 1,   // a bubble with an arrow pointing at the knob
        valueBubble = 2,    // a fading box under the knob
        plain = 3,          // nothing, and no lock or Edit Value
        inlineEdit = 4      // nothing; Edit Value opens an editor over the knob face
    };

    // The toolkit's rotary control for one host parameter.
    //
    // The knob does not write its parameter: dragging, the wheel, double- and
    // alt-click and typed values move the slider, and its attachment
    // (KnobAttachment), as slider listener, writes the parameter between the
    // slider's drag start and end (a host gesture). Every such change here is wrapped in a drag start and
    // end. The one exception is the edit-value bubble, which writes the
    // parameter itself, inside a whole gesture of its own.
    //
    // Choices in its context menu reach action listeners as the texts of
    // ActionMessage.
    class TavricKnob : public juce::Slider,
                       public juce::ActionBroadcaster,
                       public juce::Label::Listener,
                       public juce::MultiTimer
    {
    public:
        class PopupDisplayComponent;
        class TavricBubbleKnob;
        class TavricBubbleEditValueKnob;

        // Menu item of Edit Value; the lock and MIDI-learn items follow ParameterMenu.
        static constexpr int editValueItemId = 8;

        TavricKnob();
        ~TavricKnob() override;

        //==============================================================================
        // Attaches the parameter (or none): range, value, texts, default, lock
        // and Edit Value follow it.
        void setParameter (juce::RangedAudioParameter* parameterToShow);

        // Only stores the pointer and takes its name for the caption.
        void attachParameterName (juce::RangedAudioParameter* parameterToShow);

        juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }

        // 1 / (steps - 1) for a discrete parameter with more than one step, else 0 (continuous).
        double getStepInterval() const;

        // Takes the parameter's value unless the user is dragging.
        void syncFromParameter();

        // The same for a value of the parameter read elsewhere (its attachment).
        void showParameterValue (double normalisedValue);

        void setStyle (const KnobStyle& newStyle, bool relayout);
        const KnobStyle& getStyle() const noexcept { return style; }
        void setup (juce::RangedAudioParameter* parameterToShow, const KnobStyle& newStyle);

        void setCaptionTypeface (const juce::Font& font);
        void setCaptionName (const juce::String& name);
        void updateValueText();
        void setValueAndCaption (double newValue, juce::NotificationType notification);
        void setRange (double minimum, double maximum, double interval);

        void updateFrameSize();
        void layoutFrame();
        void setSizeFromFrame (float extraCaptionHeight);
        juce::Rectangle<float> getDrawArea() const;

        void useDoubleScale();
        void useInlineValueEditing();
        void setEditBubbleWidth();
        void setValuePopupStyle (int newStyle) { valuePopupStyle = newStyle; }
        int getValuePopupStyle() const noexcept { return valuePopupStyle; }

        // A filmstrip of frames side by side (or stacked); the knob then draws
        // the frame for its value instead of vectors.
        void setFilmstrip (const juce::Image& image, int numFrames, bool framesSideBySide);

        void addListeners (juce::Slider::Listener* sliderListener, juce::ActionListener* actionListener);

        //==============================================================================
        void setLockable (bool shouldBeLockable);
        void setLocked (bool shouldBeLocked);
        void setRandomLockable (bool shouldBeRandomLockable);
        void setRandomLocked (bool shouldBeRandomLocked);
        void setEditable (bool shouldBeEditable) { editable = shouldBeEditable; }
        void setSwapMouseButtons (bool shouldSwap) { swapMouseButtons = shouldSwap; }
        bool getSwapMouseButtons() const noexcept { return swapMouseButtons; }
        void resetPopupPlacement() { popupPlacement = 15; }

        bool isLockable() const noexcept { return parameterLock.isLockable(); }
        bool isLocked() const noexcept { return parameterLock.isLocked(); }
        bool isRandomLockable() const noexcept { return parameterLock.isRandomLockable(); }
        bool isRandomLocked() const noexcept { return parameterLock.isRandomLocked(); }
        bool isEditable() const noexcept { return editable; }
        bool isInlineEditing() const noexcept { return inlineEditing; }

        void placeLockIcon();
        void positionLockIcon();
        const juce::ImageComponent& getLockIcon() const noexcept { return parameterLock.getLockIcon(); }

        //==============================================================================
        // Edit Value: the inline editor over the knob face (inline style with
        // a vector knob that shows its value), else the edit-value bubble.
        void editValue();
        void startInlineEdit();
        juce::Rectangle<int> getInlineEditorBounds() const;
        void closeValueEditor (int delayMilliseconds, bool now);
        void scheduleEditBubbleHide();
        void hideValueBubbleIfIdle();

        void showPopupDisplay();
        void showValueBubble (bool quick);

        PopupDisplayComponent* getPopupDisplay();
        TavricBubbleKnob* getValueBubble();
        TavricBubbleEditValueKnob* getEditValueBubble();

        PopupDisplayComponent* findPopupDisplay() const noexcept { return popupDisplay.get(); }
        TavricBubbleKnob* findValueBubble() const noexcept { return valueBubble.get(); }
        TavricBubbleEditValueKnob* findEditValueBubble() const noexcept { return editValueBubble.get(); }

        // The parameter's value for a text; 0 without a parameter.
        double getValueForText (const juce::String& text);

        //==============================================================================
        void buildContextMenu();
        void showContextMenu();
        void handleMenuResult (int itemId);
        const juce::PopupMenu& getContextMenu() const noexcept { return contextMenu; }
        void addMidiLearnMenu (juce::PopupMenu& menu) const;
        void addParameterLockMenu (juce::PopupMenu& menu) const;

        //==============================================================================
        // Draws the knob for the proportion (0..1) of its range; true when
        // something was drawn. Product knobs replace it.
        virtual bool drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion);

        // The value text over a vector knob.
        void drawValueText (juce::Graphics& g, juce::Rectangle<float> area, const KnobStyle& styleToUse);

        // The horizontal scale that keeps the value text inside the circle the
        // pointer leaves free (1: as it is).
        float valueTextSqueeze (const juce::String& text, juce::Rectangle<float> area, const KnobStyle& styleToUse) const;

        // The filmstrip frame for the current value.
        int getFrameIndex() const;

        //==============================================================================
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void visibilityChanged() override;
        void lookAndFeelChanged() override;
        void parentHierarchyChanged() override;
        void paint (juce::Graphics&) override;
        juce::String getTextFromValue (double value) override;

        void labelTextChanged (juce::Label*) override;
        void editorShown (juce::Label*, juce::TextEditor&) override;
        void editorHidden (juce::Label*, juce::TextEditor&) override;
        void timerCallback (int timerId) override;

        //==============================================================================
        double wheelAccumulator = 0.0;
        int scale = 1;
        int imageWidth = 1, imageHeight = 1;
        int menuOnGrandparent = 0;
        bool addPopupsToParent = true;
        bool dragging = false;
        int editBubbleWidth = -1;
        bool midiLearnable = false;
        int midiLearnState = 0;
        bool midiLearnRemoved = false;
        int learnedController = -1;
        bool nameInValueText = false;
        bool bubbleOnHover = false;
        int frameWidth = 0, frameHeight = 0;
        float margin = 0.0f;
        float captionX = 0.0f;
        float captionExtraHeight = 10.0f;
        int lastFrameIndex = 0;
        int editorBaseWidth = 70;
        bool nameWhenIdle = false;
        juce::Font captionFont;
        juce::Font valueFont;
        float valueFontHeight = -1.0f;
        float popupTargetAlpha = 0.95f;
        int popupDistance = 10;
        int popupArrowLength = 15;
        int drawMode = 0;                           // 1: vector, else filmstrip
        bool hideBubblePainting = false;
        float bubbleOffsetX = 0.0f, bubbleOffsetY = 0.0f;
        juce::Component* popupParent = nullptr;
        int popupPlacement = 15;                    // bits: 1 above, 2 below, 4 left, 8 right

        juce::Label captionLabel;

    private:
        void refreshValueFont();
        void showCaptionLabel();
        void layoutCaption();
        void returnToDefault();
        void hideEditBubbleSoon (int milliseconds);
        void addPopup (juce::Component& popup);
        bool captionEditorOpen() const;

        bool editable = false;
        bool swapMouseButtons = false;
        bool inlineEditing = false;
        int valuePopupStyle = ValuePopupStyle::popupDisplay;
        double rangeLength = 1.0;
        juce::String captionName;

        ParameterLock parameterLock { *this };

        juce::Image filmstrip;
        int frameCount = 0;
        bool horizontalStrip = true;

        juce::PopupMenu contextMenu;
        juce::LookAndFeel* resolvedLookAndFeel = nullptr;
        KnobStyle style;
        juce::RangedAudioParameter* parameter = nullptr;
        const ParameterMenu menuItems { ParameterMenu::knobAndButtonIdBase };

        std::unique_ptr<PopupDisplayComponent> popupDisplay;
        std::unique_ptr<TavricBubbleKnob> valueBubble;
        std::unique_ptr<TavricBubbleEditValueKnob> editValueBubble;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavricKnob)
    };
}
