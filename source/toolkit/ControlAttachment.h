#pragma once

#include "TavricBox.h"
#include "TavricKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace tavric
{
    // How one control follows one host parameter, the one road between them.
    //
    // The attachment is what writes the parameter: it begins and ends the
    // host's change gestures (an end it did not begin never reaches the
    // host, and whatever is still open when it goes is ended then), and it
    // hands the parameter's value to the control when asked to. It does not
    // listen to the parameter: whoever owns it decides when the control
    // learns the value (the plug-in window's poll), so a value set on the
    // audio thread or by the host reaches the screen at the same moments as
    // every other value the window shows.
    //
    // Message thread only; the parameter's value is read with its own
    // thread-safe getter.
    class ControlAttachment
    {
    public:
        // What the control does with a value of the parameter (0..1).
        using ShowValue = std::function<void (float normalisedValue)>;

        explicit ControlAttachment (juce::RangedAudioParameter& parameterToFollow, ShowValue showValue = {});
        ~ControlAttachment();

        juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }

        // Gestures nest: each begin needs its own end.
        void beginGesture();
        void endGesture();
        void endOpenGestures();
        int getOpenGestures() const noexcept { return openGestures; }

        // Written as given, within 0..1, and the host is told; a value that
        // is not a number is not written.
        void setValueAsPartOfGesture (float normalisedValue);
        void setValueAsCompleteGesture (float normalisedValue);

        // The parameter's value as a control can show it: within 0..1, or
        // nothing when it is not a number.
        std::optional<float> readValue() const;

        // Hands the parameter's current value to the control.
        void pushParameterValue();

    private:
        juce::RangedAudioParameter& parameter;
        ShowValue showValue;
        int openGestures = 0;

        JUCE_DECLARE_NON_COPYABLE (ControlAttachment)
    };

    //==============================================================================
    // What the attachments of components share: they stop touching a
    // control that is deleted before them, and end its open gestures then.
    class ComponentAttachmentBase : private juce::ComponentListener
    {
    public:
        ControlAttachment& getAttachment() noexcept { return attachment; }
        const ControlAttachment& getAttachment() const noexcept { return attachment; }
        juce::RangedAudioParameter& getParameter() const noexcept { return attachment.getParameter(); }

        void beginGesture() { attachment.beginGesture(); }
        void endGesture() { attachment.endGesture(); }
        void setValueAsCompleteGesture (float value) { attachment.setValueAsCompleteGesture (value); }
        int getOpenGestures() const noexcept { return attachment.getOpenGestures(); }
        std::optional<float> readValue() const { return attachment.readValue(); }
        void pushParameterValue() { attachment.pushParameterValue(); }

        // Null once the control has been deleted.
        juce::Component* getComponent() const noexcept { return component; }

    protected:
        ComponentAttachmentBase (juce::Component& control, juce::RangedAudioParameter& parameter,
                                 ControlAttachment::ShowValue showValue);
        ~ComponentAttachmentBase() override;

    private:
        void componentBeingDeleted (juce::Component&) override;

        juce::Component* component;
        ControlAttachment attachment;
    };

    //==============================================================================
    // A slider: its drag start and end are the gesture, each change a write.
    // The listener given is told of the same three events after the
    // parameter has them.
    class SliderAttachment : public ComponentAttachmentBase,
                             private juce::Slider::Listener
    {
    public:
        // The slider takes a value of the parameter when it differs from its
        // own by more than the threshold.
        SliderAttachment (juce::Slider& slider, juce::RangedAudioParameter& parameter,
                          juce::Slider::Listener* afterwards = nullptr, double showThreshold = 0.0);
        ~SliderAttachment() override;

        juce::Slider* getSlider() const noexcept { return slider; }

        // For a slider that shows more than the parameter (band bars moving
        // with a modulator): this value, by the same threshold.
        void showValue (double value);

    protected:
        SliderAttachment (juce::Slider& slider, juce::RangedAudioParameter& parameter,
                          juce::Slider::Listener* afterwards, ControlAttachment::ShowValue showValue);

    private:
        void sliderValueChanged (juce::Slider*) override;
        void sliderDragStarted (juce::Slider*) override;
        void sliderDragEnded (juce::Slider*) override;

        juce::Component::SafePointer<juce::Slider> slider;
        juce::Slider::Listener* afterwards;
        double threshold = 0.0;
    };

    // A knob follows the parameter it shows (it must have one), and is not
    // moved while the user drags it.
    class KnobAttachment : public SliderAttachment
    {
    public:
        explicit KnobAttachment (TavricKnob& knob, juce::Slider::Listener* afterwards = nullptr);

        TavricKnob& getKnob() const noexcept { return knob; }

    private:
        TavricKnob& knob;
    };

    //==============================================================================
    // A toggle: each click is one whole gesture, on (1) or off (0); the
    // parameter shows as on above 0.5.
    class ButtonAttachment : public ComponentAttachmentBase,
                             private juce::Button::Listener
    {
    public:
        ButtonAttachment (juce::Button& button, juce::RangedAudioParameter& parameter,
                          juce::Button::Listener* afterwards = nullptr);
        ~ButtonAttachment() override;

        juce::Button* getButton() const noexcept { return button; }

    private:
        void buttonClicked (juce::Button*) override;

        juce::Component::SafePointer<juce::Button> button;
        juce::Button::Listener* afterwards;
    };

    //==============================================================================
    // A choice box follows the parameter it is bound to (it must have one):
    // each choice that reaches its listeners is one whole gesture.
    class BoxAttachment : public ComponentAttachmentBase,
                          private juce::ComboBox::Listener
    {
    public:
        explicit BoxAttachment (TavricBox& box, juce::ComboBox::Listener* afterwards = nullptr);
        ~BoxAttachment() override;

        TavricBox* getBox() const noexcept { return box.getComponent(); }

    private:
        void comboBoxChanged (juce::ComboBox*) override;

        juce::Component::SafePointer<TavricBox> box;
        juce::ComboBox::Listener* afterwards;
    };
}
