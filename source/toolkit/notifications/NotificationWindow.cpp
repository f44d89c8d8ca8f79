/*
 * A dimmed, always-on-top overlay holding a rounded box of notifications that hangs below and to
 * the left of an anchor point. The window scrolls a NotificationList inside a viewport; the list
 * owns entries of fixed entryHeight, stacked top to bottom, and each entry draws its title, its
 * text and an icon picked from its id, and opens its link through the shared LinkOpener when
 * clicked. Callers add notifications, set the anchor and then call show, which sizes the box to
 * the entry count and fades the window in; a click on the window itself fades it out.
 */
#include "NotificationWindow.h"

#include "NotificationFont.h"
#include "NotificationIcons.h"
#include "platform/WebBrowser.h"

namespace tavric
{
namespace
{
    const juce::Colour textColour (0xff202020);
    const juce::Colour dimColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    const juce::Colour boxColour (0xf2d2d2d2);
    const juce::Colour boxOutlineColour (0x73969696);

    // An empty opener falls back to the platform browser, so the window's entries never receive an
    // empty opener.
    LinkOpener orBrowser (LinkOpener opener)
    {
        if (opener)
            return opener;

        return [] (const juce::String& address) { platform::openWebAddress (address); };
    }
}

//==============================================================================
NotificationList::NotificationEntry::NotificationEntry (LinkOpener opener)
    : openLink (std::move (opener))
{
    content.setJustification (juce::Justification::topLeft);
    content.setWordWrap (juce::AttributedString::byWord);
    content.setLineSpacing (0.0f);
}

NotificationList::NotificationEntry::~NotificationEntry() = default;

// Each part is measured against its own text, so a title and a text in different scripts can take
// different fallback faces; the newlines put the text under the title.
void NotificationList::NotificationEntry::buildContent()
{
    content.clear();
    content.append (title + "\n", notificationFont (*this, 14.0f, true, title), textColour);
    content.append (text + "\n", notificationFont (*this, 14.0f, false, text), textColour);
    repaint();
}

void NotificationList::NotificationEntry::setContent (const juce::String& newTitle, const juce::String& newText,
                                                      const juce::String& newLink, const juce::String& id)
{
    title = newTitle;
    text = newText;
    buildContent();

    link = newLink;

    // The hand only where a click opens something.
    setMouseCursor (opensLink() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    // The icon sits in a 15 x 15 square at (5, 5), clear of the text, which starts at x 26.
    icon = createNotificationIcon (iconForId (id), textColour);
    icon->setTransformToFit ({ 5.0f, 5.0f, 15.0f, 15.0f }, juce::RectanglePlacement::centred);
    addAndMakeVisible (*icon);

    repaint();
}

bool NotificationList::NotificationEntry::opensLink() const
{
    // "#" and empty mean none; anything but a web address is never opened.
    return link.isNotEmpty() && link != "#" && platform::isWebAddress (link);
}

void NotificationList::NotificationEntry::setLast (bool last)
{
    isLast = last;
    repaint();
}

// The hover fill stops 6 px short of the bottom, leaving the gap where the divider line is drawn
// at h - 3.
void NotificationList::NotificationEntry::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    if (hovered)
    {
        g.setColour (getLookAndFeel().findColour (juce::PopupMenu::highlightedBackgroundColourId)
                         .brighter (0.08f)
                         .withAlpha ((juce::uint8) 0xf2));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) (h - 6), 9.0f);
    }

    content.draw (g, juce::Rectangle<float> (26.0f, 4.0f, (float) (w - 30), (float) (h - 6)));

    // Every entry except the last draws a divider under itself.
    if (! isLast)
    {
        g.setColour (textColour);
        g.drawHorizontalLine (h - 3, 0.0f, (float) w);
    }
}

void NotificationList::NotificationEntry::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void NotificationList::NotificationEntry::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void NotificationList::NotificationEntry::mouseDown (const juce::MouseEvent&)
{
    // opensLink is checked again here, so only web addresses ever reach the opener.
    if (opensLink() && openLink)
        openLink (link);
}

//==============================================================================
NotificationList::NotificationList (LinkOpener opener)
    : openLink (std::move (opener))
{
}

NotificationList::~NotificationList() = default;

void NotificationList::addEntry (const juce::String& title, const juce::String& text,
                                 const juce::String& link, const juce::String& id)
{
    // n counts the new entry: the third one gets y = 2 * entryHeight and the list grows to 3 *
    // entryHeight.
    entries.push_back (std::make_unique<NotificationEntry> (openLink));
    auto& entry = *entries.back();
    const int n = getNumEntries();

    // Added to the list before setContent so that its fonts resolve through the look-and-feel it
    // inherits from its parents.
    addAndMakeVisible (entry);
    entry.setBounds (0, entryHeight * (n - 1), getWidth(), entryHeight);
    entry.setContent (title, text, link, id);
    setSize (getWidth(), entryHeight * n);

    // The entry that used to be last now has one below it, so it gets its divider back.
    if (n > 1)
        entries[(size_t) n - 2]->setLast (false);
}

void NotificationList::clear()
{
    entries.clear();
    setSize (getWidth(), 0);
}

NotificationList::NotificationEntry* NotificationList::getEntry (int index) const
{
    // An index out of range gives nullptr.
    return juce::isPositiveAndBelow (index, getNumEntries()) ? entries[(size_t) index].get() : nullptr;
}

void NotificationList::resized()
{
    // Entries added before the list had its width follow it.
    for (auto& entry : entries)
        entry->setSize (getWidth(), entryHeight);
}

//==============================================================================
NotificationWindow::NotificationWindow (LinkOpener opener)
    : list (orBrowser (std::move (opener)))
{
    viewport.setScrollBarThickness (12);
    // false: the list is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&list, false);
    addAndMakeVisible (viewport);

    setAlwaysOnTop (true);
    setVisible (false);
}

NotificationWindow::~NotificationWindow()
{
    // Stops any running fade without jumping to its end, so none is left running on a window being
    // destroyed.
    animator.cancelAllAnimations (false);
}

void NotificationWindow::setAnchor (int x, int y)
{
    anchor = { x, y };
    resized();
}

void NotificationWindow::addNotification (const juce::String& title, const juce::String& text,
                                          const juce::String& link, const juce::String& id)
{
    list.addEntry (title, text, link, id);
}

void NotificationWindow::show()
{
    const int n = list.getNumEntries();
    // One or two entries: no scrollbar and a box drawn 10 px narrower; three or more: a 130-high
    // box with a scrollbar.
    widthAdjust = n <= 2 ? -10 : 0;
    boxHeight = n < 2 ? 66 : 130;
    viewport.setScrollBarsShown (n > 2, false);

    resized();
    repaint();
    animator.fadeIn (this, fadeMilliseconds);

    // Resets the click count, so the first click after showing closes the window.
    clickCount = 0;
    clicksToClose = 1;
}

void NotificationWindow::fadeOut()
{
    // Skipped when already fully transparent, so no fade runs on a window that is already
    // invisible.
    if (getAlpha() > 0.0f)
        animator.fadeOut (this, fadeMilliseconds);
}

void NotificationWindow::mouseDown (const juce::MouseEvent&)
{
    // Every click from the first one on closes, so that a click while the
    // window is still fully transparent does not leave it stuck open.
    if (++clickCount >= clicksToClose)
        fadeOut();
}

void NotificationWindow::resized()
{
    // The box's right edge sits at the anchor and its top 24 px below it.
    boxPosition = { anchor.x - boxWidth, anchor.y + 24 };

    viewport.setBounds (boxPosition.x + 4, boxPosition.y + 4, boxWidth - 6, boxHeight - 8);
    viewport.setScrollBarThickness (12);
    // The list is 18 px narrower than the box, which leaves room for the 12 px scrollbar.
    list.setSize (boxWidth - 18, NotificationList::entryHeight * list.getNumEntries());
}

void NotificationWindow::paint (juce::Graphics& g)
{
    g.fillAll (dimColour);

    // The half-pixel offset puts the 1 px outline on pixel centres so it stays sharp.
    const juce::Rectangle<float> box ((float) boxPosition.x + 0.5f, (float) boxPosition.y + 0.5f,
                                      (float) (boxWidth + widthAdjust - 1), (float) (boxHeight - 1));
    g.setColour (boxColour);
    g.fillRoundedRectangle (box, 9.0f);
    g.setColour (boxOutlineColour);
    g.drawRoundedRectangle (box, 9.0f, 1.0f);
}
}
