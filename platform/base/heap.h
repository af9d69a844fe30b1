// The allocator's settings of the program and its benchmarks.
#pragma once

// Call first in main, before any thread starts. Large blocks (decoded
// pictures, mesh copies, the rasteriser's buffers) get pages of their own
// that go back to the system when freed: glibc otherwise raises that bound
// after the first large block is freed, and later ones land in the heap,
// whose holes stay resident. Up to 8 MB free at the heap's top stay
// resident, a frame's temporary blocks.
void TuneHeap();

// Gives the free pages of every arena back to the system (all of them, not
// only the heap's top). Dear in a running frame (its temporary blocks are
// faulted in again); call it after a burst of frees: a scene's build, the
// uploads of its first frame.
void ReturnFreedMemory();
