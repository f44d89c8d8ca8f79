// The browser's three lists: their models and row components, keys, the
// painting of rows and of the column header, and the header's mouse.

#include "PresetBrowserListParts.h"

#include "presets/PresetText.h"
#include "toolkit/TavricFonts.h"

#include <algorithm>
#include <iterator>

namespace tavric
{
namespace
{
    // Names, tags and authors come from the user's files: text the embedded
    // face cannot draw (Japanese, say) goes to an installed face that can.
    void drawName (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<int> area)
    {
        g.setFont (fontForText (font, text));
        g.drawText (text, area, juce::Justification::centredLeft, true);
    }

    bool isListed (int row, size_t count) noexcept  { return row >= 0 && (size_t) row < count; }


    // A single press on a bank or category row: right presses and the later
    // presses of a double click do nothing here. The open edits are committed
    // first (a new folder's name too: the user typed it), which may rebuild
    // the rows, so the press goes to the row of the name it landed on.
    void sidebarPress (PresetBrowser& browser, bool isBank, int row, const juce::MouseEvent& e)
    {
        if (e.mods.isRightButtonDown() || e.getNumberOfClicks() > 1)
            return;

        const auto& rows = isBank ? browser.getLibrary().getBankRows() : browser.getLibrary().getCategoryRows();

        if (! isListed (row, rows.size()))
            return;

        const auto name = rows[(size_t) row].name;
        browser.commitOpenFieldEdits();

        auto& library = browser.getLibrary();
        const auto now = isBank ? library.findBankRow (name) : library.findCategoryRow (name);

        if (now >= 0)
            browser.endOpenEdits();

        library.sidebarRowClicked (isBank, now);
    }

    // The preset list shows the selected preset row (scrolled into view when
    // asked), then the parts that depend on the selection follow.
    void showSelectedPresetRow (PresetBrowser& browser, bool scrollIntoView)
    {
        auto& list = *browser.presetList;
        const auto row = browser.getLibrary().getSelectedPresetRow();

        if (isListed (row, browser.getLibrary().getPresetRows().size()))
        {
            list.selectRow (row);

            if (scrollIntoView)
                list.scrollToEnsureRowIsOnscreen (row);
        }
        else
        {
            list.deselectAllRows();
        }

        browser.updateRenameEditorBounds();
        browser.updatePhotoButton();
        browser.updateActionButtons();
    }

    // A double click undoes its first click's change of selection, then opens
    // the rename over the row that names the same folder.
    void sidebarDoubleClick (PresetBrowser& browser, bool isBank, int row)
    {
        const auto& rows = isBank ? browser.getLibrary().getBankRows() : browser.getLibrary().getCategoryRows();

        if (! isListed (row, rows.size()))
            return;

        const auto name = rows[(size_t) row].name;

        // Taking the first click back may choose a row out of view; the
        // lists stay where they are, so the row under the pointer (and the
        // rename opened over it) does not scroll away.
        auto& bankView = browser.bankList.getViewport();
        auto* categoryView = browser.categoryList->getViewport();
        const auto bankY = bankView.getViewPositionY();
        const auto categoryY = categoryView != nullptr ? categoryView->getViewPositionY() : 0;

        const bool rename = browser.getLibrary().sidebarRowDoubleClicked (isBank, row);

        bankView.setViewPosition (bankView.getViewPositionX(), bankY);

        if (categoryView != nullptr)
            categoryView->setViewPosition (categoryView->getViewPositionX(), categoryY);

        if (! rename)
            return;

        const auto now = isBank ? browser.getLibrary().findBankRow (name) : browser.getLibrary().findCategoryRow (name);

        if (now >= 0)
            browser.startFolderRename (isBank, now);
    }
}

//==============================================================================
int PresetBrowser::BankModel::getNumRows()  { return (int) browser.getLibrary().getBankRows().size(); }

void PresetBrowser::BankModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto& rows = browser.getLibrary().getBankRows();

    if (! isListed (row, rows.size()))
        return;

    const auto& item = rows[(size_t) row];

    if (item.hasPhoto)
        browser.paintPhotoBankRow (g, item, width, height, selected);
    else
        browser.paintSidebarRow (g, item, juce::String (item.count), width, height, selected, isPseudoBank (item.name), true);
}

juce::Component* PresetBrowser::BankModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (auto* reused = dynamic_cast<SidebarRow*> (existing); reused != nullptr && reused->isBank)
    {
        reused->row = row;
        return reused;
    }

    return new SidebarRow (browser, true, row);
}

juce::String PresetBrowser::BankModel::getNameForRow (int row)
{
    const auto& rows = browser.getLibrary().getBankRows();
    return isListed (row, rows.size()) ? rows[(size_t) row].name : juce::String();
}

void PresetBrowser::BankModel::listBoxItemClicked (int row, const juce::MouseEvent& e)    { sidebarPress (browser, true, row, e); }
void PresetBrowser::BankModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&) { sidebarDoubleClick (browser, true, row); }

void PresetBrowser::BankModel::listWasScrolled()
{
    browser.sidebarListScrolled (true, browser.bankList.getViewport().getViewPositionY());
}

//==============================================================================
int PresetBrowser::CategoryModel::getNumRows()  { return (int) browser.getLibrary().getCategoryRows().size(); }

void PresetBrowser::CategoryModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto& rows = browser.getLibrary().getCategoryRows();

    if (isListed (row, rows.size()))
        browser.paintSidebarRow (g, rows[(size_t) row], juce::String (rows[(size_t) row].count),
                                 width, height, selected, false, false);
}

juce::Component* PresetBrowser::CategoryModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (auto* reused = dynamic_cast<SidebarRow*> (existing); reused != nullptr && ! reused->isBank)
    {
        reused->row = row;
        return reused;
    }

    delete existing;
    return new SidebarRow (browser, false, row);
}

juce::String PresetBrowser::CategoryModel::getNameForRow (int row)
{
    const auto& rows = browser.getLibrary().getCategoryRows();
    return isListed (row, rows.size()) ? rows[(size_t) row].name : juce::String();
}

void PresetBrowser::CategoryModel::listBoxItemClicked (int row, const juce::MouseEvent& e)    { sidebarPress (browser, false, row, e); }
void PresetBrowser::CategoryModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&) { sidebarDoubleClick (browser, false, row); }

void PresetBrowser::CategoryModel::listWasScrolled()
{
    if (auto* list = browser.categoryList.get())
        if (auto* view = list->getViewport())
            browser.sidebarListScrolled (false, view->getViewPositionY());
}

//==============================================================================
int PresetBrowser::PresetModel::getNumRows()  { return (int) browser.getLibrary().getPresetRows().size(); }

void PresetBrowser::PresetModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    browser.paintPresetRow (g, row, width, height, selected);
}

juce::Component* PresetBrowser::PresetModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (auto* reused = dynamic_cast<PresetRatingHitComponent*> (existing))
    {
        reused->row = row;
        return reused;
    }

    delete existing;
    return new PresetRatingHitComponent (browser, row);
}

juce::String PresetBrowser::PresetModel::getNameForRow (int row)
{
    const auto& rows = browser.getLibrary().getPresetRows();
    const auto& entries = browser.getLibrary().getEntries();

    if (! isListed (row, rows.size()) || ! isListed (rows[(size_t) row], entries.size()))
        return {};

    return entries[(size_t) rows[(size_t) row]].name;
}

void PresetBrowser::PresetModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // The second press of a double click would load the preset again (the
    // first one did); the double click itself opens the cell editor.
    if (e.getNumberOfClicks() > 1 && e.x >= PresetColumns::starWidth)
        return;

    // An open cell edit is written before the press acts (the field's focus
    // loss would come only afterwards); the write may rebuild the rows, so
    // the pressed preset is found again by its path.
    if (browser.isCellEditOpen())
    {
        const auto& rows = browser.getLibrary().getPresetRows();
        const auto& entries = browser.getLibrary().getEntries();

        if (! isListed (row, rows.size()) || ! isListed (rows[(size_t) row], entries.size()))
            return;

        const auto path = entries[(size_t) rows[(size_t) row]].path;
        browser.endCellEdit (true);
        row = browser.findPresetRowOfPath (path);

        if (row < 0)
            return;
    }

    browser.presetRowClicked (row, e.x);
}

void PresetBrowser::PresetModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent& e)
{
    if (! isListed (row, browser.getLibrary().getPresetRows().size()))
        return;

    const auto column = browser.getColumns().getColumnAt (e.x);

    if (column == PresetColumns::name || column == PresetColumns::tags || column == PresetColumns::author)
        browser.startCellEdit (row, column);
}

void PresetBrowser::PresetModel::returnKeyPressed (int row)
{
    browser.getLibrary().activatePresetRow (row);
}

//==============================================================================
void PresetBrowser::SidebarRow::mouseDown (const juce::MouseEvent& e)
{
    if (isBank)
        browser.bankList.grabKeyboardFocus();

    sidebarPress (browser, isBank, row, e);
}

void PresetBrowser::SidebarRow::mouseDoubleClick (const juce::MouseEvent&)
{
    sidebarDoubleClick (browser, isBank, row);
}

//==============================================================================
bool PresetBrowser::PresetListBox::keyPressed (const juce::KeyPress& key)
{
    const auto before = getSelectedRow();
    const juce::Component::SafePointer<PresetListBox> self (this);

    if (! juce::ListBox::keyPressed (key))
        return false;

    // Return loaded through the model, and a load may take the panel away.
    if (self == nullptr)
        return true;

    const auto after = getSelectedRow();

    // A move loads the preset it landed on.
    if (after >= 0 && after != before)
        browser.getLibrary().activatePresetRow (after);

    return true;
}

void PresetBrowserFocusMarkedList::paintOverChildren (juce::Graphics& g)
{
    juce::ListBox::paintOverChildren (g);

    if (hasKeyboardFocus (true))
        paintListFocusMark (g, getLocalBounds(), browser.getTheme().editorFocus);
}

//==============================================================================
bool PresetBrowser::PresetRatingHitComponent::hitTest (int x, int)
{
    return isListed (row, browser.getLibrary().getPresetRows().size())
        && browser.getColumns().getColumnAt (x) == PresetColumns::rating;
}

void PresetBrowser::PresetRatingHitComponent::mouseDown (const juce::MouseEvent& e)  { browser.ratingMouseDown (row, e.x); }
void PresetBrowser::PresetRatingHitComponent::mouseDrag (const juce::MouseEvent& e)  { browser.dragRating (e.x); }
void PresetBrowser::PresetRatingHitComponent::mouseUp (const juce::MouseEvent&)      { browser.endRatingEdit(); }

//==============================================================================
bool PresetBrowserCategoryList::keyPressed (const juce::KeyPress& key)
{
    const auto& rows = browser.getLibrary().getCategoryRows();
    const auto row = rowChosenByListKey (key, getSelectedRow(), (int) rows.size());

    if (row < 0)
        return false;

    selectRow (row);

    // As a bank chosen by key: a double click cannot undo it, and a chosen
    // category stays chosen (a click on it would clear the filter).
    browser.getLibrary().forgetSidebarClick();
    browser.getLibrary().getSelection().category = rows[(size_t) row].name;
    browser.getLibrary().updateListsAndStatus();
    return true;
}

//==============================================================================
void PresetBrowser::setUpLists()
{
    bankModel = std::make_unique<BankModel> (*this);
    categoryModel = std::make_unique<CategoryModel> (*this);
    presetModel = std::make_unique<PresetModel> (*this);
    categoryList = std::make_unique<PresetBrowserCategoryList> (*this);
    presetList = std::make_unique<PresetListBox> (*this);

    addAndMakeVisible (bankList);
    bankList.setModel (bankModel.get());
    bankList.updateContent();
    bankList.setDefaultRowHeight (30);
    bankList.layoutRows();

    bankList.rowHeight = [this] (int row)
    {
        const auto& rows = library.getBankRows();
        return isListed (row, rows.size()) && rows[(size_t) row].hasPhoto ? 60 : 30;
    };

    bankList.rowSelected = [this] (int row) { library.bankRowChosenByKey (row); };
    bankList.focusMarkColour = [this] { return theme.editorFocus; };

    for (auto* list : { categoryList.get(), static_cast<juce::ListBox*> (presetList.get()) })
        addAndMakeVisible (*list);

    categoryList->setModel (categoryModel.get());
    presetList->setModel (presetModel.get());

    for (auto* list : { categoryList.get(), static_cast<juce::ListBox*> (presetList.get()) })
    {
        list->setRowHeight (30);
        list->updateContent();
        list->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        list->setOutlineThickness (0);
    }
}

void PresetBrowser::listsChanged()
{
    refreshLists();
    repaint();
}

void PresetBrowser::refreshLists()
{
    bankList.updateContent();
    bankList.selectRow (library.findBankRow (library.getShownBank()));

    categoryList->updateContent();

    if (const auto row = library.findCategoryRow (library.getShownCategory()); row >= 0)
        categoryList->selectRow (row);
    else
        categoryList->deselectAllRows();

    categoryList->repaint();
    presetList->updateContent();
    presetList->repaint();

    // A rebuild scrolls only to a row newly selected: a list the user
    // scrolled stays where it is when a photo arrives or a star changes.
    showSelectedPresetRow (*this, false);
}

void PresetBrowser::selectedPresetRowChanged()
{
    if (presetList != nullptr)
        showSelectedPresetRow (*this, true);
}

//==============================================================================
void PresetBrowser::paintSidebarRow (juce::Graphics& g, const SidebarItem& item, const juce::String& countText,
                                     int width, int height, bool selected, bool withIcon, bool isBankList)
{
    const auto w = (float) width, h = (float) height;

    if (selected)
    {
        g.setColour (theme.accent);
        g.fillRoundedRectangle (1.0f, 2.0f, w - 2.0f, h - 4.0f, 5.0f);
    }

    int textX = 9;

    if (withIcon)
    {
        const auto iconColour = selected ? theme.text : theme.editorFocus;
        const auto iy = (height - 12) / 2;

        if (item.name == presetNames::favorites)
        {
            paintStar (g, { 8.0f, (float) iy, 12.0f, 12.0f }, true);
        }
        else
        {
            g.setColour (iconColour);

            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    g.fillRoundedRectangle ((float) (9 + 6 * j), (float) (iy + 1 + 6 * i), 4.0f, 4.0f, 1.0f);
        }

        textX = 27;
    }

    const auto renamedHere = isRenameOpen() && renameIsBank == isBankList
                          && item.name == (isBankList ? renameTarget.bank : renameTarget.category);

    if (! renamedHere)
    {
        g.setColour (theme.text);
        drawName (g, item.name, makeOpenSansFont (13.0f, selected), juce::Rectangle<int> (textX, 0, width - textX - 35, height));
    }

    if (countText.isNotEmpty())
    {
        g.setColour (theme.dim);
        g.setFont (makeOpenSansFont (11.0f, false));
        g.drawText (countText, juce::Rectangle<int> (width - 42, 0, 32, height), juce::Justification::centredRight, true);
    }
}

void PresetBrowser::paintPhotoBankRow (juce::Graphics& g, const SidebarItem& item, int width, int height, bool selected)
{
    const auto w = (float) width, h = (float) height;
    const juce::Rectangle<float> tile (1.0f, 2.0f, w - 2.0f, h - 4.0f);

    // The photo the row has, else what the worker holds now; while it is
    // decoded (again) the tile stays plain.
    const auto photo = item.photo.isValid() ? item.photo : library.requestBankPhoto (item.name);

    {
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (tile, 5.0f);
        g.reduceClipRegion (clip);

        if (photo.isValid())
        {
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (photo, tile, juce::RectanglePlacement (juce::RectanglePlacement::centred
                                                                | juce::RectanglePlacement::fillDestination));
        }
        else
        {
            g.setColour (theme.headerBackground);
            g.fillRect (tile);
        }

        g.setGradientFill (juce::ColourGradient (juce::Colour::fromRGBA (0, 0, 0, 13), 0.0f, 8.0f,
                                                 juce::Colour::fromRGBA (0, 0, 0, 217), 0.0f, h, false));
        g.fillRect (tile);
    }

    if (selected)
    {
        g.setColour (darkMode ? juce::Colours::white : theme.text);
        g.drawRoundedRectangle (2.0f, 3.0f, w - 4.0f, h - 6.0f, 5.0f, 2.0f);
    }
    else
    {
        g.setColour (juce::Colour::fromRGBA (0, 0, 0, 56));
        g.drawRoundedRectangle (1.5f, 2.5f, w - 3.0f, h - 5.0f, 5.0f, 1.0f);
    }

    if (! (isRenameOpen() && renameIsBank && item.name == renameTarget.bank))
    {
        g.setColour (juce::Colours::white);
        drawName (g, item.name, makeOpenSansFont (13.0f, selected), juce::Rectangle<int> (9, 31, width - 18, height - 30));
    }

    const juce::Rectangle<float> badge (w - 38.0f, 7.0f, 28.0f, 18.0f);
    g.setColour (juce::Colour::fromRGBA (0, 0, 0, 153));
    g.fillRoundedRectangle (badge, 4.0f);
    g.setColour (juce::Colour::fromRGBA (255, 255, 255, 230));
    g.setFont (makeOpenSansFont (11.0f, false));
    g.drawText (juce::String (item.count), badge, juce::Justification::centred, false);
}

void PresetBrowser::paintPresetRow (juce::Graphics& g, int row, int width, int height, bool selected)
{
    const auto& rows = library.getPresetRows();
    const auto& all = library.getEntries();

    if (! isListed (row, rows.size()) || ! isListed (rows[(size_t) row], all.size()))
        return;

    const auto& entry = all[(size_t) rows[(size_t) row]];
    const auto w = (float) width, h = (float) height;

    if (selected || row % 2 == 1)
    {
        g.setColour (selected ? theme.accent : theme.stripe);
        g.fillRoundedRectangle (1.0f, 2.0f, w - 2.0f, h - 4.0f, 5.0f);
    }

    paintStar (g, { 8.0f, 8.0f, 12.0f, 12.0f }, entry.favourite);

    const auto& cols = getColumns();
    const auto cell = [&] (int column)
    {
        return juce::Rectangle<int> (cols.getColumnX (column) + 6, 0,
                                     juce::jmax (cols.widths[(size_t) column] - 12, 0), height);
    };

    g.setColour (theme.text);
    drawName (g, entry.name, makeOpenSansFont (13.0f, selected), cell (PresetColumns::name));

    const auto e = (float) cols.getFirstDotX();
    const auto y = (float) (height / 2) - 2.5f;
    const auto rating = juce::jlimit (0, 5, entry.rating);

    for (int k = 0; k < 5; ++k)
    {
        const juce::Rectangle<float> dot (e + 10.0f * (float) k, y, 5.0f, 5.0f);

        if (k < rating)
        {
            g.setColour (theme.text);
            g.fillEllipse (dot);
        }
        else
        {
            g.setColour (theme.dim.withAlpha ((juce::uint8) 115));
            g.drawEllipse (dot, 1.0f);
        }
    }

    g.setColour (theme.text);
    drawName (g, entry.tags, makeOpenSansFont (12.0f, false), cell (PresetColumns::tags));
    drawName (g, entry.author, makeOpenSansFont (12.0f, false), cell (PresetColumns::author));
}

void PresetBrowser::paintStar (juce::Graphics& g, juce::Rectangle<float> area, bool filled) const
{
    const auto centre = area.getCentre();
    const auto outer = area.getWidth() / 2.0f;
    juce::Path star;

    for (int k = 0; k < 10; ++k)
    {
        const auto angle = juce::degreesToRadians ((float) (k * 36 - 90));
        const auto radius = k % 2 == 0 ? outer : 0.45f * outer;
        const juce::Point<float> point (centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle));

        if (k == 0)
            star.startNewSubPath (point);
        else
            star.lineTo (point);
    }

    star.closeSubPath();

    if (filled)
    {
        g.setColour (juce::Colour (0xffd49b28));
        g.fillPath (star);
    }
    else
    {
        g.setColour (theme.dim);
        g.strokePath (star, juce::PathStrokeType (1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

juce::Rectangle<int> PresetBrowser::getColumnHeaderBounds() const
{
    if (presetList == nullptr)
        return {};

    return { presetList->getX(), presetsLabel.getBottom(), presetList->getWidth(), 24 };
}

void PresetBrowser::paintColumnHeader (juce::Graphics& g)
{
    if (presetList == nullptr)
        return;

    static const char* const captions[] = { "NAME", "RATING", "TAGS", "AUTHOR" };
    const auto top = presetsLabel.getBottom();
    const auto x = presetList->getX();
    const auto w = presetList->getWidth();
    const auto& cols = getColumns();

    g.setColour (theme.headerBackground);
    g.fillRoundedRectangle ((float) x, (float) (top + 1), (float) juce::jmax (w, 0), 22.0f, 4.0f);

    g.setColour (theme.dim);
    g.setFont (makeOpenSansFont (10.0f, true));

    for (int i = 0; i < PresetColumns::count; ++i)
    {
        auto cw = juce::jmax (cols.widths[(size_t) i] - 12, 0);

        if (i == library.getSortColumn())
            cw -= juce::jmin (cw, 14);

        g.drawText (captions[i], juce::Rectangle<int> (x + cols.getColumnX (i) + 6, top, cw, 24),
                    juce::Justification::centredLeft, true);
    }

    if (const auto i = library.getSortColumn(); i >= 0 && i < PresetColumns::count)
    {
        const auto width = cols.widths[(size_t) i];
        const auto u = width - juce::jmin (width, 5);
        const auto m = juce::jmin (u, 14);
        paintSortArrow (g, juce::Rectangle<int> (x + cols.getColumnX (i) + u - m + 4, top, juce::jmax (m - 8, 0), 24).toFloat(),
                        library.isSortAscending());
    }

    g.setColour (theme.separator);

    for (int i = 0; i < PresetColumns::count - 1; ++i)
        g.fillRect (x + cols.getColumnX (i) + cols.widths[(size_t) i], top + 4, 1, 16);
}

void PresetBrowser::paintSortArrow (juce::Graphics& g, juce::Rectangle<float> area, bool ascending) const
{
    const auto c = area.getCentre();
    const auto tip = ascending ? -2.1f : 2.1f;
    juce::Path chevron;
    chevron.startNewSubPath (c.x - 3.2f, c.y - tip);
    chevron.lineTo (c.x, c.y + tip);
    chevron.lineTo (c.x + 3.2f, c.y - tip);

    g.setColour (theme.text.withAlpha ((juce::uint8) 184));
    g.strokePath (chevron, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
bool PresetBrowser::headerMouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).getPosition();
    const auto header = getColumnHeaderBounds();

    if (! header.contains (p))
        return false;

    auto& cols = getColumns();
    const auto x = p.x - header.getX();

    if (const auto divider = cols.getDividerAt (x); divider >= 0)
    {
        endCellEdit (true);
        cols.beginDrag (divider, p.x);
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        return true;
    }

    const auto column = cols.getColumnAt (x);

    if (column < 0)
        return false;

    library.sortByColumn (column);
    return true;
}

bool PresetBrowser::headerMouseDrag (const juce::MouseEvent& e)
{
    auto& cols = getColumns();

    if (cols.getDraggedDivider() < 0)
        return false;

    cols.dragTo (e.getEventRelativeTo (this).getPosition().x);
    resized();
    repaint();
    return true;
}

bool PresetBrowser::headerMouseUp (const juce::MouseEvent&)
{
    auto& cols = getColumns();

    if (cols.getDraggedDivider() < 0)
        return false;

    cols.endDrag();
    setMouseCursor (juce::MouseCursor::NormalCursor);
    return true;
}

void PresetBrowser::headerMouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).getPosition();
    const auto header = getColumnHeaderBounds();
    const bool overDivider = header.contains (p) && getColumns().getDividerAt (p.x - header.getX()) >= 0;

    setMouseCursor (overDivider ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void PresetBrowser::ratingMouseDown (int row, int x)
{
    const auto& rows = library.getPresetRows();

    if (! isListed (row, rows.size()) || ! isListed (rows[(size_t) row], library.getEntries().size()))
        return;

    // Committing an open edit may rebuild the rows (a renamed preset sorts
    // elsewhere, under another path): the press rates the preset it landed
    // on, found again by its entry.
    const auto entry = rows[(size_t) row];
    commitOpenFieldEdits();

    if (const auto now = findPresetRowOfEntry (entry); now >= 0)
        beginRatingEdit (now, x);
}

int PresetBrowser::findPresetRowOfEntry (int entryIndex) const
{
    const auto& rows = library.getPresetRows();
    const auto found = std::find (rows.begin(), rows.end(), entryIndex);
    return found != rows.end() ? (int) std::distance (rows.begin(), found) : -1;
}

int PresetBrowser::findPresetRowOfPath (const juce::String& path) const
{
    const auto& rows = library.getPresetRows();
    const auto& all = library.getEntries();

    for (size_t i = 0; i < rows.size(); ++i)
        if (isListed (rows[i], all.size()) && all[(size_t) rows[i]].path == path)
            return (int) i;

    return -1;
}
//==============================================================================
void PresetBrowser::presetRowClicked (int row, int x)
{
    const auto& rows = library.getPresetRows();

    if (row < 0 || row >= (int) rows.size())
        return;

    if (x < PresetColumns::starWidth)
    {
        library.toggleFavourite (rows[(size_t) row]);
        return;
    }

    const auto column = columns.getColumnAt (x);

    if (column == PresetColumns::rating)
    {
        beginRatingEdit (row, x);
        library.endRatingEdit();
        return;
    }

    if (column == PresetColumns::tags || column == PresetColumns::author)
    {
        library.selectPresetRow (row);
        return;
    }

    library.activatePresetRow (row);
}

void PresetBrowser::beginRatingEdit (int row, int x)
{
    if (columns.getColumnAt (x) != PresetColumns::rating || ! library.beginRatingEdit (row))
        return;

    setRatingFromX (row, x, true);
}

void PresetBrowser::dragRating (int x)
{
    const auto row = library.getRatingEditRow();

    if (row >= 0 && row < (int) library.getPresetRows().size())
        setRatingFromX (row, x, false);
}

void PresetBrowser::setRatingFromX (int row, int x, bool toggle)
{
    const auto& rows = library.getPresetRows();

    if (row < 0 || row >= (int) rows.size())
        return;

    endOpenEdits();
    const auto current = library.getEntries()[(size_t) rows[(size_t) row]].rating;
    library.setRowRating (row, columns.ratingAt (x, current, toggle));
}
}
