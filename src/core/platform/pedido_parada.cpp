/*
 * Holds the stop request, its signal and the taken-over flag in atomics for the whole process, so
 * a signal watcher can set them while a job's loop reads them from another thread.
 */
#include "platform/pedido_parada.h"

#include <atomic>

namespace kemst::parada {

namespace {
std::atomic<int> g_sinal{0};
std::atomic<bool> g_pedida{false};
std::atomic<bool> g_assumida{false};
} // namespace

void pedir(int sinal)
{
    // The signal is stored before the flag, so a reader that sees pedida() true and then calls
    // sinal() gets the signal that asked.
    g_sinal = sinal;
    g_pedida = true;
}

bool pedida() { return g_pedida.load(); }

int sinal() { return g_sinal.load(); }

void limpar()
{
    g_pedida = false;
    g_sinal = 0;
}

void assumir(bool sim) { g_assumida = sim; }

bool assumida() { return g_assumida.load(); }

void verificar()
{
    if (pedida())
        throw ParadaPedida();
}

} // namespace kemst::parada
