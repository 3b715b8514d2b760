/*
 * Runs the examinations numbered below NumeroExames, in order, against one report. Each
 * examination's lines go into their own section. Its codes are closed into an icon by fecharExame
 * and appended to the run's lists. The report file is rewritten after every examination and again
 * after the footer. executar resets everything a previous run left, so listas(), conselhos() and
 * erroGravacao() only describe the latest run.
 */
#include "diagnostics/diagnostico.h"

#include "maintenance/copia_seguranca.h"
#include "storage/dmkemst.h"

#include <QFile>
#include <QThread>

namespace kemst::diag {

// arquivo starts at the default report path, and verificar starts as a call to VerificarBanco. The
// caller can replace both before executar.
Diagnostico::Diagnostico(SistemaDiagnostico &s, TDMKEMST *dm)
    : arquivo(arquivoRelatorio()), verificar([] { return VerificarBanco(); }), s_(s), dm_(dm)
{
}

void Diagnostico::salvar()
{
    // Only the first failed write of a run is kept in erroGravacao_. Later saves still try to
    // write but leave that message as it is.
    QString erro;
    if (!relatorio_.salvar(arquivo, &erro) && erroGravacao_.isEmpty())
        erroGravacao_ = erro;
}

ResultadoExame Diagnostico::rodarExame(int exame)
{
    try {
        switch (exame) {
        case 0: return exameConfiguracao(s_);
        case 1: return exameRegional(s_);
        case 2: return exameFirebird(s_);
        case 3: return exameArquivoDados(s_, CaminhoBanco, dm_);
        case 4: return exameIntegridade(dm_, verificar);
        case 5: return exameRede(s_);
        case 6: return exameInternet(s_);
        default: break;
        }
    } catch (const std::exception &e) {
        // an examination never stops the run: what failed becomes a line of its section
        ResultadoExame r;
        r.linhas << QStringLiteral("    * Erro na verificação: ") + QString::fromUtf8(e.what());
        return r;
    }
    // An examination number outside the switch gives an empty result, which fecharExame then marks
    // Ok. Exceptions not derived from std::exception are not caught here and leave executar.
    return {};
}

bool Diagnostico::executar()
{
    cancelado_ = false;
    erroGravacao_.clear();
    listas_.clear();
    impedimentoIntegridade_ = Impedimento::Nenhum;
    motivoIntegridade_.clear();
    relatorio_.iniciar(cabecalhoAtual(s_));
    for (int exame = 0; exame < NumeroExames; ++exame) {
        if (eventos)
            eventos();
        // Cancellation is checked before the section is opened, so a stopped run leaves no empty
        // section. An examination already under way always finishes first.
        if (cancelado_)
            break;
        if (aoIniciarExame)
            aoIniciarExame(exame);
        relatorio_.secao(exame);
        if (pausaMs > 0)
            QThread::msleep(ulong(pausaMs));
        ResultadoExame r = rodarExame(exame);
        // Only the integrity examination reports an impediment. conselhos() later uses it to
        // replace the corrupted-database advice.
        if (exame == 4) {
            impedimentoIntegridade_ = r.impedimento;
            motivoIntegridade_ = r.motivo;
        }
        relatorio_.acrescentar(r.linhas);
        relatorio_.fecharSecao();
        // fecharExame may append eNone to r.codigos, so the lists receive the codes after closing,
        // never the raw ones.
        const IconeExame icone = fecharExame(exame, r.codigos);
        listas_.append(r.codigos);
        // The file is saved after each examination, so it holds every finished section even if the
        // program stops in the middle of a run.
        salvar();
        if (aoTerminarExame)
            aoTerminarExame(exame, icone);
        if (eventos)
            eventos();
    }
    // The footer is written and the file saved on a cancelled run as well.
    relatorio_.finalizar();
    salvar();
    return !cancelado_;
}

void apagarRelatorio(const QString &arquivo)
{
    if (QFile::exists(arquivo))
        QFile::remove(arquivo);
}

} // namespace kemst::diag
