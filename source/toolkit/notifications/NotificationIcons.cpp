#include "NotificationIcons.h"

#include "settings/NoticeNames.h"

namespace tavric
{
namespace
{
    juce::Path downloadPath()
    {
        juce::Path p;

        // The arrow: a shaft and a head pointing down.
        p.addRectangle (224.0f, 32.0f, 64.0f, 232.0f);
        p.addTriangle (128.0f, 232.0f, 384.0f, 232.0f, 256.0f, 376.0f);

        // The tray it points into.
        p.startNewSubPath (32.0f, 320.0f);
        p.lineTo (96.0f, 320.0f);
        p.lineTo (96.0f, 416.0f);
        p.lineTo (416.0f, 416.0f);
        p.lineTo (416.0f, 320.0f);
        p.lineTo (480.0f, 320.0f);
        p.lineTo (480.0f, 480.0f);
        p.lineTo (32.0f, 480.0f);
        p.closeSubPath();
        return p;
    }

    juce::Path facePath()
    {
        juce::Path p;
        p.addEllipse (0.0f, 8.0f, 496.0f, 496.0f);

        // The eyes are holes in the disc.
        p.addEllipse (136.0f, 152.0f, 72.0f, 72.0f);
        p.addEllipse (288.0f, 152.0f, 72.0f, 72.0f);
        p.setUsingNonZeroWinding (false);
        return p;
    }

    juce::Path newspaperPath()
    {
        juce::Path p;

        // The page and, apart from it, the folded-back sheet on the left.
        p.addRoundedRectangle (88.0f, 48.0f, 472.0f, 416.0f, 32.0f);
        p.addRoundedRectangle (16.0f, 144.0f, 56.0f, 320.0f, 16.0f);

        // The headline, a picture and the lines of text are holes in the page.
        p.addRectangle (152.0f, 112.0f, 344.0f, 64.0f);
        p.addRectangle (152.0f, 216.0f, 144.0f, 120.0f);

        for (float y : { 216.0f, 280.0f, 344.0f, 392.0f })
            p.addRectangle (328.0f, y, 168.0f, 24.0f);

        p.addRectangle (152.0f, 392.0f, 144.0f, 24.0f);
        p.setUsingNonZeroWinding (false);
        return p;
    }

    std::unique_ptr<juce::Drawable> drawing (const juce::Path& path, float width, float height, juce::Colour colour)
    {
        auto shape = std::make_unique<juce::DrawablePath>();
        shape->setPath (path);
        shape->setFill (colour);

        // The view box, not the shape's own bounds, is what gets fitted.
        auto composite = std::make_unique<juce::DrawableComposite>();
        composite->setBoundingBox (juce::Rectangle<float> (0.0f, 0.0f, width, height));
        composite->addAndMakeVisible (shape.release());
        composite->setInterceptsMouseClicks (false, false);
        return composite;
    }
}

NotificationIcon iconForId (const juce::String& id)
{
    if (id.containsIgnoreCase (notice::downloadIconMarker()))
        return NotificationIcon::download;

    if (id.containsIgnoreCase (notice::faceIconMarker()))
        return NotificationIcon::face;

    return NotificationIcon::newspaper;
}

std::unique_ptr<juce::Drawable> createNotificationIcon (NotificationIcon icon, juce::Colour colour)
{
    switch (icon)
    {
        case NotificationIcon::download:  return drawing (downloadPath(), 512.0f, 512.0f, colour);
        case NotificationIcon::face:      return drawing (facePath(), 496.0f, 512.0f, colour);
        case NotificationIcon::newspaper: break;
    }

    return drawing (newspaperPath(), 576.0f, 512.0f, colour);
}
}
