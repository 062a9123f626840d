// The process entry: finds the home and bundle folders, then runs the
// application with its delegate until it terminates (SIGINT or SIGTERM, the
// window closed, or the time given with --exit-after SECONDS has passed). The
// window's close asks about an order still being written; a stop no one can
// answer stores it first.
// With --tour FOLDER the application walks through its screens by itself and
// leaves a PNG of each in FOLDER, then ends. The log goes to Library/Logs in
// the home, and to the terminal too with --verbose (or CORVELLE_VERBOSE=1).

#include "App/Composition.h"
#include "App/StopSignals.h"
#include "App/Tour/DemoTour.h"
#include "App/Tour/OrderRoadTour.h"
#include "App/Tour/SessionTour.h"
#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Network/Protocol/ServerInfo.h"
#include "Platform/Foundation/AppEnvironment.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSThread.h"
#include "Platform/Foundation/NSTimer.h"
#include "Platform/Foundation/NumberParsing.h"
#include "Platform/UIKit/UIApplication.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef CORVELLE_BUNDLE_DIR
#define CORVELLE_BUNDLE_DIR ""
#endif

namespace {

struct Options {
    double exitAfter = -1;
    std::string tourFolder;
    std::string server;
    std::string account = "ACME:sales1:secret";
    bool verbose = false;
};

bool parseOptions(Options& options)
{
    auto arguments = AppEnvironment::arguments();
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--exit-after" && i + 1 < arguments.size()) {
            options.exitAfter = NumberParsing::doubleValue(arguments[++i]);
        } else if (arguments[i] == "--tour" && i + 1 < arguments.size()) {
            options.tourFolder = arguments[++i];
        } else if (arguments[i] == "--server" && i + 1 < arguments.size()) {
            options.server = arguments[++i];
            if (ServerInfo probe; !probe.takeServerName(options.server)) {
                std::fprintf(
                    stderr, "corvelle: --server wants [https://]HOST[:PORT], not \"%s\"\n", options.server.c_str());
                return false;
            }
        } else if (arguments[i] == "--account" && i + 1 < arguments.size()) {
            options.account = arguments[++i];
        } else if (arguments[i] == "--verbose") {
            options.verbose = true;
        } else {
            std::fprintf(stderr,
                "usage: corvelle [--home DIR] [--bundle DIR] [--exit-after SECONDS] [--tour FOLDER] [--verbose]\n"
                "               [--server [https://]HOST:PORT [--account CLIENT:USER:PASSWORD]]\n");
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    if (!AppEnvironment::configure(argc, argv, CORVELLE_BUNDLE_DIR, &error)) {
        std::fprintf(stderr, "corvelle: %s\n", error.c_str());
        return 2;
    }
    Options options;
    if (!parseOptions(options))
        return 2;
    const char* verbose = std::getenv("CORVELLE_VERBOSE");
    NSLogSetVerbose(options.verbose || (verbose && *verbose && std::string(verbose) != "0"));
    if (!NSLogOpenFile(AppEnvironment::homeDirectory() + "/Library/Logs", "corvelle.log", 4u << 20, &error))
        std::fprintf(stderr, "corvelle: the log stays on the terminal: %s\n", error.c_str());

    auto bundle = NSBundle::mainBundle();
    NSLog("Corvelle %@ starting; home %@, bundle %@", bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"),
        AppEnvironment::homeDirectory(), bundle->bundlePath());

    // A server named here is in the settings before each welcome screen is
    // made: the screen's first request (the version check) goes there too,
    // never to the built-in host (a first run has just reset the settings to it).
    Composition::installScreens([server = options.server] {
        if (!server.empty())
            SessionTour::applyServer(server);
    });

    StopSignals::watch();
    std::shared_ptr<NSTimer> deadline;
    if (options.exitAfter >= 0) {
        deadline = NSTimer::scheduledTimerWithTimeInterval(
            options.exitAfter, false, [](NSTimer&) { UIApplication::sharedApplication()->terminate(); });
    }
    std::shared_ptr<DemoTour> tour;
    if (!options.tourFolder.empty()) {
        tour = std::make_shared<DemoTour>(options.tourFolder);
        if (!options.server.empty()) {
            SessionTour::watchRequests();
            SessionTour::addSteps(*tour, options.server, options.account);
            OrderRoadTour::addSteps(*tour);
        }
        tour->addFrameSteps();
        tour->addCustomerSteps();
        tour->addCatalogSteps();
        tour->addQuoteOrderSteps();
        tour->addProductSteps();
        tour->addReaderSteps();
        tour->addLibrarySteps();
        tour->addViewerSteps();
        if (!options.server.empty())
            SessionTour::addRequestReport(*tour, options.server);
        tour->start();
    }

    int status = UIApplicationMain(argc, argv, std::make_shared<CorvelleAppDelegate>());
    // A tour that found defects has failed, whatever else went well.
    if (status == 0 && tour && tour->foundDefects())
        status = 1;
    // The delegate and its window go before the process's static state does.
    UIApplication::resetSharedApplication();

    if (deadline)
        deadline->invalidate();
    StopSignals::unwatch();
    NSLog("Corvelle stopped");
    // Pictures still being made on workers finish while the caches they fill still stand.
    NSThread::quiesceForExit(std::chrono::seconds(2));
    return status;
}
