/*
 * Links a host parameter to a control in both directions. ControlAttachment counts open change
 * gestures so every end sent to the host pairs with a begin. It drops NaN values, clamps the rest
 * to 0..1, and carries parameter values back to a display function. ComponentAttachmentBase
 * watches its component so the display function is not called after deletion, and it closes open
 * gestures when the component goes. The slider, knob, button and box attachments listen to their
 * controls, write the parameter, and then tell an optional afterwards listener. Slider drags keep
 * one gesture open for the whole drag, while each button click or box change is a complete
 * gesture.
 */
#include "ControlAttachment.h"

#include <cmath>

namespace tavric
{
ControlAttachment::ControlAttachment (juce::RangedAudioParameter& parameterToFollow, ShowValue showValueToUse)
    : parameter (parameterToFollow), showValue (std::move (showValueToUse))
{
}

ControlAttachment::~ControlAttachment()
{
    // Closes any gesture still open, such as during a drag, so the host never keeps one open.
    endOpenGestures();
}

void ControlAttachment::beginGesture()
{
    // Begins may nest; each one raises the count and needs its own end.
    ++openGestures;
    parameter.beginChangeGesture();
}

void ControlAttachment::endGesture()
{
    // An end without its begin would reach the host unpaired.
    if (openGestures <= 0)
        return;

    --openGestures;
    parameter.endChangeGesture();
}

void ControlAttachment::endOpenGestures()
{
    // With three open gestures the host receives three end calls.
    while (openGestures > 0)
        endGesture();
}

void ControlAttachment::setValueAsPartOfGesture (float normalisedValue)
{
    if (std::isnan (normalisedValue))
        return;

    // For example, 1.3 is written as 1.0 and -0.2 as 0.0.
    parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalisedValue));
}

void ControlAttachment::setValueAsCompleteGesture (float normalisedValue)
{
    if (std::isnan (normalisedValue))
        return;

    // Inside an open drag this nests, so the count briefly rises by one.
    beginGesture();
    setValueAsPartOfGesture (normalisedValue);
    endGesture();
}

std::optional<float> ControlAttachment::readValue() const
{
    // One read: the value may change on another thread meanwhile.
    const float value = parameter.getValue();

    if (std::isnan (value))
        return std::nullopt;

    return juce::jlimit (0.0f, 1.0f, value);
}

void ControlAttachment::pushParameterValue()
{
    // With no display function the parameter is not read at all.
    if (showValue == nullptr)
        return;

    if (const auto value = readValue())
        showValue (*value);
}

//==============================================================================
ComponentAttachmentBase::ComponentAttachmentBase (juce::Component& control, juce::RangedAudioParameter& parameter,
                                                  ControlAttachment::ShowValue showValue)
    : component (&control),
      // The control's own show function would reach a deleted control.
      attachment (parameter, [this, show = std::move (showValue)] (float value)
                             {
                                 // component becomes null in componentBeingDeleted; from then on
                                 // values are dropped.
                                 if (component != nullptr && show != nullptr)
                                     show (value);
                             })
{
    // Registered so the attachment learns when the component is deleted.
    component->addComponentListener (this);
}

ComponentAttachmentBase::~ComponentAttachmentBase()
{
    if (component != nullptr)
        component->removeComponentListener (this);
}

void ComponentAttachmentBase::componentBeingDeleted (juce::Component&)
{
    // A control deleted in the middle of a drag: the host hears the end now.
    attachment.endOpenGestures();
    component = nullptr;
}

//==============================================================================
SliderAttachment::SliderAttachment (juce::Slider& sliderToUse, juce::RangedAudioParameter& parameter,
                                    juce::Slider::Listener* afterwardsToTell, double showThreshold)
    : SliderAttachment (sliderToUse, parameter, afterwardsToTell, [this] (float value) { showValue (value); })
{
    // threshold is set only here, after the base class is built; the delegated constructor leaves
    // it alone.
    threshold = showThreshold;
}

SliderAttachment::SliderAttachment (juce::Slider& sliderToUse, juce::RangedAudioParameter& parameter,
                                    juce::Slider::Listener* afterwardsToTell, ControlAttachment::ShowValue show)
    : ComponentAttachmentBase (sliderToUse, parameter, std::move (show)),
      slider (&sliderToUse),
      afterwards (afterwardsToTell)
{
    sliderToUse.addListener (this);
}

SliderAttachment::~SliderAttachment()
{
    if (auto* s = slider.getComponent())
        s->removeListener (this);
}

void SliderAttachment::showValue (double value)
{
    auto* s = slider.getComponent();

    if (s == nullptr || std::isnan (value))
        return;

    // Moves the slider only when the difference exceeds threshold. dontSendNotification keeps
    // sliderValueChanged from writing the value straight back to the parameter.
    if (std::abs (s->getValue() - value) > threshold)
        s->setValue (value, juce::dontSendNotification);
}

void SliderAttachment::sliderValueChanged (juce::Slider* changed)
{
    // The slider's value is written as a normalised value, clamped by the attachment.
    getAttachment().setValueAsPartOfGesture ((float) changed->getValue());

    if (afterwards != nullptr)
        afterwards->sliderValueChanged (changed);
}

void SliderAttachment::sliderDragStarted (juce::Slider* changed)
{
    // A drag keeps one gesture open until sliderDragEnded.
    getAttachment().beginGesture();

    if (afterwards != nullptr)
        afterwards->sliderDragStarted (changed);
}

void SliderAttachment::sliderDragEnded (juce::Slider* changed)
{
    getAttachment().endGesture();

    if (afterwards != nullptr)
        afterwards->sliderDragEnded (changed);
}

//==============================================================================
KnobAttachment::KnobAttachment (TavricKnob& knobToUse, juce::Slider::Listener* afterwardsToTell)
    : SliderAttachment (knobToUse, *knobToUse.getParameter(), afterwardsToTell,
                        [&knobToUse] (float value) { knobToUse.showParameterValue (value); }),
      knob (knobToUse)
{
}

//==============================================================================
ButtonAttachment::ButtonAttachment (juce::Button& buttonToUse, juce::RangedAudioParameter& parameter,
                                    juce::Button::Listener* afterwardsToTell)
    : ComponentAttachmentBase (buttonToUse, parameter,
                               [&buttonToUse] (float value)
                               { buttonToUse.setToggleState (value > 0.5f, juce::dontSendNotification); }),
      button (&buttonToUse),
      afterwards (afterwardsToTell)
{
    buttonToUse.addListener (this);
}

ButtonAttachment::~ButtonAttachment()
{
    if (auto* b = button.getComponent())
        b->removeListener (this);
}

void ButtonAttachment::buttonClicked (juce::Button* clicked)
{
    // A toggled-on button writes 1, off writes 0; the display side counts any value above 0.5 as
    // on.
    setValueAsCompleteGesture (clicked->getToggleState() ? 1.0f : 0.0f);

    if (afterwards != nullptr)
        afterwards->buttonClicked (clicked);
}

//==============================================================================
BoxAttachment::BoxAttachment (TavricBox& boxToUse, juce::ComboBox::Listener* afterwardsToTell)
    : ComponentAttachmentBase (boxToUse, *boxToUse.getParameter(),
                               [&boxToUse] (float value) { boxToUse.showParameterValue (value); }),
      box (&boxToUse),
      afterwards (afterwardsToTell)
{
    boxToUse.addListener (this);
}

BoxAttachment::~BoxAttachment()
{
    if (auto* b = box.getComponent())
        b->removeListener (this);
}

void BoxAttachment::comboBoxChanged (juce::ComboBox* changed)
{
    // Item ids are choice indices plus one; an empty selection writes nothing.
    if (const int index = changed->getSelectedId() - 1; index >= 0)
    {
        const auto& range = getParameter().getNormalisableRange();
        // For example, a range of 0 to 3 with the third item chosen (id 3, index 2) writes 2/3,
        // about 0.667.
        setValueAsCompleteGesture (range.convertTo0to1 (range.snapToLegalValue ((float) index)));
    }

    if (afterwards != nullptr)
        afterwards->comboBoxChanged (changed);
}
}
