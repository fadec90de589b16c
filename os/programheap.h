#pragma once

// Sets up the C library's heap for the reader. Call it first thing in main,
// before any thread starts.
//
// Every thread allocates from one heap. Pictures are decoded on the
// decoding threads and freed on the reader's thread. With a heap per thread
// (glibc's arenas), a freed picture goes back to the heap of the thread
// that decoded it, and those heaps fill with holes that the next pictures do
// not fit: the peak memory grows by a few megabytes over the first readings
// before it levels off. The threads make a few large allocations each, so
// sharing one heap's lock costs nothing that the reader's answer shows.
//
// The memory of freed pictures stays with the heap for the next ones. Each
// step of a reading frees a few pictures of a megabyte or so and decodes as
// many again; handed back to the system at once, their pages were asked
// for and cleared again at every step, about a tenth of the answer to the
// reader's key. Only a block far larger than a stage's pictures gets memory
// of its own, which goes back as soon as it is freed.
void setUpProgramHeap();
