#pragma once

// Small text rules the records share.

#include <optional>
#include <string>

namespace RecordText {

// The text split at every ",", each piece followed by a line break; "" when blank.
std::string linesOfPieces(const std::optional<std::string>& text);

}  // namespace RecordText
