#pragma once
// A request to stop the job in progress (Ctrl+C, `kill`, a closed terminal), made by the
// program's signal watcher and read by the long loops of the jobs between two units of
// work: an import between two declarations, a generation between two files, a restore
// between two of its steps. The job then undoes only its unfinished unit, runs its own
// clean-up and says what was completed and what was undone.
#include <stdexcept>

namespace kemst::parada {

// Asks the running job to stop; sinal is the signal that asked (kept for the exit status).
void pedir(int sinal);
// A stop was asked.
bool pedida();
// The signal that asked it (0: none).
int sinal();
// Forgets a request (tests, and a program that runs a second job).
void limpar();

// The running job checks the request itself (it calls pedida() between its units of
// work); the watcher then leaves the process running until the job has ended.
void assumir(bool sim = true);
bool assumida();

// Thrown by a job that stops at a request, caught where its clean-up runs.
class ParadaPedida : public std::runtime_error {
public:
    ParadaPedida() : std::runtime_error("Operação interrompida a pedido do usuário.") {}
};

// Throws ParadaPedida when a stop was asked.
void verificar();

} // namespace kemst::parada
