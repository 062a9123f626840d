#pragma once

// What kind of transfer a request is, and how a download reports its
// progress. Neither goes on the wire: they pick the queue and the path a
// request takes through the transport.

enum class RequestType : int {
    None = -1,  // a descriptor not yet given a kind
    Message = 0,  // a JSON envelope whose reply is parsed
    Upload = 1,  // a form upload
    Download = 2,  // a file fetched by its name
};

enum class ProgressType : int {
    None = -1,  // no progress; a failing file is retried as with Percentages
    Percentages = 1,  // each file's percentages go to the receiver
    Overall = 2,  // the batch's overall progress goes to the receiver, no retries
};
