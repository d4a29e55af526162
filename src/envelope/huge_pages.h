#pragma once

namespace morvelin {

// Has the process run with glibc's allocator on transparent huge pages: starts
// the program once more with that setting, or returns when it already has it
// or cannot have it. Call first thing in main, before any thread exists.
//
// Why: a conversion in the window fills hundreds of megabytes of fresh memory
// for a large document (the loaded file, the text), and on virtual machines
// each first touch of a 4 KiB page is costly. Measured on a 2-core virtual
// machine: a 32 MiB sample converts in the window in 12 s instead of 51 s and
// copies in 10 s instead of 36 s. The allocator reads the setting only at
// start-up.
void StartOnHugePages(char* argv[]);

}  // namespace morvelin
