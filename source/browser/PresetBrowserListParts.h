#pragma once

#include "PresetBrowser.h"

namespace tavric
{
namespace browserRows
{
    inline bool isListed (int row, size_t count) noexcept  { return row >= 0 && (size_t) row < count; }
}

// The list models and the small components the lists' rows hold.
//
// The category and preset models serve juce::ListBox, whose convention is
// followed: a component handed back for reuse is either returned or deleted
// by the model. The bank list deletes a replaced child itself; the bank
// model only ever reuses or creates.
class PresetBrowser::BankModel : public juce::ListBoxModel
{
public:
    explicit BankModel (PresetBrowser& b) : browser (b) {}

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    juce::String getNameForRow (int row) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void listWasScrolled() override;

private:
    PresetBrowser& browser;
};

class PresetBrowser::CategoryModel : public juce::ListBoxModel
{
public:
    explicit CategoryModel (PresetBrowser& b) : browser (b) {}

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    juce::String getNameForRow (int row) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void listWasScrolled() override;

private:
    PresetBrowser& browser;
};

class PresetBrowser::PresetModel : public juce::ListBoxModel
{
public:
    explicit PresetModel (PresetBrowser& b) : browser (b) {}

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    juce::String getNameForRow (int row) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;

private:
    PresetBrowser& browser;
};

// A bank or category row's stand-in for the mouse: transparent, it takes the
// row's presses and hands them to the browser.
class PresetBrowser::SidebarRow : public juce::Component
{
public:
    SidebarRow (PresetBrowser& b, bool bank, int rowIndex) : browser (b), isBank (bank), row (rowIndex)
    {
        setOpaque (false);
        setInterceptsMouseClicks (true, false);
    }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    PresetBrowser& browser;
    const bool isBank;
    int row;
};

// A list box of the browser that shows the focus mark while it (or one of
// its rows) has the keyboard focus.
class PresetBrowserFocusMarkedList : public juce::ListBox
{
public:
    explicit PresetBrowserFocusMarkedList (PresetBrowser& b) : browser (b) {}

    void paintOverChildren (juce::Graphics&) override;
    void focusGained (FocusChangeType) override                     { repaint(); }
    void focusLost (FocusChangeType) override                       { repaint(); }
    void focusOfChildComponentChanged (FocusChangeType) override    { repaint(); }

protected:
    PresetBrowser& browser;
};

// The arrow keys move and load at once: a key the list used that moved the
// selection loads the preset it landed on. (juce::ListBox is already a
// SettableTooltipClient.)
class PresetBrowser::PresetListBox : public PresetBrowserFocusMarkedList
{
public:
    explicit PresetListBox (PresetBrowser& b) : PresetBrowserFocusMarkedList (b) {}

    bool keyPressed (const juce::KeyPress&) override;
};

// Covers a preset row and takes only the presses on its RATING cell; all
// others fall through to the list's row.
class PresetBrowser::PresetRatingHitComponent : public juce::Component
{
public:
    PresetRatingHitComponent (PresetBrowser& b, int rowIndex) : browser (b), row (rowIndex)
    {
        setOpaque (false);
    }

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    PresetBrowser& browser;
    int row;
};

// The category list: its keys choose a category as the bank list's keys
// choose a bank (up, down, home, end, return; never toggling the filter off).
class PresetBrowserCategoryList : public PresetBrowserFocusMarkedList
{
public:
    explicit PresetBrowserCategoryList (PresetBrowser& b) : PresetBrowserFocusMarkedList (b) {}

    bool keyPressed (const juce::KeyPress&) override;
};
}
