/*
 * Shows the taxpayer list and opens, creates and deletes taxpayers from it. Rows are read through
 * CargaRegistros into ModeloContribuintes, and when a reading ends or fails the window emits
 * listaCarregada. Opening first checks that the row still exists, then builds a TfrmKemConI2 in
 * change mode. Deleting reloads the list after ExcluirContribuintes succeeds.
 */
#include "gui/registers/lista_contribuintes.h"

#include "registers/cadastro_contribuinte.h"
#include "gui/comum/caixas.h"
#include "storage/dmkemst.h"
#include "gui/registers/entrada_contribuinte.h"
#include "storage/interacao.h"
#include "registers/listas_cadastros.h"
#include "storage/mensagens_banco.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

namespace kemst {

TfrmKemConI1::TfrmKemConI1(TDMKEMST &dm, QWidget *pai)
    : TfrmBaseForm(Tipo::Contribuintes, QStringLiteral("Contribuintes"), pai), dm_(dm),
      modelo_(new ModeloContribuintes(colunasContribuintes(), &textoContribuinte, &ordenarContribuintes, this)),
      carga_(
          dm, modelo_, &TDMKEMST::contGrid, &TDMKEMST::contGrid, [this] { return colunaOrdem() >= 0; },
          [this] { reaplicarOrdem(); },
          [this](const banco::ErroBanco &e) {
              interacaoJanelas().aviso(QStringLiteral("Erro"),
                                       msgcontribuinte::ImpossivelTransacao + textoErroBanco(e, CaminhoBanco));
          })
{
    // Set before the first recarregar(), which can finish at once and call it.
    carga_.aoTerminar = [this] { emit listaCarregada(); };
    definirModelo(modelo_);
    usarFiltro(false);
    definirColunaBusca(ColRazaoSocial);
    caixaBusca()->setPlaceholderText(QStringLiteral("Localizar - Nome"));
    recarregar();
    QHeaderView *h = grade()->horizontalHeader();
    // Column widths are multiples of the width of '9'. For example, at 7 pixels the name column
    // gets 7 * 50 = 350.
    const int m = grade()->fontMetrics().horizontalAdvance(QLatin1Char('9'));
    h->resizeSection(ColUFFav, m * 8);
    h->resizeSection(ColCGCTE, m * 18);
    h->resizeSection(ColRazaoSocial, m * 50);
    h->resizeSection(ColCNPJ, m * 22);
}

void TfrmKemConI1::recarregar() { carga_.recarregar(); }

void TfrmKemConI1::novoContribuinte(TDMKEMST &dm, QWidget *pai)
{
    TfrmKemConI2 janela(dm, pai);
    janela.NovoContribuinte();
    exibirModal(janela);
}

void TfrmKemConI1::abrir()
{
    Interacao &i = interacaoJanelas();
    const QList<int> sel = linhasSelecionadas();
    if (sel.isEmpty()) {
        i.informacao(QStringLiteral("Atenção"), msgcontribuinte::NenhumSelecionadoAbrir);
        return;
    }
    if (sel.size() > 1) {
        i.aviso(QStringLiteral("Atenção"), msgcontribuinte::ApenasUm);
        return;
    }
    const Contribuinte c = modelo_->registro(sel.first());
    try {
        // The list can be older than the table, so the row is checked first; a missing row
        // triggers a reload.
        if (!dm_.contExists(c.uffav, c.cgcte)) {
            i.aviso(QStringLiteral("Atenção"), msgcontribuinte::NaoEncontrado);
            recarregar();
            return;
        }
        mensagemStatus(QStringLiteral(" Aguarde... "));
        TfrmKemConI2 janela(dm_, window());
        janela.abrirParaAlteracao(c.uffav, c.cgcte);
        mensagemStatus(QString());
        // The status text is cleared before the modal loop starts.
        exibirModal(janela);
    } catch (const banco::ErroBanco &e) {
        mensagemStatus(QString());
        i.aviso(QStringLiteral("Erro"), msgcontribuinte::ImpossivelTransacao + textoErroBanco(e, CaminhoBanco));
    }
}

void TfrmKemConI1::excluir()
{
    QVector<ChaveContribuinte> chaves;
    for (int l : linhasSelecionadas())
        chaves.push_back({modelo_->registro(l).uffav, modelo_->registro(l).cgcte});
    // The list reloads only when ExcluirContribuintes reports success.
    if (ExcluirContribuintes(dm_, interacaoJanelas(), chaves))
        recarregar();
}

} // namespace kemst
