/*
 * Static accessors that let tests read and write the plug-in window's members directly, bypassing
 * its public interface. No function holds state of its own; each acts on the window passed in.
 * References and pointers returned belong to the window and stay valid only while it lives.
 * Several setters write one field alone, so the side effects the window would normally run
 * alongside that change do not happen.
 */
#pragma once

#include "editor/KelvanePluginWindow.h"

namespace kelvane
{
// What the tests read inside the plug-in window: its controls and state,
// which only the window itself touches.
struct KelvanePluginWindowProbe
{
    using W = KelvanePluginWindow;

    // Returns the window's own label, so a test can read or change its text in place.
    static juce::Label& bandReadoutLabel (W& w) noexcept            { return w.bandReadoutLabel; }
    static juce::Label& flashLabel (W& w) noexcept                  { return w.flashLabel; }
    // The time the flash label stays shown until, as the window stores it; compare it with the
    // same clock the window uses.
    static double flashUntil (const W& w) noexcept                  { return w.flashUntil; }
    // Passes straight to the band field, which keeps the parity and end time that `panDimParity`
    // and `panDimUntil` read back.
    static void setPanDimming (W& w, int parity, double until) noexcept { w.bandField.setPanDimming (parity, until); }
    // Sets two things at once: the band field's drawing state through its setter, and the window's
    // analysing flag by direct write, with none of the work that starting or ending an analysis
    // does.
    static void setBarsHeldBy (W& w, bool drawing, bool analysing) noexcept { w.bandField.setDrawing (drawing); w.analysing = analysing; }
    static const juce::String& shownPresetPath (const W& w) noexcept { return w.shownPresetPath; }
    static int shownShiftIndex (const W& w) noexcept                 { return w.shownShiftIndex; }
    // The band is cast to `size_t` before indexing, so a negative band becomes a very large index;
    // callers must pass a valid band index.
    static float shownRetunedFrequency (const W& w, int band)        { return w.shownRetunedFrequencies[(size_t) band]; }
    // Where the header's Bypass button goes among the toggles (first).
    static void insertLockableButton (W& w, int index, tavric::TavricButton& button) { w.lockableButtons.insert (index, &button); }
    // Removes only the first matching pointer; a button inserted twice keeps one entry.
    static void removeLockableButton (W& w, tavric::TavricButton& button) { w.lockableButtons.removeFirstMatchingValue (&button); }
    static juce::TextButton& ringModActionButton (W& w) noexcept    { return w.ringModActionButton; }
    static juce::TextButton& flipButton (W& w) noexcept             { return w.flipButton; }
    static juce::TextButton& analyseButton (W& w) noexcept          { return w.analyseButton; }
    // Delegates to the band field, which owns the bar sliders.
    static juce::Slider& bar (W& w, int band)                       { return w.bandField.bar (band); }
    // Returns the raw pointer without ownership; it is null while the window holds no keyboard.
    static BandKeyboard* keyboard (W& w) noexcept                   { return w.bandKeyboard.get(); }
    static TripPanDisplay& tripPanDisplay (W& w) noexcept           { return w.tripPanDisplay; }
    static ChoiceCycleButton& shiftButton (W& w) noexcept           { return w.shiftButton; }
    static RetroLookAndFeel& retroLookAndFeel (W& w) noexcept       { return w.retroLookAndFeel; }
    static const juce::Image& crtOverlayImage (const W& w) noexcept { return w.crtOverlayImage; }
    // Takes the image by value and moves it in, replacing whatever overlay the window held.
    static void setCrtOverlayImage (W& w, juce::Image image)        { w.crtOverlayImage = std::move (image); }

    static tavric::TavricButton& midiKeysButton (W& w) noexcept     { return w.midiKeysButton; }
    static tavric::TavricButton& ringModButton (W& w) noexcept      { return w.ringModButton; }
    static tavric::TavricButton& downsampleButton (W& w) noexcept   { return w.downsampleButton; }
    static tavric::TavricButton& slopeButton (W& w) noexcept        { return w.slopeButton; }
    static tavric::TavricButton& softClipButton (W& w) noexcept     { return w.softClipButton; }
    static tavric::TavricButton& tripOnButton (W& w) noexcept       { return w.tripOnButton; }
    static tavric::TavricButton& syncButton (W& w) noexcept         { return w.syncButton; }
    static tavric::TavricButton& phaseButton (W& w) noexcept        { return w.phaseButton; }

    static tavric::TavricKnob& inputKnob (W& w) noexcept            { return w.inputKnob; }
    static tavric::TavricKnob& outputKnob (W& w) noexcept           { return w.outputKnob; }
    static tavric::TavricKnob& mixKnob (W& w) noexcept              { return w.mixKnob; }
    static tavric::TavricKnob& resonanceKnob (W& w) noexcept        { return w.resonanceKnob; }
    static tavric::TavricKnob& speedKnob (W& w) noexcept            { return w.speedKnob; }
    static tavric::TavricKnob& intensityKnob (W& w) noexcept        { return w.intensityKnob; }
    static tavric::TavricKnob& toPanKnob (W& w) noexcept            { return w.toPanKnob; }
    static TripShapeKnob& shapeKnob (W& w) noexcept                 { return w.shapeKnob; }
    static BipolarPanKnob& panOddKnob (W& w) noexcept               { return w.panOddKnob; }
    static BipolarPanKnob& panEvenKnob (W& w) noexcept              { return w.panEvenKnob; }

    // These three return the window's own arrays, so they always show the current contents rather
    // than a copy.
    static const juce::Array<tavric::TavricKnob*>& lockableKnobs (const W& w) noexcept     { return w.lockableKnobs; }
    static const juce::Array<tavric::TavricButton*>& lockableButtons (const W& w) noexcept { return w.lockableButtons; }
    static const juce::OwnedArray<juce::Label>& controlLabels (const W& w) noexcept        { return w.controlLabels; }

    static bool analysing (const W& w) noexcept                     { return w.analysing; }
    static bool analysisHasResult (const W& w) noexcept             { return w.analysisHasResult; }
    static bool drawingBands (const W& w) noexcept                  { return w.bandField.isDrawing(); }
    // Same `size_t` cast as `shownRetunedFrequency`: the band must lie within the array.
    static float analysisGhost (const W& w, int band)               { return w.analysisGhost[(size_t) band]; }
    static float analysisPeak (const W& w, int band)                { return w.analysisPeak[(size_t) band]; }
    // Reads the stored value only; nothing is recomputed.
    static float analysisDecayingMax (const W& w) noexcept          { return w.analysisDecayingMax; }
    static void setDrawingBands (W& w, bool drawing) noexcept       { w.bandField.setDrawing (drawing); }
    static int pendingRingModBand (const W& w) noexcept             { return w.bandField.getPendingRingModBand(); }
    static juce::Point<int> ringModClickPosition (const W& w) noexcept { return w.bandField.getRingModClickPosition(); }
    // The flag alone, without what starting or ending an analysis does.
    static void forceAnalysingFlag (W& w, bool on) noexcept         { w.analysing = on; }
    // Marks a result as present and sets every band's ghost level to the same value. Peaks and the
    // decaying maximum are left as they were.
    static void forceAnalysisGhost (W& w, float level) noexcept
    {
        w.analysisHasResult = true;
        w.analysisGhost.fill (level);
    }
    // These three read the band field's readout and pan-dimming state through its getters.
    static int readoutBand (const W& w) noexcept                    { return w.bandField.getReadoutBand(); }
    static int panDimParity (const W& w) noexcept                   { return w.bandField.getPanDimParity(); }
    static double panDimUntil (const W& w) noexcept                 { return w.bandField.getPanDimUntil(); }
    static tavric::ComboboxSubmenu& presetBox (W& w) noexcept       { return w.presetBox; }
    static const juce::Array<tavric::TavricBox*>& lockableBoxes (const W& w) noexcept      { return w.lockableBoxes; }

    // Writes the flag alone; the click count `easterEggClicks` returns is left unchanged.
    static void setEasterEggActive (W& w, bool active) noexcept     { w.easterEggActive = active; }

    // The header.
    static juce::Drawable* logoDrawable (W& w) noexcept             { return w.logoDrawable.get(); }
    static juce::Label& titleLabel (W& w) noexcept                  { return w.titleLabel; }
    static tavric::TavricButton& logoButton (W& w) noexcept         { return w.logoButton; }
    static tavric::TavricTopBox& presetStripBox (W& w) noexcept     { return w.presetStripBox; }
    static tavric::TavricTopBox& iconStripBox (W& w) noexcept       { return w.iconStripBox; }
    static tavric::TavricButton& prevPresetButton (W& w) noexcept   { return w.prevPresetButton; }
    static tavric::TavricButton& nextPresetButton (W& w) noexcept   { return w.nextPresetButton; }
    static tavric::TavricButton& savePresetButton (W& w) noexcept   { return w.savePresetButton; }
    static tavric::TavricButton& deletePresetButton (W& w) noexcept { return w.deletePresetButton; }
    static tavric::TavricButton& randomiserButton (W& w) noexcept   { return w.randomiserButton; }
    static tavric::TavricButton& notificationsButton (W& w) noexcept { return w.notificationsButton; }
    static tavric::TavricButton& optionsButton (W& w) noexcept      { return w.optionsButton; }
    static tavric::TavricButton& bypassButton (W& w) noexcept       { return w.bypassButton; }
    static tavric::TavricTopNotificationAmount& notificationBadge (W& w) noexcept { return w.notificationBadge; }
    static tavric::NotificationWindow& notificationWindow (W& w) noexcept { return w.notificationWindow; }
    static juce::TextButton& madeWithButton (W& w) noexcept         { return w.madeWithButton; }
    static PaletteCycleButton& paletteButton (W& w) noexcept        { return w.paletteButton; }
    static int easterEggClicks (const W& w) noexcept                { return w.easterEggClicks; }
    static bool easterEggActive (const W& w) noexcept               { return w.easterEggActive; }
    static tavric::PresetBrowser& presetBrowser (W& w) noexcept { return w.presetBrowser; }
    static tavric::PresetSaveWindow& saveWindow (W& w) noexcept     { return w.saveWindow; }
    // Returns null while no settings panel exists; ownership stays with the window.
    static tavric::SettingsSidePanel* settingsPanel (W& w) noexcept { return w.settingsPanel.get(); }
    static AboutWindow& aboutWindow (W& w) noexcept                 { return w.aboutWindow; }
    static tavric::LoadingOverlay& loadingOverlay (W& w) noexcept   { return w.loadingOverlay; }
    // Runs the window's processor poll once on the calling thread, so a test can step it without
    // waiting.
    static void pollProcessor (W& w)                                { w.pollProcessor(); }

    // How the controls follow their parameters.
    static tavric::SliderAttachment* bandAttachment (W& w, int band) { return w.bandField.attachment (band); }
    // The window's `attachmentOf` overload is chosen by argument type, knob or button. The pointer
    // returned stays owned by the window.
    static tavric::KnobAttachment* knobAttachment (W& w, const tavric::TavricKnob& knob) { return w.attachmentOf (knob); }
    static tavric::ButtonAttachment* buttonAttachment (W& w, const juce::Button& button) { return w.attachmentOf (button); }
};
}
