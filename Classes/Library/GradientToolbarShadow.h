#pragma once

// A ready shadow strip: grey 0.24, opaque at its top edge and fading to
// nothing at its bottom edge. No screen places it.

#include "Classes/Library/GradientShadowStrip.h"

class GradientToolbarShadow : public GradientShadowStrip {
public:
    explicit GradientToolbarShadow(CGRect frame);
};
