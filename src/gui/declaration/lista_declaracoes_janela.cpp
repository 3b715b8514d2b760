#include "gui/declaration/lista_declaracoes_janela.h"

#include "storage/configuracoes.h"

#include "storage/auxiliares.h"
#include "gui/comum/caixas.h"
#include "storage/dmkemst.h"
#include "gui/declaration/editor_declaracao.h"
#include "gui/declaration/impressao_declaracoes.h"
#include "storage/interacao.h"
#include "gui/declaration/nova_declaracao_janela.h"
#include "gui/comum/progresso_janela.h"
#include "validation/regras.h"
#include "declaration/selecao_declaracoes.h"
#include "validation/validacao_selecao.h"
#include "gui/validation/visualizador_erros.h"
#include "storage/mensagens_banco.h"

#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kemst {

namespace {

QString doisDigitos(int v) { return QString::number(v).rightJustified(2, u'0'); }

} // namespace

// ------------------------------------------------------------------ window

TfrmKemKemI1::TfrmKemKemI1(TDMKEMST &dm, QWidget *pai) : TfrmBaseForm(Tipo::Declaracoes, QStringLiteral("KEM-ST"), pai), dm_(dm)
{
    setObjectName(QStringLiteral("frmKemKemI1"));
    // the findings viewer opens a finding's declaration in the editor
    TfrmVErrosC1::aoAbrirAchado() = abrirAchadoNaDeclaracao;
    modelo_ = new ModeloDeclaracoes(this);
    definirModelo(modelo_);
    const int larguras[] = {90, 110, 70, 160, 90, 80, 80, 80};
    for (int c = 0; c < 8; ++c)
        grade()->setColumnWidth(c, larguras[c]);
    grade()->viewport()->installEventFilter(this);
    grade()->installEventFilter(this);
    grade()->setMouseTracking(true);
    progresso_ = new QProgressBar(this);
    progresso_->setObjectName(QStringLiteral("pbValidacao"));
    progresso_->hide();
    layout()->addWidget(progresso_);
    usarFiltro(true);
    montarFiltro();
    // the months the user left open in the last session open again
    const QString guardados = LerConfig(QStringLiteral("Sistema"), QStringLiteral("ListaAbertos"), QStringLiteral("-"));
    if (guardados != u"-") {
        estadoGuardado_ = true;
        QSet<qint64> abertos;
        for (const QString &p : guardados.split(u';', Qt::SkipEmptyParts)) {
            bool ok = false;
            const qint64 v = p.trimmed().toLongLong(&ok);
            if (ok)
                abertos.insert(v);
        }
        modelo_->definirAbertos(abertos);
    }
    modelo_->aoMudarAbertos = [this] { guardarAbertos(); };
    leitor_.aoReceber = [this](QVector<TDMKEMST::LinhaGrade> linhas, bool completa) {
        if (mostrarAoChegar_) {
            const bool acrescimo = primeirasMostradas_;
            primeirasMostradas_ = true;
            mostrarLinhas(std::move(linhas), acrescimo, !completa);
        } else {
            recebidas_.append(std::move(linhas));
            if (completa)
                mostrarLinhas(std::exchange(recebidas_, {}), false, false);
        }
        if (completa)
            emit listaCarregada();
    };
    leitor_.aoFalhar = [this](const banco::ErroBanco &e) {
        recebidas_.clear();
        interacaoJanelas().erro(QStringLiteral("Erro"), textoErroBanco(e, CaminhoBanco));
        mostrarLinhas({}, false, false);
        emit listaCarregada();
    };
    recarregar();
}

void TfrmKemKemI1::guardarAbertos()
{
    QList<qint64> l = modelo_->abertos().values();
    std::sort(l.begin(), l.end());
    QStringList t;
    for (qint64 v : l)
        t << QString::number(v);
    CriarConfig(QStringLiteral("Sistema"), QStringLiteral("ListaAbertos"), t.join(u';'));
}

void TfrmKemKemI1::montarFiltro()
{
    auto *g = new QGridLayout(areaFiltro());
    g->setContentsMargins(4, 4, 4, 4);
    Interacao &i = interacaoJanelas();
    QStringList lista;
    fUF_ = new QComboBox(areaFiltro());
    fUF_->setObjectName(QStringLiteral("cmbFiltroUF"));
    try {
        if (ListarUF(dm_, lista, &i))
            fUF_->addItems(lista);
    } catch (...) {
    }
    fIE_ = new QComboBox(areaFiltro());
    fIE_->setObjectName(QStringLiteral("cmbFiltroIE"));
    fIE_->setMinimumWidth(150);
    try {
        if (ListarIE(dm_, lista, &i))
            fIE_->addItems(lista);
    } catch (...) {
    }
    fAno_ = new QComboBox(areaFiltro());
    fAno_->setObjectName(QStringLiteral("cmbFiltroAno"));
    if (ListarAnos(lista, &i))
        fAno_->addItems(lista);
    fMesDe_ = new QComboBox(areaFiltro());
    fMesDe_->setObjectName(QStringLiteral("cmbFiltroMesDe"));
    fMesA_ = new QComboBox(areaFiltro());
    fMesA_->setObjectName(QStringLiteral("cmbFiltroMesA"));
    for (int m = 1; m <= 12; ++m) {
        fMesDe_->addItem(doisDigitos(m));
        fMesA_->addItem(doisDigitos(m));
    }
    fMesA_->setCurrentIndex(11);
    g->addWidget(new QLabel(QStringLiteral("UF:"), areaFiltro()), 0, 0);
    g->addWidget(fUF_, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("IE:"), areaFiltro()), 1, 0);
    g->addWidget(fIE_, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Ano:"), areaFiltro()), 0, 2);
    g->addWidget(fAno_, 0, 3);
    auto *lm = new QHBoxLayout;
    lm->addWidget(fMesDe_);
    lm->addWidget(new QLabel(QStringLiteral("a"), areaFiltro()));
    lm->addWidget(fMesA_);
    g->addWidget(new QLabel(QStringLiteral("Mês:"), areaFiltro()), 1, 2);
    g->addLayout(lm, 1, 3);
    const QStringList nomes = {QStringLiteral("Retificadas:"), QStringLiteral("Geradas:"), QStringLiteral("Sem Movimento:"),
                               QStringLiteral("Inconsistente:")};
    for (int k = 0; k < 4; ++k) {
        g->addWidget(new QLabel(nomes[k], areaFiltro()), k % 2, 4 + 3 * (k / 2));
        for (int s = 0; s < 2; ++s) {
            marcas_[k][s] = new QCheckBox(s == 0 ? QStringLiteral("Sim") : QStringLiteral("Não"), areaFiltro());
            marcas_[k][s]->setObjectName(QStringLiteral("chkFiltro%1%2").arg(k).arg(s == 0 ? QStringLiteral("Sim")
                                                                                            : QStringLiteral("Nao")));
            marcas_[k][s]->setChecked(true);
            g->addWidget(marcas_[k][s], k % 2, 5 + 3 * (k / 2) + s);
        }
    }
    g->setColumnStretch(11, 1);
}

QPushButton *TfrmKemKemI1::botaoLimparFiltro() const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Limpar Filtro"))
            return b;
    return nullptr;
}

void TfrmKemKemI1::lerFiltroDaTela()
{
    FiltroDeclaracoes f;
    if (fUF_->currentIndex() > 0)
        f.uf = CodigoDaUF(fUF_->currentText());
    if (fIE_->currentIndex() > 0)
        f.inscricao = fIE_->currentText();
    if (fAno_->currentIndex() > 0)
        f.ano = fAno_->currentText().toInt();
    f.mesInicial = fMesDe_->currentIndex() + 1;
    f.mesFinal = fMesA_->currentIndex() + 1;
    f.retificadasSim = marcas_[0][0]->isChecked();
    f.retificadasNao = marcas_[0][1]->isChecked();
    f.geradasSim = marcas_[1][0]->isChecked();
    f.geradasNao = marcas_[1][1]->isChecked();
    f.semMovimentoSim = marcas_[2][0]->isChecked();
    f.semMovimentoNao = marcas_[2][1]->isChecked();
    f.inconsistenteSim = marcas_[3][0]->isChecked();
    f.inconsistenteNao = marcas_[3][1]->isChecked();
    filtro_ = f;
}

void TfrmKemKemI1::aplicarFiltro()
{
    lerFiltroDaTela();
    recarregar();
    if (QPushButton *b = botaoLimparFiltro())
        b->setStyleSheet(QStringLiteral("color: red;"));
}

void TfrmKemKemI1::filtroPadrao()
{
    fUF_->setCurrentIndex(0);
    fIE_->setCurrentIndex(0);
    fAno_->setCurrentIndex(0);
    fMesDe_->setCurrentIndex(0);
    fMesA_->setCurrentIndex(11);
    for (auto &m : marcas_)
        for (QCheckBox *c : m)
            c->setChecked(true);
}

void TfrmKemKemI1::limparFiltro()
{
    filtroPadrao();
    filtro_ = FiltroDeclaracoes{};
    recarregar();
    if (QPushButton *b = botaoLimparFiltro())
        b->setStyleSheet(QString());
}

void TfrmKemKemI1::recarregar()
{
    leitor_.cancelar();
    recebidas_.clear();
    // changes of the data module not yet committed are seen only through its own
    // transaction: then the rows are read there, at once
    if (dm_.alteracoesPendentes()) {
        QVector<TDMKEMST::LinhaGrade> linhas;
        try {
            linhas = LerListaDeclaracoes(dm_, filtro_, ordem_);
        } catch (const banco::ErroBanco &e) {
            interacaoJanelas().erro(QStringLiteral("Erro"), textoErroBanco(e, CaminhoBanco));
        }
        mostrarLinhas(std::move(linhas), false, false);
        emit listaCarregada();
        return;
    }
    banco::ParametrosConexao parametros;
    try {
        parametros = dm_.parametrosLeitura();
    } catch (const banco::ErroBanco &e) {
        interacaoJanelas().erro(QStringLiteral("Erro"), textoErroBanco(e, CaminhoBanco));
        mostrarLinhas({}, false, false);
        emit listaCarregada();
        return;
    }
    // the first reading shows its lines as they come; a later one keeps the lines shown
    // until its last row is in, so that nothing the user sees moves in between
    mostrarAoChegar_ = !modelo_->carregado();
    primeirasMostradas_ = false;
    leitor_.iniciar(parametros, [filtro = filtro_, ordem = ordem_](banco::Conexao &con, const auto &entregar) {
        LerListaDeclaracoes(con, filtro, ordem, entregar);
    });
    leitor_.esperar(leitura::esperaSincrona());
}

void TfrmKemKemI1::mostrarLinhas(QVector<TDMKEMST::LinhaGrade> linhas, bool acrescimo, bool maisPorVir)
{
    // the model moves the lines that stay, so the focused line (a declaration or a group)
    // follows its row; only when it is gone does the list start again from the top
    const QPersistentModelIndex focada = grade()->currentIndex();
    if (acrescimo)
        modelo_->acrescentar(std::move(linhas), maisPorVir);
    else
        modelo_->definir(std::move(linhas), maisPorVir);
    if (focada.isValid()) {
        if (acrescimo)
            return; // lines were only added below
        if (grade()->currentIndex().row() != focada.row())
            grade()->selectionModel()->setCurrentIndex(focada, QItemSelectionModel::NoUpdate);
        if (!grade()->selectionModel()->isRowSelected(focada.row(), {}))
            grade()->selectionModel()->select(focada, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return;
    }
    // without a focused line the first month opens, unless the last session left its own
    if (!estadoGuardado_)
        modelo_->expandirPrimeiro();
    estadoGuardado_ = false;
    int linha = -1;
    for (int k = 0; k < modelo_->rowCount(); ++k)
        if (modelo_->tipo(k) == ModeloDeclaracoes::Declaracao) {
            linha = k;
            break;
        }
    if (linha >= 0)
        selecionarLinha(linha);
}

void TfrmKemKemI1::focar(const ChaveDeclaracao &c)
{
    const int l = modelo_->linhaDe(c);
    if (l >= 0)
        selecionarLinha(l);
}

void TfrmKemKemI1::ordenar(int coluna, Qt::SortOrder)
{
    if (coluna < 0 || coluna > 3)
        return;
    const bool asc = cliquesOrdem_[coluna]++ % 2 == 0;
    switch (coluna) {
    case 0: ordem_.anosDescendentes = !asc; break;
    case 1: ordem_.mesesDescendentes = !asc; break;
    case 2:
        ordem_.itens = OrdemItens::UF;
        ordem_.itensDescendentes = !asc;
        break;
    case 3:
        ordem_.itens = OrdemItens::Inscricao;
        ordem_.itensDescendentes = !asc;
        break;
    }
    recarregar();
}

QVector<ChaveDeclaracao> TfrmKemKemI1::selecionadas() const
{
    QVector<ChaveDeclaracao> r;
    for (int l : linhasSelecionadas()) {
        const int d = modelo_->declaracao(l);
        if (d >= 0)
            r << modelo_->declaracoes()[d].chave;
    }
    return r;
}

bool TfrmKemKemI1::focadaEhDeclaracao() const { return modelo_->declaracao(linhaAtual()) >= 0; }

bool TfrmKemKemI1::primeiraSelecionadaEhGuia() const { return !linhasSelecionadas().isEmpty() && focadaEhDeclaracao(); }

void TfrmKemKemI1::expandirTudo(bool expandir)
{
    const int d = modelo_->declaracao(linhaAtual());
    const std::optional<ChaveDeclaracao> focada =
        d >= 0 ? std::optional<ChaveDeclaracao>(modelo_->declaracoes()[d].chave) : std::nullopt;
    modelo_->expandirTudo(expandir);
    // the focused declaration stays in view, its groups open
    const int linha = focada ? modelo_->linhaDe(*focada) : -1;
    if (linha >= 0 && linha != linhaAtual())
        selecionarLinha(linha);
}

void TfrmKemKemI1::selecionarTudo()
{
    expandirTudo(true);
    QItemSelection s;
    for (int k = 0; k < modelo_->rowCount(); ++k)
        if (modelo_->tipo(k) == ModeloDeclaracoes::Declaracao)
            s.select(modelo_->index(k, 0), modelo_->index(k, modelo_->columnCount() - 1));
    grade()->selectionModel()->select(s, QItemSelectionModel::ClearAndSelect);
}

void TfrmKemKemI1::inverterSelecao()
{
    QItemSelection s;
    for (int k = 0; k < modelo_->rowCount(); ++k)
        if (modelo_->tipo(k) == ModeloDeclaracoes::Declaracao)
            s.select(modelo_->index(k, 0), modelo_->index(k, modelo_->columnCount() - 1));
    grade()->selectionModel()->select(s, QItemSelectionModel::Toggle);
}

void TfrmKemKemI1::abrir()
{
    const QList<int> sel = linhasSelecionadas();
    if (sel.isEmpty() || !focadaEhDeclaracao()) {
        interacaoJanelas().informacao(QStringLiteral("Atenção"),
                                      QStringLiteral("Nenhuma KEM-ST Selecionada. Não é possível continuar.   "));
        return;
    }
    if (sel.size() > 1) {
        interacaoJanelas().aviso(QStringLiteral("Atenção"),
                                 QStringLiteral("Para fazer a alteração apenas um registro deve estar selecionado.     "));
        return;
    }
    const ChaveDeclaracao chave = modelo_->declaracoes()[modelo_->declaracao(linhaAtual())].chave;
    try {
        mensagemStatus(QStringLiteral(" Aguarde... "));
        AbrirDeclaracao(dm_, chave, window());
    } catch (const banco::ErroBanco &e) {
        mensagemStatus(QString());
        interacaoJanelas().erro(QStringLiteral("Erro"),
                                QStringLiteral("Impossível completar a Transação: \r\r") + textoErroBanco(e, CaminhoBanco));
    }
    recarregar();
}

void TfrmKemKemI1::excluir()
{
    const QVector<ChaveDeclaracao> sel = selecionadas();
    if (sel.isEmpty() || !focadaEhDeclaracao()) {
        interacaoJanelas().informacao(QStringLiteral("Atenção"),
                                      QStringLiteral("Nenhuma KEM-ST Selecionada. Não é possível continuar.   "));
        return;
    }
    if (!interacaoJanelas().perguntaNao(QStringLiteral("Confirmação"),
                                     QString::number(sel.size()) + QStringLiteral(" KEM-ST(s) selecionada(s). Deseja excluir?    ")))
        return;
    excluirDeclaracoes(dm_, sel, interacaoJanelas());
    recarregar();
}

void TfrmKemKemI1::validarGuia()
{
    const QVector<ChaveDeclaracao> sel = selecionadas();
    if (sel.isEmpty())
        return;
    Interacao &i = interacaoJanelas();
    progresso_->setValue(0);
    progresso_->show();
    ProgressoJanela p(nullptr, nullptr, progresso_);
    const ResultadoValidacaoSelecao r = validarDeclaracoes(dm_, sel, i, p);
    TfrmVErrosC1 *viewer = nullptr;
    for (const ChaveDeclaracao &c : r.inconsistentes) {
        if (!viewer)
            viewer = TfrmVErrosC1::obter(dm_, window());
        viewer->CarregaInconsistencias(QString::number(c.guf), c.gcgcte, QString::number(c.gano), QString::number(c.gmes));
    }
    const int comErros = int(r.inconsistentes.size());
    if (r.naoValidadas() > 0) {
        // never "all valid" while some were not validated at all
        QString t =
            QString::number(r.naoValidadas()) + QStringLiteral(" KEM-ST selecionada(s) não foi(ram) validada(s) por falha");
        if (r.conexaoPerdida)
            t += QStringLiteral(": a conexão com o Banco de Dados foi perdida e a validação foi interrompida");
        i.erro(QStringLiteral("Erro"), t + QStringLiteral(".   "));
    }
    if (comErros == 0 && r.naoValidadas() == 0)
        i.informacao(QStringLiteral("Aviso"), QStringLiteral("Todas as Guias selecionadas são válidas.   "));
    else if (viewer && !TfrmKemKemI3::aberto()) {
        exibirModal(*viewer);
        if (TfrmVErrosC1 *v = TfrmVErrosC1::existente(); v == viewer)
            v->close();
    }
    try {
        dm_.commit();
    } catch (const banco::ErroBanco &e) {
        i.erro(QStringLiteral("Erro"), textoErroBanco(e, CaminhoBanco));
    }
    recarregar();
    progresso_->hide();
}

void TfrmKemKemI1::visualizar()
{
    QVector<ChaveDeclaracao> chaves = selecionadas();
    if (chaves.isEmpty() || !focadaEhDeclaracao())
        chaves = {ChaveDeclaracao{}};
    ImprimirDeclaracoes(dm_, chaves, true, interacaoJanelas(), int(chaves.size()));
}

void TfrmKemKemI1::imprimir()
{
    QVector<ChaveDeclaracao> chaves = selecionadas();
    if (chaves.isEmpty() || !focadaEhDeclaracao())
        chaves = {ChaveDeclaracao{}};
    ImprimirDeclaracoes(dm_, chaves, false, interacaoJanelas(), int(chaves.size()));
}

void TfrmKemKemI1::extraItens(QMenu *m)
{
    m->clear();
    const bool decl = focadaEhDeclaracao();
    m->addAction(QStringLiteral("&Novo"), this, &TfrmBaseForm::pedirNovo);
    m->addAction(QStringLiteral("&Abrir"), this, &TfrmBaseForm::pedirAbrir)->setVisible(decl);
    m->addAction(QStringLiteral("&Excluir"), this, &TfrmBaseForm::pedirExcluir)->setVisible(decl);
    m->addSeparator();
    m->addAction(QStringLiteral("Visualizar Im&pressão"), this, &TfrmKemKemI1::visualizar)->setVisible(decl);
    m->addAction(QStringLiteral("&Imprimir"), this, &TfrmKemKemI1::imprimir)->setVisible(decl);
    m->addAction(QStringLiteral("&Validar Guia"), this, &TfrmKemKemI1::validarGuia)->setVisible(decl);
    m->addSeparator();
    m->addAction(QStringLiteral("Expandir &Tudo"), this, [this] { expandirTudo(true); });
    m->addAction(QStringLiteral("&Contrair Tudo"), this, [this] { expandirTudo(false); });
    m->addSeparator();
    m->addAction(QStringLiteral("&Selecionar Tudo"), this, &TfrmKemKemI1::selecionarTudo);
    m->addAction(QStringLiteral("I&nverter Seleção"), this, &TfrmKemKemI1::inverterSelecao);
}

bool TfrmKemKemI1::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == grade()->viewport()
        && (ev->type() == QEvent::MouseButtonDblClick || ev->type() == QEvent::MouseButtonPress)) {
        auto *m = static_cast<QMouseEvent *>(ev);
        const QModelIndex i = grade()->indexAt(m->position().toPoint());
        if (i.isValid() && modelo_->tipo(i.row()) != ModeloDeclaracoes::Declaracao) {
            const bool naSeta = (modelo_->tipo(i.row()) == ModeloDeclaracoes::Ano && i.column() == 0)
                                || (modelo_->tipo(i.row()) == ModeloDeclaracoes::Mes && i.column() == 1);
            // the arrow opens or closes the group and leaves the selection as it is
            if (ev->type() == QEvent::MouseButtonDblClick || naSeta) {
                modelo_->alternar(i.row());
                return true;
            }
        }
    }
    if (obj == grade() && ev->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(ev);
        const int linha = linhaAtual();
        if (linha >= 0 && modelo_->tipo(linha) != ModeloDeclaracoes::Declaracao) {
            const bool aberta = modelo_->expandida(linha);
            if (((k->key() == Qt::Key_Right || k->key() == Qt::Key_Plus) && !aberta)
                || ((k->key() == Qt::Key_Left || k->key() == Qt::Key_Minus) && aberta)
                || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                modelo_->alternar(linha);
                return true;
            }
        }
    }
    return TfrmBaseForm::eventFilter(obj, ev);
}

} // namespace kemst
