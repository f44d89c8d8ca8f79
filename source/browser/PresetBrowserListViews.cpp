#include "PresetBrowserListParts.h"

namespace tavric
{
int PresetBrowser::BankModel::getNumRows()                          { return (int) browser.getBankRows().size(); }
void PresetBrowser::BankModel::paintListBoxItem (int, juce::Graphics&, int, int, bool) {}
int PresetBrowser::CategoryModel::getNumRows()                      { return (int) browser.getCategoryRows().size(); }
void PresetBrowser::CategoryModel::paintListBoxItem (int, juce::Graphics&, int, int, bool) {}
int PresetBrowser::PresetModel::getNumRows()                        { return (int) browser.getPresetRows().size(); }
void PresetBrowser::PresetModel::paintListBoxItem (int, juce::Graphics&, int, int, bool) {}

void PresetBrowser::setUpLists()
{
    bankModel = std::make_unique<BankModel> (*this);
    categoryModel = std::make_unique<CategoryModel> (*this);
    presetModel = std::make_unique<PresetModel> (*this);
    categoryList = std::make_unique<juce::ListBox>();
    presetList = std::make_unique<PresetListBox> (*this);
}

void PresetBrowser::paintSidebarRow (juce::Graphics&, const SidebarItem&, const juce::String&, int, int, bool, bool, bool) {}
void PresetBrowser::paintPhotoBankRow (juce::Graphics&, const SidebarItem&, int, int, bool) {}
void PresetBrowser::paintPresetRow (juce::Graphics&, int, int, int, bool) {}
void PresetBrowser::paintStar (juce::Graphics&, juce::Rectangle<float>, bool) const {}
void PresetBrowser::paintColumnHeader (juce::Graphics&) {}
void PresetBrowser::paintSortArrow (juce::Graphics&, juce::Rectangle<float>, bool) const {}
juce::Rectangle<int> PresetBrowser::getColumnHeaderBounds() const   { return {}; }
bool PresetBrowser::headerMouseDown (const juce::MouseEvent&)       { return false; }
bool PresetBrowser::headerMouseDrag (const juce::MouseEvent&)       { return false; }
bool PresetBrowser::headerMouseUp (const juce::MouseEvent&)         { return false; }
void PresetBrowser::headerMouseMove (const juce::MouseEvent&) {}
void PresetBrowser::ratingMouseDown (int, int) {}
void PresetBrowser::listsChanged()                                  { refreshLists(); }
void PresetBrowser::selectedPresetRowChanged() {}
void PresetBrowser::refreshLists() {}
}
