/*
 * Flushes all output streams, then ends the process without library exit clean-up.
 */
#include "storage/fim_processo.h"

#include <cstdio>
#include <cstdlib>

namespace kemst {

void terminarProcesso(int codigo)
{
    std::fflush(nullptr);
    std::_Exit(codigo);
}

} // namespace kemst
