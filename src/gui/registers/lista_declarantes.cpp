/*
 * Shows the declarer list and opens, creates and deletes declarers from it. Rows are read through
 * CargaRegistros into ModeloDeclarantes, and listaCarregada is emitted when a reading ends or
 * fails. Opening checks by CPF that the row still exists, then builds a TfrmKemDecI2 in change
 * mode. Deleting reloads the list after ExcluirDeclarantes succeeds.
 */
#include "gui/registers/lista_declarantes.h"

#include "registers/cadastro_declarante.h"
#include "gui/comum/caixas.h"
#include "storage/dmkemst.h"
#include "gui/registers/entrada_declarante.h"
#include "storage/interacao.h"
#include "registers/listas_cadastros.h"
#include "storage/mensagens_banco.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

namespace kemst {

TfrmKemDeclI1::TfrmKemDeclI1(TDMKEMST &dm, QWidget *pai)
    : TfrmBaseForm(Tipo::Declarantes, QStringLiteral("Declarantes"), pai), dm_(dm),
      modelo_(new ModeloDeclarantes(colunasDeclarantes(), &textoDeclarante, &ordenarDeclarantes, this)),
      carga_(
          dm, modelo_, &TDMKEMST::declGrid, &TDMKEMST::declGrid, [this] { return colunaOrdem() >= 0; },
          [this] { reaplicarOrdem(); },
          [this](const banco::ErroBanco &e) {
              interacaoJanelas().aviso(QStringLiteral("Erro"),
                                       msgdeclarante::ImpossivelTransacao + textoErroBanco(e, CaminhoBanco));
          })
{
    // Must be set before recarregar(), since the reading can end, and call it, during that call.
    carga_.aoTerminar = [this] { emit listaCarregada(); };
    definirModelo(modelo_);
    usarFiltro(false);
    definirColunaBusca(ColNome);
    caixaBusca()->setPlaceholderText(QStringLiteral("Localizar - Nome"));
    recarregar();
    QHeaderView *h = grade()->horizontalHeader();
    // With a 7-pixel '9', the CPF column is 7 * 18 = 126 pixels wide.
    const int m = grade()->fontMetrics().horizontalAdvance(QLatin1Char('9'));
    h->resizeSection(ColCPF, m * 18);
    h->resizeSection(ColNome, m * 48);
}

void TfrmKemDeclI1::recarregar() { carga_.recarregar(); }

void TfrmKemDeclI1::novoDeclarante(TDMKEMST &dm, QWidget *pai)
{
    TfrmKemDecI2 janela(dm, pai);
    janela.NovoDeclarante();
    exibirModal(janela);
}

void TfrmKemDeclI1::abrir()
{
    Interacao &i = interacaoJanelas();
    const QList<int> sel = linhasSelecionadas();
    if (sel.isEmpty()) {
        i.informacao(QStringLiteral("Atenção"), msgdeclarante::NenhumSelecionado);
        return;
    }
    if (sel.size() > 1) {
        i.aviso(QStringLiteral("Atenção"), msgdeclarante::ApenasUm);
        return;
    }
    const qint64 cpf = modelo_->registro(sel.first()).cpf;
    try {
        // The row may have been removed since the list was read; in that case the user is warned
        // and the list reloads.
        if (!dm_.declExists(cpf)) {
            i.aviso(QStringLiteral("Atenção"), msgdeclarante::NaoEncontrado);
            recarregar();
            return;
        }
        mensagemStatus(QStringLiteral(" Aguarde... "));
        TfrmKemDecI2 janela(dm_, window());
        janela.abrirParaAlteracao(cpf);
        mensagemStatus(QString());
        // The status text was cleared before the modal loop, and the catch clears it as well when
        // the lookup throws.
        exibirModal(janela);
    } catch (const banco::ErroBanco &e) {
        mensagemStatus(QString());
        i.aviso(QStringLiteral("Erro"), msgdeclarante::ImpossivelTransacao + textoErroBanco(e, CaminhoBanco));
    }
}

void TfrmKemDeclI1::excluir()
{
    QVector<qint64> cpfs;
    for (int l : linhasSelecionadas())
        cpfs.push_back(modelo_->registro(l).cpf);
    // The list reloads only when ExcluirDeclarantes reports success.
    if (ExcluirDeclarantes(dm_, interacaoJanelas(), cpfs))
        recarregar();
}

} // namespace kemst
