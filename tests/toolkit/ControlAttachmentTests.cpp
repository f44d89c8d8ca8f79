// The one road between a control and its parameter: gestures begun and ended
// in one place, values both ways, and a parameter's value reaching the control
// only when the owner pushes it.

#include "toolkit/ControlAttachment.h"
#include "toolkit/TavricLookAndFeel.h"

#include "GuiTestSupport.h"
#include "ParameterWidgetSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    using Mods = juce::ModifierKeys;
    using Kind = HostEventLog::Kind;

    // Used to feed both directions with values that are not numbers or not finite.
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // A parameter that reports whatever was stored in it, not a number and
    // values far outside 0..1 included, as a host's or a faulty one might.
    class RawParameter : public juce::RangedAudioParameter
    {
    public:
        // Stores any float unchanged, so the attachments' own handling of odd values is what gets
        // tested. The value is atomic because the last test sets it from another thread, and it
        // starts at 0.5.
        RawParameter() : juce::RangedAudioParameter (juce::ParameterID { "raw", 1 }, "Raw") {}

        float getValue() const override { return value.load (std::memory_order_relaxed); }
        void setValue (float newValue) override { value.store (newValue, std::memory_order_relaxed); }
        float getDefaultValue() const override { return 0.5f; }
        float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }
        const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    private:
        std::atomic<float> value { 0.5f };
        juce::NormalisableRange<float> range { 0.0f, 1.0f };
    };

    // Reduces a log to its kinds in order, so whole sequences of begins, changes and ends compare
    // as vectors.
    std::vector<Kind> kinds (const HostEventLog& log)
    {
        std::vector<Kind> result;
        for (auto& e : log.events)
            result.push_back (e.kind);
        return result;
    }

    // One control of each kind on a parameter of its own, each attached:
    // the slider, a toggle, a box of five choices and the knob.
    struct EveryControl
    {
        // Members are built in declaration order, so the button and box exist before the
        // attachments take them. The box already has its five items and its parameter before
        // BoxAttachment is made from it, and the knob has its parameter before KnobAttachment.
        EveryControl (ParameterHost& host, juce::Slider& slider, TavricKnob& knob)
            : level (host.add (makePercent ("Level", 0.5f))),
              onOff (host.add (makeSwitch ("Switch", false))),
              choice (host.add (makeChoice ("Choice", { "A", "B", "C", "D", "E" }))),
              mix (host.add (makePercent ("Mix", 0.5f))),
              sliderAttachment (slider, level),
              buttonAttachment (button, onOff),
              boxAttachment (fiveChoices (box, choice)),
              knobAttachment (onParameter (knob, mix))
        {
        }

        // Items get IDs 1 to 5 before the box is bound to the parameter.
        static TavricBox& fiveChoices (TavricBox& box, juce::RangedAudioParameter& parameter)
        {
            for (int id = 1; id <= 5; ++id)
                box.addItem (juce::String (id), id);

            box.setParameter (&parameter);
            return box;
        }

        static TavricKnob& onParameter (TavricKnob& knob, juce::RangedAudioParameter& parameter)
        {
            knob.setParameter (&parameter);
            return knob;
        }

        TavricParameterFloat& level;
        TavricParameterBool& onOff;
        TavricParameterChoice& choice;
        TavricParameterFloat& mix;

        juce::ToggleButton button;
        TavricBox box;

        SliderAttachment sliderAttachment;
        ButtonAttachment buttonAttachment;
        BoxAttachment boxAttachment;
        KnobAttachment knobAttachment;
    };

    class ControlAttachmentTest : public ::testing::Test
    {
    protected:
        // The knob is placed at 100,100 with a 70 pixel side, so drags relative to its centre land
        // on it. The slider's interval of 0 keeps values such as 0.25 and 0.7 from being snapped.
        ControlAttachmentTest()
        {
            parent.setLookAndFeel (&lookAndFeel);
            parent.setSize (300, 300);
            parent.addAndMakeVisible (*knob);
            knob->setBounds (100, 100, 70, 70);
            slider.setRange (0.0, 1.0, 0.0);
        }

        ~ControlAttachmentTest() override { parent.setLookAndFeel (nullptr); }

        // Presses at the centre and drags by dy, where negative is upward, with the left button
        // held. The gesture stays open until releaseKnob.
        void dragKnob (float dy)
        {
            knob->mouseDown (mouseEventAt (*knob, knobCentre));
            knob->mouseDrag (mouseEventAt (*knob, knobCentre.translated (0.0f, dy), Mods::leftButtonModifier, 1, true));
        }

        void releaseKnob (float dy) { knob->mouseUp (mouseEventAt (*knob, knobCentre.translated (0.0f, dy), Mods())); }

        ParameterHost host;
        TavricLookAndFeel lookAndFeel;
        juce::Component parent;
        // Held by pointer so tests can delete the knob in the middle of a drag.
        std::unique_ptr<TavricKnob> knob = std::make_unique<TavricKnob>();
        juce::Slider slider;
    };
}

//==============================================================================
TEST_F (ControlAttachmentTest, EveryControlWritesInsideOneGesture)
{
    // Five choices cover 0 to 1 in steps of a quarter, so ID 4 writes 3 / 4 = 0.75. Dragging the
    // knob 25 pixels up takes Mix from 0.5 to 0.6.
    EveryControl every (host, slider, *knob);
    every.button.setClickingTogglesState (true);

    const struct
    {
        const char* what;
        juce::RangedAudioParameter& parameter;
        std::function<void()> act;
        float written;
    } cases[] = {
        { "a slider's drag", every.level, [&]
          {
              // The scoped drag notification wraps the slider's change in a drag start and end,
              // which is what its attachment turns into begin and end.
              const juce::Slider::ScopedDragNotification drag (slider);
              slider.setValue (0.25, juce::sendNotificationSync);
          }, 0.25f },
        { "a button's click", every.onOff, [&] { every.button.setToggleState (true, juce::sendNotificationSync); }, 1.0f },
        { "a box's choice", every.choice, [&] { every.box.setSelectedId (4, juce::sendNotificationSync); }, 0.75f },
        { "a knob's drag", every.mix, [&] { dragKnob (-25.0f); releaseKnob (-25.0f); }, 0.6f },
    };

    // For every control, the first event is a begin, the last an end, and exactly one gesture
    // carries a value.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HostEventLog log (c.parameter);

        c.act();

        ASSERT_FALSE (log.events.empty());
        EXPECT_EQ (log.events.front().kind, Kind::begin);
        EXPECT_EQ (log.events.back().kind, Kind::end);
        EXPECT_TRUE (log.everyChangeInsideAGesture());
        EXPECT_EQ (log.gesturesWithValues(), 1);
        EXPECT_NEAR (c.parameter.getValue(), c.written, 1.0e-6f);
    }

    // Afterwards no attachment has a gesture left open.
    EXPECT_EQ (every.sliderAttachment.getOpenGestures() + every.buttonAttachment.getOpenGestures()
                   + every.boxAttachment.getOpenGestures() + every.knobAttachment.getOpenGestures(), 0);
}

TEST_F (ControlAttachmentTest, OnlyTheEndsOfItsOwnBeginsReachTheHost)
{
    auto& level = host.add (makePercent ("Level", 0.5f));
    HostEventLog log (level);

    {
        ControlAttachment attachment (level);

        // An end with no begin reaches the host as nothing at all.
        attachment.endGesture();           // never begun
        EXPECT_TRUE (log.events.empty());

        // Begins are counted, and each is passed to the host. One end leaves one gesture open.
        attachment.beginGesture();
        attachment.beginGesture();         // nested: each needs its end
        attachment.endGesture();
        EXPECT_EQ (attachment.getOpenGestures(), 1);
        EXPECT_EQ (kinds (log), (std::vector<Kind> { Kind::begin, Kind::begin, Kind::end }));
    }

    // Going, it ends what is still open, once.
    EXPECT_EQ (kinds (log), (std::vector<Kind> { Kind::begin, Kind::begin, Kind::end, Kind::end }));

    // A whole gesture leaves nothing open.
    ControlAttachment again (level);
    log.clear();
    // A complete gesture is begin, change and end together. A later stray end adds nothing,
    // because nothing is open.
    again.setValueAsCompleteGesture (0.3f);
    EXPECT_EQ (kinds (log), (std::vector<Kind> { Kind::begin, Kind::change, Kind::end }));
    EXPECT_EQ (again.getOpenGestures(), 0);
    again.endGesture();
    EXPECT_EQ (log.events.size(), 3u);
}

TEST_F (ControlAttachmentTest, AKnobDeletedMidDragEndsItsGestureOnce)
{
    auto& mix = host.add (makePercent ("Mix", 0.5f));
    knob->setParameter (&mix);
    HostEventLog log (mix);
    KnobAttachment attachment (*knob);

    // Keeps the left button reported as held while the test drags.
    const ScopedModifiers held (Mods::leftButtonModifier);
    dragKnob (-25.0f);
    ASSERT_EQ (attachment.getOpenGestures(), 1);
    ASSERT_EQ (log.events.front().kind, Kind::begin);

    // Deleting the knob mid-drag makes the attachment drop its control and end the open gesture.
    // The log then closes on an end, with every change inside a gesture.
    knob.reset();

    EXPECT_EQ (attachment.getComponent(), nullptr);
    EXPECT_EQ (attachment.getSlider(), nullptr);
    EXPECT_EQ (attachment.getOpenGestures(), 0);
    EXPECT_EQ (log.events.back().kind, Kind::end);
    EXPECT_TRUE (log.everyChangeInsideAGesture());

    // The gone control is not touched again.
    const auto count = log.events.size();
    // This write's events are cleared from the log. The push and the end that follow must add
    // none, as the control is gone and no gesture is open.
    mix.setValueNotifyingHost (0.1f);
    log.clear();
    attachment.pushParameterValue();
    attachment.endGesture();
    EXPECT_TRUE (log.events.empty());
    // The drag logged more than a begin and an end, so a change was sent before the knob went.
    EXPECT_GT (count, 2u);
}

TEST_F (ControlAttachmentTest, AButtonDeletedInsideAGestureEndsIt)
{
    auto& onOff = host.add (makeSwitch ("Switch", false));
    HostEventLog log (onOff);
    auto button = std::make_unique<juce::ToggleButton>();
    ButtonAttachment attachment (*button, onOff);

    attachment.beginGesture();
    // Deleting the button inside a gesture yields exactly one begin followed by one end.
    button.reset();

    EXPECT_EQ (attachment.getButton(), nullptr);
    EXPECT_EQ (kinds (log), (std::vector<Kind> { Kind::begin, Kind::end }));
}

TEST_F (ControlAttachmentTest, AnAttachmentDeletedMidDragEndsTheGestureAndHearsNoMore)
{
    auto& mix = host.add (makePercent ("Mix", 0.5f));
    knob->setParameter (&mix);
    HostEventLog log (mix);
    auto attachment = std::make_unique<KnobAttachment> (*knob);

    const ScopedModifiers held (Mods::leftButtonModifier);
    dragKnob (-25.0f);
    // Deleting the attachment ends the drag's gesture even though the knob lives on.
    attachment.reset();
    ASSERT_EQ (log.events.back().kind, Kind::end);

    // The rest of the drag reaches nobody.
    const auto count = log.events.size();
    // The rest of the drag and the release add no events, so the knob no longer reaches the
    // parameter.
    knob->mouseDrag (mouseEventAt (*knob, knobCentre.translated (0.0f, -40.0f), Mods::leftButtonModifier, 1, true));
    releaseKnob (-40.0f);
    EXPECT_EQ (log.events.size(), count);
    EXPECT_TRUE (log.everyChangeInsideAGesture());
}

//==============================================================================
TEST_F (ControlAttachmentTest, TheControlLearnsTheParameterOnlyWhenPushed)
{
    // Each parameter is set to a value its control does not yet show. Choice at 0.5 is index 2 of
    // 0 to 4, which is ID 3.
    EveryControl every (host, slider, *knob);

    slider.setValue (0.5, juce::dontSendNotification);
    every.level.setValueNotifyingHost (0.7f);
    every.onOff.setValueNotifyingHost (1.0f);
    every.choice.setValueNotifyingHost (0.5f);
    every.mix.setValueNotifyingHost (0.2f);

    // Nothing listens to the parameters: the owner's push is the moment.
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);
    EXPECT_FALSE (every.button.getToggleState());
    EXPECT_NE (every.box.getSelectedId(), 3);
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.5);

    // The log watches Level from here on, so any write caused by the pushes would show.
    HostEventLog log (every.level);
    every.sliderAttachment.pushParameterValue();
    every.buttonAttachment.pushParameterValue();
    every.boxAttachment.pushParameterValue();
    every.knobAttachment.pushParameterValue();

    EXPECT_NEAR (slider.getValue(), 0.7, 1.0e-6);
    EXPECT_TRUE (every.button.getToggleState());
    EXPECT_EQ (every.box.getSelectedId(), 3);
    EXPECT_NEAR (knob->getValue(), 0.2, 1.0e-6);

    // A push tells the host nothing.
    EXPECT_TRUE (log.events.empty());
}

TEST_F (ControlAttachmentTest, AButtonIsOnAboveHalf)
{
    auto& raw = host.add (std::make_unique<RawParameter>());
    juce::ToggleButton button;
    ButtonAttachment attachment (button, raw);

    for (auto [value, on] : { std::pair { 0.5f, false }, { 0.51f, true }, { 0.0f, false }, { 1.0f, true } })
    {
        raw.setValue (value);
        attachment.pushParameterValue();
        EXPECT_EQ (button.getToggleState(), on) << value;
    }
}

TEST_F (ControlAttachmentTest, AKnobBeingDraggedKeepsTheUsersValue)
{
    auto& mix = host.add (makePercent ("Mix", 0.5f));
    knob->setParameter (&mix);
    KnobAttachment attachment (*knob);

    const ScopedModifiers held (Mods::leftButtonModifier);
    // During a drag, a push leaves the dragged value in place. After the release, the same push is
    // shown.
    dragKnob (-25.0f);
    const double dragged = knob->getValue();

    mix.setValueNotifyingHost (0.05f);
    attachment.pushParameterValue();
    EXPECT_DOUBLE_EQ (knob->getValue(), dragged);

    releaseKnob (-25.0f);
    mix.setValueNotifyingHost (0.05f);
    attachment.pushParameterValue();
    EXPECT_NEAR (knob->getValue(), 0.05, 1.0e-6);
}

TEST_F (ControlAttachmentTest, ASliderMovesOnlyBeyondItsThreshold)
{
    auto& level = host.add (makePercent ("Level", 0.5f));
    // The last argument is the threshold: 0.505 is only 0.005 from the shown 0.5, so the slider
    // stays put. 0.52 is 0.02 away, so it moves.
    SliderAttachment attachment (slider, level, nullptr, 0.01);
    slider.setValue (0.5, juce::dontSendNotification);

    level.setValueNotifyingHost (0.505f);
    attachment.pushParameterValue();
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);

    level.setValueNotifyingHost (0.52f);
    attachment.pushParameterValue();
    EXPECT_NEAR (slider.getValue(), 0.52, 1.0e-6);

    // A shown value that is not the parameter's, by the same rule; never one that is not a number.
    attachment.showValue (0.9);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.9);
    attachment.showValue (std::nan (""));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.9);
}

//==============================================================================
TEST_F (ControlAttachmentTest, ValuesThatAreNoNumberOrHugeFromTheParameter)
{
    // readValue gives no value for a value that is not a number. It clamps infinities and huge
    // values into 0 to 1 and keeps the smallest denormal as it is.
    auto& raw = host.add (std::make_unique<RawParameter>());
    juce::ToggleButton button;
    SliderAttachment sliderAttachment (slider, raw);
    ButtonAttachment buttonAttachment (button, raw);
    ControlAttachment plain (raw);

    const struct
    {
        float stored;
        std::optional<float> read;
    } cases[] = {
        { 0.25f, 0.25f },
        { notANumber, std::nullopt },
        { infinity, 1.0f },
        { -infinity, 0.0f },
        { 1.0e30f, 1.0f },
        { -1.0e30f, 0.0f },
        { std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);

        // Something else first, so a value left alone shows.
        raw.setValue (0.75f);
        sliderAttachment.pushParameterValue();
        buttonAttachment.pushParameterValue();

        raw.setValue (c.stored);
        EXPECT_EQ (plain.readValue(), c.read);

        sliderAttachment.pushParameterValue();
        buttonAttachment.pushParameterValue();

        const double shown = c.read.value_or (0.75f);
        EXPECT_DOUBLE_EQ (slider.getValue(), shown);
        // The button follows the shown value with the same strictly-above-half rule.
        EXPECT_EQ (button.getToggleState(), shown > 0.5);
    }
}

TEST_F (ControlAttachmentTest, ValuesThatAreNoNumberOrHugeToTheParameter)
{
    auto& raw = host.add (std::make_unique<RawParameter>());
    HostEventLog log (raw);
    ControlAttachment attachment (raw);

    // A value that is not a number is dropped whole: no begin, no change, no end, and the stored
    // 0.5 is untouched.
    attachment.setValueAsCompleteGesture (notANumber);
    EXPECT_TRUE (log.events.empty());
    EXPECT_EQ (raw.getValue(), 0.5f);

    // Written values are clamped into 0 to 1 before they are stored: huge and positive infinity
    // give 1, negative infinity and -3 give 0.
    for (auto [written, stored] : { std::pair { 1.0e30f, 1.0f }, { infinity, 1.0f }, { -infinity, 0.0f }, { -3.0f, 0.0f } })
    {
        attachment.setValueAsCompleteGesture (written);
        EXPECT_EQ (raw.getValue(), stored) << written;
    }

    // Inside a gesture a value that is not a number is also dropped, leaving the 0 stored by -3.
    attachment.beginGesture();
    attachment.setValueAsPartOfGesture (notANumber);
    attachment.endGesture();
    EXPECT_EQ (raw.getValue(), 0.0f);
    EXPECT_TRUE (log.everyChangeInsideAGesture());
}

//==============================================================================
// The audio thread or the host sets parameters while the window's poll runs.
TEST_F (ControlAttachmentTest, APushWhileAnotherThreadSetsTheParameter)
{
    auto& level = host.add (makePercent ("Level", 0.5f));
    auto& raw = host.add (std::make_unique<RawParameter>());
    juce::Slider rawSlider;
    rawSlider.setRange (0.0, 1.0, 0.0);

    SliderAttachment levelAttachment (slider, level);
    SliderAttachment rawAttachment (rawSlider, raw);

    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };

    // The setter alternates Level between 0.2 and 0.8 and cycles the raw parameter through five
    // values, including a value that is not a number and infinities. After stopping it sets 0.4
    // and 0.6 last.
    std::thread setter ([&]
    {
        const float rawValues[] = { 0.2f, notANumber, 1.0e30f, 0.8f, -infinity };
        for (int i = 0; ! stop.load(); ++i)
        {
            level.setValueNotifyingHost (i % 2 == 0 ? 0.2f : 0.8f);
            raw.setValue (rawValues[i % 5]);
            rounds.fetch_add (1);
        }

        level.setValueNotifyingHost (0.4f);
        raw.setValue (0.6f);
    });

    int pushes = 0;
    bool allShown = true;

    // Pushing continues until there have been at least 20000 pushes and the setter has run at
    // least 1000 rounds, so the two threads overlap.
    while (pushes < 20000 || rounds.load() < 1000)
    {
        levelAttachment.pushParameterValue();
        rawAttachment.pushParameterValue();
        ++pushes;

        const double a = slider.getValue(), b = rawSlider.getValue();
        // The level slider may show only 0.5, the starting value, or one of the two written
        // values. The raw slider may show only 0, 0.5, 0.2, 0.8 or 1: the clamped infinities and
        // huge value, never a value that is not a number.
        allShown = allShown && (a == 0.5 || std::abs (a - 0.2) < 1.0e-6 || std::abs (a - 0.8) < 1.0e-6)
                            && (b == 0.0 || b == 0.5 || std::abs (b - 0.2) < 1.0e-6 || std::abs (b - 0.8) < 1.0e-6 || b == 1.0);
    }

    stop.store (true);
    // Joining makes the setter's last writes, 0.4 and 0.6, finished before the final pushes read
    // them.
    setter.join();

    EXPECT_TRUE (allShown);

    // The next push shows the last values set.
    levelAttachment.pushParameterValue();
    rawAttachment.pushParameterValue();
    EXPECT_NEAR (slider.getValue(), 0.4, 1.0e-6);
    EXPECT_NEAR (rawSlider.getValue(), 0.6, 1.0e-6);
}
