#pragma once
// A diagnostic run: the report's header, the seven examinations in order (each one's
// section saved as soon as it ends), the footer with the checksum, and the lists of
// problem codes. "Parar" takes effect between examinations.
#include "diagnostics/exames_diagnostico.h"
#include "diagnostics/relatorio_diagnostico.h"

#include <functional>

namespace kemst {
class TDMKEMST;
}

namespace kemst::diag {

class Diagnostico {
public:
    explicit Diagnostico(SistemaDiagnostico &s = sistemaPadrao(), TDMKEMST *dm = nullptr);

    // Runs every examination; false when the run was cancelled.
    bool executar();
    // Asks a running run to stop before its next examination.
    void parar() { cancelado_ = true; }
    bool cancelado() const { return cancelado_; }

    const RelatorioDiagnostico &relatorio() const { return relatorio_; }
    const TAListErrors &listas() const { return listas_; }
    // The advice of the last completed run.
    QVector<Conselho> conselhos() const { return conclusao(listas_, impedimentoIntegridade_, motivoIntegridade_); }
    // The first failure to write the report file in the last run (empty: none).
    const QString &erroGravacao() const { return erroGravacao_; }

    // Where the report is saved (DiagLOG.txt in the program folder).
    QString arquivo;
    // The integrity check (default: the server's validation of CaminhoBanco).
    VerificacaoIntegridade verificar;
    // Pause before each examination's checks, so the window shows which one runs.
    int pausaMs = 100;
    // Told when an examination starts and ends; eventos lets the window breathe.
    std::function<void(int exame)> aoIniciarExame;
    std::function<void(int exame, IconeExame icone)> aoTerminarExame;
    std::function<void()> eventos;

private:
    ResultadoExame rodarExame(int exame);
    void salvar();

    SistemaDiagnostico &s_;
    TDMKEMST *dm_;
    RelatorioDiagnostico relatorio_;
    TAListErrors listas_;
    QString erroGravacao_;
    Impedimento impedimentoIntegridade_ = Impedimento::Nenhum;
    QString motivoIntegridade_;
    bool cancelado_ = false;
};

// Deletes the report file when it exists (closing the wizard).
void apagarRelatorio(const QString &arquivo = arquivoRelatorio());

} // namespace kemst::diag
