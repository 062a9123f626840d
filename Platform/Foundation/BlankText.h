#pragma once

// The one blank rule of the application: a text is blank when it is absent or
// holds nothing but white space and line ends, so a name of a single line
// break is as blank as an empty one wherever it is tested.

#include <optional>
#include <string>

bool isBlank(const std::optional<std::string>& text);
