#pragma once
// Working names that say which process made them, so that a later start can tell the
// leftovers of a process that died from the files of one that still runs.
#include <QString>

namespace kemst {

// "<pid>-<machine>": the part of a working name that lets a later start decide whether
// the process that made it still runs (the machine, because the data folder may be shared
// by several computers, whose processes this one cannot see).
QString marcaDoProcesso();
// Whether the process pid of this machine still runs (a process of another user counts).
bool processoVivo(qint64 pid);
// The pid in a name made with marcaDoProcesso() when it names a process of this machine
// that no longer runs; 0 when it runs, belongs to another machine or the name has no mark.
qint64 processoMortoNoNome(const QString &nome);

} // namespace kemst
