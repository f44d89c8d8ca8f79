#include "PresetBrowserBankList.h"

namespace tavric
{
class PresetBrowserBankList::BankViewport : public juce::Viewport
{
};

class PresetBrowserBankList::Row : public juce::Component
{
};

PresetBrowserBankList::PresetBrowserBankList() : viewport (std::make_unique<BankViewport>()) {}
PresetBrowserBankList::~PresetBrowserBankList() = default;

void PresetBrowserBankList::setModel (juce::ListBoxModel* newModel)  { model = newModel; }
void PresetBrowserBankList::updateContent() {}
void PresetBrowserBankList::selectRow (int row)                      { selectedRow = row; }
int PresetBrowserBankList::getNumRows() const noexcept               { return model != nullptr ? model->getNumRows() : 0; }
void PresetBrowserBankList::layoutRows() {}
juce::Component* PresetBrowserBankList::getRowComponent (int row) const  { return rows[row]; }
juce::Viewport& PresetBrowserBankList::getViewport() noexcept       { return *viewport; }
void PresetBrowserBankList::resized() {}
bool PresetBrowserBankList::keyPressed (const juce::KeyPress&)       { return false; }
}
