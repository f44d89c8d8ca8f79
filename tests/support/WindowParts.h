/*
 * Gives tests named, static shortcuts to the plug-in window's control panel, header, band field,
 * overlays and settings menu, and to the controls and analysis state inside them. Every accessor
 * takes the window by reference and keeps no state of its own; most of the control accessors go
 * through panel or header. Some only read. Others write straight into the window, such as setting
 * the analysis flag, filling the ghost levels or adding a button to the lockable list, so a test
 * can reach a state without the steps a user would take.
 */
#pragma once

#include "editor/KelvanePluginWindow.h"

namespace kelvane
{
// Short ways to the plug-in window's parts and their controls, all through
// the parts' public faces.
struct WindowParts
{
    using W = KelvanePluginWindow;
    using Panel = KelvaneControlPanel::Controls;
    using Header = KelvaneHeader::Controls;

    // Most panel control accessors below read through this; each returns a reference into the
    // window, valid only while the window lives.
    static Panel& panel (W& w) noexcept                             { return w.getControlPanel().getControls(); }
    // The header accessors further down read through this in the same way.
    static Header& header (W& w) noexcept                           { return w.getHeader().getControls(); }
    static KelvaneControlPanel::Analysis& analysis (W& w) noexcept  { return w.getControlPanel().getAnalysis(); }
    // Gives const callers the same analysis as the overload above, casting the window's constness
    // away only to walk the same accessor chain; what it hands back is const.
    static const KelvaneControlPanel::Analysis& analysis (const W& w) noexcept
    {
        return const_cast<W&> (w).getControlPanel().getAnalysis();
    }

    static juce::Label& bandReadoutLabel (W& w) noexcept            { return panel (w).bandReadoutLabel; }
    static juce::Label& flashLabel (W& w) noexcept                  { return panel (w).flashLabel; }
    static double flashUntil (W& w) noexcept                        { return w.getControlPanel().getFlashUntil(); }
    // Passes straight to the band field; parity and until go on unchanged, so their meaning is the
    // band field's.
    static void setPanDimming (W& w, int parity, double until) noexcept { w.getBandField().setPanDimming (parity, until); }
    // Sets both flags that can hold the bars in one call: the band field's drawing state and the
    // analysis's analysing flag. The analysing flag is written directly, so no analysis starts or
    // stops.
    static void setBarsHeldBy (W& w, bool drawing, bool analysing) noexcept
    {
        w.getBandField().setDrawing (drawing);
        analysis (w).analysing = analysing;
    }
    static const juce::String& shownPresetPath (W& w) noexcept      { return w.getHeader().getShownPresetPath(); }
    static int shownShiftIndex (W& w) noexcept                      { return w.getControlPanel().getShownShiftIndex(); }
    static float shownRetunedFrequency (W& w, int band)             { return w.getControlPanel().getShownRetunedFrequency (band); }
    // Where the header's Bypass button goes among the toggles (first).
    static void insertLockableButton (W& w, int index, tavric::TavricButton& button)
    {
        // Puts a raw pointer to the button into the panel's lockable list at index; the list does
        // not own it, so the button must outlive the entry, and a test removes it again before the
        // button goes.
        w.getControlPanel().getLockableButtons().insert (index, &button);
    }
    static void removeLockableButton (W& w, tavric::TavricButton& button)
    {
        // Drops only the first entry pointing at the button, so a button inserted twice needs two
        // calls.
        w.getControlPanel().getLockableButtons().removeFirstMatchingValue (&button);
    }
    static juce::TextButton& ringModActionButton (W& w) noexcept    { return panel (w).ringModActionButton; }
    static juce::TextButton& flipButton (W& w) noexcept             { return panel (w).flipButton; }
    static juce::TextButton& analyseButton (W& w) noexcept          { return panel (w).analyseButton; }
    // band is handed on to the band field unchecked here; the range it accepts is the band
    // field's.
    static juce::Slider& bar (W& w, int band)                       { return w.getBandField().bar (band); }
    // The raw pointer of the panel's owned keyboard, null when the panel holds none; the panel
    // keeps ownership.
    static BandKeyboard* keyboard (W& w) noexcept                   { return panel (w).bandKeyboard.get(); }
    static TripPanDisplay& tripPanDisplay (W& w) noexcept           { return panel (w).tripPanDisplay; }
    static ChoiceCycleButton& shiftButton (W& w) noexcept           { return panel (w).shiftButton; }
    static RetroLookAndFeel& retroLookAndFeel (W& w) noexcept       { return w.getRetroLookAndFeel(); }
    static const juce::Image& crtOverlayImage (W& w) noexcept       { return w.getOverlays().crtOverlayImage; }
    // Moves the picture into the overlays, replacing the one they held, so a test can paint over a
    // known image.
    static void setCrtOverlayImage (W& w, juce::Image image)        { w.getOverlays().crtOverlayImage = std::move (image); }

    static tavric::TavricButton& midiKeysButton (W& w) noexcept     { return panel (w).midiKeysButton; }
    static tavric::TavricButton& ringModButton (W& w) noexcept      { return panel (w).ringModButton; }
    static tavric::TavricButton& downsampleButton (W& w) noexcept   { return panel (w).downsampleButton; }
    static tavric::TavricButton& slopeButton (W& w) noexcept        { return panel (w).slopeButton; }
    static tavric::TavricButton& softClipButton (W& w) noexcept     { return panel (w).softClipButton; }
    static tavric::TavricButton& tripOnButton (W& w) noexcept       { return panel (w).tripOnButton; }
    static tavric::TavricButton& syncButton (W& w) noexcept         { return panel (w).syncButton; }
    static tavric::TavricButton& phaseButton (W& w) noexcept        { return panel (w).phaseButton; }

    static tavric::TavricKnob& inputKnob (W& w) noexcept            { return panel (w).inputKnob; }
    static tavric::TavricKnob& outputKnob (W& w) noexcept           { return panel (w).outputKnob; }
    static tavric::TavricKnob& mixKnob (W& w) noexcept              { return panel (w).mixKnob; }
    static tavric::TavricKnob& resonanceKnob (W& w) noexcept        { return panel (w).resonanceKnob; }
    static tavric::TavricKnob& speedKnob (W& w) noexcept            { return panel (w).speedKnob; }
    static tavric::TavricKnob& intensityKnob (W& w) noexcept        { return panel (w).intensityKnob; }
    static tavric::TavricKnob& toPanKnob (W& w) noexcept            { return panel (w).toPanKnob; }
    static TripShapeKnob& shapeKnob (W& w) noexcept                 { return panel (w).shapeKnob; }
    static BipolarPanKnob& panOddKnob (W& w) noexcept               { return panel (w).panOddKnob; }
    static BipolarPanKnob& panEvenKnob (W& w) noexcept              { return panel (w).panEvenKnob; }

    // The panel's own arrays, by const reference; they include any entry added with
    // insertLockableButton.
    static const juce::Array<tavric::TavricKnob*>& lockableKnobs (W& w) noexcept     { return w.getControlPanel().getLockableKnobs(); }
    static const juce::Array<tavric::TavricButton*>& lockableButtons (W& w) noexcept { return w.getControlPanel().getLockableButtons(); }
    static const juce::Array<tavric::TavricBox*>& lockableBoxes (W& w) noexcept      { return w.getControlPanel().getLockableBoxes(); }
    // Labels owned by the panel; the const reference lets a test read them but not take them.
    static const juce::OwnedArray<juce::Label>& controlLabels (W& w) noexcept        { return panel (w).controlLabels; }

    static bool analysing (W& w) noexcept                           { return analysis (w).analysing; }
    static bool analysisHasResult (W& w) noexcept                   { return analysis (w).analysisHasResult; }
    // band is cast to size_t, so it must lie from zero to one less than the number of bands, here
    // and in analysisPeak.
    static float analysisGhost (W& w, int band)                     { return analysis (w).analysisGhost[(size_t) band]; }
    static float analysisPeak (W& w, int band)                      { return analysis (w).analysisPeak[(size_t) band]; }
    static float analysisDecayingMax (W& w) noexcept                { return analysis (w).analysisDecayingMax; }
    // The flag alone, without what starting or ending an analysis does.
    static void forceAnalysingFlag (W& w, bool on) noexcept         { analysis (w).analysing = on; }
    // Marks the analysis as having a result and sets every band's ghost to the same level, so
    // painting sees a finished analysis without one having run.
    static void forceAnalysisGhost (W& w, float level) noexcept
    {
        analysis (w).analysisHasResult = true;
        analysis (w).analysisGhost.fill (level);
    }

    static bool drawingBands (W& w) noexcept                        { return w.getBandField().isDrawing(); }
    static void setDrawingBands (W& w, bool drawing) noexcept       { w.getBandField().setDrawing (drawing); }
    static int pendingRingModBand (W& w) noexcept                   { return w.getBandField().getPendingRingModBand(); }
    static juce::Point<int> ringModClickPosition (W& w) noexcept    { return w.getBandField().getRingModClickPosition(); }
    static int readoutBand (W& w) noexcept                          { return w.getBandField().getReadoutBand(); }
    static int panDimParity (W& w) noexcept                         { return w.getBandField().getPanDimParity(); }
    static double panDimUntil (W& w) noexcept                       { return w.getBandField().getPanDimUntil(); }

    // The header.
    static tavric::ComboboxSubmenu& presetBox (W& w) noexcept       { return header (w).presetBox; }
    // Null when the header holds no drawable; the header keeps ownership.
    static juce::Drawable* logoDrawable (W& w) noexcept             { return header (w).logoDrawable.get(); }
    static juce::Label& titleLabel (W& w) noexcept                  { return header (w).titleLabel; }
    static tavric::TavricButton& logoButton (W& w) noexcept         { return header (w).logoButton; }
    static tavric::TavricTopBox& presetStripBox (W& w) noexcept     { return header (w).presetStripBox; }
    static tavric::TavricTopBox& iconStripBox (W& w) noexcept       { return header (w).iconStripBox; }
    static tavric::TavricButton& prevPresetButton (W& w) noexcept   { return header (w).prevPresetButton; }
    static tavric::TavricButton& nextPresetButton (W& w) noexcept   { return header (w).nextPresetButton; }
    static tavric::TavricButton& savePresetButton (W& w) noexcept   { return header (w).savePresetButton; }
    static tavric::TavricButton& deletePresetButton (W& w) noexcept { return header (w).deletePresetButton; }
    static tavric::TavricButton& randomiserButton (W& w) noexcept   { return header (w).randomiserButton; }
    static tavric::TavricButton& notificationsButton (W& w) noexcept { return header (w).notificationsButton; }
    static tavric::TavricButton& optionsButton (W& w) noexcept      { return header (w).optionsButton; }
    static tavric::TavricButton& bypassButton (W& w) noexcept       { return header (w).bypassButton; }
    static tavric::TavricTopNotificationAmount& notificationBadge (W& w) noexcept { return header (w).notificationBadge; }
    static juce::TextButton& madeWithButton (W& w) noexcept         { return header (w).madeWithButton; }
    static PaletteCycleButton& paletteButton (W& w) noexcept        { return header (w).paletteButton; }
    static int easterEggClicks (W& w) noexcept                      { return w.getHeader().getEasterEggClicks(); }
    static bool easterEggActive (W& w) noexcept                     { return w.getHeader().isEasterEggActive(); }

    // As the user does it: three clicks start the egg, one ends it.
    static void setEasterEggActive (W& w, bool active)
    {
        // Clicks until the egg's state matches, at most three times, and not at all when it
        // already does. From off with no clicks counted, three clicks turn it on; from on, the
        // first click turns it off and the loop stops there. If the header already counts clicks
        // toward the egg, fewer are made.
        for (int click = 0; click < 3 && w.getHeader().isEasterEggActive() != active; ++click)
            w.getHeader().handleEasterEggClick();
    }

    // The overlays and the settings menu.
    static tavric::NotificationWindow& notificationWindow (W& w) noexcept { return w.getOverlays().notificationWindow; }
    // Each overlay is a member of the window's overlays, returned by reference, so the window owns
    // it.
    static tavric::PresetBrowser& presetBrowser (W& w) noexcept    { return w.getOverlays().presetBrowser; }
    static tavric::PresetSaveWindow& saveWindow (W& w) noexcept     { return w.getOverlays().saveWindow; }
    static AboutWindow& aboutWindow (W& w) noexcept                 { return w.getOverlays().aboutWindow; }
    static tavric::LoadingOverlay& loadingOverlay (W& w) noexcept   { return w.getOverlays().loadingOverlay; }
    // A pointer, as the settings menu returns it; check it before use.
    static tavric::SettingsSidePanel* settingsPanel (W& w) noexcept { return w.getSettingsMenu().getSettingsPanel(); }
    // Runs one processor poll right away, so a test sees what a poll picks up without waiting for
    // the next.
    static void pollProcessor (W& w)                                { w.pollProcessor(); }

    // How the controls follow their parameters.
    static tavric::SliderAttachment* bandAttachment (W& w, int band) { return w.getBandField().attachment (band); }
    // Finds the attachment tying a control to its parameter by the control itself; the result is a
    // pointer, so check it before use.
    static tavric::KnobAttachment* knobAttachment (W& w, const tavric::TavricKnob& knob) { return w.getControlPanel().attachmentOf (knob); }
    static tavric::ButtonAttachment* buttonAttachment (W& w, const juce::Button& button) { return w.getControlPanel().attachmentOf (button); }
};
}
