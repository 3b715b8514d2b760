#pragma once
// The end of a program's process.

namespace kemst {

// Ends the process with codigo once the program has closed everything of its own
// (connections detached, files closed): standard output and error are flushed and the
// process ends without the clean-up of the libraries it loaded. The database engine's
// clean-up at exit unloads its code while a thread of its services may still be ending,
// and the process would die of a segmentation fault after its work was done.
[[noreturn]] void terminarProcesso(int codigo);

} // namespace kemst
