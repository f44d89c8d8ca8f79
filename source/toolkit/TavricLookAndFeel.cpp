/*
 * Provides the toolkit's look on top of LookAndFeel_V4. The constructor fills a fixed colour
 * table, and the overrides draw buttons, tick boxes, popup menus, combo-box text, alert boxes,
 * tooltips and the corner resizer in that scheme. Fonts come from the embedded Open Sans faces and
 * the typeface registry, and fontForText swaps in a face that can draw the given text. While JUCE
 * builds an alert box, its title and message are kept in members, because JUCE asks for the fonts
 * without passing the text. A few branches depend on the product name or on a component's name.
 */
#include "TavricLookAndFeel.h"

#include "TavricFonts.h"
#include "ToolkitArtwork.h"

#include "PluginIdentity.h"

namespace tavric
{
namespace
{
    // Some branches belong to the maker's other products, which share this class.
    bool productIs (const char* name)
    {
        // This is an exact, case-sensitive comparison with the build's product name.
        return juce::String (kelvane::identity::productName) == name;
    }

    bool isExactlyBold (const juce::Font& font)
    {
        // Only the plain bold flag counts, so a bold italic font gets the regular face in
        // getTypefaceForFont.
        return font.getStyleFlags() == juce::Font::bold;
    }

    juce::Font popupMenuFont()
    {
        // Menu items and tooltip text share this font.
        return makeOpenSansFont (16.0f).withExtraKerningFactor (0.01f);
    }
}

TavricLookAndFeel::TavricLookAndFeel()
{
    // Alert boxes under this look are the operating system's own where it has them.
    setUsingNativeAlertWindows (true);

    // The loop below applies these values. Any colour id not listed keeps the LookAndFeel_V4
    // default.
    const std::pair<int, juce::uint32> makersColours[] = {
        { juce::PopupMenu::backgroundColourId, 0x00000000 },
        { juce::PopupMenu::textColourId, 0xff202020 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffd2d2d2 },
        { juce::PopupMenu::highlightedTextColourId, 0xff151515 },
        { juce::PopupMenu::headerTextColourId, 0xff202020 },
        { juce::Label::textColourId, 0xff202020 },
        { juce::Label::textWhenEditingColourId, 0xff202020 },
        { juce::ComboBox::textColourId, 0xffd2d2d2 },
        { juce::ComboBox::arrowColourId, 0xffd2d2d2 },
        { juce::BubbleComponent::backgroundColourId, 0xf2d2d2d2 },
        { juce::BubbleComponent::outlineColourId, 0x73969696 },
        { juce::TooltipWindow::backgroundColourId, 0xffd2d2d2 },
        { juce::TooltipWindow::textColourId, 0xff202020 },
        { juce::TextButton::buttonColourId, 0x80d2d2d2 },
        { juce::TextButton::buttonOnColourId, 0xff3b3b3b },
        { juce::TextButton::textColourOffId, 0xff000000 },
        { juce::TextButton::textColourOnId, 0xff202020 },
        { juce::ToggleButton::textColourId, 0xff202020 },
        { juce::ToggleButton::tickColourId, 0xff202020 },
        { juce::TextEditor::backgroundColourId, 0x00000000 },
        { juce::TextEditor::textColourId, 0xff202020 },
        { juce::TextEditor::outlineColourId, 0x00000000 },
        { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
        { juce::TextEditor::highlightColourId, 0xffa1a1a1 },
        { juce::TextEditor::highlightedTextColourId, 0xff181818 },
        { juce::CaretComponent::caretColourId, 0xff535353 },
        { juce::ScrollBar::thumbColourId, 0xffa1a1a1 },
        { juce::ListBox::backgroundColourId, 0x00000000 },
        { juce::ListBox::textColourId, 0xff202020 },
        { juce::Slider::backgroundColourId, 0xff18191a },
        { juce::Slider::thumbColourId, 0xff788593 },
        { juce::Slider::trackColourId, 0xff35495e },
        // Message boxes JUCE draws: the popup menus' grey panel.
        { juce::AlertWindow::backgroundColourId, 0xffd2d2d2 },
        { juce::AlertWindow::textColourId, 0xff202020 },
        { juce::AlertWindow::outlineColourId, 0x73969696 },
    };

    for (auto& [id, argb] : makersColours)
        setColour (id, juce::Colour (argb));
}

int TavricLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& bar)
{
    // The minimum thumb is twice the bar's thickness: a vertical bar 10 px wide gets a thumb of at
    // least 20 px.
    return 2 * juce::jmin (bar.getWidth(), bar.getHeight());
}

juce::Typeface::Ptr TavricLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();

    // Embedded faces are found first, by name and style. The default sans name, "TavricKnob" and
    // any family that is not installed fall back to Open Sans. Only installed families reach
    // LookAndFeel_V4.
    if (auto embedded = TypefaceRegistry::find (name, font.getTypefaceStyle()))
        return embedded;

    if (name == juce::Font::getDefaultSansSerifFontName() || name == "TavricKnob" || ! isInstalledTypefaceFamily (name))
        return isExactlyBold (font) ? getOpenSansBold() : getOpenSansRegular();

    return LookAndFeel_V4::getTypefaceForFont (font);
}

//==============================================================================
void TavricLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const float alphaFactor = button.isEnabled() ? 0.9f : 0.5f;
    // The fill's alpha is scaled by 0.9 when enabled and 0.5 when disabled: an alpha of 128
    // becomes 115 or 64. jmin keeps the result at 255 or below.
    auto colour = backgroundColour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) backgroundColour.getAlpha() * alphaFactor)));

    if (shouldDrawButtonAsHighlighted)
        colour = colour.darker (0.15f);

    // The half-pixel inset puts the one-pixel stroke on pixel centres.
    const auto bounds = juce::Rectangle<float> (0.5f, 0.5f, (float) button.getWidth() - 1.0f, (float) button.getHeight() - 1.0f);

    // A button 1 px wide or high draws nothing.
    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return;

    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    juce::Path outline;
    // A corner is rounded only when neither of its two sides joins a neighbour: a button connected
    // on the left gets square top-left and bottom-left corners.
    outline.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 6.0f, 6.0f,
                                 ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));

    g.setColour (colour);
    g.fillPath (outline);

    // The outline uses the look and feel's own text-off colour, not the button's, and is darker
    // while the button is pressed.
    auto edge = findColour (juce::TextButton::textColourOffId);
    g.setColour (shouldDrawButtonAsDown ? edge.darker (0.2f) : edge);
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

juce::Font TavricLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeOpenSansFont (16.0f);
}

void TavricLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId);
    g.setColour (button.isEnabled() ? colour : colour.withMultipliedAlpha (0.5f));

    const int width = button.getWidth(), height = button.getHeight();
    // Example: a 100×30 button with a 16 px font gets yIndent min(4, 15) = 4 and indent min(30/8 +
    // 2 = 5, 16) = 5, which leaves a 90×22 text area.
    const int yIndent = juce::jmin (4, juce::roundToInt ((float) height * 0.5f));
    const int indent = juce::jmin (juce::jmin (width, height) / 8 + 2, juce::roundToInt (font.getHeight()));

    g.drawText (button.getButtonText(), indent, yIndent, width - 2 * indent, height - 2 * yIndent,
                juce::Justification::centred, true);
}

void TavricLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const int width = button.getWidth(), height = button.getHeight();

    if (button.hasKeyboardFocus (true))
    {
        g.setColour (button.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, width, height, 1);
    }

    // The font size is 14 or three quarters of the height, whichever is less, and the tick is 1.1
    // times that. A 24 px high button gets a 14 px font and a 15.4 px tick centred at y 4.3.
    const float fontSize = juce::jmin (14.0f, (float) height * 0.75f);
    const float tickWidth = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) height - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    auto colour = button.findColour (juce::ToggleButton::textColourId);
    g.setColour (button.isEnabled() ? colour : colour.withMultipliedAlpha (0.5f));

    // Two products use the resolved 14 pt font; every other product uses Open Sans at 16.
    if (productIs ("Quabbit") || productIs ("Vorlune"))
        g.setFont (resolveFont (*this, juce::Font (14.0f)));
    else
        g.setFont (makeOpenSansFont (16.0f));

    const int textX = (int) tickWidth + 5;
    // The text starts 5 px right of the tick and may wrap to up to 10 lines.
    g.drawFittedText (button.getButtonText(), textX, 0, width - textX - 2, height, juce::Justification::centredLeft, 10);
}

void TavricLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                     bool ticked, bool, bool, bool)
{
    // The circle's diameter is 0.7 of w. It is shifted 2 px left and centred in h, 0.5 px lower: w
    // = 15.4 gives d = 10.78.
    const float d = w * 0.7f;
    const juce::Rectangle<float> box (x - 2.0f, (h - d) * 0.5f + y - 0.5f + 1.0f, d, d);

    g.setColour (findColour (juce::ToggleButton::textColourId));
    g.drawEllipse (box, 1.0f);

    if (ticked)
    {
        g.setColour (findColour (juce::ToggleButton::tickColourId));
        // The dot is d - 6 across, clamped at zero, so a circle smaller than 6 px shows no dot.
        g.fillEllipse (box.reduced (3.0f).withSize (juce::jmax (d - 6.0f, 0.0f), juce::jmax (d - 6.0f, 0.0f)));
    }
}

//==============================================================================
void TavricLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    auto& context = g.getInternalContext();
    // Filling through the low-level context with replaceExistingContents set clears the whole area
    // to transparent, so the menu's corners outside the rounded panel stay see-through.
    context.setFill (juce::Colours::transparentBlack);
    context.fillRect ({ 0, 0, width, height }, true);

    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);

    g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).withAlpha (highlightAlpha));
    g.fillRoundedRectangle (area, 2.0f);

    g.setColour (juce::Colour (0x73969696));
    g.drawRoundedRectangle (area, 2.0f, 1.0f);
}

void TavricLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                           bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        auto line = area.reduced (5, 0);
        // A separator is a one-pixel line across the vertical middle, inset 5 px from each side.
        line.removeFromTop (juce::roundToInt ((float) line.getHeight() * 0.5f - 0.5f));

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x4c));
        g.fillRect (line.removeFromTop (1));
        return;
    }

    // Text the embedded face cannot draw (a preset named in Japanese...) takes a face that can.
    const auto font = fontForText (getPopupMenuFont(), text);
    g.setFont (font);

    auto r = area.toFloat().reduced (1.0f);
    // Negative sizes from reducing a tiny area are clamped to zero.
    r.setSize (juce::jmax (r.getWidth(), 0.0f), juce::jmax (r.getHeight(), 0.0f));

    juce::Colour colour;

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).darker (highlightDarkening).withAlpha (highlightAlpha));
        g.fillRoundedRectangle (5.0f, 3.0f, r.getWidth() - 8.0f, r.getHeight() - 4.0f, 3.0f);
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }
    else
    {
        colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    }

    // Disabled items are drawn at 30 % of their colour's alpha, highlighted or not.
    if (! isActive)
        colour = colour.withMultipliedAlpha (0.3f);

    g.setColour (colour);

    // A square column the height of the row, on the left, holds the icon or the tick dot.
    const float square = juce::jmin (r.getWidth(), r.getHeight());

    if (icon != nullptr)
    {
        const juce::Rectangle<float> iconArea (r.getX() + 8.0f, r.getY() + 4.0f,
                                               juce::jmax (square - 8.0f, 0.0f), juce::jmax (r.getHeight() - 8.0f, 0.0f));
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        g.fillEllipse (juce::jmax (square - 2.0f, 0.0f) * 0.5f + 4.0f,
                       juce::jmax (r.getHeight() - 2.0f, 0.0f) * 0.5f - 2.0f + tickOffsetY, 6.0f, 6.0f);
    }

    // Example: a row 200 wide and 28 high gives square 28 and widthRight 172. A submenu arrow with
    // an ascent of 12 gives a = 7.8 and b = 7, leaving 165; less the 9 px margin, the text gets
    // 156 px starting at r.x + 35.
    float widthRight = r.getWidth() - square;

    if (hasSubMenu)
    {
        const float a = 0.65f * font.getAscent();
        // The arrow's width is a truncated to whole pixels and capped at the width that is left.
        const float b = juce::jmin ((float) (int) a, widthRight);
        const float cx = r.getRight() - b - 5.0f;
        const float cy = r.getY() + r.getHeight() * 0.5f;

        juce::Path arrow;
        arrow.addTriangle (cx, cy - a * 0.5f, cx, cy + a * 0.5f, cx + 0.6f * a, cy);
        g.fillPath (arrow);

        widthRight -= b;
    }

    const float textWidth = widthRight - juce::jmin (widthRight, 9.0f);
    const juce::Rectangle<float> textBox (r.getX() + square + 7.0f, (float) area.getY(), textWidth, r.getHeight());

    g.drawFittedText (text, textBox.toNearestInt(), juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // Shortcut text is 0.75 of the item's height, squeezed horizontally by highlightAlpha, and
        // right-aligned in the same box as the item's text.
        g.setFont (font.withHeight (font.getHeight() * 0.75f).withHorizontalScale (highlightAlpha));
        g.drawText (shortcutKeyText, textBox, juce::Justification::centredRight, true);
    }
}

void TavricLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& sectionName)
{
    g.setFont (fontForText (makeOpenSansFont (16.0f, true), sectionName));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The header is drawn bottom-left in the top 80 % of its area, 12 px from the left.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

juce::Font TavricLookAndFeel::getPopupMenuFont()
{
    return popupMenuFont();
}

void TavricLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                   int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // Separators keep LookAndFeel_V4's size.
        LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
        return;
    }

    // As JUCE's, but measured in the face that draws the item.
    auto font = fontForText (getPopupMenuFont(), text);

    // The font is capped at the item height divided by 1.3. With a standard height of 20, the font
    // is at most 15.38 px, the height is 20 and the width is the text width plus 40.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (font.getHeight() * 1.3f);
    idealWidth = font.getStringWidth (text) + idealHeight * 2;
}

void TavricLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics&, int, int, bool) {}

int TavricLookAndFeel::getDefaultMenuBarHeight()
{
    return 24;
}

juce::Component* TavricLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // A menu opened on a control becomes a child of the control's parent, so it
    // stays inside the plug-in's window.
    if (auto* target = options.getTargetComponent())
    {
        // For a control with this name the menu goes four parents up; if the chain is shorter, it
        // falls back to the control's own parent.
        if (target->getName() == "MaterialSwitch")
        {
            auto* ancestor = target;

            for (int level = 0; level < 4 && ancestor != nullptr; ++level)
                ancestor = ancestor->getParentComponent();

            if (ancestor != nullptr)
                return ancestor;
        }

        if (auto* parent = target->getParentComponent())
            return parent;
    }

    // Without a target, or for a target with no parent, the options' own parent is used.
    return options.getParentComponent();
}

int TavricLookAndFeel::getPopupMenuBorderSize()
{
    return 2;
}

//==============================================================================
void TavricLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) {}

juce::Font TavricLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    const auto name = box.getName();
    // These four combo names get a 16 px font; every other combo gets 14.
    const bool large = name == "SpringType" || name == "NoiseType" || name == "Type" || name == "MaterialSwitch";
    return makeOpenSansFont (large ? 16.0f : 14.0f).withExtraKerningFactor (0.01f);
}

void TavricLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label fills the box except for one pixel at the top and bottom, and starts one pixel in
    // from the left.
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.repaint();
}

juce::PopupMenu::Options TavricLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The menu opens at the mouse, at least as wide as the box, with items as tall as the label.
    // NoiseType is limited to one column, every other combo to two.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withMousePosition()
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (box.getName() == "NoiseType" ? 1 : 2)
        .withStandardItemHeight (label.getHeight());
}

//==============================================================================
juce::AlertWindow* TavricLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                         const juce::String& button1, const juce::String& button2,
                                                         const juce::String& button3, juce::MessageBoxIconType iconType,
                                                         int numButtons, juce::Component* associatedComponent)
{
    // The box lays its text out while it is made, asking for its fonts
    // without the text: meanwhile the texts are kept here, so a name Open
    // Sans cannot draw (Japanese, say) gets a face that can.
    const juce::ScopedValueSetter<juce::String> titleBeingLaidOut (alertTitle, title), messageBeingLaidOut (alertMessage, message);

    auto* window = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3,
                                                      iconType, numButtons, associatedComponent);

    // A box is a window of its own: without this it keeps JUCE's default look.
    window->setLookAndFeel (this);
    // The caller receives the window; the ScopedValueSetters put the previous texts back as this
    // function returns.
    return window;
}

// JUCE's own box puts the icon above and left of the box and as tall as the
// box, so the window cuts off a third of it. Here it sits whole in the room
// the box keeps for it left of the text.
void TavricLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                      juce::TextLayout& textLayout)
{
    constexpr float cornerSize = 4.0f;
    constexpr int iconColumn = 80; // what the box keeps left of its text for an icon
    constexpr int iconTop = 18;

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    // Clipping to the inner area keeps the fill inside the 2 px outline drawn above.
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    int iconSpace = 0;
    const auto type = alert.getAlertType();

    if (type != juce::MessageBoxIconType::NoIcon)
    {
        // The icon is the box height less 36, kept between 0 and 52, and centred in the 80 px
        // column. A box 150 high gives 52, at x = 1 + 14 = 15.
        const int size = juce::jlimit (0, 52, bounds.getHeight() - 2 * iconTop);
        const juce::Rectangle<float> icon ((float) (bounds.getX() + (iconColumn - size) / 2), (float) (bounds.getY() + iconTop),
                                           (float) size, (float) size);
        juce::Path shape;
        juce::Colour colour;
        juce::String mark;

        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            shape.addTriangle (icon.getCentreX(), icon.getY(), icon.getRight(), icon.getBottom(), icon.getX(), icon.getBottom());
            // The triangle's corners are rounded with a 5 px radius.
            shape = shape.createPathWithRoundedCorners (5.0f);
            colour = juce::Colour (0x66ff2a00);
            mark = "!";
        }
        else
        {
            shape.addEllipse (icon);
            colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
            // Any other icon type gets a "?".
            mark = type == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
        }

        // The mark is cut out of the shape.
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (makeOpenSansFont (icon.getHeight() * 0.8f, true), mark, icon.getX(), icon.getY(),
                              icon.getWidth(), icon.getHeight(), juce::Justification::centred, 1);
        glyphs.createPath (shape);
        // With even-odd filling, the glyph outlines added to the shape become holes.
        shape.setUsingNonZeroWinding (false);

        g.setColour (colour);
        g.fillPath (shape);
        iconSpace = iconColumn;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text starts after the icon column, 30 px from the top, and leaves the button height plus
    // 20 px free at the bottom.
    textLayout.draw (g, juce::Rectangle<int> (bounds.getX() + iconSpace, 30, bounds.getWidth(),
                                              bounds.getHeight() - getAlertWindowButtonHeight() - 20)
                            .toFloat());
}

juce::Font TavricLookAndFeel::getAlertWindowTitleFont()
{
    // The title is set only while createAlertWindow runs; at any other time this uses whatever
    // value alertTitle held before.
    return fontForText (makeOpenSansFont (17.0f, true), alertTitle);
}

juce::Font TavricLookAndFeel::getAlertWindowMessageFont()
{
    return fontForText (makeOpenSansFont (15.0f), alertMessage);
}

juce::Font TavricLookAndFeel::getAlertWindowFont()
{
    return makeOpenSansFont (14.0f);
}

//==============================================================================
juce::Font TavricLookAndFeel::getLabelFont (juce::Label& label)
{
    // The checks run in order: CJK text first, then a label named "pluginName", then "ignoreFont",
    // which keeps the label's own font, and otherwise the typeface chosen by getTypefaceForFont.
    const auto labelFont = label.getFont();

    const auto text = label.getText();

    // East Asian text: the platform's family for the script; any other text
    // the chosen face cannot draw takes an installed face that can.
    if (const int script = detectCjkScript (text); script != 0)
        return fontForText (makeCjkFont (script, labelFont), text);

    if (label.getName() == "pluginName")
        return fontForText (makeOpenSansFont (27.0f, true).withExtraKerningFactor (0.01f), text);

    if (label.getName() == "ignoreFont")
        return labelFont;

    // The same typeface the rule gives the label's font, so the same size in points.
    auto font = juce::Font (getTypefaceForFont (labelFont));
    // A font made from a typeface has a default height, so the label's height is copied over.
    font.setHeight (labelFont.getHeight());
    return fontForText (font, text);
}

juce::Font TavricLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return resolveFont (*this, juce::Font (14.0f).withExtraKerningFactor (0.01f));
}

//==============================================================================
void TavricLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    // When no grip drawable is available, nothing is drawn.
    auto grip = createCornerGrip();

    if (grip == nullptr)
        return;

    // The grip is fitted 2 px inside the area only when that leaves room; otherwise it keeps its
    // previous transform.
    if (w - 4 > 0 && h - 4 > 0)
        grip->setTransformToFit ({ 2.0f, 2.0f, (float) (w - 4), (float) (h - 4) }, juce::RectanglePlacement::stretchToFit);

    // One product gets the lighter grip. Without the mouse over it, the grip is drawn at alpha
    // 0x4c.
    auto colour = juce::Colour (productIs ("Tindrel") ? 0xffd3d3d3 : 0xff555555);

    if (! isMouseOver)
        colour = colour.withAlpha ((juce::uint8) 0x4c);

    grip->replaceColour (juce::Colours::black, colour);
    grip->draw (g, 1.0f);
}

void TavricLookAndFeel::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&) {}

//==============================================================================
juce::Rectangle<int> TavricLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> p,
                                                          juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);

    // The tooltip sits left of the pointer when the pointer is right of the centre, else 24 px to
    // its right, and above it when the pointer is below the centre. Example: an 800×600 parent,
    // pointer at (500, 100) and a 120×20 layout give w 138, h 29, x 350, y 106.
    const int w = (int) (layout.getWidth() + 18.0f);
    const int h = (int) (layout.getHeight() + 9.0f);
    const int x = p.x > parentArea.getCentreX() ? p.x - w - 12 : p.x + 24;
    const int y = p.y > parentArea.getCentreY() ? p.y - h - 6 : p.y + 6;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void TavricLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (area, 3.0f);

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle ({ 0.5f, 0.5f, juce::jmax ((float) width - 1.0f, 0.0f), juce::jmax ((float) height - 1.0f, 0.0f) },
                            3.0f, 1.0f);

    // This uses the same layout function as getTooltipBounds, so the text fits the size measured
    // there.
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId)).draw (g, area);
}

//==============================================================================
//==============================================================================
juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString string;
    string.setJustification (juce::Justification::centred);
    string.append (text, fontForText (popupMenuFont(), text), colour);

    juce::TextLayout layout;
    // Lines are at most 400 px wide and balanced in length, so a wrapped tip does not end with one
    // short line.
    layout.createLayoutWithBalancedLineLengths (string, 400.0f);
    return layout;
}
}
