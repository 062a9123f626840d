/*
 * Passes the 0.42 grey clear first and opaque second.
 */
#include "Classes/Library/PdfPagebarShadow.h"

PdfPagebarShadow::PdfPagebarShadow(CGRect frame)
    : GradientShadowStrip(frame, { 0.42f, 0.42f, 0.42f, 0 }, { 0.42f, 0.42f, 0.42f, 1 })
{
}
