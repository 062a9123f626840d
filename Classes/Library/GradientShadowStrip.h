#pragma once

// A shadow strip: a view that takes no touches and fills its width, drawn as
// a top-to-bottom fade between two colours, redrawn as it is resized. The
// shadows differ only in their colours.

#include "Platform/UIKit/UIView.h"

#include <array>

class GradientShadowStrip : public UIView {
public:
    using Colour = std::array<CGFloat, 4>;

    GradientShadowStrip(CGRect frame, Colour top, Colour bottom);
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }

private:
    Colour m_top;
    Colour m_bottom;
};
