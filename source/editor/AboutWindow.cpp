/*
 * Builds and runs the About box, which starts hidden. resized centres the box at boxX/boxY, layOut
 * places the logo, the eleven labels and the speech bubble relative to that point, and paint draws
 * only the rounded box behind them. show() lays out again, cancels any fade, fades in from alpha 0
 * and resets the click counts; hide() starts a fade to 0, and changeListenerCallback makes the
 * component invisible once the animator has stopped. mouseDown sorts clicks three ways: clicks on
 * the logo step the bubble's text by their count, clicks on the bubble hide it, and any other
 * click closes the box once clickLimit is reached.
 */
#include "AboutWindow.h"

#include "KelvaneResources.h"
#include "PixelFont.h"
#include "PluginIdentity.h"
#include "ground/HiddenText.h"
#include "toolkit/TavricFonts.h"

#include <limits>

namespace kelvane
{
namespace
{
    using tavric::HiddenText;

    // Where things sit in the box, from its top-left corner.
    constexpr int logoTop = 11, logoHeight = 48;
    constexpr int nameTop = 73, versionTop = 93, lineHeight = 20;
    // Credit pair i puts its role at 125 + 45 i and its name 16 lower. For the fourth pair (i =
    // 3), the role sits at 260 and the name at 276, ending at 298, above the notice at 313.
    constexpr int firstRoleTop = 125, firstWhoTop = 141, creditStep = 45, creditHeight = 22;
    constexpr int noticeTop = 313, noticeHeight = 42;
    // 15 + 210 leaves 15 pixels free on the right of the 240-wide box as well. The bubble's top of
    // 77 lies over the name row.
    constexpr int bubbleLeft = 15, bubbleTop = 77, bubbleWidth = 210, bubbleHeight = 40;

    // The fill is a light grey at alpha 242 of 255, so a little of what lies beneath shows through
    // the box.
    const juce::Colour boxFill = juce::Colour::greyLevel (210.0f / 255.0f).withAlpha ((juce::uint8) 242);
    const juce::Colour boxOutline = juce::Colour::greyLevel (150.0f / 255.0f).withAlpha ((juce::uint8) 115);
    constexpr float cornerSize = 9.0f;

    juce::String buildText()
    {
        // The text is revealed on the first call and kept in a static, so later calls only return
        // a copy.
        static constexpr HiddenText hidden ("100");
        static const juce::String text = hidden.reveal();
        return text;
    }

    juce::String revealCredit (int line)
    {
        // Roles, and who filled them.
        static constexpr HiddenText role0 ("CONCEPT");
        static constexpr HiddenText who0 ("Ovaltrix");
        static constexpr HiddenText role1 ("SIGNAL PROCESSING");
        static constexpr HiddenText who1 ("Ovaltrix");
        static constexpr HiddenText role2 ("INTERFACE");
        static constexpr HiddenText who2 ("Ovaltrix");
        static constexpr HiddenText role3 ("PRESETS");
        static constexpr HiddenText who3 ("Ovaltrix");

        switch (line)
        {
            case 0: return role0.reveal();
            case 1: return who0.reveal();
            case 2: return role1.reveal();
            case 3: return who1.reveal();
            case 4: return role2.reveal();
            case 5: return who2.reveal();
            case 6: return role3.reveal();
            case 7: return who3.reveal();
            default: return {};
        }
    }

    bool isBoldLine (int labelIndex) noexcept
    {
        if (labelIndex == AboutWindow::nameLabel)
            return true;

        const int line = labelIndex - AboutWindow::firstCreditLabel;
        return line >= 0 && line < 8 && line % 2 == 0;
    }
}

//==============================================================================
juce::String AboutWindow::nameText()
{
    return identity::productName;
}

juce::String AboutWindow::versionText()
{
    return "Version " + juce::String (identity::versionString) + " (build " + buildText() + ")";
}

juce::String AboutWindow::creditText (int line)
{
    // The lambda runs once on first use, so the eight reveals happen a single time.
    static const juce::StringArray lines = []
    {
        juce::StringArray revealed;

        for (int i = 0; i < 8; ++i)
            revealed.add (revealCredit (i));

        return revealed;
    }();

    // An index outside 0..7 gives an empty string, since StringArray's index operator returns one
    // for out-of-range indexes.
    return lines[line];
}

juce::String AboutWindow::noticeText()
{
    static constexpr HiddenText hidden ("Fonts: Open Sans, Apache 2.0\n"
                                        "EGA8 by VileR, CC BY-SA 4.0");
    static const juce::String text = hidden.reveal();
    return text;
}

juce::Font AboutWindow::labelFont (int index)
{
    // Plain sans-serif fonts under the maker's look, which draws them in the
    // embedded Open Sans: bold for the name and the roles, regular for the
    // version, the names and the notice. Made straight from the embedded
    // faces, since a font named by family finds no face on Linux.
    const float height = index == nameLabel ? 16.0f : index == versionLabel ? 12.0f : 14.0f;
    return tavric::makeOpenSansFont (height, isBoldLine (index));
}

juce::Font AboutWindow::bubbleFont()
{
    return pixelFont (14.0f);
}

juce::String AboutWindow::bubbleTextForLogoClick (int count)
{
    // Counts not listed give an empty string, so mouseDown keeps the bubble's last text; click 5
    // still shows the text of click 4.
    switch (count)
    {
        case 4: return "You are uncommonly curious!";
        case 6: return "Look behind you,\na Three-Headed Monkey!";
        case 8: return "Banana Hammock.";
        case 10: return "What happens if you\nclick it 42 times?";
        case 38: return "The answer is...";
        case 42: return "42";
        default: return {};
    }
}

//==============================================================================
AboutWindow::AboutWindow()
{
    setAlwaysOnTop (true);
    setVisible (false);

    for (auto& label : labels)
    {
        label.setJustificationType (juce::Justification::centred);
        // Labels pass clicks through to the window, so a click on any text counts as an outside
        // click in mouseDown.
        label.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (label);
    }

    addChildComponent (bubble);
    // With this listener, clicks on the bubble also reach mouseDown, where eventComponent tells
    // them apart.
    bubble.addMouseListener (this, false);
    // The animator broadcasts a change when an animation ends; changeListenerCallback uses that to
    // finish a fade-out.
    animator.addChangeListener (this);
}

AboutWindow::~AboutWindow()
{
    // The listener is removed before the cancel, so any change message the cancel sends does not
    // reach this window.
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);
    bubble.removeMouseListener (this);
}

//==============================================================================
void AboutWindow::resized()
{
    // For a 300 x 400 window, boxX = 30 and boxY = 20 + 2 = 22; the extra 2 moves the box slightly
    // down.
    boxX = (getWidth() - boxWidth) / 2;
    boxY = (getHeight() - boxHeight) / 2 + 2;
    layOut();
}

void AboutWindow::layOut()
{
    const int x = boxX, y = boxY;

    // The logo is made anew on each layout, and the assignment deletes the previous drawable.
    logo = juce::Drawable::createFromImageData (KelvaneResources::kelvanelogo_svg,
                                                (size_t) KelvaneResources::kelvanelogo_svgSize);

    if (logo != nullptr)
    {
        addAndMakeVisible (*logo);
        logo->setTransformToFit (juce::Rectangle<int> (x, y + logoTop, boxWidth, logoHeight).toFloat(),
                                 juce::RectanglePlacement::centred);
        // The SVG's black is recoloured to the look's label text colour.
        logo->replaceColour (juce::Colours::black, findColour (juce::Label::textColourId));
    }

    auto place = [&] (int index, int top, int height, const juce::String& text)
    {
        auto& label = labels[(size_t) index];
        label.setBounds (x, y + top, boxWidth, height);
        label.setFont (labelFont (index));
        label.setText (text, juce::dontSendNotification);
    };

    place (nameLabel, nameTop, lineHeight, nameText());
    place (versionLabel, versionTop, lineHeight, versionText());

    for (int i = 0; i < 4; ++i)
    {
        // Pair i fills labels 2 + 2i (role) and 3 + 2i (who). For i = 1 these are labels 4 and 5,
        // at tops 170 and 186.
        place (firstCreditLabel + 2 * i, firstRoleTop + i * creditStep, creditHeight, creditText (2 * i));
        place (firstCreditLabel + 2 * i + 1, firstWhoTop + i * creditStep, creditHeight, creditText (2 * i + 1));
    }

    place (noticeLabel, noticeTop, noticeHeight, noticeText());

    bubble.setBounds (x + bubbleLeft, y + bubbleTop, bubbleWidth, bubbleHeight);
    bubble.setText (bubbleTextForLogoClick (logoClicksThatShowTheBubble));
    bubble.font = bubbleFont();
}

void AboutWindow::paint (juce::Graphics& g)
{
    // Shrinking by 1 keeps the 1-pixel outline inside the box bounds.
    const auto box = getBoxBounds().reduced (1).toFloat();

    g.setColour (boxFill);
    g.fillRoundedRectangle (box, cornerSize);
    g.setColour (boxOutline);
    g.drawRoundedRectangle (box, cornerSize, 1.0f);
}

//==============================================================================
void AboutWindow::show()
{
    // The layout is redone on every show, so texts, fonts and the logo colour follow the current
    // look.
    layOut();
    toFront (false);

    // A fade-out still running is overtaken by the fade-in.
    animator.cancelAnimation (this, false);
    fadingOut = false;
    setAlpha (0.0f);
    setVisible (true);
    animator.animateComponent (this, getBounds(), 1.0f, fadeMilliseconds, false, 1.0, 1.0);

    // With a limit of 1, the first click outside the logo and the bubble starts the fade-out.
    clickLimit = 1;
    logoClicks = 0;
    outsideClicks = 0;

    hideBubble();
}

void AboutWindow::hide()
{
    // Calling hide again while fading out does nothing, so the running fade is not restarted.
    if (! isVisible() || getAlpha() <= 0.0f || fadingOut)
        return;

    // Faded in place; hidden once the fade is over (changeListenerCallback).
    fadingOut = true;
    animator.animateComponent (this, getBounds(), 0.0f, fadeMilliseconds, false, 1.0, 1.0);
}

void AboutWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The animator also broadcasts for the bubble's fade, so the callback checks both that a
    // fade-out is pending and that this component has stopped moving.
    if (fadingOut && ! animator.isAnimating (this))
    {
        fadingOut = false;
        setVisible (false);
    }
}

void AboutWindow::fadeInBubble()
{
    bubble.setAlpha (0.0f);
    bubble.setVisible (true);
    animator.animateComponent (&bubble, bubble.getBounds(), bubble.targetOpacity, bubbleFadeMilliseconds, false, 1.0, 1.0);
}

void AboutWindow::hideBubble()
{
    // Cancelling first stops a running fade-in from bringing the bubble back after it has been
    // hidden.
    animator.cancelAnimation (&bubble, false);

    // The bubble's own hide leaves a fully transparent bubble as it is.
    if (bubble.isVisible() && bubble.getAlpha() <= 0.0f)
        bubble.setVisible (false);
    else
        bubble.hide();
}

void AboutWindow::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).position;
    // The hit test uses the full box width and the logo's row, inclusive at both edges. With boxY
    // = 22, that row runs from y 33 to y 81.
    const bool onLogo = p.x >= (float) boxX && p.x <= (float) (boxX + boxWidth)
                        && p.y >= (float) (boxY + logoTop) && p.y <= (float) (boxY + logoTop + logoHeight);

    if (onLogo)
    {
        // The count is capped, so it can never overflow.
        if (logoClicks < std::numeric_limits<int>::max())
            ++logoClicks;

        // Only the fourth click fades the bubble in; later counts with a text only replace the
        // text of the bubble already shown.
        if (logoClicks == logoClicksThatShowTheBubble)
        {
            bubble.setText (bubbleTextForLogoClick (logoClicks));
            fadeInBubble();
        }
        else if (auto text = bubbleTextForLogoClick (logoClicks); text.isNotEmpty())
        {
            bubble.setText (text);
        }

        // Logo clicks never count towards closing the box.
        return;
    }

    if (e.eventComponent == &bubble)
    {
        // The bubble has hidden itself already, unless its fade-in had not
        // yet made it show at all.
        hideBubble();

        return;
    }

    if (outsideClicks < std::numeric_limits<int>::max())
        ++outsideClicks;

    // A box already faded to nothing ignores further clicks.
    if (outsideClicks >= clickLimit && getAlpha() > 0.0f)
        hide();
}
}
