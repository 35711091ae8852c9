/*
 * Shows frame numbers instead of map pictures: conversion ignores the tiles and passes the frame
 * number through, and display writes it into a label laid over the view.
 */
#include "app/maps/NRVAnimationRendererCounter.h"

#include "platform/ui/Label.h"

#include <string>

NRVAnimationRendererCounter::NRVAnimationRendererCounter()
    : NRVAnimationRendererCounter(platform::Rect())
{
}

// The label is inset by 10 on each side, so a 320 by 480 frame gives it 300 by 460.
NRVAnimationRendererCounter::NRVAnimationRendererCounter(const platform::Rect& frame)
    : NRVAnimationRenderer(frame)
    , m_label(std::make_shared<platform::Label>(platform::Rect(10, 10, frame.width() - 20, frame.height() - 20)))
{
    m_label->setFont(platform::Font::systemFontOfSize(128));
    m_label->setAdjustsFontSizeToFitWidth(true);
    m_label->setTextColor(platform::Color::redColor());
    m_label->setTextAlignment(platform::TextAlignment::Center);
    m_label->setAlpha(0.3);
}

std::shared_ptr<NRVAnimationRendererCounter> NRVAnimationRendererCounter::create(const platform::Rect& frame)
{
    auto renderer = std::make_shared<NRVAnimationRendererCounter>(frame);
    renderer->installLabel();
    return renderer;
}

void NRVAnimationRendererCounter::installLabel()
{
    // Creation, entering a superview and display all come through here, so the check keeps the
    // label from being added again.
    if (!m_label->superview())
        addSubview(m_label);
}

void NRVAnimationRendererCounter::didMoveToSuperview() { installLabel(); }

NRVAnimationRenderer::NativeFrame
NRVAnimationRendererCounter::nativeDataFromFrameDataRowsPerFrameZoomScaleOffsetFrameNumber(
    const FrameData&, unsigned, float, Offset, unsigned frameNumber)
{
    return frameNumber;
}

void NRVAnimationRendererCounter::displayNativeFrame(const NativeFrame& frame)
{
    installLabel();
    setHidden(false);
    // A frame without a number leaves the previous text standing.
    if (auto number = std::get_if<unsigned>(&frame))
        m_label->setText(std::to_string(*number));
}
