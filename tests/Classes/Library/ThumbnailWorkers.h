#pragma once

// For tests of screens that show page thumbnails: the thumbnail workers run
// dry, and what they made delivered on the main thread.

#include "Classes/Library/PdfThumbQueue.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "support/RunLoopPump.h"

// Runs the thumbnail queues dry (a fetch may hand over to a render), then delivers.
inline void finishThumbnails()
{
    auto& queue = PdfThumbQueue::sharedInstance();
    while (queue.loadQueue()->operationCount() || queue.workQueue()->operationCount()) {
        queue.loadQueue()->waitUntilAllOperationsAreFinished();
        queue.workQueue()->waitUntilAllOperationsAreFinished();
    }
    drainMainRunLoop();
}
