#pragma once
// The applications the updater knows, the version rule and the web addresses of the
// update service. The hosts and the publisher's key are settings of section
// "Atualiza"; the paths and the query key are fixed.
#include <QString>
#include <optional>

namespace kemst {

class Interacao;

// One column of an application's row ("cMainRegKey", "cProgName", "cSiteQuery",
// "cDirectDonwload", "cAppPath"); an unknown application or column gives "".
QString DadosAplicativo(const QString &aplicativo, const QString &coluna);

// True when the published version is newer than the current one: the "." are removed
// from both and the digits read as one decimal number each (3.1.10.0 reads 31100 and
// is newer than 3.2.0.0, 3200). Empty when either is not such a number.
std::optional<bool> versaoMaisNova(const QString &publicada, const QString &atual);

// The product named by the first word of the trusted comment of the application's
// signed installers ("KEM-ST 3.1.4.0 AKEMST3.exe"); "" for an unknown application.
QString produtoAssinado(const QString &aplicativo);

// Settings of section "Atualiza" that are ours, with their defaults.
inline constexpr char16_t SecaoAtualiza[] = u"Atualiza";
QString servidorConsulta();      // "ServidorConsulta": scheme and host of the version query
QString servidorDownload();      // "ServidorDownload": scheme and host of the installer
QString chavePublicaEditor();    // "ChavePublica": the publisher's minisign public key
QString certificadosAdicionais(); // "CertificadosAdicionais": PEM file of extra trusted authorities

inline constexpr char16_t ServidorPadrao[] = u"https://atualizacoes.kemst.com.br";
extern const char16_t ChavePublicaPadrao[];

// Path of the version query (ends in "?parametro=") and of the installer.
inline constexpr char16_t CaminhoConsulta[] = u"/ASP/include/VersoesAplicativos.asp?parametro=";
inline constexpr char16_t CaminhoInstalador[] = u"/asp/download/sat/kemst/AKEMST3.exe";
// The installer's detached signature is published beside it with this suffix.
inline constexpr char16_t SufixoAssinatura[] = u".minisig";

// Writes a value of the application's settings into an existing section; a failure
// shows "Não foi possível atuailzar o Registro..." with the application's name.
bool gravarConfigAplicativo(const QString &aplicativo, const QString &secao, const QString &nome,
                            const QString &valor, Interacao &interacao);

// A program of the installation by its base name ("pRenovo", "TempFile",
// "ProjetoKemSt"): in the folder of the executables, ".exe" added on Windows.
QString arquivoExecutavel(const QString &base);

} // namespace kemst
