#pragma once
// Per-user settings: sections with text values, kept by QSettings under the name
// "KEMST3" (the registry key Software\KEMST3 on Windows, ~/.config/KEMST3.conf here).
#include <QString>

namespace kemst {

class Interacao;

// The object that shows the settings' write failures when the caller gives none.
void definirInteracaoPadrao(Interacao *i);
Interacao *interacaoPadrao();

QString LerConfig(const QString &secao, const QString &nome, const QString &padrao);
QString LerConfigVazio(const QString &secao, const QString &nome);
// Writes into an existing section; a missing section or a failed write shows its message.
bool GravarConfig(const QString &secao, const QString &nome, const QString &valor, Interacao *i = nullptr);
// Writes, creating the section when missing.
bool CriarConfig(const QString &secao, const QString &nome, const QString &valor, Interacao *i = nullptr);
bool ExisteSecao(const QString &secao);
// First-run defaults: only when "Sistema"/"Caminho" is absent.
void GravarPadroes(Interacao *i = nullptr);

// Folders kept in the settings. A folder of another system (a drive path such as "C:\\"
// where there are no drives) counts as absent; absent gives padrao.
QString pastaPadraoUsuario(); // the user's home folder ("C:\\" on Windows)
bool caminhoDeOutroSistema(const QString &caminho);
QString LerPasta(const QString &secao, const QString &nome, const QString &padrao = pastaPadraoUsuario());
// What may be written as a folder setting: a path of another system becomes padrao.
QString pastaParaGravar(const QString &caminho, const QString &padrao = pastaPadraoUsuario());

// Read-only probes of machine-wide settings (the Firebird installation): a key is
// a file path ("/etc/firebird/3.0/firebird.conf") and a name a "Name = value" entry,
// or an environment variable when the key is "env".
bool LerChaveMaquina(const QString &chave, const QString &nome, QString &texto);

// Settings that are ours beyond the table of first-run values.
QString chaveCifra();      // "Sistema"/"ChaveCifra", default below
QString senhaBanco();      // "Banco"/"Senha" enciphered; default "plumvault"
void gravarSenhaBanco(const QString &senha);

inline constexpr char16_t ChaveCifraPadrao[] = u"K3M5T2Q8X4R7";

extern const char16_t MsgGravarConfig[];
extern const char16_t MsgCriarConfig[];

} // namespace kemst
