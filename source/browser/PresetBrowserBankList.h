#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavric
{
// The bank column: rows of their own heights (a bank with a photo gets a
// tall tile) in a viewport with a vertical scroll bar, drawn and answered by
// a juce::ListBoxModel like a list box's rows.
class PresetBrowserBankList : public juce::Component
{
public:
    PresetBrowserBankList();
    ~PresetBrowserBankList() override;

    std::function<int (int row)> rowHeight;         // empty: every row defaultRowHeight
    std::function<void (int row)> rowSelected;      // a row chosen by keyboard

    // The colour of the mark the list shows while it has the keyboard focus
    // (empty: no mark).
    std::function<juce::Colour()> focusMarkColour;

    void setModel (juce::ListBoxModel* newModel);
    juce::ListBoxModel* getModel() const noexcept   { return model; }

    void updateContent();
    void selectRow (int row);
    int getSelectedRow() const noexcept             { return selectedRow; }
    int getNumRows() const noexcept;
    void layoutRows();

    // The row's component (its bounds are inside the scrolled content).
    juce::Component* getRowComponent (int row) const;
    juce::Viewport& getViewport() noexcept;

    // Where the row lies inside the scrolled content (empty for no such row).
    juce::Rectangle<int> getRowBounds (int row) const;

    void setDefaultRowHeight (int height)           { defaultRowHeight = height; }

    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void paintOverChildren (juce::Graphics&) override;
    void focusGained (FocusChangeType) override     { repaint(); }
    void focusLost (FocusChangeType) override       { repaint(); }
    void focusOfChildComponentChanged (FocusChangeType) override  { repaint(); }

    class BankViewport;
    class Row;

private:
    int heightOf (int row) const;

    juce::ListBoxModel* model = nullptr;
    juce::Component content;
    std::unique_ptr<BankViewport> viewport;
    juce::OwnedArray<Row> rows;
    int selectedRow = -1;
    int defaultRowHeight = 30;
    bool layingOut = false;

    JUCE_DECLARE_NON_COPYABLE (PresetBrowserBankList)
};

// The mark a focused list of the browser shows: an outline just inside its edge.
void paintListFocusMark (juce::Graphics&, juce::Rectangle<int> listBounds, juce::Colour colour);

// The row a key chooses in a sidebar list of count rows whose selected row is
// selected (-1 for none): up, down, home, end and return, with none of shift,
// control and alt held. -1 for a key the list leaves to others.
int rowChosenByListKey (const juce::KeyPress& key, int selected, int count);
}
