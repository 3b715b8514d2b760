#pragma once
// Ctrl+C, `kill` and a closed terminal for every kemst command. A command that checks the
// stop request itself (parada::assumir: imports, generation, restore) stops at the end of
// its unit of work in progress and says what was completed and what was undone; any other
// command has its work in progress cancelled and rolled back. Either way the program ends
// with 130 (SIGINT), 143 (SIGTERM) or 129 (SIGHUP), the way a shell script expects.
namespace kemst::cli {

// Installs the handlers and the thread that watches them. On a signal to a command that
// checks the stop request: the request is made (a second signal ends the command as
// below). Otherwise: the database call
// in progress is cancelled, so the command stops; if the command does not end by itself
// within a short wait (it may be reading a file or a pipe), the attachments are closed
// (the server rolls their transactions back) and the process ends with the signal's status.
void instalarInterrupcao();

// The signal that interrupted the command (0 = none) and the status to end with.
int sinalDeInterrupcao();

// Called by main when the command has returned: tells the watching thread not to end the
// process itself any more.
void comandoTerminou();

} // namespace kemst::cli
