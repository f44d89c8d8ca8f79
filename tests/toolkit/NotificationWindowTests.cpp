/*
 * Exercises the notification overlay, its scrolling list of entries, link handling and the count
 * badge, mostly by painting components into images and testing pixel colours. NotificationWindow
 * is an always-on-top overlay anchored at a point; it dims the plug-in window and draws a box
 * holding a viewport over a NotificationList, which stacks fixed-height entries, each with an
 * icon, a bold title and a plain text. NotificationWindowProbe reaches internal geometry and
 * completes fades so tests need not wait. Entry clicks go through a LinkOpener that OpenedLinks
 * records instead of launching anything.
 */
#include "settings/NoticeNames.h"
#include "toolkit/notifications/NotificationIcons.h"
#include "toolkit/notifications/NotificationWindow.h"
#include "toolkit/notifications/TavricTopNotificationAmount.h"
#include "platform/WebBrowser.h"
#include "toolkit/TavricFonts.h"
#include "toolkit/TavricLookAndFeel.h"

#include "NotificationWindowProbe.h"

#include <gtest/gtest.h>

#include <map>

using namespace tavric;

namespace
{
    using Entry = NotificationList::NotificationEntry;

    // Builds a synthetic single-click event at the given position (default 30, 30) with the
    // component as both event and originator component, so handlers can be called directly.
    juce::MouseEvent mouseEventFor (juce::Component& component, juce::Point<float> position = { 30.0f, 30.0f })
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &component, &component, now, position, now, 1, false);
    }

    // Renders into a transparent ARGB image of the component's size. Passing true makes JUCE
    // ignore the component's own alpha, so the fade state does not change the pixels.
    juce::Image paintOf (juce::Component& component)
    {
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, true);
        return image;
    }

    // Colour classifiers with tolerances, since antialiasing and blending shift exact values.
    // isDim is the near-black overlay with alpha within 2 of 0x73, isBoxLight is a bright, nearly
    // opaque box, and isInk is dark, mostly opaque text or lines.
    bool isDim (juce::Colour c)       { return c.getRed() < 20 && c.getGreen() < 20 && c.getBlue() < 20 && std::abs (c.getAlpha() - 0x73) <= 2; }
    bool isBoxLight (juce::Colour c)  { return c.getRed() > 180 && c.getGreen() > 180 && c.getBlue() > 180 && c.getAlpha() > 0xf0; }
    bool isInk (juce::Colour c)       { return c.getAlpha() > 0xc0 && c.getRed() < 0x50 && c.getGreen() < 0x50 && c.getBlue() < 0x50; }

    struct OpenedLinks
    {
        // The opener appends each address instead of launching anything, so tests can assert
        // exactly which links were opened.
        LinkOpener opener() { return [this] (const juce::String& address) { addresses.add (address); }; }
        juce::StringArray addresses;
    };

    // The plug-in window's size, the anchor as the header sets it.
    constexpr int windowWidth = 960, windowHeight = 530, anchorX = 700, anchorY = 10;

    // Every entry links to "#", which never opens, so clicks in geometry tests record nothing.
    // finishFades completes the fade-in, so the window is at full alpha.
    std::unique_ptr<NotificationWindow> shownWindow (int entries, OpenedLinks& links)
    {
        auto window = std::make_unique<NotificationWindow> (links.opener());
        window->setBounds (0, 0, windowWidth, windowHeight);
        window->setAnchor (anchorX, anchorY);

        for (int i = 0; i < entries; ++i)
            window->addNotification ("Title " + juce::String (i), "Text", "#", "id");

        window->show();
        NotificationWindowProbe::finishFades (*window);
        return window;
    }
}

//==============================================================================
TEST (NotificationWindow, StartsHiddenOnTop)
{
    NotificationWindow window;
    EXPECT_FALSE (window.isVisible());
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_EQ (window.getList().getNumEntries(), 0);
}

TEST (NotificationWindow, BoxGeometryForZeroToThreeEntries)
{
    struct Case { int entries, height, drawnWidth; bool scrollBar; };
    // Height grows in 64-pixel rows: 66 = 64 + 2 for 0 or 1 entries, and 130 = 2 * 64 + 2 for 2 or
    // 3. Only 3 entries overflow the viewport, which adds the scroll bar and widens the drawn box
    // from 289 to 299.
    const Case cases[] = { { 0, 66, 289, false }, { 1, 66, 289, false }, { 2, 130, 289, false }, { 3, 130, 299, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entries);
        OpenedLinks links;
        auto window = shownWindow (c.entries, links);
        ASSERT_TRUE (window->isVisible());
        EXPECT_EQ (window->getAlpha(), 1.0f);

        const auto box = NotificationWindowProbe::boxPosition (*window);
        // The box sits 300 pixels left of and 24 below the anchor: (700 - 300, 10 + 24) = (400,
        // 34).
        EXPECT_EQ (box, juce::Point<int> (anchorX - 300, anchorY + 24));
        EXPECT_EQ (NotificationWindowProbe::boxHeight (*window), c.height);
        EXPECT_EQ (NotificationWindowProbe::drawnBoxWidth (*window), c.drawnWidth);

        const auto& viewport = NotificationWindowProbe::viewport (*window);
        // The viewport is inset 4 pixels and is 294 wide; its height is the box's less 8, so 58
        // for one row and 122 for two. The list is 282 = 294 - 12 wide, leaving room for the
        // 12-pixel scroll bar even when none is shown.
        EXPECT_EQ (viewport.getBounds(), juce::Rectangle<int> (box.x + 4, box.y + 4, 294, c.height - 8));
        EXPECT_EQ (viewport.isVerticalScrollBarShown(), c.scrollBar);
        EXPECT_FALSE (viewport.isHorizontalScrollBarShown());
        EXPECT_EQ (viewport.getScrollBarThickness(), 12);
        EXPECT_EQ (window->getList().getBounds().getWidth(), 282);
        EXPECT_EQ (window->getList().getHeight(), 64 * c.entries);

        const auto image = paintOf (*window);

        // Far from the box: the dimmed plug-in window.
        EXPECT_TRUE (isDim (image.getPixelAt (10, 500)));

        // The box's left margin just inside its top, at 60 and at 100 pixels down.
        EXPECT_TRUE (isBoxLight (image.getPixelAt (box.x + 2, box.y + 30)));
        // At y 100 the 66-high box has ended, so the pixel is dim; the 130-high box still covers
        // it.
        EXPECT_EQ (isBoxLight (image.getPixelAt (box.x + 2, box.y + 100)), c.height == 130);
        EXPECT_EQ (isDim (image.getPixelAt (box.x + 2, box.y + 100)), c.height == 66);

        // Below the drawn bottom and right of the drawn right edge: dim.
        EXPECT_TRUE (isDim (image.getPixelAt (box.x + 150, box.y + c.height + 1)));
        // Two pixels above the drawn bottom is still box, while one pixel below is overlay.
        EXPECT_TRUE (isBoxLight (image.getPixelAt (box.x + 150, box.y + c.height - 2)));
        EXPECT_TRUE (isDim (image.getPixelAt (box.x + c.drawnWidth + 2, box.y + 30)));

        // The ten pixels the box is narrower while no scroll bar is needed:
        // right of the viewport, left of the widest box's edge.
        EXPECT_EQ (isBoxLight (image.getPixelAt (box.x + 298, box.y + 40)), c.scrollBar);
        EXPECT_EQ (isDim (image.getPixelAt (box.x + 298, box.y + 40)), ! c.scrollBar);

        // The scroll bar's thumb, in the viewport's last 12 pixels.
        const auto thumb = image.getPixelAt (box.x + 4 + 294 - 10, box.y + 20);
        // With box.x 400 this samples x 688, inside the viewport's last 12 columns (686 to 697).
        // The pixel differs from the box colour exactly when the scroll bar is shown.
        EXPECT_EQ (! isBoxLight (thumb), c.scrollBar) << thumb.toDisplayString (true);
    }
}

TEST (NotificationWindow, TwoEntriesShowBothWithoutScrolling)
{
    OpenedLinks links;
    auto window = shownWindow (2, links);
    const auto& viewport = NotificationWindowProbe::viewport (*window);

    for (int i = 0; i < 2; ++i)
    {
        auto* entry = window->getList().getEntry (i);
        ASSERT_NE (entry, nullptr);
        // Rows stack at y 0 and 64, each 282 wide and 64 high.
        EXPECT_EQ (entry->getBounds(), juce::Rectangle<int> (0, 64 * i, 282, 64));
        // The view area is 122 high while the list is 128, yet both entries count as visible,
        // because each is checked without its bottom 6 rows, which hold the separator. The second
        // entry spans 64 to 127, is trimmed to 64 to 121, and fits inside 0 to 121.
        EXPECT_TRUE (viewport.getViewArea().intersects (entry->getBounds().withTrimmedBottom (6)));
    }
}

TEST (NotificationWindow, ClickOnTheOverlayFadesItOutAndShowStartsAgain)
{
    OpenedLinks links;
    auto window = shownWindow (1, links);

    // A click anywhere on the overlay makes the window invisible immediately, with no wait for a
    // fade-out.
    window->mouseDown (mouseEventFor (*window));
    EXPECT_FALSE (window->isVisible());

    // show must work again after a close, starting another fade-in that finishFades completes.
    window->show();
    EXPECT_TRUE (window->isVisible());
    NotificationWindowProbe::finishFades (*window);
    EXPECT_EQ (window->getAlpha(), 1.0f);

    window->mouseDown (mouseEventFor (*window));
    EXPECT_FALSE (window->isVisible());
}

TEST (NotificationWindow, AClickBeforeTheFadeInStartsDoesNotLeaveItStuck)
{
    OpenedLinks links;
    NotificationWindow window (links.opener());
    window.setBounds (0, 0, windowWidth, windowHeight);
    window.setAnchor (anchorX, anchorY);
    window.show();
    // Right after show the fade-in has not begun, so alpha is still exactly 0.
    ASSERT_EQ (window.getAlpha(), 0.0f);

    // Still fully transparent: the click does nothing yet ...
    window.mouseDown (mouseEventFor (window));
    // The click at alpha 0 is ignored and must not cancel the pending fade-in; once that
    // completes, the next click closes the window as usual.
    EXPECT_TRUE (window.isVisible());

    // ... and the next one, once it shows, closes it.
    NotificationWindowProbe::finishFades (window);
    window.mouseDown (mouseEventFor (window));
    EXPECT_FALSE (window.isVisible());
}

//==============================================================================
TEST (NotificationList, EntriesStackAndOnlyTheLastLacksTheSeparator)
{
    // An empty LinkOpener is enough, since no entry is clicked here.
    NotificationList list ({});
    list.setSize (282, 0);

    for (int n = 1; n <= 3; ++n)
    {
        list.addEntry ("Title", "Text", "#", "id");
        ASSERT_EQ (list.getNumEntries(), n);
        // Each addEntry grows the list by one 64-pixel row.
        EXPECT_EQ (list.getHeight(), 64 * n);

        for (int i = 0; i < n; ++i)
        {
            auto* entry = list.getEntry (i);
            EXPECT_EQ (entry->getBounds(), juce::Rectangle<int> (0, 64 * i, 282, 64));
            // Only the newest entry is last. Adding one moves the flag off the previous last
            // entry, which then gains its separator.
            EXPECT_EQ (entry->isLastEntry(), i == n - 1);

            const auto image = paintOf (*entry);
            const bool line = i < n - 1;

            for (int x : { 0, 140, 281 })
            {
                // The separator is a single ink row at y 61, spanning the full 282 width (checked
                // at 0, 140 and 281). Rows 60 and 62 must be fully transparent, so the line is
                // exactly one pixel high.
                EXPECT_EQ (isInk (image.getPixelAt (x, 61)), line) << "entry " << i << " x " << x;
                EXPECT_EQ (image.getPixelAt (x, 60).getAlpha(), 0);
                EXPECT_EQ (image.getPixelAt (x, 62).getAlpha(), 0);
            }
        }
    }

    // Indices outside 0 to count - 1 give null.
    EXPECT_EQ (list.getEntry (3), nullptr);
    EXPECT_EQ (list.getEntry (-1), nullptr);

    list.clear();
    EXPECT_EQ (list.getNumEntries(), 0);
    EXPECT_EQ (list.getHeight(), 0);
}

TEST (NotificationList, EntriesFollowTheListsWidth)
{
    NotificationList list ({});
    list.addEntry ("Title", "Text", "#", "id");
    // The width is set after the entry was added, so the list must lay out existing entries again
    // on resize, not only when adding.
    list.setSize (282, 64);
    EXPECT_EQ (list.getEntry (0)->getWidth(), 282);
}

TEST (NotificationEntry, ContentIsABoldTitleAndAPlainText)
{
    Entry entry ({});
    entry.setSize (282, 64);
    entry.setContent ("New Version Available: v.1.2", "Log in to your account to download the new version.", "#", "x");

    const auto& content = entry.getContent();
    // Title and text each end in a newline inside one attributed string, with the title as
    // attribute 0 and the text as attribute 1.
    EXPECT_EQ (content.getText(), "New Version Available: v.1.2\nLog in to your account to download the new version.\n");
    ASSERT_EQ (content.getNumAttributes(), 2);
    EXPECT_TRUE (content.getAttribute (0).font.isBold());
    EXPECT_FALSE (content.getAttribute (1).font.isBold());
    EXPECT_EQ (content.getAttribute (0).font.getHeight(), 14.0f);
    EXPECT_EQ (content.getAttribute (1).font.getHeight(), 14.0f);
    EXPECT_EQ (content.getAttribute (0).colour, juce::Colour (0xff202020));
    EXPECT_EQ (content.getAttribute (1).colour, juce::Colour (0xff202020));
    EXPECT_EQ (content.getWordWrap(), juce::AttributedString::byWord);
    EXPECT_EQ (content.getLineSpacing(), 0.0f);

    // The text is drawn from x 26 on.
    const auto image = paintOf (entry);
    bool inkLeftOfText = false, inkInText = false;

    // Scans rows 0 to 57, above the bottom 6 rows that may hold a separator, and sorts ink by
    // whether it lies left of x 26 (the icon) or from x 26 on (the text).
    for (int y = 0; y < 58; ++y)
        for (int x = 0; x < 282; ++x)
            if (isInk (image.getPixelAt (x, y)))
                (x < 26 ? inkLeftOfText : inkInText) = true;

    EXPECT_TRUE (inkInText);
    EXPECT_TRUE (inkLeftOfText) << "the icon";
}

TEST (NotificationEntry, UnderTheMakersLookItWritesInTheEmbeddedOpenSans)
{
    TavricLookAndFeel look;
    juce::Component parent;
    parent.setLookAndFeel (&look);

    Entry entry ({});
    // setContent runs before the entry has a parent, so the look's fonts must be applied when the
    // entry is added; they are checked only afterwards.
    entry.setContent ("New Version Available: v.1.2", "Log in.", "#", "x");
    parent.addAndMakeVisible (entry);

    const auto& content = entry.getContent();
    ASSERT_EQ (content.getNumAttributes(), 2);
    // Typefaces are compared by pointer, so the entry must use the very shared typeface objects
    // the font helpers return.
    EXPECT_EQ (content.getAttribute (0).font.getTypefacePtr(), getOpenSansBold());
    EXPECT_EQ (content.getAttribute (1).font.getTypefacePtr(), getOpenSansRegular());
    EXPECT_EQ (content.getAttribute (0).font.getHeight(), 14.0f);

    parent.removeChildComponent (&entry);
    parent.setLookAndFeel (nullptr);
}

// A notice in the reader's language: glyphs, not the embedded face's boxes
// (which look alike for any letters).
TEST (NotificationEntry, EastAsianNoticesDrawAsGlyphs)
{
    TavricLookAndFeel look;
    juce::Component parent;
    parent.setLookAndFeel (&look);

    // Adds the entry to the styled parent before setting content, checks that no attribute uses
    // either embedded face and that sizes stay 14, then detaches the entry and returns its
    // painting.
    const auto entryImage = [&] (const juce::String& title, const juce::String& text)
    {
        Entry entry ({});
        parent.addAndMakeVisible (entry);
        entry.setSize (282, 64);
        entry.setContent (title, text, "#", "x");
        auto image = paintOf (entry);

        // (Title and text may share one face: the fallback face has no bold.)
        const auto& content = entry.getContent();
        EXPECT_GE (content.getNumAttributes(), 1);

        for (int i = 0; i < content.getNumAttributes(); ++i)
        {
            EXPECT_NE (content.getAttribute (i).font.getTypefacePtr(), getOpenSansBold());
            EXPECT_NE (content.getAttribute (i).font.getTypefacePtr(), getOpenSansRegular());
            EXPECT_EQ (content.getAttribute (i).font.getHeight(), 14.0f);
        }

        parent.removeChildComponent (&entry);
        return image;
    };

    // Counts ink only from x 26 on, leaving out the icon, which is identical in both images.
    const auto countInk = [] (const juce::Image& image)
    {
        int ink = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 26; x < image.getWidth(); ++x)
                ink += isInk (image.getPixelAt (x, y)) ? 1 : 0;
        return ink;
    };

    // Compares only the text area, from x 26 on.
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 26; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // Japanese, Chinese, Korean: titles and texts of equal length, other letters.
    const char* const pairs[][2] = {
        { "\xe6\x96\xb0\xe3\x81\x97\xe3\x81\x84\xe7\x89\x88", "\xe6\x96\xb0\xe7\x89\x88\xe3\x81\x8c\xe5\x87\xba" },
        { "\xe6\x96\xb0\xe7\x89\x88\xe6\x9c\xac", "\xe5\x8f\xaf\xe4\xb8\x8b\xe8\xbd\xbd" },
        { "\xec\x83\x88 \xeb\xb2\x84\xec\xa0\x84", "\xeb\x8b\xa4\xec\x9a\xb4 \xeb\xa1\x9c\xeb\x93\x9c" },
    };

    for (auto& pair : pairs)
    {
        const auto first = juce::String::fromUTF8 (pair[0]), second = juce::String::fromUTF8 (pair[1]);
        SCOPED_TRACE (first);
        // Each image uses one string as both title and text, so it holds only one set of letters.
        const auto a = entryImage (first, first), b = entryImage (second, second);
        EXPECT_GT (countInk (a), 20);
        EXPECT_GT (countInk (b), 20);
        // If missing glyphs drew as identical placeholder boxes, two strings of equal length would
        // paint the same pixels, so differing images show that real glyphs were drawn.
        EXPECT_FALSE (same (a, b)) << "different letters drew the same shapes: boxes";
    }

    parent.setLookAndFeel (nullptr);
}

TEST (NotificationEntry, IconsByMarkerDrawnInTheirSquare)
{
    struct Case { juce::String id; NotificationIcon icon; };
    // Markers match case-insensitively anywhere in the id. When both markers are present the
    // download marker wins, and an id with neither, including an empty one, gets the newspaper
    // icon.
    const Case cases[] = {
        { notice::downloadIconMarker(), NotificationIcon::download },
        { "v2-" + notice::downloadIconMarker().toUpperCase(), NotificationIcon::download },
        { notice::downloadIconMarker() + notice::faceIconMarker(), NotificationIcon::download },
        { notice::faceIconMarker(), NotificationIcon::face },
        { "x" + notice::faceIconMarker().toUpperCase() + "x", NotificationIcon::face },
        { "", NotificationIcon::newspaper },
        { "something else", NotificationIcon::newspaper },
    };

    std::map<NotificationIcon, juce::Image> drawn;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (iconForId (c.id), c.icon);

        Entry entry ({});
        entry.setSize (282, 64);
        // Empty title and text leave the icon as the only thing painted.
        entry.setContent ({}, {}, "#", c.id);
        ASSERT_NE (entry.getIcon(), nullptr);

        // Only the icon: everything it draws lies in (5, 5, 15, 15).
        const auto image = paintOf (entry);
        int inside = 0;

        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 282; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    EXPECT_TRUE (x >= 5 && x < 20 && y >= 5 && y < 20) << x << ", " << y;
                    ++inside;
                }

        // More than 30 visible pixels rules out an icon that draws almost nothing.
        EXPECT_GT (inside, 30);

        const auto icon = image.getClippedImage ({ 0, 0, 25, 25 });
        // The first drawing of each icon kind is stored; later ids that map to the same kind must
        // paint identical 25 by 25 corners. createCopy gives the stored image its own pixels, so
        // it does not share data with the clipped source.
        auto [known, isNew] = drawn.emplace (c.icon, icon.createCopy());

        if (! isNew)
        {
            for (int y = 0; y < 25; ++y)
                for (int x = 0; x < 25; ++x)
                    ASSERT_EQ (known->second.getPixelAt (x, y), icon.getPixelAt (x, y)) << "the same icon each time";
        }
    }

    // Three different drawings.
    ASSERT_EQ (drawn.size(), 3u);
    auto differs = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 25; ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };

    EXPECT_TRUE (differs (drawn[NotificationIcon::download], drawn[NotificationIcon::face]));
    EXPECT_TRUE (differs (drawn[NotificationIcon::download], drawn[NotificationIcon::newspaper]));
    EXPECT_TRUE (differs (drawn[NotificationIcon::face], drawn[NotificationIcon::newspaper]));

    // A new content replaces the icon rather than adding one.
    Entry entry ({});
    entry.setContent ({}, {}, "#", notice::faceIconMarker());
    entry.setContent ({}, {}, "#", notice::downloadIconMarker());
    EXPECT_EQ (entry.getNumChildComponents(), 1);
}

TEST (NotificationEntry, HoverFillsTheLightenedHighlight)
{
    Entry entry ({});
    entry.setSize (282, 64);
    entry.setContent ({}, {}, "#", "id");

    // Before any hover, the middle of the entry is transparent.
    EXPECT_EQ (paintOf (entry).getPixelAt (140, 30).getAlpha(), 0);

    entry.mouseEnter (mouseEventFor (entry));
    EXPECT_TRUE (entry.isHovered());

    const auto highlight = entry.getLookAndFeel().findColour (juce::PopupMenu::highlightedBackgroundColourId);
    // Each channel moves toward 255, with its remaining distance divided by 1.08. For example, a
    // channel of 100 gives 255 - 155 / 1.08 = 111.5, which is cast to 111; the tolerance of 1
    // absorbs rounding.
    auto lighter = [] (juce::uint8 c) { return (juce::uint8) (255.0 - (255.0 - c) / 1.08); };
    const auto image = paintOf (entry);
    const auto inside = image.getPixelAt (140, 30);

    EXPECT_NEAR (inside.getRed(), lighter (highlight.getRed()), 1);
    EXPECT_NEAR (inside.getGreen(), lighter (highlight.getGreen()), 1);
    EXPECT_NEAR (inside.getBlue(), lighter (highlight.getBlue()), 1);
    EXPECT_EQ (inside.getAlpha(), 0xf2);

    // It stops 6 pixels above the bottom.
    EXPECT_EQ (image.getPixelAt (140, 57).getAlpha(), 0xf2);
    // Row 57 is still filled and row 59 is not, so the fill stops above the bottom 6 rows of the
    // 64-pixel entry.
    EXPECT_EQ (image.getPixelAt (140, 59).getAlpha(), 0);

    entry.mouseExit (mouseEventFor (entry));
    EXPECT_FALSE (entry.isHovered());
    // Leaving the entry clears the fill again.
    EXPECT_EQ (paintOf (entry).getPixelAt (140, 30).getAlpha(), 0);
}

TEST (NotificationEntry, OnlyWebLinksShowTheHandAndOpenLeavingTheWindowOpen)
{
    struct Case { const char* link; bool opens; };
    // Only http or https addresses with something after the slashes open. The address with quotes,
    // a space and "$(...)" still opens exactly as given, while a leading space or a bare scheme
    // does not.
    const Case cases[] = {
        { "https://www.example.com/account/?source=pni", true },
        { "http://example.org/a b\"c$(x)", true },
        { "#", false },
        { "", false },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "ftp://example.org/", false },
        { " https://example.org/", false },
        { "https://", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.link);
        OpenedLinks links;
        auto window = shownWindow (0, links);
        // The entry is added to a window that is already showing, and show is called again before
        // the fades are completed.
        window->addNotification ("Title", "Text", c.link, "id");
        window->show();
        NotificationWindowProbe::finishFades (*window);

        auto* entry = window->getList().getEntry (0);
        EXPECT_EQ (entry->getLink(), juce::String (c.link));
        EXPECT_EQ (entry->opensLink(), c.opens);
        // The hand cursor marks exactly the links that open; all others keep the normal cursor.
        EXPECT_EQ (entry->getMouseCursor() == juce::MouseCursor::PointingHandCursor, c.opens);
        EXPECT_EQ (entry->getMouseCursor() == juce::MouseCursor::NormalCursor, ! c.opens);

        entry->mouseDown (mouseEventFor (*entry));
        // The opener receives the link unchanged, and only for web links. The window stays
        // visible, unlike after a click on the overlay.
        EXPECT_EQ (links.addresses, c.opens ? juce::StringArray (c.link) : juce::StringArray());
        EXPECT_TRUE (window->isVisible());
    }
}

TEST (WebBrowser, OpensOnlyHttpAndHttpsAddresses)
{
    struct Case { const char* address; bool web; };
    // The scheme match ignores case. Any character before the scheme, or a trailing newline, makes
    // the address invalid.
    const Case cases[] = {
        { "https://www.example.com/", true }, { "HTTP://example.org", true }, { "http://127.0.0.1:8080/x?y=z", true },
        { "", false }, { "#", false }, { "example.org", false }, { "https://", false }, { "file:///etc/passwd", false },
        { "javascript:alert(1)", false }, { "ftp://example.org/", false }, { "-https://example.org/", false },
        { "https://example.org/\n", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (platform::isWebAddress (c.address), c.web) << c.address;

    // Refused before anything is launched.
    EXPECT_FALSE (platform::openWebAddress ("file:///etc/passwd"));
    EXPECT_FALSE (platform::openWebAddress ("#"));
}

//==============================================================================
TEST (TavricTopNotificationAmount, DrawsTheCountInARedBoxOnlyAboveZero)
{
    TavricTopNotificationAmount badge;
    bool clicks = true, childClicks = true;
    // The badge lets clicks pass through to whatever lies beneath it.
    badge.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    badge.setTopLeftPosition (50, 60);
    badge.setAmount (0);
    // The bounds stay 11 by 16 at the set top-left position, whatever the amount.
    EXPECT_EQ (badge.getBounds(), juce::Rectangle<int> (50, 60, 11, 16));

    auto isEmpty = [] (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    };

    EXPECT_TRUE (isEmpty (paintOf (badge)));

    // Negative amounts paint nothing, just like zero.
    badge.setAmount (-3);
    EXPECT_TRUE (isEmpty (paintOf (badge)));

    badge.setAmount (1);
    EXPECT_EQ (badge.getAmount(), 1);
    EXPECT_EQ (badge.getBounds(), juce::Rectangle<int> (50, 60, 11, 16));
    const auto one = paintOf (badge);

    // The red box fills (1, 1, 9, 14); its one-pixel corners round off.
    const juce::Colour red (0xffe74f47);
    // Probes the box's edges through its middle row and column. x 1 and 9 and y 1 and 14 are red;
    // x 0 and 10 and y 0 and 15 are transparent; the corner pixel (1, 1) is only partly opaque.
    EXPECT_EQ (one.getPixelAt (1, 8), red);
    EXPECT_EQ (one.getPixelAt (9, 8), red);
    EXPECT_EQ (one.getPixelAt (5, 1), red);
    EXPECT_EQ (one.getPixelAt (5, 14), red);
    EXPECT_EQ (one.getPixelAt (0, 8).getAlpha(), 0);
    EXPECT_EQ (one.getPixelAt (10, 8).getAlpha(), 0);
    EXPECT_EQ (one.getPixelAt (5, 0).getAlpha(), 0);
    EXPECT_EQ (one.getPixelAt (5, 15).getAlpha(), 0);
    EXPECT_LT (one.getPixelAt (1, 1).getAlpha(), 0xff);

    // The digit: light pixels inside the box, none at its edge.
    int light = 0;
    // The red's green channel is 0x4f, so green above 0xa0 can only come from the light digit.
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 9; ++x)
            if (one.getPixelAt (x, y).getGreen() > 0xa0)
                ++light;
    EXPECT_GT (light, 3);

    // A different count must change the drawing somewhere in the 11 by 16 image.
    badge.setAmount (7);
    const auto seven = paintOf (badge);
    bool differs = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 11; ++x)
            differs = differs || seven.getPixelAt (x, y) != one.getPixelAt (x, y);
    EXPECT_TRUE (differs);

    // Returning to zero clears the badge again.
    badge.setAmount (0);
    EXPECT_TRUE (isEmpty (paintOf (badge)));
}
