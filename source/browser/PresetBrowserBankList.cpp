/*
 * Builds the bank column out of plain components: a viewport scrolls a content component that
 * holds one Row per model row, each sized by rowHeight or defaultRowHeight and stacked top to
 * bottom. updateContent asks the model for each row's child component and name. layoutRows
 * recomputes the content size and row bounds whenever the list, its size or its scroll position
 * changes, and selectRow scrolls the chosen row into view. Rows paint themselves through the
 * model's paintListBoxItem, keys move the selection through rowChosenByListKey, and the focus mark
 * is drawn over the children.
 */
#include "PresetBrowserBankList.h"

namespace tavric
{
// Reports scrolling to the model, as a list box's viewport does; a change of
// size alone (the scroll bar showing up) is no scroll.
class PresetBrowserBankList::BankViewport : public juce::Viewport
{
public:
    explicit BankViewport (PresetBrowserBankList& o) : owner (o)
    {
        // Vertical bar only; the rows are laid out no wider than the content, so nothing scrolls
        // sideways.
        setScrollBarsShown (true, false);
    }

    void visibleAreaChanged (const juce::Rectangle<int>& area) override
    {
        // Compares against the last reported top, which starts at 0, so the first layout at the
        // top and any change of width or height with the same top report nothing.
        if (area.getY() != lastViewY)
        {
            lastViewY = area.getY();

            if (owner.model != nullptr)
                owner.model->listWasScrolled();
        }

        // Lays the rows out on every change, since a change of visible size can mean the scroll
        // bar came or went; layoutRows' guard stops the call from recursing when it resizes the
        // content.
        owner.layoutRows();
    }

private:
    PresetBrowserBankList& owner;
    int lastViewY = 0;
};

class PresetBrowserBankList::Row : public juce::Component
{
public:
    explicit Row (PresetBrowserBankList& o) : owner (o) {}

    ~Row() override
    {
        // The child belongs to the row, not to whoever made it.
        removeAllChildren();
    }

    void paint (juce::Graphics& g) override
    {
        if (owner.model != nullptr)
            owner.model->paintListBoxItem (index, g, getWidth(), getHeight(), index == owner.selectedRow);
    }

    void resized() override
    {
        if (child != nullptr)
            child->setBounds (getLocalBounds());
    }

    // Takes ownership of newChild; handing back the current child just shows it again and
    // stretches it to the row.
    void setChild (juce::Component* newChild)
    {
        if (newChild != child.get())
        {
            child.reset (newChild);

            if (child != nullptr)
                addAndMakeVisible (*child);
        }

        if (child != nullptr)
        {
            child->setVisible (true);
            child->setBounds (getLocalBounds());
        }
    }

    PresetBrowserBankList& owner;
    // Set by updateContent to the row's position; paint compares it with the selected row.
    int index = -1;
    std::unique_ptr<juce::Component> child;
};

PresetBrowserBankList::PresetBrowserBankList()
    : viewport (std::make_unique<BankViewport> (*this))
{
    setOpaque (false);
    setWantsKeyboardFocus (true);
    // Clicks pass through the content itself to the rows and their children.
    content.setInterceptsMouseClicks (false, true);
    // The viewport does not own the content, which is a member of this list.
    viewport->setViewedComponent (&content, false);
    addAndMakeVisible (*viewport);
}

PresetBrowserBankList::~PresetBrowserBankList()
{
    // Rows go first, then the content is detached so the viewport no longer refers to it while the
    // members are destroyed.
    rows.clear();
    viewport->setViewedComponent (nullptr, false);
}

void PresetBrowserBankList::setModel (juce::ListBoxModel* newModel)
{
    if (model != newModel)
    {
        model = newModel;
        updateContent();
    }
}

int PresetBrowserBankList::getNumRows() const noexcept
{
    return model != nullptr ? model->getNumRows() : 0;
}

void PresetBrowserBankList::updateContent()
{
    // With no model the count is 0, so the loop below never calls the null model.
    const auto count = juce::jmax (0, getNumRows());

    // Existing rows are reused and only the tail is trimmed or extended, so rows keep their
    // children across refreshes.
    while (rows.size() > count)
        rows.removeLast();

    while (rows.size() < count)
        content.addAndMakeVisible (rows.add (new Row (*this)));

    for (int i = 0; i < count; ++i)
    {
        auto& row = *rows.getUnchecked (i);
        row.index = i;

        // A model hands back the child it was given, or a new one; a replaced
        // child goes here (the model deletes nothing it is given).
        auto* existing = row.child.get();
        auto* child = model->refreshComponentForRow (i, i == selectedRow, existing);

        if (child != existing)
        {
            row.removeChildComponent (existing);
            row.child.reset();
        }

        row.setChild (child);

        if (child != nullptr)
            child->setName (model->getNameForRow (i));

        row.repaint();
    }

    // A selection past the new end is dropped rather than moved to the last row.
    if (selectedRow >= count)
        selectedRow = -1;

    layoutRows();
    repaint();
}

int PresetBrowserBankList::heightOf (int row) const
{
    // Negative heights from rowHeight count as 0.
    return rowHeight != nullptr ? juce::jmax (0, rowHeight (row)) : defaultRowHeight;
}

juce::Rectangle<int> PresetBrowserBankList::getRowBounds (int row) const
{
    if (row < 0 || row >= rows.size())
        return {};

    int y = 0;

    // Sums the heights of the rows above, one rowHeight call per earlier row; rows of 30 put row 3
    // at y 90.
    for (int i = 0; i < row; ++i)
        y += heightOf (i);

    return { 0, y, content.getWidth(), heightOf (row) };
}

void PresetBrowserBankList::layoutRows()
{
    if (layingOut)
        return;

    // Resizing the content below makes the viewport call back into layoutRows; the flag makes that
    // nested call return at once.
    const juce::ScopedValueSetter<bool> guard (layingOut, true);

    int total = 0;

    for (int i = 0; i < rows.size(); ++i)
        total += heightOf (i);

    // A 200-wide list 300 high with rows totalling 400 and an 8-pixel scroll bar gives rows 186
    // wide; 6 pixels at the right are always left free.
    const auto scrollBar = getHeight() < total ? viewport->getScrollBarThickness() : 0;
    const auto width = juce::jmax (getWidth() - 6 - scrollBar, 0);
    content.setSize (width, total);

    int y = 0;

    for (int i = 0; i < rows.size(); ++i)
    {
        const auto h = heightOf (i);
        rows.getUnchecked (i)->setBounds (0, y, width, h);
        y += h;
    }
}

void PresetBrowserBankList::selectRow (int row)
{
    // -1 is accepted and clears the selection; any other row out of range is ignored.
    if (row < -1 || row >= getNumRows())
        return;

    if (row != selectedRow)
    {
        selectedRow = row;

        // Scrolls just far enough: with 30-pixel rows and a view at 0 that is 90 high, selecting
        // row 4 (120 to 150) moves the view to 60; a row above the view becomes its top.
        if (const auto bounds = getRowBounds (row); ! bounds.isEmpty())
        {
            const auto viewY = viewport->getViewPositionY();
            const auto viewHeight = viewport->getViewHeight();

            if (bounds.getY() < viewY)
                viewport->setViewPosition (viewport->getViewPositionX(), bounds.getY());
            else if (bounds.getBottom() > viewY + viewHeight)
                viewport->setViewPosition (viewport->getViewPositionX(), bounds.getBottom() - viewHeight);
        }
    }

    // Repaints even when the row is unchanged, so the highlight is redrawn.
    repaint();
}

// OwnedArray's operator[] gives nullptr for an index out of range.
juce::Component* PresetBrowserBankList::getRowComponent (int row) const  { return rows[row]; }
juce::Viewport& PresetBrowserBankList::getViewport() noexcept           { return *viewport; }

void PresetBrowserBankList::resized()
{
    viewport->setBounds (getLocalBounds());
    layoutRows();
}

bool PresetBrowserBankList::keyPressed (const juce::KeyPress& key)
{
    // A key this list does not handle returns false, so the parent can still act on it.
    const auto row = rowChosenByListKey (key, selectedRow, getNumRows());

    if (row < 0)
        return false;

    selectRow (row);

    // Fires even when the key chooses the row already selected, as return does.
    if (rowSelected != nullptr)
        rowSelected (row);

    return true;
}

void PresetBrowserBankList::paintOverChildren (juce::Graphics& g)
{
    // Focus held by a row's child also counts; the focus callbacks repaint so the mark appears and
    // disappears.
    if (focusMarkColour != nullptr && hasKeyboardFocus (true))
        paintListFocusMark (g, getLocalBounds(), focusMarkColour());
}

int rowChosenByListKey (const juce::KeyPress& key, int selected, int count)
{
    const auto mods = key.getModifiers();

    if (count <= 0 || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return -1;

    // With nothing selected, up gives -1, clamped to 0, and down gives 0, so either key starts at
    // the first row.
    const auto c = juce::jmax (selected, 0);
    int row = 0;

    if (key.isKeyCode (juce::KeyPress::upKey))           row = c - 1;
    else if (key.isKeyCode (juce::KeyPress::downKey))    row = selected == -1 ? 0 : c + 1;
    else if (key.isKeyCode (juce::KeyPress::homeKey))    row = 0;
    else if (key.isKeyCode (juce::KeyPress::endKey))     row = count - 1;
    else if (key.isKeyCode (juce::KeyPress::returnKey))  row = c;
    else return -1;

    // Down on the last row stays on it and up on row 0 stays on 0.
    return juce::jlimit (0, count - 1, row);
}

void paintListFocusMark (juce::Graphics& g, juce::Rectangle<int> listBounds, juce::Colour colour)
{
    g.setColour (colour);
    // Inset by half the 1.5-pixel stroke so the outline is not clipped at the edge.
    g.drawRoundedRectangle (listBounds.toFloat().reduced (0.75f), 5.0f, 1.5f);
}
}
