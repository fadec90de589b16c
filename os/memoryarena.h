#pragma once

// Makes every thread of the program allocate from one heap. Call it first
// thing in main, before any thread starts.
//
// Pictures are decoded on the decoding threads and freed on the reader's
// thread. With a heap per thread (glibc's arenas), a freed picture goes
// back to the heap of the thread that decoded it, and those heaps fill with
// holes that the next pictures do not fit: the peak memory grows by a few
// megabytes over the first readings before it levels off. The threads make
// a few large allocations each, so sharing one heap's lock costs nothing
// that the reader's answer shows.
void useOneMemoryArena();
