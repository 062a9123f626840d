#pragma once

// The tour's look at the order's signature: the picture the order stores and
// the document made of it, read back as a printer or a mail reader would. A
// signature is strokes on paper: some ink, and white around it; a picture all
// of ink is as lost as one without any.

#include "Platform/Foundation/Value.h"

#include <optional>
#include <string>

// True when a page of `pdf` shows, in a place of the signature's size, ink
// on white; `report` says what was found either way.
bool TourPdfShowsSignature(const Data& pdf, std::string& report);

// True when the signature text an order holds decodes to a picture of ink on
// white; `report` says what was found either way.
bool TourStoredSignatureShowsStrokes(const std::optional<std::string>& signature, std::string& report);
