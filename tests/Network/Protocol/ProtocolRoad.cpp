/*
 * Helpers for the protocol test fixture. SetUp starts the fake server and points the server
 * settings at it before any test runs. TearDown cancels and drains all work before stopping the
 * server. The remaining helpers wait for replies, capture the log during a sign-in, and read or
 * write whole files as raw bytes.
 */
#include "ProtocolRoad.h"

#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/SessionCommands.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSFileManager.h"
#include "support/RequestsDrain.h"
#include "support/ServerSettings.h"

#include <fstream>
#include <sstream>

void ProtocolRoad::SetUp()
{
    ASSERT_TRUE(server.start());
    pointSettingsAtServer(server);
    transport->shouldReportChunk = [] { return false; };
}

void ProtocolRoad::TearDown()
{
    // In-flight requests are cancelled and both the transport and the main loop are drained before
    // the server stops, so no reply is left pending against a stopped server.
    cancelAllRequestsAndDrainTransport();
    drainMainRunLoop();
    server.stop();
    LoginMode::freeInstance();
}

bool ProtocolRoad::waitForReplies(size_t count, double seconds)
{
    return pumpMainRunLoopUntil([&] { return receiver->replies.size() >= count; }, seconds);
}

bool ProtocolRoad::signInLogged(std::vector<std::string>& logged)
{
    NSLogSetVerbose(true);
    NSLogSetCapture([&](const std::string& line) { logged.push_back(line); });
    auto message = std::make_shared<RequestLogin>();
    message->setReceiveDelegete(receiver);
    model->sendRequest(message);
    const bool replied = waitForReplies(1);
    // Capture is switched off before returning, because the lambda holds `logged` by reference and
    // would otherwise outlive it.
    NSLogSetCapture(nullptr);
    NSLogSetVerbose(false);
    return replied;
}

std::string ProtocolRoad::readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void ProtocolRoad::writeFile(const std::string& path, const std::string& bytes)
{
    auto slash = path.rfind('/');
    // Parent directories are created first so that the ofstream can open the file.
    NSFileManager::defaultManager().createDirectoryAtPathWithIntermediateDirectories(path.substr(0, slash), true);
    std::ofstream(path, std::ios::binary) << bytes;
}
