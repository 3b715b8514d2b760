#include "cli/interrupcao.h"

#include "storage/firebird.h"
#include "platform/pedido_parada.h"
#include "platform/sinais.h"
#include "cli/terminal.h"

#include <atomic>
#include <chrono>
#include <thread>

#ifndef _WIN32
#include <poll.h>
#include <unistd.h>
#endif

namespace kemst::cli {

namespace {

std::atomic<bool> g_terminou{false};

// How long a command gets to stop by itself once its database call was cancelled.
constexpr auto EsperaFim = std::chrono::seconds(3);

void vigiar()
{
#ifndef _WIN32
    pollfd p{sinais::descritor(), POLLIN, 0};
    int sinal = 0;
    for (;;) {
        while (::poll(&p, 1, -1) < 0) {
        }
        sinal = sinais::consumir();
        if (g_terminou)
            return; // main rolls back, disconnects and ends with the status
        if (!parada::assumida() || parada::pedida())
            break;
        // The job stops by itself at the end of the unit of work in progress, undoes what
        // it had not finished and says what was done; a second signal ends it at once.
        parada::pedir(sinal);
        static const char aviso[] = "\nParada pedida: o trabalho para ao fim da etapa em andamento "
                                    "(um novo sinal encerra de imediato).\n";
        [[maybe_unused]] const auto n = ::write(2, aviso, sizeof aviso - 1);
    }
    if (parada::pedida()) {
        static const char aviso[] = "\nInterrompido de imediato: o que ainda não estava gravado foi desfeito.\n";
        [[maybe_unused]] const auto n = ::write(2, aviso, sizeof aviso - 1);
    } else {
        static const char aviso[] = "\nInterrompido: o trabalho em andamento foi desfeito.\n";
        [[maybe_unused]] const auto n = ::write(2, aviso, sizeof aviso - 1);
    }
    // the statement running now fails with "operation was cancelled"
    banco::cancelarOperacoes(false);
    const auto limite = std::chrono::steady_clock::now() + EsperaFim;
    while (!g_terminou && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (g_terminou)
        return; // main rolls back, disconnects and ends with the status
    // the command is busy outside the database: close the attachments (their transactions
    // are rolled back by the engine) and end here
    banco::cancelarOperacoes(true);
    ::_exit(sinais::codigoSaida(sinal));
#endif
}

} // namespace

void instalarInterrupcao()
{
    sinais::instalar();
    if (sinais::descritor() >= 0)
        std::thread(vigiar).detach();
}

int sinalDeInterrupcao() { return sinais::recebido(); }

void comandoTerminou() { g_terminou = true; }

} // namespace kemst::cli
