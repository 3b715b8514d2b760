#pragma once
// The automatic correction offered when the database cannot be reached at start-up:
// release the engine, clear stale locks, remove the damaged files of the programs'
// Firebird root, put the root back from the pristine copy delivered with the programs,
// check its libraries, and connect again. What would need the administrator is said in
// the progress list, never attempted.
#include "storage/interacao.h"
#include "diagnostics/sistema_diagnostico.h"

#include <QString>

namespace kemst {
class TDMKEMST;
}

namespace kemst::diag {

// Caption of the result button.
inline constexpr char16_t BotaoIniciar[] = u"Iniciar o Aplicativo";
inline constexpr char16_t BotaoEncerrar[] = u"Encerrar o Aplicativo";
inline constexpr char16_t BotaoRetornar[] = u"Retornar ao Menu";

struct ResultadoCorrecao {
    bool conectado = false;
    bool falhou = false;
    QString botao;   // one of the three captions above
};

// The pristine root beside the programs ("FBInstall/firebird").
QString raizEntregue();
// The programs' Firebird root in use (FIREBIRD, else "firebird" beside the programs).
QString raizEmUso();

// The files of the root that differ from the pristine copy (relative paths).
QStringList diferencasDaRaiz(const QString &raiz, const QString &entregue);

// Runs the correction for StatusBanco = status; every step and failure goes to p.
ResultadoCorrecao CorrigirAutomaticamente(int status, TDMKEMST *dm, Progresso &p,
                                          SistemaDiagnostico &s = sistemaPadrao());

} // namespace kemst::diag
