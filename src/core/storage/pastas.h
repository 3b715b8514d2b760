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
// Copies the delivered database to the data folder when no database file exists yet.
// Returns false (and fills erro) when the copy was needed and failed.
bool instalarBancoSeAusente(QString *erro = nullptr);

} // namespace kemst
