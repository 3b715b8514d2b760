#include "platform/memoria_processo.h"

#include <cstdlib> // names the C library (__GLIBC__)
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kemst {

void reterMemoriaLiberada()
{
#if defined(__GLIBC__)
    // blocks up to 4 MiB come from the heap, and the heap keeps up to 16 MiB free at its
    // top before it shrinks
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
#endif
}

} // namespace kemst
