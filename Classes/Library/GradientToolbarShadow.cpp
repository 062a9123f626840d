/*
 * Supplies the strip's fixed colours: grey 0.24, opaque above, clear below.
 */
#include "Classes/Library/GradientToolbarShadow.h"

GradientToolbarShadow::GradientToolbarShadow(CGRect frame)
    : GradientShadowStrip(frame, { 0.24f, 0.24f, 0.24f, 1 }, { 0.24f, 0.24f, 0.24f, 0 })
{
}
