// The panel's frame: its children, the light and dark theme, opening and
// closing, the layout, the painting, and the keys and presses that do not
// belong to a list.

#include "PresetBrowserListParts.h"

#include "toolkit/TavricFonts.h"

#include <cmath>
#include <iterator>

namespace tavric
{
// Named, not anonymous: the layer builds several files as one.
namespace browserFrame
{
    // Used for both the fade in (fadeIn) and the fade out (close).
    constexpr int fadeMilliseconds = 35;
    // open() never makes the panel smaller than these, even when the window cannot hold it with
    // its margins.
    constexpr int minimumPanelWidth = 320, minimumPanelHeight = 220;
    // Kept free around the panel by open() wherever the window leaves room for it.
    constexpr int windowMargin = 8;
    // Space between the end of the title's text and the status label, in pixels.
    constexpr int statusGap = 12;

    // Key of the dark mode choice in the global settings: read in the constructor, written by
    // toggleDarkMode.
    const char* const darkModeKey = "QZ-DarkMode";

    // The labels ignore the mouse, so presses on them reach the panel's own mouseDown.
    static void styleLabel (juce::Label& label, const juce::String& text, juce::Font font, juce::Justification justification)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (font);
        label.setJustificationType (justification);
        label.setInterceptsMouseClicks (false, false);
    }

    // The three colour references are the button's own members, passed by the caller; the repaint
    // shows them at once.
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
        explicit SearchFieldKeys (std::function<void()> toList) : moveToList (std::move (toList)) {}

        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            // Only a plain Down is taken; with any modifier, or for any other key, the field
            // handles it as usual.
            if (key.getKeyCode() != juce::KeyPress::downKey || key.getModifiers().isAnyModifierKeyDown())
                return false;

            moveToList();
            return true;
        }

        std::function<void()> moveToList;
    };
}

//==============================================================================
PresetBrowser::BrowserTheme PresetBrowser::BrowserTheme::forMode (bool dark)
{
    using C = juce::Colour;

    // Both branches list thirteen colours in the same member order, so a new theme field needs a
    // value added to each.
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
    // Paired with removeListener as the very last step of the destructor.
    library.addListener (this);

    // Each icon button with the icon it draws; closeButton is not listed here and is coloured only
    // in applyTheme.
    const std::pair<PresetBrowserIconButton*, int> icons[] = {
        { &darkModeButton, PresetBrowserIconButton::darkModeIcon },   { &addBankButton, PresetBrowserIconButton::addIcon },
        { &removeBankButton, PresetBrowserIconButton::removeIcon },   { &bankPhotoButton, PresetBrowserIconButton::photoIcon },
        { &importButton, PresetBrowserIconButton::importIcon },       { &exportButton, PresetBrowserIconButton::exportIcon },
        { &addCategoryButton, PresetBrowserIconButton::addIcon },     { &removeCategoryButton, PresetBrowserIconButton::removeIcon },
        { &moveButton, PresetBrowserIconButton::moveToIcon },         { &deletePresetButton, PresetBrowserIconButton::deleteIcon },
        { &showInFolderButton, PresetBrowserIconButton::showInFolderIcon },
    };

    // These colours come from the initial light theme; applyTheme colours the buttons again once
    // the stored mode is known.
    for (auto& [button, id] : icons)
    {
        button->iconId = id;
        colourButton (*button, button->accentColour, button->iconColour, button->pressedColour, theme);
    }

    // The stored choice of every browser of the maker's products.
    library.getSettings().reloadGlobalSettings();
    // With no stored value the panel starts in the light theme.
    darkMode = library.getSettings().getGlobalBool (darkModeKey, false);

    setAlwaysOnTop (true);
    // Lets keyPressed receive Escape and Tab while no child holds the focus.
    setWantsKeyboardFocus (true);

    styleLabel (titleLabel, "Preset Browser", makeOpenSansFont (16.0f, true), juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    // Shown in the title bar between the title and the search field.
    styleLabel (statusLabel, library.getStatusText(), makeOpenSansFont (12.0f), juce::Justification::centredRight);
    // A scale of 1.0 forbids squeezing the text narrower to make it fit.
    statusLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (statusLabel);

    styleLabel (banksLabel, "BANKS", makeOpenSansFont (13.0f, true), juce::Justification::centredLeft);
    addAndMakeVisible (banksLabel);
    addAndMakeVisible (addBankButton);
    addAndMakeVisible (removeBankButton);
    addAndMakeVisible (bankPhotoButton);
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

    // The category and preset lists are held by pointer; every use in this file checks them for
    // null.
    setUpLists();

    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { close(); };

    addAndMakeVisible (darkModeButton);
    // The button's toggle state is what toggleDarkMode reads as the new mode.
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

    // Owned by the panel so the registered listener lives as long as the field; the destructor
    // unregisters it.
    searchFieldKeys = std::make_unique<SearchFieldKeys> ([this]
    {
        if (presetList != nullptr)
            presetList->grabKeyboardFocus();
    });
    searchEditor.addKeyListener (searchFieldKeys.get());

    // applyTheme comes last so it colours every field and button set up above, the rename field
    // included.
    setUpInlineEditors();
    installActionHandlers();
    applyTheme();

    // Hidden until opened: no photo worker for a browser nobody sees.
    library.setPhotosWanted (false);
}

PresetBrowser::~PresetBrowser()
{
    // Stopped first, so no timer callback runs while the panel is taken apart.
    stopTimer();

    // The photo worker calls into the browser no more.
    library.setPhotosWanted (false);

    searchEditor.removeKeyListener (searchFieldKeys.get());

    // The panel is removed as listener from all four text fields before the scanner is stopped.
    for (auto* editor : { &searchEditor, &newFolderEditor, &cellEditor, &renameEditor })
        editor->removeListener (this);

    // Waits for the scanner thread: nothing of the panel may go before it ends.
    library.stopScanner();
    // Removed only after the scanner has stopped, so no library callback can still reach this
    // panel.
    library.removeListener (this);
}

//==============================================================================
void PresetBrowser::applyTheme()
{
    using namespace browserFrame;

    // Every colour below is read from this one theme value, recomputed from darkMode.
    theme = BrowserTheme::forMode (darkMode);

    titleLabel.setColour (juce::Label::textColourId, theme.title);
    statusLabel.setColour (juce::Label::textColourId, theme.dim);

    for (auto* label : { &banksLabel, &categoriesLabel, &presetsLabel })
        label->setColour (juce::Label::textColourId, theme.text);

    searchEditor.setPlaceholder ("Search", theme.placeholder());

    // Kind 1 is a new bank and any other non-zero kind a new category; a closed field keeps its
    // placeholder until reopened.
    if (newFolderEditor.isVisible() && getNewFolderKind() != 0)
        newFolderEditor.setPlaceholder (getNewFolderKind() == 1 ? "New Bank" : "New Category", theme.placeholder());

    // The rename field is not in this list: styleRenameEditor styles it on its own.
    for (auto* editor : { &searchEditor, &newFolderEditor, &cellEditor })
        styleMetadataEditor (*editor);

    styleRenameEditor();

    colourButton (closeButton, closeButton.accentColour, closeButton.iconColour, closeButton.pressedColour, theme);

    for (auto* button : { &addBankButton, &removeBankButton, &bankPhotoButton, &importButton, &exportButton,
                          &addCategoryButton, &removeCategoryButton, &moveButton, &deletePresetButton,
                          &darkModeButton, &showInFolderButton })
        colourButton (*button, button->accentColour, button->iconColour, button->pressedColour, theme);

    // Keeps the button in step with darkMode without notifying its listeners.
    darkModeButton.setToggleState (darkMode, juce::dontSendNotification);

    repaint();
    // The lists' rows are painted by the browser with theme colours, so each list is repainted as
    // well.
    bankList.repaint();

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

    // Passing true also sets the colour of text typed from now on, not only of the text already
    // there.
    editor.applyColourToAllText (theme.text, true);
    editor.setColour (juce::TextEditor::highlightColourId, theme.accent);
    editor.setColour (juce::TextEditor::highlightedTextColourId, theme.text);
    editor.repaint();
}

void PresetBrowser::toggleDarkMode()
{
    // The click has already flipped the toggle (setClickingTogglesState), so this is the new mode.
    darkMode = darkModeButton.getToggleState();
    applyTheme();

    // Read again first: another product of the maker may have written the file meanwhile.
    library.getSettings().reloadGlobalSettings();
    // Stored as 1 or 0 and written out at once.
    library.getSettings().setGlobalInt (browserFrame::darkModeKey, darkMode ? 1 : 0);
    library.getSettings().saveGlobalSettings();
}

void PresetBrowser::setPreferredPanelSize (int width, int height) noexcept
{
    // Only stored: open() sizes the panel from it, and resized falls back on it while panelBounds
    // is empty.
    preferredPanelWidth = width;
    preferredPanelHeight = height;
}

//==============================================================================
void PresetBrowser::open (LoadCallback load)
{
    using namespace browserFrame;

    library.setLoadCallback (std::move (load));
    library.ensurePresetLocation();

    // The component covers the whole parent; the panel is drawn inside it and the rest is the
    // shade that closes it when pressed.
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    const int w = getWidth(), h = getHeight();

    // Example with a minimum of 320 and margins of 8: preferred 600 in 500 available gives min
    // (600, max (484, 320)) = 484; in 300 available it gives 320, wider than the window; a
    // preferred 200 gives 320.
    const auto panelSize = [] (int preferred, int minimum, int available)
    {
        return preferred < minimum ? minimum : juce::jmin (preferred, juce::jmax (available - 2 * windowMargin, minimum));
    };

    const int panelWidth = panelSize (preferredPanelWidth, minimumPanelWidth, w);
    const int panelHeight = panelSize (preferredPanelHeight, minimumPanelHeight, h);

    // Centred, then pushed inside the margins; with w = 300 and a width of 320, x starts at -10
    // and ends at 8, so the panel runs past the right edge.
    int x = (w - panelWidth) / 2;
    int y = (h - panelHeight) / 2;

    if (x < windowMargin)
        x = windowMargin;

    if (x + panelWidth > w - windowMargin)
        x = juce::jmax (w - panelWidth - windowMargin, windowMargin);

    // Only the bottom is checked: with h = 330 and a height of 320, y starts at 5 and becomes max
    // (330 - 320 - 8, 8) = 8.
    if (y + panelHeight > h - windowMargin)
        y = juce::jmax (h - panelHeight - windowMargin, windowMargin);

    centredPosition = { x, y };
    panelBounds = { x, y, panelWidth, panelHeight };

    // The presets are scanned again on each open, then the layout places the lists within the new
    // panelBounds.
    library.rescanPresets();
    resized();

    // false: brought to the front without taking the focus, which is grabbed below.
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
    // A later double click cannot take back a click made before closing.
    library.forgetSidebarClick();

    // Whatever was typed into the new folder field or the cell field is kept, as with a press
    // elsewhere.
    endNewFolder (true);
    endCellEdit (true);

    // A panel already at zero alpha returns here, before both the fade and setVisible.
    if (getAlpha() <= 0.0f)
        return;

    // Through a proxy picture, so the fade goes on once the panel is hidden.
    if (isShowing())
        animator.animateComponent (this, getBounds(), 0.0f, browserFrame::fadeMilliseconds, true, 1.0, 1.0);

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

    // Before the first open panelBounds is empty; it is then built from centredPosition and the
    // preferred size.
    if (panelBounds.getWidth() < 1 || panelBounds.getHeight() < 1)
        panelBounds = { centredPosition.x, centredPosition.y, preferredPanelWidth, preferredPanelHeight };

    const int x0 = panelBounds.getX(), y0 = panelBounds.getY();
    const int w = panelBounds.getWidth(), h = panelBounds.getHeight();

    // The title bar.
    titleLabel.setBounds (x0 + 14, y0 + 9, 240, 24);
    closeButton.setBounds (x0 + w - 32, y0 + 10, 22, 22);
    darkModeButton.setBounds (closeButton.getX() - 28, y0 + 10, 22, 22);
    searchEditor.setBounds (darkModeButton.getX() - 138, y0 + 11, 130, 20);

    // The status fills what the title's text leaves before the search field,
    // on the search field's line and one line high (a long message ends in
    // an ellipsis rather than wrapping).
    const int titleTextRight = titleLabel.getX() + titleLabel.getBorderSize().getLeft()
                               + juce::roundToInt (std::ceil (titleLabel.getFont().getStringWidthFloat (titleLabel.getText())));
    // The status never starts closer than 8 pixels to the search field; its width is clamped at
    // zero when no room is left.
    const int statusX = juce::jmin (titleTextRight + statusGap, searchEditor.getX() - 8);
    statusLabel.setBounds (statusX, searchEditor.getY(), juce::jmax (searchEditor.getX() - 8 - statusX, 0), searchEditor.getHeight());

    // Inner sizes after 14-pixel margins on each side; the title band takes up to 44 and the label
    // row up to 24 of the height.
    const int iw = juce::jmax (w - 28, 0);
    const int ih = juce::jmax (h - 28, 0);
    const int titleGap = juce::jmin (ih, 44);
    const int top = y0 + titleGap + 14;
    const int lh = juce::jmin (ih - titleGap, 24);
    const int by = top + 1;

    // The bank column.
    const int bw = juce::jmin (iw, 131);
    banksLabel.setBounds (x0 + 14, top, juce::jmax (bw - 46, 0), lh);
    removeBankButton.setBounds (x0 + bw - 6, by, 20, 20);
    addBankButton.setBounds (removeBankButton.getX() - 22, by, 20, 20);

    // Example for a panel 400 high: ih = 372, rest = 372 - 44 - 24 = 304, hh = 24, listHeight =
    // 280, and the bottom buttons sit 2 pixels below that.
    const int rest = ih - titleGap - lh;
    const int hh = juce::jmin (rest, 24);
    const int listHeight = rest - hh;
    const int listTop = top + lh;
    const int bottomRowY = listTop + listHeight + 2;

    bankPhotoButton.setBounds (x0 + 14, bottomRowY, 20, 20);
    importButton.setBounds (addBankButton.getX(), bottomRowY, 20, 20);
    exportButton.setBounds (removeBankButton.getX(), bottomRowY, 20, 20);

    // The category column.
    const int gap1 = juce::jmin (iw - bw, 19);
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
    // Anchored to the inner right edge, with the move and show-in-folder buttons stepping left 22
    // pixels each.
    deletePresetButton.setBounds (x0 + iw - 6, by, 20, 20);
    moveButton.setBounds (deletePresetButton.getX() - 22, by, 20, 20);
    showInFolderButton.setBounds (moveButton.getX() - 22, by, 20, 20);

    // The lists; the band above the preset list is its column header.
    bankList.setBounds (x0 + 14, listTop, juce::jmax (bw + 6, 0), listHeight - juce::jmin (listHeight, 4));

    if (categoryList != nullptr)
        categoryList->setBounds (cx, listTop, cw, rest);

    if (presetList != nullptr)
    {
        // Placed hh pixels down, leaving the column header band above it.
        presetList->setBounds (px, listTop + hh, pw, listHeight);
        // The columns are fitted to the preset list's width on each layout.
        getColumns().fitTo (presetList->getWidth());
    }

    // An open rename field follows its row to the new layout.
    updateRenameEditorBounds();
}

void PresetBrowser::paint (juce::Graphics& g)
{
    // The shade covers the whole component; the panel is drawn over it inside panelBounds.
    g.fillAll (theme.shade);

    const auto panel = panelBounds.toFloat();
    g.setColour (theme.panelBackground);
    g.fillRoundedRectangle (panel, 9.0f);
    g.setColour (theme.panelOutline);
    // Reduced by half a pixel so the one-pixel outline falls on whole pixels.
    g.drawRoundedRectangle (panel.reduced (0.5f), 9.0f, 1.0f);

    // The title bar's rule and the rules between the columns.
    const int x0 = panelBounds.getX(), y0 = panelBounds.getY();
    const int bottom = y0 + panelBounds.getHeight() - 14;
    g.setColour (theme.separator);
    // The title bar's rule, 42 pixels below the panel's top, across the inside of the outline.
    g.fillRect (x0 + 1, y0 + 42, juce::jmax (panelBounds.getWidth() - 2, 0), 1);

    // Each rule runs from `from` down to 14 pixels above the panel's bottom, and is skipped when
    // there is no room.
    const auto verticalRule = [&] (int x, int from)
    {
        if (bottom > from)
            g.fillRect (x, from, 1, bottom - from);
    };

    if (categoryList != nullptr)
        verticalRule (bankList.getRight() + 6, categoryList->getY() - 24);

    if (categoryList != nullptr && presetList != nullptr)
        verticalRule (categoryList->getRight() + 6, presetList->getY() - 24);

    paintColumnHeader (g);
}

//==============================================================================
void PresetBrowser::mouseDown (const juce::MouseEvent& event)
{
    // The press may come from a child, so it is taken in the panel's coordinates before the bounds
    // checks.
    const auto e = event.getEventRelativeTo (this);
    const auto position = e.getPosition();

    // A press outside an open field commits what was typed in it, before anything else acts on the
    // press.
    if (cellEditor.isVisible() && ! cellEditor.getBounds().contains (position))
        endCellEdit (true);

    if (newFolderEditor.isVisible() && ! newFolderEditor.getBounds().contains (position))
        endNewFolder (true);

    // The column header is asked first; when it takes the press, nothing else happens.
    if (headerMouseDown (e))
        return;

    // The shade around the panel closes it; the panel's own background does nothing.
    if (! panelBounds.contains (position))
        close();
}

void PresetBrowser::mouseDrag (const juce::MouseEvent& e)   { headerMouseDrag (e.getEventRelativeTo (this)); }
void PresetBrowser::mouseUp (const juce::MouseEvent& e)     { headerMouseUp (e.getEventRelativeTo (this)); }
void PresetBrowser::mouseMove (const juce::MouseEvent& e)   { headerMouseMove (e.getEventRelativeTo (this)); }

bool PresetBrowser::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    const bool shift = modifiers.isShiftDown(), ctrl = modifiers.isCtrlDown() || modifiers.isCommandDown(),
               alt = modifiers.isAltDown();

    // Only Escape with no modifier closes the panel; other Escapes are left unhandled.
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
    // The Tab cycle: search field, bank list, category list, preset list.
    juce::Component* const parts[] = { &searchEditor, &bankList, categoryList.get(), presetList.get() };
    constexpr int count = (int) std::size (parts);

    auto* focused = getCurrentlyFocusedComponent();
    int current = -1;

    // A part counts as focused when it or one of its children holds the focus, such as a list's
    // row.
    for (int i = 0; i < count; ++i)
        if (parts[i] != nullptr && focused != nullptr && (parts[i] == focused || parts[i]->isParentOf (focused)))
            current = i;

    // count - 1 steps backwards modulo count: with 4 parts, back from the search field (0) goes to
    // (0 + 3) % 4 = 3, the preset list.
    const int step = forward ? 1 : count - 1;
    // With the focus outside the cycle, forward starts at the search field and backward at the
    // preset list.
    int next = current < 0 ? (forward ? 0 : count - 1) : (current + step) % count;

    // A part that cannot take the focus now (hidden) is passed over.
    for (int tries = 0; tries < count; ++tries, next = (next + step) % count)
    {
        auto* part = parts[next];

        if (part == nullptr || ! part->isShowing())
            continue;

        part->grabKeyboardFocus();

        // Stops once the focus has really landed; after count tries the focus is left where the
        // grabs put it.
        if (part->hasKeyboardFocus (true))
            break;
    }

    // Always true, so Tab is taken even when no part could take the focus.
    return true;
}

//==============================================================================
void PresetBrowser::statusChanged()
{
    statusLabel.setText (library.getStatusText(), juce::dontSendNotification);
}

// The status line tells of a scan (its count, "found..." while it runs).
void PresetBrowser::scanStateChanged()  { statusChanged(); }

//==============================================================================
void PresetBrowser::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor != &searchEditor)
        return;

    // Kept as typed; the filter trims it.
    const auto text = searchEditor.getText();
    // Stored on each keystroke, before the font check and the list update.
    library.getSelection().search = text;

    // Letters the embedded face cannot draw (typed in Japanese, say) are
    // shown in an installed face that can.
    const auto font = fontForText (makeOpenSansFont (12.0f), text);

    // The font is replaced only when the typeface changes, not on each keystroke;
    // applyFontToAllText also changes the text already typed.
    if (searchEditor.getFont().getTypefacePtr() != font.getTypefacePtr())
    {
        searchEditor.setFont (font);
        searchEditor.applyFontToAllText (font);
    }

    // The lists and the status are rebuilt from the new search on each change.
    library.updateListsAndStatus();
}

void PresetBrowser::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &searchEditor)
    {
        // Return in the search field moves to the preset list; the other three fields commit their
        // edit.
        if (presetList != nullptr)
            presetList->grabKeyboardFocus();
    }
    else if (&editor == &newFolderEditor)
    {
        endNewFolder (true);
    }
    else if (&editor == &cellEditor)
    {
        endCellEdit (true);
    }
    else if (&editor == &renameEditor)
    {
        endFolderRename (true);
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
        // Escape in the three edit fields drops the edit without writing it.
        endNewFolder (false);
    }
    else if (&editor == &cellEditor)
    {
        endCellEdit (false);
    }
    else if (&editor == &renameEditor)
    {
        endFolderRename (false);
    }
}

void PresetBrowser::textEditorFocusLost (juce::TextEditor& editor)
{
    // Only the three edit fields are routed; the search field's focus loss does nothing.
    if (&editor == &newFolderEditor || &editor == &cellEditor || &editor == &renameEditor)
        inlineEditorLostFocus (editor);
}
}
