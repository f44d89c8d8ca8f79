#include "KelvaneEditor.h"

#include "KelvanePluginWindow.h"
#include "PixelFont.h"

#include <cmath>

namespace kelvane
{
namespace
{
    // A quarter-round arc from (2, 14) to (14, 2) bulging towards the corner,
    // stroked into the shape the grip fills.
    juce::Path makeGripShape()
    {
        juce::Path arc;
        arc.startNewSubPath (2.0f, 14.0f);
        arc.cubicTo (11.0f, 14.0f, 14.0f, 11.0f, 14.0f, 2.0f);

        juce::Path shape;
        juce::PathStrokeType (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (shape, arc, {}, 1.0f);
        shape.setUsingNonZeroWinding (true);
        return shape;
    }

    // The looks the component and everything in it draw with.
    void collectLooks (juce::Component& component, juce::Array<const juce::LookAndFeel*>& looks)
    {
        looks.addIfNotAlreadyThere (&component.getLookAndFeel());

        for (auto* child : component.getChildren())
            collectLooks (*child, looks);
    }

    // The menus and message boxes the editor's controls open wait, modal, for
    // an answer: as windows of their own drawn with a look of the editor (its
    // own or the window's), or as children inside the window. They close with
    // the editor, whose looks die with it, rather than linger blocking every
    // other window; their callbacks find their widgets gone and do nothing.
    void closeModalsOpenedBy (juce::Component& editor)
    {
        juce::Array<const juce::LookAndFeel*> looks;
        collectLooks (editor, looks);
        // Shared by every editor in the process: not a sign of ours.
        looks.removeAllInstancesOf (&juce::LookAndFeel::getDefaultLookAndFeel());

        auto& modals = *juce::ModalComponentManager::getInstance();
        juce::Array<juce::Component::SafePointer<juce::Component>> ours;

        for (int i = 0; i < modals.getNumModalComponents(); ++i)
            if (auto* modal = modals.getModalComponent (i))
                if (editor.isParentOf (modal) || looks.contains (&modal->getLookAndFeel()))
                    ours.add (modal);

        // Closing a menu may take its submenus with it.
        for (auto& modal : ours)
        {
            if (modal != nullptr)
            {
                modal->setVisible (false);
                modal->exitModalState (0);
            }
        }
    }

    // The processor clamps what it reads; this also covers a value set since.
    double usableScale (double stored) noexcept
    {
        return std::isfinite (stored) ? juce::jlimit (KelvaneEditor::minimumScale, KelvaneEditor::maximumScale, stored)
                                      : 1.0;
    }
}

//==============================================================================
KelvaneResizeGrip::KelvaneResizeGrip (juce::Component& editor, juce::ComponentBoundsConstrainer* editorConstrainer,
                                      juce::Colour colour)
    : juce::ResizableCornerComponent (&editor, editorConstrainer),
      shape (makeGripShape()),
      gripColour (colour)
{
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
}

void KelvaneResizeGrip::setGripColour (juce::Colour newColour)
{
    gripColour = newColour;
    repaint();
}

juce::Rectangle<float> KelvaneResizeGrip::getShapeBox() const noexcept
{
    return { (float) (getWidth() - 23), (float) (getHeight() - 23), 16.0f, 16.0f };
}

void KelvaneResizeGrip::paint (juce::Graphics& g)
{
    g.setColour (gripColour.withAlpha ((juce::uint8) 0x80));
    g.fillPath (shape, shape.getTransformToScaleToFit (getShapeBox(), true, juce::Justification::centred));
}

//==============================================================================
KelvaneEditor::KelvaneEditor (juce::AudioProcessor& processorToEdit, const KelvaneEditorView& processorView)
    : juce::AudioProcessorEditor (processorToEdit),
      view (processorView)
{
    setLookAndFeel (&lookAndFeel);

    setResizable (true, false);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio (aspectRatio);

    // No window yet, so resized() does nothing here.
    const double scale = usableScale (view.viewSettings.windowScale);
    setSize ((int) (scale * designWidth), (int) (scale * designHeight));
    setOpaque (true);

    // The window's constructor already sets the grip colour.
    window = std::make_unique<KelvanePluginWindow> (view, *this);
    addAndMakeVisible (*window);

    grip = std::make_unique<KelvaneResizeGrip> (*this, getConstrainer(), gripColour);
    addAndMakeVisible (*grip);
    grip->setAlwaysOnTop (true);

    // Scale, grip and the first save, 1500 ms after opening.
    resized();

    grip->addMouseListener (this, true);
    window->addMouseListener (this, true);
}

KelvaneEditor::~KelvaneEditor()
{
    // A resize just before closing must still reach the settings file.
    if (isTimerRunning())
    {
        if (getTimerInterval() == resetDelayMilliseconds)
            view.viewSettings.windowScale = 1.0;

        stopTimer();
        view.viewSettings.saveViewSettings();
    }

    // Before the window, whose look its controls' menus draw with.
    closeModalsOpenedBy (*this);

    grip = nullptr;
    window = nullptr;
    setLookAndFeel (nullptr);
}

int KelvaneEditor::getPendingSaveDelay() const noexcept
{
    return isTimerRunning() ? getTimerInterval() : 0;
}

void KelvaneEditor::setGripColour (juce::Colour newColour)
{
    gripColour = newColour;

    if (grip != nullptr)
        grip->setGripColour (newColour);
}

void KelvaneEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void KelvaneEditor::resized()
{
    if (window == nullptr)
        return;

    const double scale = juce::jlimit (minimumScale, maximumScale, getWidth() / (double) designWidth);
    view.viewSettings.windowScale = scale;

    window->setTransform (juce::AffineTransform::scale ((float) scale));
    window->setBounds (0, 0, window->getWidth(), window->getHeight());
    updateShownPixelScale();

    if (grip != nullptr)
    {
        grip->setBounds (getWidth() - KelvaneResizeGrip::gripWidth, getHeight() - KelvaneResizeGrip::gripHeight,
                         KelvaneResizeGrip::gripWidth, KelvaneResizeGrip::gripHeight);
        grip->toFront (false);
    }

    // Not restarted: a stream of resizes saves once, after its first.
    if (! isTimerRunning())
        startTimer (saveDelayMilliseconds);
}

void KelvaneEditor::parentHierarchyChanged()
{
    // The software renderer, on whichever peer shows the editor.
    if (auto* peer = getPeer())
    {
        peer->setCurrentRenderingEngine (0);
        repaint();
    }

    updateShownPixelScale();
}

void KelvaneEditor::updateShownPixelScale()
{
    if (window == nullptr)
        return;

    // The display's scale comes from the peer; without one, none.
    const auto* peer = getPeer();
    const double displayScale = peer != nullptr ? peer->getPlatformScaleFactor() : 1.0;
    window->setShownPixelScale (view.viewSettings.windowScale * (displayScale > 0.0 ? displayScale : 1.0));
}

void KelvaneEditor::mouseDown (const juce::MouseEvent& event)
{
    // Only a double-click on the grip: back to the design size.
    if (grip == nullptr || event.eventComponent != grip.get() || event.getNumberOfClicks() <= 1)
        return;

    applyDesignSize();
    startTimer (resetDelayMilliseconds);
}

void KelvaneEditor::applyDesignSize()
{
    view.viewSettings.windowScale = 1.0;
    setBounds (getX(), getY(), designWidth, designHeight);
    repaint();

    if (window != nullptr)
        window->repaint();
}

void KelvaneEditor::timerCallback()
{
    // Some hosts answer the first resize with their own size: apply ours again.
    if (getTimerInterval() == resetDelayMilliseconds)
        applyDesignSize();

    view.viewSettings.saveViewSettings();
    stopTimer();
}
}

//==============================================================================
// The processor's editor is this layer's; the processor does not include it.
juce::AudioProcessorEditor* kelvane::createKelvaneEditor (juce::AudioProcessor& processor, const KelvaneEditorView& view)
{
    return new KelvaneEditor (processor, view);
}

void kelvane::prepareKelvaneEditorSoon()
{
    prepareEditorFacesSoon();
}
