#pragma once

// The soft shadow strip just above the page bar: grey 0.42, clear at its top
// edge and opaque where it meets the bar.

#include "Classes/Library/GradientShadowStrip.h"

class PdfPagebarShadow : public GradientShadowStrip {
public:
    explicit PdfPagebarShadow(CGRect frame);
};
