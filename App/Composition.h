#pragma once

// The composition root: every slot a lower layer declares for what lives above
// it is filled here, and nowhere else: the welcome screen, the tabs' screens,
// what log-out releases, the skin unpacking, the customer cache reload, the
// frame's services to the session and the protocol (wait box, log-out, the
// version alerts, the locked-user handling), who is signed in for the data
// layer, and what a new configuration puts back. The program does it once at
// start, before the application launches; `beforeWelcomeScreen` runs each
// time a welcome screen is about to be made.

#include <functional>

namespace Composition {

void installScreens(std::function<void()> beforeWelcomeScreen = nullptr);

}  // namespace Composition
