#pragma once

// Makes the X11 platform send each window's painted pixels in its requests
// rather than through a shared memory segment. Call it first thing in main,
// before the application object exists; a choice already made in the
// environment (QT_XCB_NO_MITSHM) stands.
//
// With shared memory, Qt's X11 backing store asks the server to copy from
// the segment and, before it paints into any part of the segment that the
// server may not have copied yet, waits for the server to answer a sync
// request: one round trip to the server for every repaint that follows a
// flush, some twenty for each message typed in the demo story. The reader's
// repaints are small (a character's cell, a column, a 605 × 521 window at
// most), so sending their pixels costs less than waiting for the server,
// and the server draws the same pixels either way.
void sendPaintsWithoutSharedMemory();
