// Every test program runs with the screens assembled onto the frame the way
// the program assembles them, and with a test-made welcome screen that a test
// may replace with the sign-in screen. The process reset puts back the
// services as assembled, whatever a test left in them.

#include "App/Composition.h"
#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Network/Protocol/ProtocolServices.h"
#include "Network/Protocol/SessionServices.h"
#include "support/ProcessReset.h"
#include "support/TestWelcomeScreen.h"

void installTestWelcomeScreen()
{
    CorvelleAppDelegate::setWelcomeScreenFactory([] { return std::make_shared<TestWelcomeScreen>(); });
}

namespace {

void keepAssembledServices()
{
    addProcessReset(
        "assembled services", [session = SessionServices::services(), protocol = ProtocolServices::services()] {
            SessionServices::services() = session;
            ProtocolServices::services() = protocol;
        });
}

[[maybe_unused]] const bool kAssembled
    = (Composition::installScreens(), installTestWelcomeScreen(), keepAssembledServices(), true);

}  // namespace
