// The preset browser panel: its children, the light and dark theme, opening
// and closing, the layout, the painting of the frame, the rows and the column
// header, the keys and presses, and what the library reports.

#include "PresetBrowserListParts.h"

#include "presets/PresetText.h"
#include "toolkit/TavricFonts.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tavric
{
// Named, not anonymous: the layer builds several files as one.
namespace browserFrame
{
    // The same length serves the fade-in in open and the fade-out in close.
    constexpr int fadeMilliseconds = 35;
    // Floors for the panel size in open: the panel never gets smaller than these, even when the
    // window is smaller.
    constexpr int minimumPanelWidth = 320, minimumPanelHeight = 220;
    constexpr int windowMargin = 8;
    constexpr int statusGap = 12;

    // The constructor reads and toggleDarkMode writes the dark choice under this one key in the
    // global settings.
    const char* const darkModeKey = "QZ-DarkMode";

    // Labels let presses through to the browser, so a press on a caption reaches
    // PresetBrowser::mouseDown like any other press on the panel.
    static void styleLabel (juce::Label& label, const juce::String& text, juce::Font font, juce::Justification justification)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (font);
        label.setJustificationType (justification);
        label.setInterceptsMouseClicks (false, false);
    }

    // Writes the three colours into the references the caller passes (the same button's own
    // fields), then repaints the button so they show.
    static void colourButton (juce::Button& button, juce::Colour& accent, juce::Colour& icon, juce::Colour& pressed,
                              const PresetBrowser::BrowserTheme& theme)
    {
        accent = theme.accent;
        icon = theme.dim;
        pressed = theme.text;
        button.repaint();
    }

    // Down in the search field goes on to the preset list.
    struct SearchFieldKeys : public juce::KeyListener
    {
        // The callback owns the action; the browser's lambda checks presetList for null before it
        // focuses it.
        explicit SearchFieldKeys (std::function<void()> toList) : moveToList (std::move (toList)) {}

        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            // Any other key, or Down with a modifier held, returns false so the editor handles it
            // as usual.
            if (key.getKeyCode() != juce::KeyPress::downKey || key.getModifiers().isAnyModifierKeyDown())
                return false;

            moveToList();
            return true;
        }

        std::function<void()> moveToList;
    };
}

// Named, not anonymous: the layer builds several files as one.
namespace browserListPainting
{
    using browserRows::isListed;

    // Names, tags and authors come from the user's files: text the embedded
    // face cannot draw (Japanese, say) goes to an installed face that can.
    static void drawName (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<int> area)
    {
        // Clipping text is drawn with an ellipsis (the last argument) instead of running into the
        // next column.
        g.setFont (fontForText (font, text));
        g.drawText (text, area, juce::Justification::centredLeft, true);
    }

    static void showSelectedPresetRow (PresetBrowser& browser, bool scrollIntoView)
    {
        // Dereferences presetList without a check, so callers must only call this once the lists
        // exist.
        auto& list = *browser.presetList;
        const auto row = browser.getLibrary().getSelectedPresetRow();

        // A row that is not listed (one filtered out by a search, say) clears the list's selection
        // instead of leaving a stale highlight.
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

        // The selection decides where the rename editor sits and which action buttons apply, so
        // both are refreshed after any change of it.
        browser.getInlineEditors().updateRenameEditorBounds();
        browser.getActions().updatePhotoButton();
        browser.getActions().updateActionButtons();
    }
}

using namespace browserListPainting;

//==============================================================================
PresetBrowser::BrowserTheme PresetBrowser::BrowserTheme::forMode (bool dark)
{
    using C = juce::Colour;

    // Thirteen colours given by position: their order must follow the order of BrowserTheme's
    // fields, for the light set as well as the dark one.
    if (dark)
        return { C (0xff17191e), C (0x13ffffff), C (0x1cffffff), C (0x3862bfdc), C (0xdbffffff), C (0x9effffff),
                 C (0x7affffff), C (0xff101216), C (0x1cffffff), C (0xeb62bfdc), C (0xff202329), C (0xa6202329),
                 C (0xb8000000) };

    return { C (0xfff7f7f4), C (0xffd8d8d2), C (0xffbdbdb7), C (0xffd8ded8), C (0xff202020), C (0xff4a4a46),
             C (0xff74746f), C (0xffffffff), C (0xffa8aca8), C (0xff777d77), C (0xffeeeeee), C (0x8ceeeeee),
             C (0x47000000) };
}

//==============================================================================
PresetBrowser::PresetBrowser()
    : theme (BrowserTheme::forMode (false))
{
    using namespace browserFrame;
    // The browser listens to the library from the start; the destructor removes it last, after the
    // scanner has stopped.
    library.addListener (this);

    const std::pair<PresetBrowserIconButton*, int> icons[] = {
        { &darkModeButton, PresetBrowserIconButton::darkModeIcon },   { &addBankButton, PresetBrowserIconButton::addIcon },
        { &removeBankButton, PresetBrowserIconButton::removeIcon },   { &bankPhotoButton, PresetBrowserIconButton::photoIcon },
        { &importButton, PresetBrowserIconButton::importIcon },       { &exportButton, PresetBrowserIconButton::exportIcon },
        { &addCategoryButton, PresetBrowserIconButton::addIcon },     { &removeCategoryButton, PresetBrowserIconButton::removeIcon },
        { &moveButton, PresetBrowserIconButton::moveToIcon },         { &deletePresetButton, PresetBrowserIconButton::deleteIcon },
        { &showInFolderButton, PresetBrowserIconButton::showInFolderIcon },
    };

    // The light theme colours the icons for now; applyTheme at the end of the constructor
    // recolours them for the mode read from the settings.
    for (auto& [button, id] : icons)
    {
        button->iconId = id;
        colourButton (*button, button->accentColour, button->iconColour, button->pressedColour, theme);
    }

    // The stored choice of every browser of the maker's products.
    library.getSettings().reloadGlobalSettings();
    // Without a stored value the browser starts light.
    darkMode = library.getSettings().getGlobalBool (darkModeKey, false);

    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);

    styleLabel (titleLabel, "Preset Browser", makeOpenSansFont (16.0f, true), juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    // Shown in the title bar between the title and the search field.
    styleLabel (statusLabel, library.getStatusText(), makeOpenSansFont (12.0f), juce::Justification::centredRight);
    // A scale of 1 keeps the label from squeezing its glyphs narrower, so text that does not fit
    // is shortened instead.
    statusLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (statusLabel);

    styleLabel (banksLabel, "BANKS", makeOpenSansFont (13.0f, true), juce::Justification::centredLeft);
    addAndMakeVisible (banksLabel);
    addAndMakeVisible (addBankButton);
    addAndMakeVisible (removeBankButton);
    addAndMakeVisible (bankPhotoButton);
    // Stays disabled until updatePhotoButton on the actions enables it for a selection.
    bankPhotoButton.setEnabled (false);
    addAndMakeVisible (importButton);
    addAndMakeVisible (exportButton);

    styleLabel (categoriesLabel, "CATEGORIES", makeOpenSansFont (13.0f, true), juce::Justification::centredLeft);
    addAndMakeVisible (categoriesLabel);
    addAndMakeVisible (addCategoryButton);
    addAndMakeVisible (removeCategoryButton);

    styleLabel (presetsLabel, "PRESETS", makeOpenSansFont (13.0f, true), juce::Justification::centredLeft);
    addAndMakeVisible (presetsLabel);
    addAndMakeVisible (moveButton);
    addAndMakeVisible (deletePresetButton);

    // Creates the models and the category and preset lists; applyTheme, resized and paint still
    // check those lists for null.
    setUpLists();

    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { close(); };

    addAndMakeVisible (darkModeButton);
    // Clicking flips the toggle state before onClick runs, so toggleDarkMode reads the new choice
    // from the button.
    darkModeButton.setClickingTogglesState (true);
    darkModeButton.onClick = [this] { toggleDarkMode(); };

    addAndMakeVisible (showInFolderButton);

    addAndMakeVisible (searchEditor);
    searchEditor.setFont (makeOpenSansFont (12.0f));
    searchEditor.placeholderOnlyWhenUnfocused = true;
    searchEditor.setPlaceholder ("Search", theme.placeholder());
    searchEditor.setColour (juce::TextEditor::highlightColourId, theme.accent);
    searchEditor.setColour (juce::TextEditor::highlightedTextColourId, theme.text);
    searchEditor.addListener (this);

    // The lambda captures this; the destructor removes the listener before the browser goes.
    searchFieldKeys = std::make_unique<SearchFieldKeys> ([this]
    {
        if (presetList != nullptr)
            presetList->grabKeyboardFocus();
    });
    // The editor gets only a raw pointer, while searchFieldKeys owns the listener, so the two must
    // be removed in this order in the destructor.
    searchEditor.addKeyListener (searchFieldKeys.get());

    // Must come before applyTheme, which styles the rename editor and reads the new-folder kind
    // through inlineEditors.
    inlineEditors.setUp (*this);
    actions.installActionHandlers();
    applyTheme();

    // Hidden until opened: no photo worker for a browser nobody sees.
    library.setPhotosWanted (false);
}

PresetBrowser::~PresetBrowser()
{
    // Stopping the timer first means pollCurrentPreset cannot run while the members are being torn
    // down.
    stopTimer();

    // The photo worker calls into the browser no more.
    library.setPhotosWanted (false);

    searchEditor.removeKeyListener (searchFieldKeys.get());

    // Unhooks the browser from all four editors it listens to.
    for (auto* editor : { &searchEditor, &newFolderEditor, &cellEditor, &renameEditor })
        editor->removeListener (this);

    // Waits for the scanner thread: nothing of the panel may go before it ends.
    library.stopScanner();
    library.removeListener (this);
}

//==============================================================================
void PresetBrowser::applyTheme()
{
    using namespace browserFrame;

    // Rebuilds the whole palette from darkMode, so every themed colour below is set again rather
    // than patched.
    theme = BrowserTheme::forMode (darkMode);

    titleLabel.setColour (juce::Label::textColourId, theme.title);
    statusLabel.setColour (juce::Label::textColourId, theme.dim);

    for (auto* label : { &banksLabel, &categoriesLabel, &presetsLabel })
        label->setColour (juce::Label::textColourId, theme.text);

    searchEditor.setPlaceholder ("Search", theme.placeholder());

    // A kind of 1 means a new bank and any other non-zero kind a new category; 0 means no
    // new-folder edit is open, and the placeholder is left as it is.
    if (newFolderEditor.isVisible() && inlineEditors.getNewFolderKind() != 0)
        newFolderEditor.setPlaceholder (inlineEditors.getNewFolderKind() == 1 ? "New Bank" : "New Category", theme.placeholder());

    // The search field is styled as a metadata editor too, and its highlight colours set in the
    // constructor are overwritten here with the same theme values.
    for (auto* editor : { &searchEditor, &newFolderEditor, &cellEditor })
        styleMetadataEditor (*editor);

    inlineEditors.styleRenameEditor();

    colourButton (closeButton, closeButton.accentColour, closeButton.iconColour, closeButton.pressedColour, theme);

    for (auto* button : { &addBankButton, &removeBankButton, &bankPhotoButton, &importButton, &exportButton,
                          &addCategoryButton, &removeCategoryButton, &moveButton, &deletePresetButton,
                          &darkModeButton, &showInFolderButton })
        colourButton (*button, button->accentColour, button->iconColour, button->pressedColour, theme);

    // Without a notification, so setting the button here does not run toggleDarkMode again.
    darkModeButton.setToggleState (darkMode, juce::dontSendNotification);

    repaint();
    bankList.repaint();

    // The lists are repainted one by one, each after its null check.
    if (categoryList != nullptr)
        categoryList->repaint();

    if (presetList != nullptr)
        presetList->repaint();
}

void PresetBrowser::styleMetadataEditor (PresetBrowserMetadataEditor& editor)
{
    editor.fillColour = theme.editorBackground;
    editor.outlineColour = theme.editorOutline;
    editor.focusOutlineColour = theme.editorFocus;

    // The field draws its own fill and outlines.
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);

    // The second argument also sets the colour for text typed later, not only the text already in
    // the field.
    editor.applyColourToAllText (theme.text, true);
    editor.setColour (juce::TextEditor::highlightColourId, theme.accent);
    editor.setColour (juce::TextEditor::highlightedTextColourId, theme.text);
    editor.repaint();
}

void PresetBrowser::toggleDarkMode()
{
    // The click has already flipped the button, so its state is the new choice.
    darkMode = darkModeButton.getToggleState();
    applyTheme();

    // Read again first: another product of the maker may have written the file meanwhile.
    library.getSettings().reloadGlobalSettings();
    // Written as 1 or 0 and read back with getGlobalBool in the constructor.
    library.getSettings().setGlobalInt (browserFrame::darkModeKey, darkMode ? 1 : 0);
    library.getSettings().saveGlobalSettings();
}

void PresetBrowser::setPreferredPanelSize (int width, int height) noexcept
{
    // Only stored: the panel takes the size at the next open, or in resized when panelBounds is
    // still empty.
    preferredPanelWidth = width;
    preferredPanelHeight = height;
}

//==============================================================================
void PresetBrowser::open (LoadCallback load)
{
    using namespace browserFrame;

    library.setLoadCallback (std::move (load));
    library.ensurePresetLocation();

    // The browser covers the parent's whole area, so presses on the shade outside the panel reach
    // mouseDown and close it.
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    const int w = getWidth(), h = getHeight();

    // With preferred 600, minimum 320, available 500 and margin 8: jmax (484, 320) = 484, so the
    // width is 484. A preferred 200 gives 320 at once, and with only 300 available the result is
    // still 320, wider than the window allows.
    const auto panelSize = [] (int preferred, int minimum, int available)
    {
        return preferred < minimum ? minimum : juce::jmin (preferred, juce::jmax (available - 2 * windowMargin, minimum));
    };

    const int panelWidth = panelSize (preferredPanelWidth, minimumPanelWidth, w);
    const int panelHeight = panelSize (preferredPanelHeight, minimumPanelHeight, h);

    // Centred first: a window 800 wide with a 484 panel gives x = 158.
    int x = (w - panelWidth) / 2;
    int y = (h - panelHeight) / 2;

    if (x < windowMargin)
        x = windowMargin;

    // When the panel is wider than the window less two margins, jmax keeps x at the left margin,
    // so the left edge stays visible and the right side is cut off.
    if (x + panelWidth > w - windowMargin)
        x = juce::jmax (w - panelWidth - windowMargin, windowMargin);

    // Only the bottom is checked: whenever y falls below the margin, the panel also crosses the
    // bottom margin, so this branch sets y to the margin.
    if (y + panelHeight > h - windowMargin)
        y = juce::jmax (h - panelHeight - windowMargin, windowMargin);

    // Kept so that resized can rebuild panelBounds from this position if the bounds ever become
    // empty.
    centredPosition = { x, y };
    panelBounds = { x, y, panelWidth, panelHeight };

    // The rescan comes before the layout, and resized then places the children inside the new
    // panelBounds.
    library.rescanPresets();
    resized();

    // Brought to the front without taking focus; the focus is taken after fadeIn below.
    toFront (false);
    fadeIn();

    // Only a visible component can take the focus: after the fade has shown it.
    grabKeyboardFocus();
}

void PresetBrowser::fadeIn()
{
    animator.fadeIn (this, browserFrame::fadeMilliseconds);
}

void PresetBrowser::close()
{
    // The inline edits are committed (true), as Return would, not cancelled as Escape would,
    // before anything else.
    library.forgetSidebarClick();

    inlineEditors.endNewFolder (true);
    inlineEditors.endCellEdit (true);

    // An alpha of zero means the panel is already faded out, so a second close starts no new fade;
    // the edits above are still ended.
    if (getAlpha() <= 0.0f)
        return;

    // Through a proxy picture, so the fade goes on once the panel is hidden.
    if (isShowing())
        animator.animateComponent (this, getBounds(), 0.0f, browserFrame::fadeMilliseconds, true, 1.0, 1.0);

    // Hiding the panel runs visibilityChanged, which turns the photo worker off.
    setVisible (false);
}

void PresetBrowser::visibilityChanged()
{
    // However the panel is shown or hidden (the owner may hide it itself).
    library.setPhotosWanted (isVisible());
}

//==============================================================================
void PresetBrowser::resized()
{
    using namespace browserFrame;

    // Before the first open panelBounds is empty, so the preferred size at the stored centred
    // position is used.
    if (panelBounds.getWidth() < 1 || panelBounds.getHeight() < 1)
        panelBounds = { centredPosition.x, centredPosition.y, preferredPanelWidth, preferredPanelHeight };

    const int x0 = panelBounds.getX(), y0 = panelBounds.getY();
    const int w = panelBounds.getWidth(), h = panelBounds.getHeight();

    // The title bar.
    titleLabel.setBounds (x0 + 14, y0 + 9, 240, 24);
    // The title bar is laid out from the right: close 32 in from the edge, dark mode 28 to its
    // left, then the search field 138 further left, each placed from the one before.
    closeButton.setBounds (x0 + w - 32, y0 + 10, 22, 22);
    darkModeButton.setBounds (closeButton.getX() - 28, y0 + 10, 22, 22);
    searchEditor.setBounds (darkModeButton.getX() - 138, y0 + 11, 130, 20);

    // The status fills what the title's text leaves before the search field,
    // on the search field's line and one line high (a long message ends in
    // an ellipsis rather than wrapping).
    const int titleTextRight = titleLabel.getX() + titleLabel.getBorderSize().getLeft()
                               + juce::roundToInt (std::ceil (titleLabel.getFont().getStringWidthFloat (titleLabel.getText())));
    // The title's text width is rounded up with ceil. With its text ending at 200 and a gap of 12,
    // the status starts at 212; with the search field at 500 it is 500 − 8 − 212 = 280 wide. If
    // the title reaches the search field, the status gets a width of 0.
    const int statusX = juce::jmin (titleTextRight + statusGap, searchEditor.getX() - 8);
    statusLabel.setBounds (statusX, searchEditor.getY(), juce::jmax (searchEditor.getX() - 8 - statusX, 0), searchEditor.getHeight());

    // A 14-pixel inset on each side, clamped at 0 so a tiny panel gives no negative sizes.
    const int iw = juce::jmax (w - 28, 0);
    const int ih = juce::jmax (h - 28, 0);
    // The title band takes up to 44 pixels and the column labels up to 24, each limited by the
    // height left.
    const int titleGap = juce::jmin (ih, 44);
    const int top = y0 + titleGap + 14;
    const int lh = juce::jmin (ih - titleGap, 24);
    const int by = top + 1;

    // The bank column.
    const int bw = juce::jmin (iw, 131);
    // The bank column is at most 131 wide; its caption leaves 46 pixels for the two buttons on its
    // right.
    banksLabel.setBounds (x0 + 14, top, juce::jmax (bw - 46, 0), lh);
    removeBankButton.setBounds (x0 + bw - 6, by, 20, 20);
    addBankButton.setBounds (removeBankButton.getX() - 22, by, 20, 20);

    // rest is the height below the column labels: the column header (hh, up to 24) comes off it,
    // and the remainder is the list height.
    const int rest = ih - titleGap - lh;
    const int hh = juce::jmin (rest, 24);
    const int listHeight = rest - hh;
    const int listTop = top + lh;
    // The bank list is made 4 pixels shorter than listHeight below, which leaves this row of
    // buttons room under it.
    const int bottomRowY = listTop + listHeight + 2;

    bankPhotoButton.setBounds (x0 + 14, bottomRowY, 20, 20);
    importButton.setBounds (addBankButton.getX(), bottomRowY, 20, 20);
    exportButton.setBounds (removeBankButton.getX(), bottomRowY, 20, 20);

    // The category column.
    const int gap1 = juce::jmin (iw - bw, 19);
    // Each column takes the smaller of what is left and its own width, and the presets get the
    // rest. With iw = 772: bank 131, gap 19, r = 622, categories 148, gap 18, presets 456.
    const int cx = x0 + 14 + bw + gap1;
    const int r = iw - bw - gap1;
    const int cw = juce::jmin (r, 148);
    categoriesLabel.setBounds (cx, top, juce::jmax (cw - 46, 0), lh);
    removeCategoryButton.setBounds (cx + cw - 20, by, 20, 20);
    addCategoryButton.setBounds (removeCategoryButton.getX() - 22, by, 20, 20);

    // The preset column.
    const int gap2 = juce::jmin (r - cw, 18);
    const int px = cx + cw + gap2;
    const int pw = r - cw - gap2;
    presetsLabel.setBounds (px, top, juce::jmax (pw - 68, 0), lh);
    // The delete button is anchored to the panel's inner right edge, not to the preset column's
    // width.
    deletePresetButton.setBounds (x0 + iw - 6, by, 20, 20);
    moveButton.setBounds (deletePresetButton.getX() - 22, by, 20, 20);
    showInFolderButton.setBounds (moveButton.getX() - 22, by, 20, 20);

    // The lists; the band above the preset list is its column header.
    bankList.setBounds (x0 + 14, listTop, juce::jmax (bw + 6, 0), listHeight - juce::jmin (listHeight, 4));

    // The category list, which has no column header, spans the whole rest, while the bank list
    // stops 4 short and the preset list starts hh lower.
    if (categoryList != nullptr)
        categoryList->setBounds (cx, listTop, cw, rest);

    if (presetList != nullptr)
    {
        presetList->setBounds (px, listTop + hh, pw, listHeight);
        // The column widths are fitted after the list has its new width, so the rows and the
        // header use the same widths.
        getColumns().fitTo (presetList->getWidth());
    }

    // Runs last, so the rename editor follows the rows at their new places.
    inlineEditors.updateRenameEditorBounds();
}

void PresetBrowser::paint (juce::Graphics& g)
{
    // The shade fills the whole component first, and the rounded panel is drawn over it.
    g.fillAll (theme.shade);

    const auto panel = panelBounds.toFloat();
    g.setColour (theme.panelBackground);
    g.fillRoundedRectangle (panel, 9.0f);
    g.setColour (theme.panelOutline);
    // Inset by half a pixel so the one-pixel outline sits on pixel centres and stays inside the
    // fill.
    g.drawRoundedRectangle (panel.reduced (0.5f), 9.0f, 1.0f);

    // The title bar's rule and the rules between the columns.
    const int x0 = panelBounds.getX(), y0 = panelBounds.getY();
    // The rules run down to 14 pixels above the panel's bottom; the title rule sits at a fixed 42
    // below the panel's top.
    const int bottom = y0 + panelBounds.getHeight() - 14;
    g.setColour (theme.separator);
    g.fillRect (x0 + 1, y0 + 42, juce::jmax (panelBounds.getWidth() - 2, 0), 1);

    // A rule whose start lies at or below the bottom is skipped, as happens in a very short panel.
    const auto verticalRule = [&] (int x, int from)
    {
        if (bottom > from)
            g.fillRect (x, from, 1, bottom - from);
    };

    // Starts 24 above the list's top, which is the top of the caption row when that row has its
    // full 24 pixels.
    if (categoryList != nullptr)
        verticalRule (bankList.getRight() + 6, categoryList->getY() - 24);

    if (categoryList != nullptr && presetList != nullptr)
        verticalRule (categoryList->getRight() + 6, presetList->getY() - 24);

    paintColumnHeader (g);
}

//==============================================================================
void PresetBrowser::mouseDown (const juce::MouseEvent& event)
{
    // Presses may come from a child, so the position is taken in the browser's own coordinates
    // before it is compared with panelBounds and the editors.
    const auto e = event.getEventRelativeTo (this);
    const auto position = e.getPosition();

    // A press outside an open inline editor commits it, before the header or the shade gets the
    // press.
    if (cellEditor.isVisible() && ! cellEditor.getBounds().contains (position))
        inlineEditors.endCellEdit (true);

    if (newFolderEditor.isVisible() && ! newFolderEditor.getBounds().contains (position))
        inlineEditors.endNewFolder (true);

    // A press taken by the column header goes no further, so it cannot close the panel.
    if (headerMouseDown (e))
        return;

    // The shade around the panel closes it; the panel's own background does nothing.
    if (! panelBounds.contains (position))
        close();
}

// All three go through the header: drags and releases only act while a divider is being dragged,
// and moves only set the cursor.
void PresetBrowser::mouseDrag (const juce::MouseEvent& e)   { headerMouseDrag (e.getEventRelativeTo (this)); }
void PresetBrowser::mouseUp (const juce::MouseEvent& e)     { headerMouseUp (e.getEventRelativeTo (this)); }
void PresetBrowser::mouseMove (const juce::MouseEvent& e)   { headerMouseMove (e.getEventRelativeTo (this)); }

bool PresetBrowser::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    // Command counts as Ctrl, so the checks below treat both alike.
    const bool shift = modifiers.isShiftDown(), ctrl = modifiers.isCtrlDown() || modifiers.isCommandDown(),
               alt = modifiers.isAltDown();

    // Escape closes only without any modifier.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! shift && ! ctrl && ! alt)
    {
        close();
        return true;
    }

    // Tab stays inside the panel: never out into the window below it.
    if (key.getKeyCode() == juce::KeyPress::tabKey && ! ctrl && ! alt)
        return moveFocusAround (! shift);

    return false;
}

bool PresetBrowser::moveFocusAround (bool forward)
{
    // The order here is the order of Tab; the two lists held by unique_ptr may be null.
    juce::Component* const parts[] = { &searchEditor, &bankList, categoryList.get(), presetList.get() };
    constexpr int count = (int) std::size (parts);

    auto* focused = getCurrentlyFocusedComponent();
    int current = -1;

    for (int i = 0; i < count; ++i)
        if (parts[i] != nullptr && focused != nullptr && (parts[i] == focused || parts[i]->isParentOf (focused)))
            current = i;

    // Backward is a step of count − 1, which is −1 modulo count: with 4 parts, from the search
    // field (0) Shift+Tab gives 3, the preset list. With nothing focused, forward starts at 0 and
    // backward at 3.
    const int step = forward ? 1 : count - 1;
    int next = current < 0 ? (forward ? 0 : count - 1) : (current + step) % count;

    // A part that cannot take the focus now (hidden) is passed over.
    for (int tries = 0; tries < count; ++tries, next = (next + step) % count)
    {
        // At most count tries, so the loop ends even when no part can take the focus; Tab is
        // reported as handled either way.
        auto* part = parts[next];

        if (part == nullptr || ! part->isShowing())
            continue;

        part->grabKeyboardFocus();

        // The true argument also counts a focused child, such as a list's inner viewport, as the
        // part having focus.
        if (part->hasKeyboardFocus (true))
            break;
    }

    return true;
}

//==============================================================================
void PresetBrowser::statusChanged()
{
    // The text is set without a notification, so the label reports no change of its own.
    statusLabel.setText (library.getStatusText(), juce::dontSendNotification);
}

// The status line tells of a scan (its count, "found..." while it runs).
void PresetBrowser::scanStateChanged()  { statusChanged(); }

//==============================================================================
void PresetBrowser::textEditorTextChanged (juce::TextEditor& editor)
{
    // Only the search field filters; changes in the inline editors are handled when they end.
    if (&editor != &searchEditor)
        return;

    // Kept as typed; the filter trims it.
    const auto text = searchEditor.getText();
    // Stored raw in the selection, and updateListsAndStatus below rebuilds the lists from it.
    library.getSelection().search = text;

    // Letters the embedded face cannot draw (typed in Japanese, say) are
    // shown in an installed face that can.
    const auto font = fontForText (makeOpenSansFont (12.0f), text);

    // The font is reset only when the chosen typeface changes, not on every keystroke;
    // applyFontToAllText also converts the text already typed.
    if (searchEditor.getFont().getTypefacePtr() != font.getTypefacePtr())
    {
        searchEditor.setFont (font);
        searchEditor.applyFontToAllText (font);
    }

    library.updateListsAndStatus();
}

void PresetBrowser::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // Return in the search field does what Down does there: it moves on to the preset list.
    if (&editor == &searchEditor)
    {
        if (presetList != nullptr)
            presetList->grabKeyboardFocus();
    }
    else if (&editor == &newFolderEditor)
    {
        // Return in an inline editor commits its edit (true).
        inlineEditors.endNewFolder (true);
    }
    else if (&editor == &cellEditor)
    {
        inlineEditors.endCellEdit (true);
    }
    else if (&editor == &renameEditor)
    {
        inlineEditors.endFolderRename (true);
    }
}

void PresetBrowser::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &searchEditor)
    {
        // Reported as a text change (the lists follow); then the undo history goes too.
        searchEditor.setText ({}, true);
        searchEditor.clear();
    }
    else if (&editor == &newFolderEditor)
    {
        // Escape in an inline editor cancels its edit (false).
        inlineEditors.endNewFolder (false);
    }
    else if (&editor == &cellEditor)
    {
        inlineEditors.endCellEdit (false);
    }
    else if (&editor == &renameEditor)
    {
        inlineEditors.endFolderRename (false);
    }
}

void PresetBrowser::textEditorFocusLost (juce::TextEditor& editor)
{
    // The search field is left out: losing focus there keeps the typed filter.
    if (&editor == &newFolderEditor || &editor == &cellEditor || &editor == &renameEditor)
        inlineEditors.inlineEditorLostFocus (editor);
}

void PresetBrowser::setUpLists()
{
    // The models are created before the lists they serve, and each list gets its model before its
    // first updateContent.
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

    // Rows with a photo are 60 high, the others 30, and an index out of range also gets 30.
    bankList.rowHeight = [this] (int row)
    {
        const auto& rows = library.getBankRows();
        return isListed (row, rows.size()) && rows[(size_t) row].hasPhoto ? 60 : 30;
    };

    bankList.rowSelected = [this] (int row) { library.bankRowChosenByKey (row); };
    // Reads theme each time it is asked, so the focus mark follows a theme switch without being
    // set again.
    bankList.focusMarkColour = [this] { return theme.editorFocus; };

    // The cast gives both pointers the same type, as the braced list requires.
    for (auto* list : { categoryList.get(), static_cast<juce::ListBox*> (presetList.get()) })
        addAndMakeVisible (*list);

    categoryList->setModel (categoryModel.get());
    presetList->setModel (presetModel.get());

    for (auto* list : { categoryList.get(), static_cast<juce::ListBox*> (presetList.get()) })
    {
        list->setRowHeight (30);
        list->updateContent();
        // A transparent background lets the panel's fill show through under the rows.
        list->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        list->setOutlineThickness (0);
    }
}

void PresetBrowser::listsChanged()
{
    refreshLists();
}

void PresetBrowser::refreshLists()
{
    bankList.updateContent();
    // The bank selection follows the bank the library shows, so a rebuild keeps it in step with
    // the library.
    bankList.selectRow (library.findBankRow (library.getShownBank()));

    categoryList->updateContent();

    // A category the rows no longer hold clears the selection instead of keeping an old row.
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

    repaint();
}

void PresetBrowser::selectedPresetRowChanged()
{
    // Unlike a rebuild, a change of the selected row also scrolls that row into view.
    if (presetList != nullptr)
        showSelectedPresetRow (*this, true);
}

//==============================================================================
void PresetBrowser::paintSidebarRow (juce::Graphics& g, const SidebarItem& item, const juce::String& countText,
                                     int width, int height, bool selected, bool withIcon, bool isBankList)
{
    // The selection tile is inset by 1 at the sides and 2 at top and bottom with radius 5, the
    // same tile as preset rows and photo rows.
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
        // Centres a 12-pixel icon: a 30-pixel row gives iy = 9.
        const auto iy = (height - 12) / 2;

        // The favourites row gets a filled star; any other row gets four 4-pixel squares on a
        // 6-pixel pitch, at x 9 and 15 and y iy + 1 and iy + 7.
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

    // The name is skipped where the rename editor lies over this row, so it does not show twice;
    // the kind is compared too, so a category sharing a bank's name is still drawn.
    const auto renamedHere = inlineEditors.isRenameOpen() && inlineEditors.isRenamingBank() == isBankList
                          && item.name == (isBankList ? inlineEditors.getRenameTarget().bank : inlineEditors.getRenameTarget().category);

    if (! renamedHere)
    {
        g.setColour (theme.text);
        // The name stops 35 short of the right edge, the room the count takes in the 32-pixel box
        // from width − 42.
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
        // The saved state restores the clip at the end of this block, so the outline, the name and
        // the badge below are not cut to the tile.
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (tile, 5.0f);
        g.reduceClipRegion (clip);

        if (photo.isValid())
        {
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            // Centred and filling, the photo covers the whole tile, and whatever spills over is
            // cut off by the rounded clip.
            g.drawImage (photo, tile, juce::RectanglePlacement (juce::RectanglePlacement::centred
                                                                | juce::RectanglePlacement::fillDestination));
        }
        else
        {
            g.setColour (theme.headerBackground);
            g.fillRect (tile);
        }

        // The gradient darkens towards the bottom, from alpha 13 at y 8 to 217 at the row's
        // bottom, behind the white name.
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

    if (! (inlineEditors.isRenameOpen() && inlineEditors.isRenamingBank() && item.name == inlineEditors.getRenameTarget().bank))
    {
        g.setColour (juce::Colours::white);
        // In a 60-pixel row the name box runs from y 31 to 61, the lower half where the gradient
        // is darkest.
        drawName (g, item.name, makeOpenSansFont (13.0f, selected), juce::Rectangle<int> (9, 31, width - 18, height - 30));
    }

    // The count badge is 28 by 18 in the top right corner, 10 pixels in from the edge.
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

    // Both the row and the entry it points to are checked, so a stale row draws nothing at all.
    if (! isListed (row, rows.size()) || ! isListed (rows[(size_t) row], all.size()))
        return;

    const auto& entry = all[(size_t) rows[(size_t) row]];
    const auto w = (float) width, h = (float) height;

    // Odd rows are striped, and the selection colour takes the place of the stripe.
    if (selected || row % 2 == 1)
    {
        g.setColour (selected ? theme.accent : theme.stripe);
        g.fillRoundedRectangle (1.0f, 2.0f, w - 2.0f, h - 4.0f, 5.0f);
    }

    paintStar (g, { 8.0f, 8.0f, 12.0f, 12.0f }, entry.favourite);

    const auto& cols = getColumns();
    // Each cell is inset 6 pixels on both sides, and its width is clamped at 0 for narrow columns.
    const auto cell = [&] (int column)
    {
        return juce::Rectangle<int> (cols.getColumnX (column) + 6, 0,
                                     juce::jmax (cols.columnWidths[(size_t) column] - 12, 0), height);
    };

    g.setColour (theme.text);
    drawName (g, entry.name, makeOpenSansFont (13.0f, selected), cell (PresetColumns::name));

    const auto e = (float) cols.getFirstDotX();
    const auto y = (float) (height / 2) - 2.5f;
    // The clamp keeps any stored value in range: 7 shows five filled dots, −1 shows none.
    const auto rating = juce::jlimit (0, 5, entry.rating);

    for (int k = 0; k < 5; ++k)
    {
        // Five dots, 5 pixels wide, on a 10-pixel pitch starting at the first dot's x from the
        // columns.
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

    // Ten points 36° apart, starting at −90° (straight up) and alternating between the outer
    // radius and 0.45 of it: a 12-pixel area gives radii 6 and 2.7.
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
        // The filled star keeps one fixed colour whatever the theme.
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

    // The same band resized leaves above the preset list, as long as hh has its full 24 pixels.
    return { presetList->getX(), presetsLabel.getBottom(), presetList->getWidth(), 24 };
}

void PresetBrowser::paintColumnHeader (juce::Graphics& g)
{
    if (presetList == nullptr)
        return;

    // The captions are indexed by column number, in PresetColumns order.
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
        auto cw = juce::jmax (cols.columnWidths[(size_t) i] - 12, 0);

        // The sort column's caption gives up to 14 pixels of its width to the arrow.
        if (i == library.getSortColumn())
            cw -= juce::jmin (cw, 14);

        g.drawText (captions[i], juce::Rectangle<int> (x + cols.getColumnX (i) + 6, top, cw, 24),
                    juce::Justification::centredLeft, true);
    }

    if (const auto i = library.getSortColumn(); i >= 0 && i < PresetColumns::count)
    {
        const auto width = cols.columnWidths[(size_t) i];
        // For a column 100 wide: u = 95 and m = 14, so the arrow box starts 85 into the column and
        // is 6 wide.
        const auto u = width - juce::jmin (width, 5);
        const auto m = juce::jmin (u, 14);
        paintSortArrow (g, juce::Rectangle<int> (x + cols.getColumnX (i) + u - m + 4, top, juce::jmax (m - 8, 0), 24).toFloat(),
                        library.isSortAscending());
    }

    g.setColour (theme.separator);

    // Only the inner borders get a divider: count − 1 lines at each column's right edge.
    for (int i = 0; i < PresetColumns::count - 1; ++i)
        g.fillRect (x + cols.getColumnX (i) + cols.columnWidths[(size_t) i], top + 4, 1, 16);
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
    // Header hits are tested in browser coordinates, and column positions relative to the header's
    // left edge.
    const auto p = e.getEventRelativeTo (this).getPosition();
    const auto header = getColumnHeaderBounds();

    if (! header.contains (p))
        return false;

    auto& cols = getColumns();
    const auto x = p.x - header.getX();

    // Dividers are tested before columns, so a press near a border resizes instead of sorting; an
    // open cell edit is committed first, before the widths change.
    if (const auto divider = cols.getDividerAt (x); divider >= 0)
    {
        inlineEditors.endCellEdit (true);
        cols.beginDrag (divider, p.x);
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        return true;
    }

    const auto column = cols.getColumnAt (x);

    // A press on no column returns false, so mouseDown goes on to its shade check.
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

    // The absolute x, the same measure beginDrag was given; resized refits the lists to the new
    // widths.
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

    // Called on every move, so the cursor returns to normal as soon as it leaves a divider.
    setMouseCursor (overDivider ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void PresetBrowser::ratingMouseDown (int row, int x)
{
    const auto& rows = library.getPresetRows();

    // Both the row and its entry are checked before the entry index is kept.
    if (! isListed (row, rows.size()) || ! isListed (rows[(size_t) row], library.getEntries().size()))
        return;

    // Committing an open edit may rebuild the rows (a renamed preset sorts
    // elsewhere, under another path): the press rates the preset it landed
    // on, found again by its entry.
    const auto entry = rows[(size_t) row];
    // The edit is committed only after the entry index has been saved.
    inlineEditors.commitOpenFieldEdits();

    if (const auto now = findPresetRowOfEntry (entry); now >= 0)
        beginRatingEdit (now, x);
}

int PresetBrowser::findPresetRowOfEntry (int entryIndex) const
{
    const auto& rows = library.getPresetRows();
    // A linear search over the shown rows; −1 when the entry is filtered out.
    const auto found = std::find (rows.begin(), rows.end(), entryIndex);
    return found != rows.end() ? (int) std::distance (rows.begin(), found) : -1;
}

int PresetBrowser::findPresetRowOfPath (const juce::String& path) const
{
    const auto& rows = library.getPresetRows();
    const auto& all = library.getEntries();

    // Rows pointing outside the entries are skipped; −1 when no shown preset has the path.
    for (size_t i = 0; i < rows.size(); ++i)
        if (isListed (rows[i], all.size()) && all[(size_t) rows[i]].path == path)
            return (int) i;

    return -1;
}
//==============================================================================
void PresetBrowser::presetRowClicked (int row, int x)
{
    // A press left of the star width only toggles the favourite, whatever column lies there.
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
        // A plain click sets the rating once and ends the edit at once; ratingMouseDown leaves the
        // edit open so dragRating can go on with it.
        beginRatingEdit (row, x);
        library.endRatingEdit();
        return;
    }

    if (column == PresetColumns::tags || column == PresetColumns::author)
    {
        // Tags and author only select, while the name column and any other x activate the row.
        library.selectPresetRow (row);
        return;
    }

    library.activatePresetRow (row);
}

void PresetBrowser::beginRatingEdit (int row, int x)
{
    // Starts only when x lies in the rating column and the library accepts the edit; the first
    // setting toggles.
    if (columns.getColumnAt (x) != PresetColumns::rating || ! library.beginRatingEdit (row))
        return;

    setRatingFromX (row, x, true);
}

void PresetBrowser::dragRating (int x)
{
    // The row comes from the library's open rating edit, so a drag with no edit open does nothing.
    const auto row = library.getRatingEditRow();

    if (row >= 0 && row < (int) library.getPresetRows().size())
        setRatingFromX (row, x, false);
}

void PresetBrowser::setRatingFromX (int row, int x, bool toggle)
{
    const auto& rows = library.getPresetRows();

    if (row < 0 || row >= (int) rows.size())
        return;

    // Open edits end before the rating changes; ratingAt gets the current rating, which a toggle
    // needs.
    inlineEditors.endOpenEdits();
    const auto current = library.getEntries()[(size_t) rows[(size_t) row]].rating;
    library.setRowRating (row, columns.ratingAt (x, current, toggle));
}

//==============================================================================
void PresetBrowser::showError (const juce::String& text)
{
    library.showError (text);
}

void PresetBrowser::timerCallback()
{
    // Polls the library for the current preset each time the timer fires.
    library.pollCurrentPreset();
}

void PresetBrowser::busyChanged()
{
    // The action buttons are refreshed whenever the library's busy state changes.
    actions.updateActionButtons();
}

void PresetBrowser::messageForUser (const juce::String& title, const juce::String& text)
{
    // Library messages are shown in the actions' message box.
    actions.openMessageBox (title, text);
}
}
