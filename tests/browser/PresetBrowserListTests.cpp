// The browser's lists: the bank list component, the models and row
// components, the painted rows and column header, and the header's mouse.
// Headless: everything is driven through the components' own calls.

#include "PresetBrowserListFixture.h"

#include "EastAsianNames.h"

#include "presets/PresetArchives.h"
#include "presets/PresetScanner.h"

using namespace kelvane::testing;
using tavric::PresetBrowser;
using tavric::PresetBrowserBankList;
using tavric::PresetColumns;

// Named, not anonymous: the unity build shares a file with other tests.
namespace browser_list_tests
{
    //==========================================================================
    // A model for the bank list alone: counts what the list asks of it.
    struct CountingModel : public juce::ListBoxModel
    {
        // `rows` is what getNumRows reports; `scrolls` counts listWasScrolled calls; `created`
        // counts new row components; `paintedSelected` is the last row painted as selected, -1
        // until one is.
        int rows = 0, scrolls = 0, created = 0, paintedSelected = -1;
        // The row indices in the order the list painted them.
        std::vector<int> painted;

        int getNumRows() override  { return rows; }

        void paintListBoxItem (int row, juce::Graphics&, int, int, bool selected) override
        {
            painted.push_back (row);

            if (selected)
                paintedSelected = row;
        }

        // Hands back the component it is given when there is one, so `created` counts only rows
        // the list could not reuse.
        juce::Component* refreshComponentForRow (int, bool, juce::Component* existing) override
        {
            if (existing != nullptr)
                return existing;

            ++created;
            return new juce::Component();
        }

        juce::String getNameForRow (int row) override  { return "row " + juce::String (row); }
        void listWasScrolled() override                { ++scrolls; }
    };

    struct BankListTest : public ::testing::Test
    {
        // 137 px wide and 100 tall: with 30 px rows the list shows three and a third rows.
        BankListTest()
        {
            list.setModel (&model);
            list.setBounds (0, 0, 137, 100);
        }

        // The row count changes first, then updateContent makes the list rebuild its rows from the
        // model.
        void fill (int rows)
        {
            model.rows = rows;
            list.updateContent();
        }

        PresetBrowserBankList list;
        CountingModel model;
    };

    // The default 506 x 30 is the preset list's width and row height in the 850 px layout, so rows
    // painted here match the panel's.
    juce::Image paintedRow (std::function<void (juce::Graphics&)> painter, int width = 506, int height = 30,
                            juce::Colour background = juce::Colours::white)
    {
        return paintToImage (width, height, painter, background);
    }

//==============================================================================
// The bank list component on its own.
TEST_F (BankListTest, RowsFollowTheModelAndKeepTheirChildren)
{
    fill (5);
    ASSERT_EQ (list.getNumRows(), 5);
    EXPECT_EQ (model.created, 5);

    // The list wraps each model component in a row component of its own: child 0 is the model's,
    // named by getNameForRow and filling its row.
    auto* firstChild = list.getRowComponent (0)->getChildComponent (0);
    ASSERT_NE (firstChild, nullptr);
    EXPECT_EQ (firstChild->getName(), "row 0");
    EXPECT_EQ (firstChild->getBounds(), list.getRowComponent (0)->getLocalBounds());

    // Fewer rows: the surplus goes from the end, the rest keep their children.
    list.selectRow (4);
    // Going from five rows to three after selecting row 4: rows 3 and 4 go, row 0 keeps the same
    // child, nothing new is created, and the selection of a row that no longer exists clears to
    // -1.
    fill (3);
    EXPECT_EQ (list.getRowComponent (3), nullptr);
    EXPECT_EQ (list.getRowComponent (0)->getChildComponent (0), firstChild);
    EXPECT_EQ (model.created, 5);
    EXPECT_EQ (list.getSelectedRow(), -1);

    // Rows fill the width but 6 px, one below the other.
    EXPECT_EQ (list.getRowComponent (2)->getBounds(), juce::Rectangle<int> (0, 60, 131, 30));
}

TEST_F (BankListTest, RowHeightsComeFromTheFunctionAndTheScrollBarOnlyWhenNeeded)
{
    list.setSize (137, 120);
    // Row 1 is 60 tall, so row 2 starts at 30 + 60 = 90; every row is 131 wide, the list's 137
    // less 6.
    list.rowHeight = [] (int row) { return row == 1 ? 60 : 30; };
    fill (3);
    EXPECT_EQ (list.getRowComponent (1)->getBounds(), juce::Rectangle<int> (0, 30, 131, 60));
    EXPECT_EQ (list.getRowComponent (2)->getY(), 90);

    // Taller than the list: the scroll bar's width comes off the rows.
    fill (6);
    // Six rows make 30 + 60 + 4 * 30 = 210 px in a 120 px list, so the scroll bar shows and its
    // thickness comes off the 131.
    const auto thickness = list.getViewport().getScrollBarThickness();
    EXPECT_EQ (list.getRowComponent (0)->getWidth(), 131 - thickness);
}

TEST_F (BankListTest, ALayoutThatLaysOutAgainDoesNotRecurse)
{
    int calls = 0;
    // The height function calls layoutRows from inside a layout; fewer than 100 calls shows the
    // inner call did not recurse, and rows still lie 30 px apart, so row 3 is at 90.
    list.rowHeight = [this, &calls] (int)
    {
        ++calls;
        list.layoutRows();  // ignored while a layout runs
        return 30;
    };

    fill (4);
    EXPECT_GT (calls, 0);
    EXPECT_LT (calls, 100);
    EXPECT_EQ (list.getRowComponent (3)->getY(), 90);
}

TEST_F (BankListTest, SelectingARowScrollsJustEnoughToShowIt)
{
    fill (10);                          // 300 px of rows in a 100 px list

    list.selectRow (5);                 // 150..180: its bottom meets the view's bottom
    // The view is 100 tall, so showing row 5's bottom at 180 puts the view at 180 - 100 = 80.
    EXPECT_EQ (list.getViewport().getViewPositionY(), 80);

    list.selectRow (4);                 // 120..150: already in view
    EXPECT_EQ (list.getViewport().getViewPositionY(), 80);

    list.selectRow (1);                 // above the view: to its top
    // Row 1 spans 30..60, above the view's 80..180, so the view moves up to put row 1 at its top:
    // 30.
    EXPECT_EQ (list.getViewport().getViewPositionY(), 30);

    list.selectRow (10);                // no such row
    // Ten rows are 0..9, so row 10 is out of range and row 1 stays selected.
    EXPECT_EQ (list.getSelectedRow(), 1);
}

TEST_F (BankListTest, OnlyAMovedViewTellsTheModelItScrolled)
{
    fill (10);
    const auto before = model.scrolls;

    // A new size alone (the scroll bar coming and going) is no scroll.
    list.setSize (137, 400);
    list.setSize (137, 100);
    EXPECT_EQ (model.scrolls, before);

    list.getViewport().setViewPosition (0, 50);
    EXPECT_EQ (model.scrolls, before + 1);
    // Setting the position it already has is not counted a second time.
    list.getViewport().setViewPosition (0, 50);
    EXPECT_EQ (model.scrolls, before + 1);
}

TEST_F (BankListTest, RowsPaintThroughTheModelWithTheSelection)
{
    fill (3);
    list.selectRow (2);
    // Cleared after the selection, so only the paint below is recorded: all three rows, with row 2
    // given the selected flag.
    model.painted.clear();
    paintToImage (list);
    EXPECT_EQ (model.painted, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (model.paintedSelected, 2);
}

TEST_F (BankListTest, KeysMoveTheSelectionAndReportEveryChoice)
{
    // Each case: the row count, the starting selection, the key and modifiers, whether the list
    // used the key, and the row it reported. Down and Up with no selection both go to row 0;
    // Return reports the selected row, or row 0 when none is; modifiers, Page Down and letters are
    // left alone.
    struct Case { int rows, selected, key; juce::ModifierKeys mods; bool used; int row; };
    using K = juce::KeyPress;
    const auto shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier,
               alt = juce::ModifierKeys::altModifier;

    const Case cases[] = {
        { 0, -1, K::downKey,   {},    false, -1 },  // nothing to move through
        { 3, -1, K::downKey,   {},    true,  0 },
        { 3, -1, K::upKey,     {},    true,  0 },
        { 3,  0, K::upKey,     {},    true,  0 },   // the first row stays, and is still reported
        { 3,  0, K::downKey,   {},    true,  1 },
        { 3,  2, K::upKey,     {},    true,  1 },
        { 3,  2, K::downKey,   {},    true,  2 },
        { 3,  1, K::homeKey,   {},    true,  0 },
        { 3,  0, K::endKey,    {},    true,  2 },
        { 3,  1, K::returnKey, {},    true,  1 },
        { 3, -1, K::returnKey, {},    true,  0 },
        { 3,  1, K::downKey,   shift, false, -1 },
        { 3,  1, K::downKey,   ctrl,  false, -1 },
        { 3,  1, K::downKey,   alt,   false, -1 },
        { 3,  1, K::pageDownKey, {},  false, -1 },
        { 3,  1, 'a',          {},    false, -1 },
    };

    for (const auto& c : cases)
    {
        fill (c.rows);
        // Clears what the previous case left, then selects the case's starting row.
        list.selectRow (-1);
        list.selectRow (c.selected);
        std::vector<int> chosen;
        // Set after the setup selections, so only reports caused by the key are collected.
        list.rowSelected = [&chosen] (int row) { chosen.push_back (row); };

        const auto used = list.keyPressed (K (c.key, c.mods, 0));
        const auto where = "key " + std::to_string (c.key) + " from " + std::to_string (c.selected);
        EXPECT_EQ (used, c.used) << where;

        if (c.used)
        {
            // Exactly one report per used key, and the list's selection matches it.
            EXPECT_EQ (chosen, std::vector<int> { c.row }) << where;
            EXPECT_EQ (list.getSelectedRow(), c.row) << where;
        }
        else
        {
            EXPECT_TRUE (chosen.empty()) << where;
        }
    }
}

//==============================================================================
// The panel's lists over a temporary presets root.
TEST_F (PresetBrowserListTest, AnEmptyLibraryListsAllPresetsAndFavorites)
{
    layOut();

    auto& banks = browser->bankList;
    // An empty library still has the two fixed bank rows and no categories or presets.
    ASSERT_EQ (banks.getNumRows(), 2);
    EXPECT_EQ (sidebarRow (true, 0)->getName(), "All Presets");
    EXPECT_EQ (sidebarRow (true, 1)->getName(), "Favorites");
    EXPECT_EQ (banks.getSelectedRow(), 0);
    EXPECT_EQ (browser->categoryList->getModel()->getNumRows(), 0);
    EXPECT_EQ (browser->presetList->getModel()->getNumRows(), 0);

    // The rows as painted: "Favorites" with its star, both with their count.
    const auto image = paintToImage (banks);
    // The row width locates the count at the row's right end.
    const auto w = banks.getRowComponent (0)->getWidth();
    // Favorites is row 1 and rows are 30 tall, so y 45 is its middle; x 14 falls inside its gold
    // star.
    EXPECT_TRUE (pixelIs (image, 14, 30 + 15, juce::Colour (0xffd49b28)));


    const auto text = browser->getTheme().text;
    for (int row = 0; row < 2; ++row)
    {
        // The background is sampled at x 5, left of the icon, and the name and count are found as
        // ink against it.
        const auto background = image.getPixelAt (5, row * 30 + 15);
        EXPECT_GT (countInk (image, background, 24, { 27, row * 30, 50, 30 }), 20) << row;     // the name
        EXPECT_GT (countInk (image, background, 24, { w - 26, row * 30, 16, 30 }), 5) << row;  // "0"
    }

    // "All Presets" is selected: its four squares in the text colour.
    EXPECT_TRUE (pixelIs (image, 11, 9 + 3, text, 8));
}

TEST_F (PresetBrowserListTest, FactoryShowsSelectedAfterAFirstScanInSeveralBlocks)
{
    // The root's own presets are the bank "Factory"; "Aaa" comes first, so
    // the scan's first block holds none of it.
    for (int i = 0; i < 40; ++i)
        writePreset ("Aaa/p" + juce::String (i) + ".qzp");

    writePreset ("Zoo.qzp");
    // Only the size is set: no scan yet, so the scan that open starts below runs with the hooks in
    // place.
    browser->setPreferredPanelSize (850, 490);

    // Shared pointers because the hook lambda copies them by value; `reads` is atomic as it is
    // counted on whatever thread the scan reads files on.
    auto firstBlockOut = std::make_shared<juce::WaitableEvent>();
    auto release = std::make_shared<juce::WaitableEvent>();
    auto reads = std::make_shared<std::atomic<int>> (0);
    auto* outbox = &tavric::PresetBrowserProbe::outbox (browser->getLibrary());

    // The file-reading hook: on the read just past the first batch it waits up to about 2000 ms
    // for the first block to reach the outbox, tells the test, then blocks up to 20 s until
    // released, holding the scan halfway. Every read still returns the file's real metadata.
    browser->getLibrary().setScanHooks ({ {}, [=] (const juce::File& file)
    {
        if (++*reads == tavric::PresetScanner::batchSize + 1)
        {
            for (int i = 0; i < 2000; ++i)
            {
                {
                    const juce::ScopedLock sl (outbox->lock);

                    if (! outbox->entries.empty())
                        break;
                }

                juce::Thread::sleep (1);
            }

            firstBlockOut->signal();
            release->wait (20000);
        }

        return tavric::readPresetMetadata (file);
    } });

    browser->open ([this] { ++loads; });
    ASSERT_TRUE (firstBlockOut->wait (20000));
    // The first block is applied on the test thread while the scan is held; with only "Aaa"
    // presets shown, the list falls back to "All Presets".
    tavric::PresetBrowserProbe::applyPendingBlock (browser->getLibrary());

    // Meanwhile the list shows the fallback.
    EXPECT_EQ (browser->bankList.getSelectedRow(), browser->getLibrary().findBankRow ("All Presets"));

    // Once released and finished, the scan's full result selects "Factory", whose one preset is
    // Zoo.
    release->signal();
    ASSERT_TRUE (browser->getLibrary().waitForScanAndApply (20000));

    const auto factory = browser->getLibrary().findBankRow ("Factory");
    ASSERT_GE (factory, 0);
    EXPECT_EQ (browser->bankList.getSelectedRow(), factory);
    EXPECT_EQ (sidebarRow (true, factory)->getName(), "Factory");
    EXPECT_EQ (browser->presetList->getModel()->getNumRows(), 1);
}

TEST_F (PresetBrowserListTest, AnImportSelectsItsBankInTheList)
{
    writePreset ("Keys/a.qzp");
    layOut();

    // The archive lies outside the presets root and holds two presets of a bank "Pads".
    const auto archive = writeZip (juce::File (path ("../pads.zip")), { { "Pads/one.qzp", presetText() },
                                                                        { "Pads/two.qzp", presetText() } });
    const auto plan = tavric::planPresetImport (archive, presetsRoot());
    // Starts non-empty so the check below proves the callback ran with an empty message.
    juce::String error = "not done";
    ASSERT_TRUE (browser->getLibrary().startImport (archive, plan, false, [&error] (const juce::String& e) { error = e; }));
    ASSERT_TRUE (browser->getLibrary().waitForTask (60000));
    ASSERT_TRUE (browser->getLibrary().waitForScanAndApply (20000));
    EXPECT_EQ (error, "");

    const auto pads = browser->getLibrary().findBankRow ("Pads");
    ASSERT_GE (pads, 0);
    EXPECT_EQ (browser->bankList.getSelectedRow(), pads);
    EXPECT_EQ (browser->presetList->getModel()->getNumRows(), 2);
}

TEST_F (PresetBrowserListTest, TheSearchFindsEveryBankInAnyLetterCase)
{
    writePreset ("Keys/Soft Pad.qzp");
    writePreset ("Drums/pad hits.qzp");
    writePreset ("Bass/Deep.qzp");
    writePreset ("Leads/PADDED.qzp");
    layOut();

    // Bass alone shows one row; each search below must find presets of every bank, in any letter
    // case and with the spaces trimmed.
    browser->getLibrary().getSelection().bank = "Bass";
    browser->getLibrary().updateListsAndStatus();
    ASSERT_EQ (browser->presetList->getModel()->getNumRows(), 1);

    for (const auto* typed : { "pad", "PAD", "  pAd " })
    {
        search (typed);
        juce::StringArray names;

        // Collected and sorted, since only which names are found is checked, not their order.
        for (int row = 0; row < browser->presetList->getModel()->getNumRows(); ++row)
            names.add (browser->presetModel->getNameForRow (row));

        names.sort (true);
        EXPECT_EQ (names, juce::StringArray ({ "pad hits", "PADDED", "Soft Pad" })) << typed;
    }

    // A search of nothing but spaces acts as no search: Bass's one row again.
    search ("   ");
    EXPECT_EQ (browser->presetList->getModel()->getNumRows(), 1);
}

TEST_F (PresetBrowserListTest, ColumnsFitThePanelsPresetList)
{
    struct Case { int panelWidth, listWidth; std::array<int, 4> widths; };
    // In both cases the four widths sum to 30 less than the list width; narrowing the list by 90
    // takes 40 from NAME, 40 from TAGS and 10 from AUTHOR while RATING keeps 56.
    const Case cases[] = { { 850, 506, { 189, 56, 135, 96 } }, { 760, 416, { 149, 56, 95, 86 } } };

    for (const auto& c : cases)
    {
        layOut (c.panelWidth, 490);
        EXPECT_EQ (browser->presetList->getWidth(), c.listWidth);
        EXPECT_EQ (browser->getColumns().columnWidths, c.widths) << c.listWidth;
    }
}

TEST_F (PresetBrowserListTest, DraggingTheNameDividerStopsNameAtItsMinimum)
{
    layOut();
    const auto header = browser->getColumnHeaderBounds();
    auto& columns = browser->getColumns();
    // The header runs along the preset list's left edge just below the presets label, 506 wide and
    // 24 tall.
    ASSERT_EQ (header, juce::Rectangle<int> (browser->presetList->getX(), browser->presetsLabel.getBottom(), 506, 24));

    const auto at = [this] (int x, int y) { return mouseEventAt (*browser, { (float) x, (float) y }); };
    // The NAME/RATING divider: the header's x, plus NAME's start, plus NAME's width.
    const auto dividerX = header.getX() + columns.getColumnX (0) + columns.columnWidths[0];
    const auto y = header.getCentreY();

    // Over the divider the pointer shows a resize cursor; elsewhere the normal one.
    browser->mouseMove (at (dividerX + 3, y));
    EXPECT_EQ (browser->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
    browser->mouseMove (at (dividerX + 30, y));
    EXPECT_EQ (browser->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    browser->mouseMove (at (dividerX, header.getBottom() + 2));
    EXPECT_EQ (browser->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // A press on it, a drag to the left and on past NAME's minimum, a release.
    browser->mouseDown (at (dividerX + 2, y));
    EXPECT_EQ (browser->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
    EXPECT_EQ (browser->getLibrary().getSortColumn(), 0);
    EXPECT_TRUE (browser->getLibrary().isSortAscending());

    browser->mouseDrag (at (dividerX + 2 - 30, y));
    // Dragging 30 px left moves the width to the next column, 189 to 159 and 56 to 86, keeping the
    // total.
    EXPECT_EQ (columns.columnWidths[0], 159);
    EXPECT_EQ (columns.columnWidths[1], 86);

    browser->mouseDrag (at (dividerX - 400, y));
    // NAME stops at 140, so RATING gets only the 49 NAME could give, 56 + 49 = 105, and TAGS keeps
    // 135.
    EXPECT_EQ (columns.columnWidths[0], 140);
    EXPECT_EQ (columns.columnWidths[1], 105);
    EXPECT_EQ (columns.columnWidths[2], 135);

    browser->mouseUp (at (dividerX - 400, y));
    EXPECT_EQ (browser->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    // After the release a drag no longer resizes, and the panel stays open.
    browser->mouseDrag (at (dividerX, y));
    EXPECT_EQ (columns.columnWidths[0], 140);
    EXPECT_TRUE (browser->isVisible());
}

TEST_F (PresetBrowserListTest, TheRatingCaptionSortsAscendingThenDescending)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    writePreset ("Keys/c.qzp");
    // Ratings a 2, b 5, c 0, so ascending is c, a, b and descending b, a, c.
    tavric::writePresetMetadata (presetsRoot().getChildFile ("Keys/a.qzp"), { 2, {}, {} });
    tavric::writePresetMetadata (presetsRoot().getChildFile ("Keys/b.qzp"), { 5, {}, {} });
    tavric::writePresetMetadata (presetsRoot().getChildFile ("Keys/c.qzp"), { 0, {}, {} });
    layOut();
    browser->getLibrary().getSelection().bank = "Keys";
    browser->getLibrary().updateListsAndStatus();

    const auto header = browser->getColumnHeaderBounds();
    // 20 px into the RATING caption, on the header's centre line.
    const auto caption = mouseEventAt (*browser, { (float) (header.getX() + browser->getColumns().getColumnX (1) + 20),
                                                   (float) header.getCentreY() });
    const auto names = [this]
    {
        juce::StringArray list;
        for (int row = 0; row < browser->presetList->getModel()->getNumRows(); ++row)
            list.add (browser->presetModel->getNameForRow (row));
        return list;
    };

    browser->mouseDown (caption);
    EXPECT_EQ (browser->getLibrary().getSortColumn(), 1);
    EXPECT_TRUE (browser->getLibrary().isSortAscending());
    EXPECT_EQ (names(), juce::StringArray ({ "c", "a", "b" }));

    browser->mouseDown (caption);
    EXPECT_FALSE (browser->getLibrary().isSortAscending());
    EXPECT_EQ (names(), juce::StringArray ({ "b", "a", "c" }));

    // The star area does nothing (and leaves the panel open).
    EXPECT_FALSE (browser->headerMouseDown (mouseEventAt (*browser, { (float) header.getX() + 10, (float) header.getCentreY() })));
    browser->mouseDown (mouseEventAt (*browser, { (float) header.getX() + 10, (float) header.getCentreY() }));
    EXPECT_TRUE (browser->isVisible());
    EXPECT_EQ (browser->getLibrary().getSortColumn(), 1);
    EXPECT_FALSE (browser->getLibrary().isSortAscending());
}

TEST_F (PresetBrowserListTest, RowPressesLoadOnlyOnTheName)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    writePreset ("Keys/c.qzp");
    layOut();
    browser->getLibrary().getSelection().bank = "Keys";
    browser->getLibrary().updateListsAndStatus();

    const auto& columns = browser->getColumns();
    // 5 px inside each column's left edge.
    const auto tagsX = columns.getColumnX (PresetColumns::tags) + 5;
    const auto authorX = columns.getColumnX (PresetColumns::author) + 5;
    const auto nameX = columns.getColumnX (PresetColumns::name) + 5;

    // TAGS and AUTHOR make the preset current, unloaded.
    press (*presetRow (1), tagsX);
    // A TAGS press makes b current and selected in both the library and the list, without a load.
    EXPECT_EQ (currentName(), "b");
    EXPECT_EQ (browser->getLibrary().getSelectedPresetRow(), 1);
    EXPECT_EQ (browser->presetList->getSelectedRow(), 1);
    EXPECT_EQ (loads, 0);

    press (*presetRow (2), authorX);
    EXPECT_EQ (currentName(), "c");
    EXPECT_EQ (loads, 0);

    // NAME loads, once per press, also on the row already selected; the
    // second press of a double click does not load again.
    press (*presetRow (0), nameX);
    EXPECT_EQ (currentName(), "a");
    EXPECT_EQ (loads, 1);
    EXPECT_EQ (browser->presetList->getSelectedRow(), 0);

    // A second press on the row already selected loads again, but the second press of a double
    // click (clicks 2) does not.
    press (*presetRow (0), nameX);
    EXPECT_EQ (loads, 2);
    press (*presetRow (0), nameX, 2);
    EXPECT_EQ (loads, 2);

    // The star toggles the favourite and loads nothing.
    press (*presetRow (2), 12);
    // x 12 lies on the star at the row's left, which toggles the favourite without a load.
    EXPECT_TRUE (browser->getLibrary().getEntries()[(size_t) browser->getLibrary().getPresetRows()[2]].favourite);
    EXPECT_EQ (loads, 2);
}

TEST_F (PresetBrowserListTest, RatingDotPressesSetOrClearTheRating)
{
    struct Case { int rating; int dot; int expected; };   // dot -1: left of the first dot
    // Pressing the dot equal to the rating clears it to 0, any other dot sets that rating, and a
    // press left of the first dot clears it.
    const Case cases[] = { { 3, 3, 0 }, { 2, 3, 3 }, { 4, -1, 0 }, { 0, 5, 5 }, { 5, 1, 1 } };

    for (size_t i = 0; i < std::size (cases); ++i)
        tavric::writePresetMetadata (writePreset ("Keys/p" + juce::String ((int) i) + ".qzp"), { cases[i].rating, {}, {} });

    layOut();
    browser->getLibrary().getSelection().bank = "Keys";
    browser->getLibrary().updateListsAndStatus();

    const auto firstDot = browser->getColumns().getFirstDotX();

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto name = "p" + juce::String ((int) i);
        // Found by name, since the sort decides which row each preset takes.
        const auto row = rowOf (name);
        auto* hit = ratingHit (row);
        ASSERT_NE (hit, nullptr) << name;

        // The hit component takes only the RATING cell.
        const auto ratingX = browser->getColumns().getColumnX (PresetColumns::rating);
        // The hit component answers only inside the RATING cell, so presses elsewhere in the row
        // reach the row.
        EXPECT_TRUE (hit->hitTest (ratingX + 1, 10));
        EXPECT_FALSE (hit->hitTest (ratingX - 1, 10));
        EXPECT_FALSE (hit->hitTest (20, 10));

        // Dots lie 10 px apart: dot k is at firstDot + 10 * (k - 1), and +2 lands inside it; the
        // -1 case presses 2 px left of the first dot.
        const auto x = c.dot < 0 ? firstDot - 2 : firstDot + 10 * (c.dot - 1) + 2;
        press (*hit, x);

        const auto file = presetsRoot().getChildFile ("Keys/" + name + ".qzp");
        // The rating is checked both in the file and in the library's entry; the preset becomes
        // current but never loads.
        EXPECT_EQ (tavric::readPresetMetadata (file).rating, c.expected) << name;
        EXPECT_EQ (browser->getLibrary().getEntries()[(size_t) browser->getLibrary().getPresetRows()[(size_t) rowOf (name)]].rating, c.expected) << name;
        EXPECT_EQ (currentName(), name);
        EXPECT_EQ (loads, 0);
    }
}

TEST_F (PresetBrowserListTest, ARatingDragFollowsThePointerAndWritesOnceAtTheRelease)
{
    writePreset ("Keys/a.qzp");
    layOut();
    browser->getLibrary().getSelection().bank = "Keys";
    browser->getLibrary().updateListsAndStatus();

    auto* hit = ratingHit (0);
    ASSERT_NE (hit, nullptr);
    const auto dot = [this] (int k) { return (float) (browser->getColumns().getFirstDotX() + 10 * (k - 1) + 2); };
    const auto file = presetsRoot().getChildFile ("Keys/a.qzp");
    const auto before = file.getLastModificationTime();

    hit->mouseDown (mouseEventAt (*hit, { dot (1), 15.0f }));
    // Dragging from dot 1 to dot 4 updates the library's entry at once, but the file is not
    // written: its rating and modification time are unchanged.
    hit->mouseDrag (mouseEventAt (*hit, { dot (4), 15.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_EQ (browser->getLibrary().getEntries()[0].rating, 4);
    EXPECT_EQ (tavric::readPresetMetadata (file).rating, 0);
    EXPECT_EQ (file.getLastModificationTime(), before);

    // The drag went on across a rebuild of the rows (the hit component is reused).
    EXPECT_EQ (ratingHit (0), hit);
    hit->mouseUp (mouseEventAt (*hit, { dot (4), 15.0f }, {}));
    // The release writes the dragged rating to the file.
    EXPECT_EQ (tavric::readPresetMetadata (file).rating, 4);
}

TEST_F (PresetBrowserListTest, SidebarPressesChooseAndDoubleClicksUndoTheirFirstClick)
{
    writePreset ("Keys/Soft/a.qzp");
    writePreset ("Keys/Hard/b.qzp");
    writePreset ("Bass/c.qzp");
    layOut();
    browser->getLibrary().getSelection().bank = "Bass";
    browser->getLibrary().updateListsAndStatus();

    const auto keys = browser->getLibrary().findBankRow ("Keys");
    auto* keysRow = sidebarRow (true, keys);
    ASSERT_NE (keysRow, nullptr);

    // A right press does nothing.
    keysRow->mouseDown (mouseEventAt (*keysRow, juce::ModifierKeys::rightButtonModifier));
    // A right press leaves the bank as it was.
    EXPECT_EQ (browser->getLibrary().getShownBank(), "Bass");

    press (*keysRow, 20);
    EXPECT_EQ (browser->getLibrary().getShownBank(), "Keys");
    EXPECT_EQ (browser->bankList.getSelectedRow(), keys);
    // Keys holds the categories Soft and Hard.
    ASSERT_EQ (browser->categoryList->getModel()->getNumRows(), 2);

    // A category press filters, a second one on it clears the filter.
    auto* hard = sidebarRow (false, browser->getLibrary().findCategoryRow ("Hard"));
    ASSERT_NE (hard, nullptr);
    // A press filters to Hard, leaving one preset; a second press on it clears the filter and the
    // list's selection.
    press (*hard, 20);
    EXPECT_EQ (browser->getLibrary().getShownCategory(), "Hard");
    EXPECT_EQ (browser->categoryList->getSelectedRow(), browser->getLibrary().findCategoryRow ("Hard"));
    EXPECT_EQ (browser->presetList->getModel()->getNumRows(), 1);
    press (*hard, 20);
    EXPECT_EQ (browser->getLibrary().getShownCategory(), "");
    EXPECT_EQ (browser->categoryList->getSelectedRow(), -1);

    // A double click on a bank: its first press chose it, the double click
    // takes that back (the rename it then opens belongs to the inline editors).
    auto* bass = sidebarRow (true, browser->getLibrary().findBankRow ("Bass"));
    ASSERT_NE (bass, nullptr);
    // The first press chooses Bass; the second press of the double click and the double click
    // itself take that back to Keys.
    bass->mouseDown (mouseEventAt (*bass, juce::ModifierKeys::leftButtonModifier, 1));
    EXPECT_EQ (browser->getLibrary().getShownBank(), "Bass");
    bass->mouseDown (mouseEventAt (*bass, juce::ModifierKeys::leftButtonModifier, 2));
    bass->mouseDoubleClick (mouseEventAt (*bass, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (browser->getLibrary().getShownBank(), "Keys");
}

TEST_F (PresetBrowserListTest, StaleRowIndicesAreIgnored)
{
    for (int i = 0; i < 4; ++i)
        writePreset ("Keys/Cat" + juce::String (i) + "/p" + juce::String (i) + ".qzp");

    layOut();
    browser->getLibrary().getSelection().bank = "Keys";
    browser->getLibrary().updateListsAndStatus();

    // Indices past the lists: categories are rows 0..3, so 4 is stale, bank row 9 does not exist,
    // and preset rows are 0..3.
    PresetBrowser::SidebarRow staleCategory (*browser, false, 4);
    PresetBrowser::SidebarRow staleBank (*browser, true, 9);
    PresetBrowser::PresetRatingHitComponent staleRating (*browser, 4);
    staleRating.setBounds (0, 0, 506, 30);

    press (staleCategory, 10);
    press (staleBank, 10);
    staleCategory.mouseDoubleClick (mouseEventAt (staleCategory));
    staleBank.mouseDoubleClick (mouseEventAt (staleBank));
    EXPECT_FALSE (staleRating.hitTest (browser->getColumns().getFirstDotX() + 2, 10));
    // The stale rating hit component takes no hit, and presses on it change nothing.
    press (staleRating, browser->getColumns().getFirstDotX() + 2);

    const auto e = mouseEventAt (*browser->presetList, { 100.0f, 10.0f });
    // The preset model is also given out-of-range and -1 rows for clicks, double clicks and
    // Return.
    browser->presetModel->listBoxItemClicked (4, e);
    browser->presetModel->listBoxItemClicked (-1, e);
    browser->presetModel->listBoxItemDoubleClicked (7, e);
    browser->presetModel->returnKeyPressed (4);

    // Nothing changed: no filter, Keys still shown, no current preset, no load.
    EXPECT_EQ (browser->getLibrary().getShownCategory(), "");
    EXPECT_EQ (browser->getLibrary().getShownBank(), "Keys");
    EXPECT_EQ (browser->getCurrentPresetPath(), "");
    EXPECT_EQ (loads, 0);

    // Painting a stale row draws nothing.
    for (auto* m : { (juce::ListBoxModel*) browser->presetModel.get(), (juce::ListBoxModel*) browser->categoryModel.get(),
                     (juce::ListBoxModel*) browser->bankModel.get() })
        EXPECT_EQ (countInk (paintedRow ([m] (juce::Graphics& g) { m->paintListBoxItem (40, g, 506, 30, true); }),
                             juce::Colours::white), 0);
}

TEST_F (PresetBrowserListTest, PresetRowsPaintTheirStripeSelectionAndStars)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    layOut();
    browser->getLibrary().getSelection().bank = "Keys";
    browser->getLibrary().updateListsAndStatus();

    // b is a favourite: a filled star in the gold colour; a's star only outlined.
    press (*presetRow (1), 12);
    ASSERT_TRUE (browser->getLibrary().getEntries()[(size_t) browser->getLibrary().getPresetRows()[1]].favourite);

    const auto paintRow = [this] (int row, bool selected)
    {
        return paintedRow ([this, row, selected] (juce::Graphics& g) { browser->paintPresetRow (g, row, 506, 30, selected); });
    };

    // Row 0 is an even row, row 1 an odd one, and row 0 is also painted selected.
    const auto even = paintRow (0, false), odd = paintRow (1, false), selected = paintRow (0, true);
    EXPECT_TRUE (pixelIs (odd, 14, 14, juce::Colour (0xffd49b28)));
    EXPECT_FALSE (pixelIs (even, 14, 14, juce::Colour (0xffd49b28), 40));


    // An empty spot of each row (inside the rounded fill, no text there).
    const auto spot = juce::Point<int> (PresetColumns::starWidth + 189 + 56 + 60, 4);
    EXPECT_TRUE (pixelIs (even, spot.x, spot.y, juce::Colours::white));
    // Odd rows lay the stripe colour over the background; a selected row fills with the accent
    // colour.
    EXPECT_TRUE (pixelIs (odd, spot.x, spot.y, juce::Colours::white.overlaidWith (juce::Colour (0x8ceeeeee))));
    EXPECT_TRUE (pixelIs (selected, spot.x, spot.y, juce::Colour (0xffd8ded8)));
    EXPECT_EQ (browser->getTheme().stripe, juce::Colour (0x8ceeeeee));
    EXPECT_EQ (browser->getTheme().accent, juce::Colour (0xffd8ded8));

    // Rating dots: set ones filled in the text colour.
    tavric::writePresetMetadata (presetsRoot().getChildFile ("Keys/a.qzp"), { 2, {}, {} });
    // The rescan brings the rating written to the file into the library.
    rescan();
    const auto rated = paintRow (0, false);
    const auto firstDot = browser->getColumns().getFirstDotX();
    // Dots begin at firstDot, firstDot + 10 and firstDot + 20; rating 2 fills the first two, and
    // the third stays white inside.
    EXPECT_TRUE (pixelIs (rated, firstDot + 2, 14, browser->getTheme().text, 40));
    EXPECT_TRUE (pixelIs (rated, firstDot + 12, 14, browser->getTheme().text, 40));
    EXPECT_TRUE (pixelIs (rated, firstDot + 22, 14, juce::Colours::white));    // the third dot's inside stays clear
}

TEST_F (PresetBrowserListTest, EastAsianNamesTagsAndAuthorsDrawAsLetters)
{
    // Two presets per script, each with its name as its tags and author, in a
    // bank and a category of that name: boxes would make each pair alike.
    for (const auto& names : eastAsianNames())
    {
        SCOPED_TRACE (names.language);

        for (const auto& name : { names.first, names.second })
        {
            // The bank, category and file all take the name, and so do the tags and author, so
            // every column and sidebar row shows it.
            const auto file = writePreset (name + "/" + name + "/" + name + ".qzp");
            tavric::writePresetMetadata (file, { 0, name, name });
        }
    }

    layOut();
    rescan();

    for (const auto& names : eastAsianNames())
    {
        SCOPED_TRACE (names.language);
        // Finds a row by path, shadowing the fixture's rowOf, which matches by name.
        const auto rowOf = [this] (const juce::String& name)
        {
            return browser->findPresetRowOfPath (path (name + "/" + name + "/" + name + ".qzp"));
        };

        // "All Presets" puts presets of every bank into the list.
        browser->getLibrary().getSelection().bank = "All Presets";
        browser->getLibrary().updateListsAndStatus();
        const int first = rowOf (names.first), second = rowOf (names.second);
        ASSERT_GE (first, 0);
        ASSERT_GE (second, 0);

        const auto& columns = browser->getColumns();
        const auto cellOf = [this, &columns] (int row, int column)
        {
            const auto whole = paintedRow ([this, row] (juce::Graphics& g) { browser->paintPresetRow (g, row, 506, 30, false); });
            return whole.getClippedImage ({ columns.getColumnX (column), 0, columns.columnWidths[(size_t) column], 30 });
        };

        for (const int column : { PresetColumns::name, PresetColumns::tags, PresetColumns::author })
            EXPECT_TRUE (drawnAsGlyphs (cellOf (first, column), cellOf (second, column), juce::Colours::white)) << column;

        const auto sidebarRow = [this] (const juce::String& name, bool isBankList)
        {
            // A sidebar row of the bank or category list, 137 wide, for each name.
            return paintedRow ([this, name, isBankList] (juce::Graphics& g)
                               { browser->paintSidebarRow (g, { name, 1, {}, false }, "1", 137, 30, false, false, isBankList); },
                               137);
        };

        EXPECT_TRUE (drawnAsGlyphs (sidebarRow (names.first, true), sidebarRow (names.second, true), juce::Colours::white));
        EXPECT_TRUE (drawnAsGlyphs (sidebarRow (names.first, false), sidebarRow (names.second, false), juce::Colours::white));
    }
}

TEST_F (PresetBrowserListTest, APhotoTileStaysPlainUntilItsPhotoArrives)
{
    writePreset ("Keys/a.qzp");
    writeBytes (presetsRoot().getChildFile ("Keys/bank.png"), pngBytes (64, 64, juce::Colours::red));

    const auto tile = [this] (const tavric::SidebarItem& item)
    {
        return paintedRow ([this, &item] (juce::Graphics& g) { browser->paintPhotoBankRow (g, item, 131, 60, false); },
                           131, 60, juce::Colours::white);
    };

    // A photo tile whose picture the worker has not decoded yet: plain grey,
    // no red anywhere.
    const tavric::SidebarItem waiting { "Keys", 1, {}, true };
    // Before any scan, a tile flagged as a photo but with no image paints a plain grey: red and
    // green within 12 of each other.
    const auto plain = tile (waiting);
    const auto before = plain.getPixelAt (65, 20);
    EXPECT_LT (std::abs ((int) before.getRed() - (int) before.getGreen()), 12);

    // The scan queues the folder; once the worker has it, the row holds the
    // photo, is 60 px tall and the tile shows the picture.
    layOut();
    // The scan queues the folder's picture; this waits until the decoded photo is applied.
    ASSERT_TRUE (browser->getLibrary().waitForPhotosAndApply (20000));
    const auto keys = browser->getLibrary().findBankRow ("Keys");
    ASSERT_GE (keys, 0);
    ASSERT_TRUE (browser->getLibrary().getBankRows()[(size_t) keys].photo.isValid());
    // A row with a photo is 60 px tall.
    EXPECT_EQ (browser->bankList.getRowComponent (keys)->getHeight(), 60);

    const auto shown = tile (browser->getLibrary().getBankRows()[(size_t) keys]);
    const auto after = shown.getPixelAt (65, 20);
    EXPECT_GT ((int) after.getRed(), (int) after.getGreen() + 100);

    // And the same when the picture was pushed out: the painter asks the worker.
    const auto fromWorker = tile (waiting);
    // The waiting item carries no image, yet the tile now paints red, so the painter takes the
    // picture from the worker.
    EXPECT_GT ((int) fromWorker.getPixelAt (65, 20).getRed(), (int) fromWorker.getPixelAt (65, 20).getGreen() + 100);

    // The name in white and the count badge lie over it.
    const tavric::SidebarItem nameless { {}, 1, browser->getLibrary().getBankRows()[(size_t) keys].photo, true };
    // The same photo with no name: pixels that differ in the band 9..110 x 31..56 are the name's
    // ink.
    const auto withoutName = tile (nameless);
    int nameInk = 0;

    for (int y = 31; y < 56; ++y)
        for (int x = 9; x < 110; ++x)
            nameInk += shown.getPixelAt (x, y) != withoutName.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (nameInk, 10);
    // The badge sits 38 px from the right edge: x 95 is under it and dark, x 89 beside it and
    // still red.
    EXPECT_LT ((int) shown.getPixelAt (131 - 38 + 2, 16).getRed(), 120);     // under the badge
    EXPECT_GT ((int) shown.getPixelAt (131 - 38 - 4, 16).getRed(), 180);     // beside it
}

TEST_F (PresetBrowserListTest, TheColumnHeaderPaintsItsBandDividersAndSortArrow)
{
    layOut();
    const auto header = browser->getColumnHeaderBounds();
    const auto paintHeader = [this]
    {
        return paintToImage (960, 530, [this] (juce::Graphics& g) { browser->paintColumnHeader (g); }, juce::Colours::white);
    };


    const auto ascending = paintHeader();
    // NAME is the default sort, ascending, so sorting by it again makes it descending.
    browser->getLibrary().sortByColumn (0);   // NAME again: descending
    const auto descending = paintHeader();
    ASSERT_FALSE (browser->getLibrary().isSortAscending());

    // The arrow sits at the right end of the NAME caption and points the other way.
    const auto& columns = browser->getColumns();
    const auto u = columns.columnWidths[0] - 5, m = 14;
    // A strip 6 px wide and 24 tall, from 15 to 9 px before NAME's right edge, where the arrow is
    // drawn; everything above the header must be identical.
    const juce::Rectangle<int> arrow (header.getX() + columns.getColumnX (0) + u - m + 4, header.getY(), m - 8, 24);
    EXPECT_FALSE (imagesMatch (ascending.getClippedImage (arrow), descending.getClippedImage (arrow), 8));
    EXPECT_TRUE (imagesMatch (ascending.getClippedImage ({ 0, 0, 960, header.getY() }),
                              descending.getClippedImage ({ 0, 0, 960, header.getY() }), 0));

    const auto& theme = browser->getTheme();
    // The RATING/TAGS divider is the separator over the header background; 3 px left of it is
    // plain header background.
    const auto dividerX = header.getX() + columns.getColumnX (1) + columns.columnWidths[1];
    EXPECT_TRUE (pixelIs (ascending, dividerX, header.getY() + 12, juce::Colours::white.overlaidWith (theme.headerBackground)
                                                                                        .overlaidWith (theme.separator)));
    EXPECT_TRUE (pixelIs (ascending, dividerX - 3, header.getY() + 2, juce::Colours::white.overlaidWith (theme.headerBackground)));
    EXPECT_GT (countInk (ascending, juce::Colours::white.overlaidWith (theme.headerBackground), 24,
                         { header.getX() + columns.getColumnX (1) + 6, header.getY(), 40, 24 }), 10);   // "RATING"
}

TEST_F (PresetBrowserListTest, TheSelectedPresetRowIsScrolledIntoViewButARebuildLeavesTheListWhereItIs)
{
    for (int i = 0; i < 40; ++i)
        writePreset ("Keys/p" + juce::String (i).paddedLeft ('0', 2) + ".qzp");

    layOut();
    browser->getLibrary().getSelection().bank = "Keys";
    browser->getLibrary().updateListsAndStatus();
    auto& view = *browser->presetList->getViewport();
    ASSERT_EQ (view.getViewPositionY(), 0);

    // Made current far down the list: scrolled to, and loaded once.
    browser->getLibrary().activatePresetRow (35);
    EXPECT_EQ (loads, 1);
    EXPECT_EQ (browser->presetList->getSelectedRow(), 35);
    EXPECT_GT (view.getViewPositionY(), 0);
    EXPECT_LE (view.getViewPositionY(), 35 * 30);
    EXPECT_GE (view.getViewPositionY() + view.getViewHeight(), 36 * 30);

    // The user scrolls back up; a rebuild keeps the view and the selection.
    view.setViewPosition (0, 0);
    // A rebuild keeps the scroll position the user chose and keeps the selection.
    browser->getLibrary().updateListsAndStatus();
    EXPECT_EQ (view.getViewPositionY(), 0);
    EXPECT_EQ (browser->presetList->getSelectedRow(), 35);
}

TEST_F (PresetBrowserListTest, ASelectedPhotoTileIsOutlinedInTheThemesWay)
{
    layOut();
    juce::Image photo (juce::Image::RGB, 40, 40, true);
    photo.clear (photo.getBounds(), juce::Colours::red);
    // A red 40 x 40 photo, so the outline is told apart from the picture.
    const tavric::SidebarItem item { "Keys", 3, photo, true };

    const auto outline = [this, &item] (bool selected)
    {
        // y 3 lies on the tile's top edge, where the outline runs.
        return paintedRow ([this, &item, selected] (juce::Graphics& g) { browser->paintPhotoBankRow (g, item, 131, 60, selected); },
                           131, 60, juce::Colours::white).getPixelAt (65, 3);
    };

    // Light: the text colour; dark: white; unselected: a faint dark line over the photo.
    EXPECT_TRUE (coloursMatch (outline (true), juce::Colour (0xff202020), 8)) << outline (true).toDisplayString (true);
    // Unselected, the red photo still shows through the faint line.
    EXPECT_GT ((int) outline (false).getRed(), 150);

    // Dark mode is switched by the panel's own button, and the selected outline turns white.
    browser->darkModeButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return browser->isDarkMode(); }));
    EXPECT_TRUE (coloursMatch (outline (true), juce::Colours::white, 8)) << outline (true).toDisplayString (true);
}
}
