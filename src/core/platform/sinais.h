#pragma once
// A logout or `kill` (SIGTERM), Ctrl+C (SIGINT) and a closed terminal (SIGHUP) taken out
// of signal context: the handler only notes the signal and writes a byte into a pipe,
// which the program reads where it is safe to act (its event loop, or a watching thread).
namespace kemst::sinais {

// Installs the handlers of SIGTERM, SIGINT and SIGHUP. Once installed they are put back
// by reinstalarSeAtivos() after the database engine set its own (on its first attachment).
void instalar();
void reinstalarSeAtivos();
bool instalados();

// The read end of the pipe (one byte per signal), for a QSocketNotifier or a thread.
int descritor();
// The last signal received, 0 when none.
int recebido();
// Empties the pipe; returns the last signal received.
int consumir();
// Exit status of a program ended by the signal: 128 + its number (130 SIGINT, 143 SIGTERM).
int codigoSaida(int sinal);

} // namespace kemst::sinais
