#pragma once

#include "PresetBrowser.h"

namespace tavric
{
// The list models and the small components the lists' rows hold.
class PresetBrowser::BankModel : public juce::ListBoxModel
{
public:
    explicit BankModel (PresetBrowser& b) : browser (b) {}

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;

private:
    PresetBrowser& browser;
};

class PresetBrowser::CategoryModel : public juce::ListBoxModel
{
public:
    explicit CategoryModel (PresetBrowser& b) : browser (b) {}

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;

private:
    PresetBrowser& browser;
};

class PresetBrowser::PresetModel : public juce::ListBoxModel
{
public:
    explicit PresetModel (PresetBrowser& b) : browser (b) {}

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;

private:
    PresetBrowser& browser;
};

// (juce::ListBox is already a SettableTooltipClient.)
class PresetBrowser::PresetListBox : public juce::ListBox
{
public:
    explicit PresetListBox (PresetBrowser& b) : browser (b) {}

private:
    PresetBrowser& browser;
};
}
