/*
 * Shows a popup menu supplied by the owner as a side panel over its parent. The panel is a dimmed
 * veil with a rounded box, holding a header with close and back buttons and a scrolling list with
 * one row per item of the current submenu. A path of submenu texts selects the level. rebuild
 * fetches a fresh menu each time, walks the path and recreates every row, and the behaviour
 * provider decides how each row acts. Clicks, back and close are deferred through callAsync and
 * rechecked with SafePointer, because the owner's callbacks may delete the panel. Keyboard focus
 * is cycled by hand through the visible buttons.
 */
#include "SettingsSidePanel.h"

#include "SettingsMenuTexts.h"
#include "TavricFonts.h"

namespace tavric
{
namespace
{
    namespace Colours
    {
        const juce::Colour dimming { 0xb8000000 };
        const juce::Colour body { 0xff17191e };
        const juce::Colour outline { 0x1cffffff };
        const juce::Colour title { 0xffffffff };
        const juce::Colour rowBody { 0xff202329 };
        const juce::Colour hover { 0x3862bfdc };
        const juce::Colour accent { 0xeb62bfdc };
        const juce::Colour dim { 0x7affffff };
        const juce::Colour bright { 0xdbffffff };
        const juce::Colour switchOff { 0xff59595d };
        const juce::Colour thumb { 0xffffffff };
    }

    // The hover fill with its alpha scaled.
    juce::Colour hoverFill (float factor)
    {
        // The alpha byte is scaled and rounded: factor 1 keeps the full hover alpha, and 0.65
        // gives about two thirds of it.
        return Colours::hover.withAlpha ((juce::uint8) juce::roundToInt ((float) Colours::hover.getAlpha() * factor));
    }

    juce::Font plainFont (const juce::Component& component, float height)
    {
        return resolveFont (component, juce::Font (height));
    }

    // The text of the first ticked item of a submenu.
    juce::String firstTickedText (const juce::PopupMenu& menu)
    {
        // Items are checked in menu order. A submenu with nothing ticked yields an empty string,
        // so its row shows no value text.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isTicked)
                return it.getItem().text;

        return {};
    }

    void strokeLines (juce::Graphics& g, std::initializer_list<juce::Point<float>> points, float thickness)
    {
        juce::Path path;
        bool first = true;

        for (auto& p : points)
        {
            // The first point starts the subpath and every later point is joined to it. Three
            // points make one open stroke, such as the chevron or the tick, with rounded joins and
            // ends.
            if (first)
                path.startNewSubPath (p);
            else
                path.lineTo (p);

            first = false;
        }

        g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

//==============================================================================
SettingsSidePanel::PanelButton::PanelButton (const juce::String& name)
    : juce::Button (name)
{
    // Every panel button accepts keyboard focus, so moveFocus can land on it.
    setWantsKeyboardFocus (true);
}

bool SettingsSidePanel::PanelButton::keyPressed (const juce::KeyPress& key)
{
    // Any key makes the focus highlight visible. Return clicks the button. Other keys return false
    // so they reach the panel's keyPressed.
    showFocus = true;

    // isShowing also requires every parent to be visible, so a hidden level cannot be triggered.
    if (key.isKeyCode (juce::KeyPress::returnKey) && isVisible() && isShowing())
    {
        triggerClick();
        return true;
    }

    repaint();
    return false;
}

void SettingsSidePanel::PanelButton::focusGained (FocusChangeType cause)
{
    // Only Tab turns the highlight on; focus gained by a click or a grab stays unhighlighted.
    if (cause == focusChangedByTabKey)
        showFocus = true;

    // Rows use onFocus to scroll themselves into view.
    if (onFocus)
        onFocus();

    repaint();
}

void SettingsSidePanel::PanelButton::mouseDown (const juce::MouseEvent& event)
{
    // A click clears the highlight of whichever panel button holds focus, so the keyboard ring
    // disappears once the mouse is used.
    if (auto* focused = dynamic_cast<PanelButton*> (juce::Component::getCurrentlyFocusedComponent()))
    {
        focused->showFocus = false;
        focused->repaint();
    }

    showFocus = false;
    draggedSinceDown = false;
    juce::Button::mouseDown (event);
}

void SettingsSidePanel::PanelButton::mouseDrag (const juce::MouseEvent& event)
{
    // Any movement at all since the press counts as a drag.
    if (event.getDistanceFromDragStart() > 0)
        draggedSinceDown = true;

    juce::Button::mouseDrag (event);
}

void SettingsSidePanel::PanelButton::mouseUp (const juce::MouseEvent& event)
{
    // A finger that scrolled the list must not also choose the row it lifts from.
    if (event.source.isTouch() && draggedSinceDown)
        setState (juce::Button::buttonNormal);

    // Button::mouseUp clicks only when the state was down, so the reset above drops the click
    // while the release itself still goes through.
    juce::Button::mouseUp (event);
}

//==============================================================================
SettingsSidePanel::HeaderButton::HeaderButton (int buttonKind)
    : PanelButton (buttonKind == 0 ? "Close settings" : "Back"), kind (buttonKind)
{
}

void SettingsSidePanel::HeaderButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    // Kind 1 is the back button: a row-coloured rounded square with a hover overlay and a
    // left-pointing chevron. dx and dy centre the chevron's 32 x 32 design; a 32 x 32 button gives
    // (18,10), (12,16), (18,22).
    if (kind == 1)
    {
        g.setColour (Colours::rowBody);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);

        if (down || highlighted)
        {
            g.setColour (hoverFill (down ? 1.0f : 0.65f));
            g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);
        }

        g.setColour (showsFocusHighlight() ? Colours::accent : (down ? Colours::bright : Colours::dim));
        const float dx = w * 0.5f - 16.0f, dy = h * 0.5f - 16.0f;
        strokeLines (g, { { 18.0f + dx, 10.0f + dy }, { 12.0f + dx, 16.0f + dy }, { 18.0f + dx, 22.0f + dy } }, 1.8f);
        return;
    }

    // Any other kind draws the close cross in a 22 x 22 square centred in the button. Example: a
    // 36 px button gives x0 = 7, so the cross runs from 12 to 24.
    const float x0 = (w - 24.0f) * 0.5f + 1.0f, y0 = (h - 24.0f) * 0.5f + 1.0f;

    // Unlike the back button, the close button also fills its hover square while it shows the
    // focus highlight.
    if (down || highlighted || showsFocusHighlight())
    {
        g.setColour (Colours::hover.withAlpha (down ? 0.95f : 0.75f));
        g.fillRoundedRectangle (x0, y0, 22.0f, 22.0f, 5.0f);
    }

    g.setColour (down ? Colours::bright : Colours::dim);
    g.drawLine (x0 + 5.0f, y0 + 5.0f, x0 + 17.0f, y0 + 17.0f, 1.6f);
    g.drawLine (x0 + 17.0f, y0 + 5.0f, x0 + 5.0f, y0 + 17.0f, 1.6f);
}

//==============================================================================
SettingsSidePanel::Row::Row (const juce::PopupMenu::Item& menuItem, Behaviour rowKind)
    : PanelButton (menuItem.text), item (menuItem), kind (rowKind)
{
    // The row keeps its own copy of the menu item; rowClicked and handleRowClick later use this
    // copy.
    hasSubMenu = item.subMenu != nullptr;
    ticked = item.isTicked;
    setButtonText (item.text);
    // Section headers and disabled items become disabled rows.
    setEnabled (item.isEnabled && ! item.isSectionHeader);

    // Toggle and choice rows flip their own state on click, so the switch or tick changes before
    // the deferred handler rebuilds the list.
    if (kind == Behaviour::toggle || kind == Behaviour::choice)
        setClickingTogglesState (true);

    setToggleState (ticked, juce::dontSendNotification);

    // A row with a submenu shows that submenu's ticked entry as its value, such as the current
    // choice.
    if (hasSubMenu)
        valueText = firstTickedText (*item.subMenu);
}

void SettingsSidePanel::Row::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Disabled rows draw their text, switch and marks at 40% alpha.
    const float m = isEnabled() ? 1.0f : 0.4f;
    const bool on = getToggleState();

    juce::Path shape;
    // Only the corners at a group's ends are rounded. The half-pixel insets keep the 1 px outline
    // inside the row.
    const float top = roundTop ? 0.5f : 0.0f;
    const float height = juce::jmax (h, 0.0f) - (roundTop ? 0.5f : 0.0f) - (roundBottom ? 0.5f : 0.0f);
    shape.addRoundedRectangle (0.5f, top, juce::jmax (w - 1.0f, 0.0f), height, 10.0f, 10.0f,
                               roundTop, roundTop, roundBottom, roundBottom);

    g.setColour (Colours::rowBody);
    g.fillPath (shape);

    float factor = 0.0f;

    if (down)
        factor = 1.0f;
    else if (highlighted || showsFocusHighlight())
        factor = 0.65f;

    if (factor > 0.0f)
    {
        g.setColour (hoverFill (factor));
        g.fillPath (shape);
    }

    g.setColour (Colours::outline);
    g.strokePath (shape, juce::PathStrokeType (1.0f));

    // Texts.
    const int width = getWidth(), rowHeightNow = getHeight();
    // The text width starts at the row width minus 13 px on each side. It then loses 58 px for a
    // switch, or 24 px for a chevron or tick. Example: width 300 with a switch gives 274 - 58 =
    // 216.
    int t = juce::jmax (width - 26, 0);
    t -= juce::jmin (t, kind == Behaviour::toggle ? 58 : 24);

    if (valueText.isNotEmpty())
    {
        // The value takes a third of the remaining width, at most 70, and is right-aligned so it
        // ends at 13 + t. It takes the remaining width whole only when that is smaller than 3 px.
        // Example: t = 216 gives v = 70, leaving 216 - 70 - 6 = 140 for the label.
        const int v = juce::jmin (t / 3, 70, t);
        g.setFont (plainFont (*this, 13.0f));
        g.setColour (Colours::dim.withMultipliedAlpha (m));
        g.drawText (valueText, 13 + t - v, 0, v, rowHeightNow, juce::Justification::centredRight, true);
        t -= v;
        t -= juce::jmin (t, 6);
    }

    // Rows taller than 37 px use the larger label font.
    g.setFont (plainFont (*this, rowHeightNow > 37 ? 15.0f : 14.0f));
    g.setColour (Colours::bright.withMultipliedAlpha (m));
    g.drawFittedText (getButtonText(), 13, 0, t, rowHeightNow, juce::Justification::centredLeft, 1);

    // Switch, chevron or tick.
    if (kind == Behaviour::toggle)
    {
        // The switch track is 46 x 22, 15 px from the right edge. The 27 x 18 thumb sits at its
        // left end when off (w - 59) and its right end when on (w - 44).
        g.setColour ((on ? Colours::accent : Colours::switchOff).withMultipliedAlpha (m));
        g.fillRoundedRectangle (w - 61.0f, h * 0.5f - 11.0f, 46.0f, 22.0f, 11.0f);
        g.setColour (Colours::thumb.withMultipliedAlpha (m));
        g.fillRoundedRectangle (on ? w - 44.0f : w - 59.0f, h * 0.5f - 9.0f, 27.0f, 18.0f, 9.0f);
    }
    else if (hasSubMenu)
    {
        g.setColour (Colours::dim.withMultipliedAlpha (m));
        strokeLines (g, { { w - 25.0f, h * 0.5f - 4.0f }, { w - 21.0f, h * 0.5f }, { w - 25.0f, h * 0.5f + 4.0f } }, 1.8f);
    }
    else if (on)
    {
        g.setColour (Colours::accent.withMultipliedAlpha (m));
        strokeLines (g, { { w - 28.0f, h * 0.5f }, { w - 24.0f, h * 0.5f + 4.0f }, { w - 17.0f, h * 0.5f - 5.0f } }, 1.8f);
    }
}

//==============================================================================
SettingsSidePanel::SettingsSidePanel (MenuProvider menu, BehaviourProvider behaviour,
                                      std::function<void (int)> itemChosen, std::function<void()> closeRequest)
    : menuProvider (std::move (menu)),
      behaviourProvider (std::move (behaviour)),
      onItemChosen (std::move (itemChosen)),
      onClose (std::move (closeRequest))
{
    setComponentID ("settingsSidePanel");
    setTitle (SettingsMenuText::panelTitle);
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);
    // Tab and arrow movement is done by keyPressed and moveFocus, not by JUCE's traverser.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    // The panel owns the content as a member, so the viewport must not delete it.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (5);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, Colours::dim);
    addAndMakeVisible (viewport);

    closeButton.onClick = [this] { close(); };
    backButton.onClick = [this] { goBack(); };
    addAndMakeVisible (closeButton);
    addChildComponent (backButton);

    // Builds the top level with no row to focus.
    rebuild ({});
}

SettingsSidePanel::~SettingsSidePanel()
{
    // Stops listening so the parent does not call back into a destroyed panel.
    if (parent != nullptr)
        parent->removeComponentListener (this);

    rows.clear();
}

void SettingsSidePanel::attachToParent (juce::Component& newParent)
{
    if (parent != nullptr)
        parent->removeComponentListener (this);

    parent = &newParent;
    // The panel covers the whole parent. The listener keeps it matched when the parent is resized.
    newParent.addAndMakeVisible (this);
    newParent.addComponentListener (this);
    setBounds (newParent.getLocalBounds());
    // Called explicitly because setBounds runs resized only when the size changes.
    resized();
    // Takes keyboard focus so Escape, Tab and the arrows reach keyPressed.
    toFront (true);
}

void SettingsSidePanel::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component == parent.getComponent())
    {
        setBounds (component.getLocalBounds());
        resized();
    }
}

void SettingsSidePanel::componentBeingDeleted (juce::Component& component)
{
    // Forgetting the parent here keeps the destructor from touching it.
    if (&component == parent.getComponent())
        parent = nullptr;
}

//==============================================================================
void SettingsSidePanel::rebuild (const juce::String& focusText)
{
    // The menu is fetched fresh on every rebuild, so ticks, enabled states and values are current.
    auto menu = menuProvider ? menuProvider() : juce::PopupMenu();
    juce::PopupMenu level = menu;

    // Walk down the path; when the owner's menu no longer has it, back to the top.
    for (auto& text : path)
    {
        const juce::PopupMenu* found = nullptr;

        for (juce::PopupMenu::MenuItemIterator it (level); it.next();)
        {
            if (it.getItem().text == text && it.getItem().subMenu != nullptr)
            {
                found = it.getItem().subMenu.get();
                break;
            }
        }

        // The owner's menu no longer has this path, so the panel returns to the top of a freshly
        // fetched menu. The saved scroll positions are dropped with the path.
        if (found == nullptr)
        {
            path.clear();
            scrollPositions.clear();
            level = menuProvider ? menuProvider() : juce::PopupMenu();
            break;
        }

        // found points into level, which the next assignment overwrites, so the submenu is copied
        // first.
        const juce::PopupMenu next = *found;
        level = next;
    }

    // Records whether any row was showing the keyboard highlight, so the row refocused after the
    // rebuild can keep it.
    bool rowHadFocusHighlight = false;

    for (auto& row : rows)
        rowHadFocusHighlight = rowHadFocusHighlight || row->showsFocusHighlight();

    // Every row is recreated. The raw pointers captured below stay valid only until the next
    // rebuild.
    rows.clear();
    rowsHeight = 0;

    std::vector<const juce::PopupMenu::Item*> items;

    for (juce::PopupMenu::MenuItemIterator it (level); it.next();)
        items.push_back (&it.getItem());

    // Separators are not rows: they end a group, and the next row starts a new one.
    bool startsGroup = true;

    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& item = *items[i];

        if (item.isSeparator)
        {
            startsGroup = true;
            continue;
        }

        // Without a behaviour provider, every row closes the panel and runs its item.
        const auto kind = behaviourProvider ? behaviourProvider (path, item) : Behaviour::closeAndRun;
        auto row = std::make_unique<Row> (item, kind);

        row->roundTop = startsGroup;
        // Example: items A, B, separator, C. A gets a rounded top, B a rounded bottom, and C both,
        // with groupGap above it.
        row->roundBottom = i + 1 == items.size() || items[i + 1]->isSeparator;
        // The first row gets no gap even though it starts a group.
        row->gapBefore = startsGroup && ! rows.empty() ? groupGap : 0;
        rowsHeight += row->gapBefore + rowHeight;

        auto* raw = row.get();
        row->onClick = [this, raw] { rowClicked (*raw); };
        row->onFocus = [this, raw] { keepVisible (*raw); };

        content.addAndMakeVisible (*row);
        rows.push_back (std::move (row));
        startsGroup = false;
    }

    backButton.setVisible (! path.isEmpty());
    resized();

    // focusText refocuses the row with that text, such as the submenu just left or the row just
    // toggled.
    if (isShowing() && focusText.isNotEmpty())
    {
        for (auto& row : rows)
        {
            if (row->getButtonText() == focusText)
            {
                row->showFocus = rowHadFocusHighlight;
                row->grabKeyboardFocus();
                break;
            }
        }
    }

    repaint();
}

void SettingsSidePanel::rowClicked (Row& row)
{
    // busy ignores further clicks until the deferred handler runs. Disabled items do nothing.
    if (busy || ! row.item.isEnabled)
        return;

    busy = true;

    // The item and kind are copied into the call, because a rebuild may destroy the row before it
    // runs.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<SettingsSidePanel> (this),
                                      item = row.item, kind = row.kind]
                                     {
                                         if (safe != nullptr)
                                             safe->handleRowClick (item, kind);
                                     });
}

void SettingsSidePanel::handleRowClick (const juce::PopupMenu::Item& item, Behaviour kind)
{
    // busy is cleared first, so a later click works whatever this handler does.
    busy = false;

    if (item.subMenu != nullptr)
    {
        // The scroll position is saved for goBack. The new level starts at the top with focus on
        // the back button.
        scrollPositions.add (viewport.getViewPositionY());
        path.add (item.text);
        rebuild ({});
        viewport.setViewPosition (0, 0);

        if (isShowing())
            backButton.grabKeyboardFocus();

        return;
    }

    // The owner may delete the panel while closing it: from here on only
    // copies are used until the panel is known to be there.
    const juce::Component::SafePointer<SettingsSidePanel> self (this);
    // Copies of the members this handler still needs, taken before any owner callback can delete
    // the panel.
    const auto chosen = onItemChosen;
    const auto action = item.action;
    const int itemId = item.itemID;
    const auto text = item.text;

    // closeAndRun calls the close request before the item runs.
    if (kind == Behaviour::closeAndRun)
    {
        const auto closer = onClose;

        if (closer)
            closer();
    }

    // The item's own action takes precedence. Otherwise its ID goes to onItemChosen; ID 0 is never
    // reported.
    if (action)
        action();
    else if (itemId != 0 && chosen)
        chosen (itemId);

    // Toggle and choice rows keep the panel open. The rebuild shows their new state, refocuses the
    // same row and keeps the scroll position. All of this is skipped if the panel was deleted.
    if (kind != Behaviour::closeAndRun && self != nullptr)
    {
        const int position = viewport.getViewPositionY();
        rebuild (text);
        viewport.setViewPosition (0, position);
    }
}

void SettingsSidePanel::goBack()
{
    // Deferred like clicks. The path is rechecked because it may have changed before the call
    // runs.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<SettingsSidePanel> (this)]
                                     {
                                         if (safe == nullptr || safe->path.isEmpty())
                                             return;

                                         const auto text = safe->path[safe->path.size() - 1];
                                         safe->path.remove (safe->path.size() - 1);

                                         // A missing saved position scrolls to the top.
                                         const int position = safe->scrollPositions.isEmpty() ? 0 : safe->scrollPositions.getLast();
                                         safe->scrollPositions.removeLast();

                                         // Rebuilding with the left submenu's text focuses its row
                                         // on the parent level.
                                         safe->rebuild (text);
                                         safe->viewport.setViewPosition (0, position);
                                     });
}

void SettingsSidePanel::close()
{
    // Deferred, so the owner's close request never runs inside a click or key handler of the
    // panel.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<SettingsSidePanel> (this)]
                                     {
                                         if (safe == nullptr)
                                             return;

                                         // Never an empty function; the owner may delete the panel in it.
                                         const auto closer = safe->onClose;

                                         if (closer)
                                             closer();
                                     });
}

//==============================================================================
void SettingsSidePanel::resized()
{
    const int W = getWidth(), H = getHeight();

    // The box is at most 325 wide and sits 10 px from the top and right edges. Its height fits the
    // rows, the header and three margins, capped at the parent height minus 20. Example: a parent
    // 800 wide gives f = 780 and x = 780 - 325 + 10 = 465.
    const int f = juce::jmax (W - 20, 0);
    const int boxWidth = juce::jmin (f, 325);
    const int boxHeight = juce::jmin (rowsHeight + 3 * margin + headerHeight, juce::jmax (H - 20, 0));
    panelBounds = { f - boxWidth + 10, 10, boxWidth, boxHeight };

    closeButton.setBounds (panelBounds.getRight() - 14 - headerHeight, panelBounds.getY() + margin, headerHeight, headerHeight);
    backButton.setBounds (panelBounds.getX() + 14, panelBounds.getY() + margin, headerHeight, headerHeight);

    // The viewport starts below the header and a margin, with one margin inset on each side.
    viewport.setBounds (panelBounds.getX() + margin, panelBounds.getY() + margin + headerHeight + margin,
                        juce::jmax (boxWidth - 2 * margin, 0),
                        juce::jmax (juce::jmax (boxHeight - 2 * margin, 0) - headerHeight - margin, 0));

    // The scroll bar appears only when the rows overflow. The content is then 8 px narrower so the
    // rows clear the 5 px bar.
    const bool scrolls = rowsHeight > viewport.getHeight();
    viewport.setScrollBarsShown (scrolls, false);

    const int contentWidth = scrolls ? juce::jmax (viewport.getWidth() - 8, 0) : viewport.getWidth();
    content.setSize (contentWidth, rowsHeight);

    // When everything fits, any leftover scroll is reset to the top.
    if (! scrolls)
        viewport.setViewPosition (0, 0);

    int y = 0;

    for (auto& row : rows)
    {
        // Rows are stacked with their group gaps, in the same way rowsHeight was summed in
        // rebuild.
        row->setBounds (0, y + row->gapBefore, contentWidth, rowHeight);
        y += row->gapBefore + rowHeight;
    }
}

void SettingsSidePanel::paint (juce::Graphics& g)
{
    g.fillAll (Colours::dimming);

    const auto box = panelBounds.toFloat();
    juce::Path shape;
    shape.addRoundedRectangle (box, 16.0f);

    // The shadow is drawn first so the body covers its inner part.
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x59), 18, { -3, 3 }).drawForPath (g, shape);

    g.setColour (Colours::body);
    g.fillPath (shape);

    g.setColour (Colours::outline);
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, box.getWidth() - 1.0f, box.getHeight() - 1.0f, 16.0f, 1.0f);

    // The title width is the box width minus 36. Inside a submenu it also loses 38 for the back
    // button, and it always loses 34 for the close button. Example: 325 gives w0 = 289; in a
    // submenu w = 251 - 34 = 217.
    const int w0 = juce::jmax (panelBounds.getWidth() - 36, 0);
    const int s = path.isEmpty() ? 0 : juce::jmin (w0, 38);
    const int w = (w0 - s) - juce::jmin (w0 - s, 34);

    g.setColour (Colours::title);
    g.setFont (resolveFont (*this, juce::Font (17.0f, juce::Font::bold)));
    // The title is the panel title at the top level, else the last entry of the path.
    g.drawFittedText (path.isEmpty() ? juce::String (SettingsMenuText::panelTitle) : path[path.size() - 1],
                      panelBounds.getX() + 18 + s, panelBounds.getY(), w, juce::jmin (panelBounds.getHeight(), 56),
                      juce::Justification::centredLeft, 1);
}

//==============================================================================
void SettingsSidePanel::moveFocus (bool backwards)
{
    // Focus order: the back button when shown, then the close button, then the visible rows.
    std::vector<PanelButton*> order;

    if (backButton.isVisible())
        order.push_back (&backButton);

    order.push_back (&closeButton);

    for (auto& row : rows)
        if (row->isVisible() && row->isShowing())
            order.push_back (row.get());

    const int count = (int) order.size();
    int current = -1;

    for (int i = 0; i < count; ++i)
        if (order[(size_t) i]->hasKeyboardFocus (false))
            current = i;

    int next;

    // With nothing focused, forward starts at the first entry and backward at the last.
    if (current < 0)
        next = backwards ? count - 1 : 0;
    else
        next = (current + (backwards ? count - 1 : 1)) % count;

    auto* target = order[(size_t) next];
    // Keyboard movement always shows the highlight on the target.
    target->showFocus = true;
    target->grabKeyboardFocus();
    target->repaint();
}

bool SettingsSidePanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Only a bare Escape closes the panel.
    if (key.isKeyCode (juce::KeyPress::escapeKey) && ! mods.isAnyModifierKeyDown())
    {
        close();
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::tabKey) || key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::downKey))
    {
        // Up and Shift+Tab move backwards; Down and Tab move forwards.
        moveFocus (key.isKeyCode (juce::KeyPress::upKey) || (key.isKeyCode (juce::KeyPress::tabKey) && mods.isShiftDown()));
        return true;
    }

    // Left goes up one level, but only inside a submenu. Unhandled keys return false.
    if (key.isKeyCode (juce::KeyPress::leftKey) && ! mods.isAnyModifierKeyDown() && ! path.isEmpty())
    {
        goBack();
        return true;
    }

    return false;
}

void SettingsSidePanel::keepVisible (Row& row)
{
    const int top = row.getY();
    const int bottom = row.getBottom();
    const int viewTop = viewport.getViewPositionY();
    const int viewBottom = viewTop + viewport.getViewHeight();

    // Scrolls as little as needed: a row above the view aligns to its top, and a row below aligns
    // to its bottom.
    if (top < viewTop)
        viewport.setViewPosition (0, top);
    else if (bottom > viewBottom)
        viewport.setViewPosition (0, bottom - viewport.getViewHeight());
}

void SettingsSidePanel::mouseDown (const juce::MouseEvent& event)
{
    // A click on the veil outside the box closes the panel. Clicks inside the box go to its
    // children.
    if (! panelBounds.contains (event.getPosition()))
        close();
}
}
