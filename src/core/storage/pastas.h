#pragma once
#include <QString>

namespace kemst {

// The program folder: KEMST_HOME when set, else the executable's folder when it is
// writable, else ~/.local/share/KEMST3. Always ends without a separator.
QString pastaPrograma();
// Where the settings files of other programs live (the "Windows folder" of the
// original platform): KEMST_WINDIR when set, else the user's config folder, else /etc.
QString pastaWindows();
// The folder the programs were started from (plug-in libraries, delivered database).
QString pastaExecutavel();
// pastaPrograma() + "/Dados/KEMST.fdb"
QString arquivoBancoLocal();
// The delivered database beside the executable (copied on the first local start).
QString bancoEntregue();
// The first start of an installation: no database file, no mark that one was put in
// place (pastaPrograma()/.kemst-instalado) and no copies on exit in its Backup folder.
bool primeiroInicioDaInstalacao();
QString marcaInstalacao();
// On the first start of an installation, copies the delivered database to the data
// folder and marks the installation. Afterwards a missing database file is left missing
// (the connection fails and names it). Returns false (and fills erro) when the copy was
// needed and failed.
bool instalarBancoSeAusente(QString *erro = nullptr);

} // namespace kemst
