#pragma once
// Ctrl+C, `kill` and a closed terminal for every kemst command: the work in progress is
// cancelled and rolled back, and the program ends with 130 (SIGINT), 143 (SIGTERM) or
// 129 (SIGHUP), the way a shell script expects.
namespace kemst::cli {

// Installs the handlers and the thread that watches them. On a signal: the database call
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
