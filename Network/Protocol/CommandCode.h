#pragma once

// The commands of the company server, by the code each request is tagged
// with. Every request class sets its own code here and every receiver tells
// replies apart by it, so this is the one place a code is written. The code
// never goes on the wire itself: it rides in the high half of the request tag.

enum class CommandCode : int {
    None = 0,  // a descriptor or reply not yet given a command

    // Session and configuration.
    Login = 0x102,
    Config = 0x104,
    RuntimeConfig = 0x105,
    CheckDeviceStatus = 0x106,
    CheckVersion = 0x107,
    GetUserinfo = 0x108,
    GetOrderHistory = 0x109,

    // Data moved between the device and the server.
    SyncAllTable = 0x201,
    SyncIconTable = 0x202,
    SyncFileTable = 0x203,
    SyncCustomerTable = 0x204,
    SyncDataFinish = 0x205,
    UploadQuoteOrder = 0x206,
    DownloadFinish = 0x207,
    UploadCustomer = 0x208,

    // A file fetched by its address.
    Download = 0x301,
};

// The number, for the tag and the log.
constexpr int codeNumber(CommandCode code) { return static_cast<int>(code); }
