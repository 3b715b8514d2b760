#pragma once
// The folder where the embedded engine keeps the lock table of a database file. Every
// process that opens the same file on this machine must use the same one, whatever its
// environment (a desktop session, cron, su, sudo -u, ssh, several terminal users), or
// the processes do not see each other and the file is corrupted. So the folder is not
// taken from the session: it lives beside the database file, which all of them share.
#include <QString>

namespace kemst::banco {

struct PastaTravas {
    QString pasta;   // the folder to use; empty when none could be used
    QString erro;    // why, in Portuguese, when pasta is empty
    QString aviso;   // something done on the way (a refused folder put aside)
};

// The lock folder of the local database file caminhoBanco: "<folder of the file>/.travas-firebird".
// Created when missing (0700, or 0770 with the file's group when the database file is
// group-writable, for several users of one machine). An existing folder is used only
// when it is a real folder (no symbolic link), belongs to this user, the owner of the
// database file or root, and grants writing to nobody the database file does not; a
// folder that fails this is put aside under another name and a new one made, so that
// nobody can block or take over the locks of our database.
PastaTravas pastaTravasDoBanco(const QString &caminhoBanco);

// For a process that opens no local file (remote mode): a private folder of this user
// in the temporary folder, checked the same way.
PastaTravas pastaTravasPrivada();

// Whether an existing folder may be used as the lock folder of caminhoBanco (empty =
// yes; else why not).
QString problemaPastaTravas(const QString &pasta, const QString &caminhoBanco);

// The lock folder in use by this process (FIREBIRD_LOCK), set by definirPastaTravas.
// An explicit FIREBIRD_LOCK of the environment wins (tests, a deliberate set-up).
// Answers the reason when no usable folder exists (the connection then fails with it).
QString definirPastaTravas(const QString &caminhoBanco);
// The reason set by definirPastaTravas (empty when the folder is fine).
QString erroPastaTravas();

} // namespace kemst::banco
