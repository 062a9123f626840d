#pragma once

// The tour's look at each screen it pictures: texts cut short, views partly
// over one another, parts of the window nothing paints (its bare background
// shows) and texts too faint against what lies behind them. The screen walk
// of the tests looks at every screen and pop-up the same way. Those
// the screens mean to have (each listed with its reason) go to the findings
// file alone; any other is printed as well, and fails the tour.

#include <cstdio>
#include <string>

class UIView;

// Writes the screen's defects to `findings` (when open); answers how many are not intended.
size_t TourCheckLayout(const std::string& picture, UIView& window, std::FILE* findings);
// The same for the screen's texts that cannot be read well.
size_t TourCheckContrast(const std::string& picture, UIView& window, std::FILE* findings);
