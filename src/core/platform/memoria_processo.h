#pragma once
// How this process's heap gives freed memory back to the system.

namespace kemst {

// Work done file after file (transmission files, reports) allocates and frees the same
// few hundred kilobytes for each file: the compressor's tables, the archive's buffers.
// The C library would hand them back to the system at every free and take them again,
// page by zeroed page, at the next file. This keeps up to a few megabytes of freed
// memory for reuse instead. Where the C library has no such setting, nothing changes.
void reterMemoriaLiberada();

} // namespace kemst
