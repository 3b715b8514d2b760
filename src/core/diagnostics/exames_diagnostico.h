#pragma once
// The seven examinations of the system diagnostics, the icon each one ends with and the
// advice of the conclusion.
#include "diagnostics/sistema_diagnostico.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace kemst {
class TDMKEMST;
}

namespace kemst::diag {

enum TErrorTypes {
    eNone, eKeyNotFound, eServerNotRunning, eServerDisabled, eServerNotInstalled, eGuardianNotRunning,
    eGuardianDisabled, eGuardianNotInstalled, eServerFolderNotFound, eServerFileNotFound, eDBFolderNotFound,
    eDBFileNotFound, eDBFileNameChanged, eGDSFileNotFound, eFBFileNotFound, eGDSBadVersion, eFBBadVersion,
    eDBCurrupted, eNotOnline, eNotConnected, eNotConnectedProxy, eProxyActive, eOSLowMemory, eNoMAC,
    eDisplayColor, eScreenSize, eILANGUAGE, eIMEASURE, eSCURRENCY, eSMONDECIMALSEP, eSMONTHOUSANDSEP,
    eICURRDIGITS, eSSHORTDATE,
};

using TListErrors = QVector<int>;
using TAListErrors = QVector<TListErrors>;

inline constexpr int NumeroExames = 7;
// The line of examination k (0 to NumeroExames - 1) as the wizard and kemst show it
// while it runs ("Consultando Configuração do Sistema", ...).
QString linhaExame(int k);

// Why an examination could not run (its code says a problem, but nothing was found).
enum class Impedimento { Nenhum, EmUso, Ausente, Outro };

struct ResultadoExame {
    QStringList linhas;
    TListErrors codigos;
    Impedimento impedimento = Impedimento::Nenhum;
    QString motivo; // what kept it from running, in Portuguese
};

// ---- the examinations (each appends its report lines and codes)
ResultadoExame exameConfiguracao(SistemaDiagnostico &s);
ResultadoExame exameRegional(SistemaDiagnostico &s);
ResultadoExame exameFirebird(SistemaDiagnostico &s);
ResultadoExame exameArquivoDados(SistemaDiagnostico &s, const QString &caminhoBanco, TDMKEMST *dm = nullptr);
// The integrity check: true = sound, false = damaged; an exception = it could not run.
// A database file that is missing, or held open by another program or computer, is a
// check that could not run (code 17 with its reason), never a damaged database.
using VerificacaoIntegridade = std::function<bool()>;
ResultadoExame exameIntegridade(TDMKEMST *dm, const VerificacaoIntegridade &verificar);
ResultadoExame exameIntegridade(TDMKEMST *dm, const VerificacaoIntegridade &verificar, const QString &caminhoBanco);
ResultadoExame exameRede(SistemaDiagnostico &s);
ResultadoExame exameInternet(SistemaDiagnostico &s);

// The regional lines and codes of given values (the examination reads them from s).
ResultadoExame exameRegional(const InfoRegional &r);

// The web page asked by the internet examination ("Diagnostico"/"Site").
QString enderecoSite();
// The proxy of the settings, its password deciphered.
ProxyConsulta proxyDasConfiguracoes();

// ---- result of an examination
enum class IconeExame { EmAndamento, Ok, Alerta, Erro };
// The icon by the examination's codes; an empty list becomes the single code 0, and the
// internet's list that holds only code 21 gets 0 added.
IconeExame fecharExame(int exame, TListErrors &codigos);

// ---- conclusion
struct Conselho {
    int grupo;   // 0 to 6
    QString titulo, texto;
    bool naoExecutado = false; // an examination that could not run, not a problem found
};
QString tituloGrupo(int grupo);
// The advice shown for the lists of a completed run, in order.
// integridade: why the integrity examination could not run (its code 17 then gets the
// advice of a check not run instead of that of a damaged database).
QVector<Conselho> conclusao(const TAListErrors &listas, Impedimento integridade = Impedimento::Nenhum,
                            const QString &motivo = QString());

} // namespace kemst::diag
