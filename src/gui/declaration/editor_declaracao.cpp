#include "gui/declaration/editor_declaracao.h"

#include "gui/declaration/editor_declaracao_campos.h"
#include "gui/declaration/anexos_janelas.h"
#include "storage/auxiliares.h"
#include "gui/comum/caixas.h"
#include "declaration/calculos.h"
#include "gui/comum/campos.h"
#include "storage/configuracoes.h"
#include "declaration/datas.h"
#include "declaration/declaracao_atual.h"
#include "validation/destino_achado.h"
#include "storage/dmkemst.h"
#include "gui/declaration/impressao_declaracoes.h"
#include "gui/comum/ferramentas.h"
#include "gui/reports/impressao_relatorios.h"
#include "validation/regras.h"
#include "gui/declaration/vencimentos_janela.h"
#include "gui/validation/visualizador_erros.h"
#include "storage/mensagens_banco.h"
#include "storage/transacao.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

namespace kemst {

using namespace editor;

namespace {

QPointer<TfrmKemKemI3> &editorAberto()
{
    static QPointer<TfrmKemKemI3> e;
    return e;
}

// Display formats of the registers: telephone "0000-0000", area code "00", CEP "00000-000".
QString textoTelefone(const std::optional<qint64> &v)
{
    if (!v)
        return {};
    QString t = QString::number(*v).rightJustified(8, u'0');
    t.insert(t.size() - 4, u'-');
    return t;
}
QString textoDDD(const std::optional<qint64> &v) { return v ? QString::number(*v).rightJustified(2, u'0') : QString(); }
QString textoCEP(const std::optional<qint64> &v)
{
    if (!v)
        return {};
    QString t = QString::number(*v).rightJustified(8, u'0');
    t.insert(5, u'-');
    return t;
}

} // namespace

TfrmKemKemI3 *TfrmKemKemI3::aberto() { return editorAberto(); }

TfrmKemKemI3::TfrmKemKemI3(DeclaracaoAtual &atual, bool daLista, QWidget *pai)
    : QDialog(pai), atual_(atual), daLista_(daLista), salvo_(daLista)
{
    setWindowTitle(QStringLiteral("KEM-ST"));
    setObjectName(QStringLiteral("frmKemKemI3"));
    marcarJanelaDeEdicao(this);
    editorAberto() = this;
    resize(820, 620);

    auto *l = new QVBoxLayout(this);

    // read-only header
    auto *cab = new QHBoxLayout;
    auto cabecalho = [&](const QString &rotulo, const QString &nome, int largura) {
        cab->addWidget(new QLabel(rotulo, this));
        auto *e = caixaLeitura(this, nome);
        e->setFixedWidth(largura);
        QFont f = e->font();
        f.setBold(true);
        e->setFont(f);
        leitura_[nome] = e;
        cab->addWidget(e);
        cab->addSpacing(14);
    };
    cabecalho(QStringLiteral("Sigla da UF Favorecida:"), QStringLiteral("edtSiglaUF"), 44);
    cabecalho(QStringLiteral("IE na UF Favorecida:"), QStringLiteral("edtIEUF"), 150);
    cabecalho(QStringLiteral("Período de Referência:"), QStringLiteral("edtPeriodo"), 80);
    cab->addStretch();
    l->addLayout(cab);

    paginas_ = new QTabWidget(this);
    paginas_->setObjectName(QStringLiteral("pgctrlKEMST"));
    paginas_->addTab(criarIdentificacao(), QStringLiteral("    Identificação    "));
    paginas_->addTab(criarValores(), QStringLiteral("        Valores        "));
    paginas_->addTab(criarComplemento(), QStringLiteral("   Complemento   "));
    paginas_->addTab(criarEC87(), QStringLiteral("EC N° 87/15"));
    paginas_->addTab(criarInconsistencias(), QStringLiteral("Inconsistências"));
    l->addWidget(paginas_, 1);

    // commands
    auto *b = new QHBoxLayout;
    auto botao = [&](const QString &nome, const QString &texto, const QString &dica) {
        auto *p = new QPushButton(texto, this);
        p->setObjectName(nome);
        p->setToolTip(dica);
        p->setAutoDefault(false);
        botoes_[nome] = p;
        return p;
    };
    auto *calc = botao(QStringLiteral("btnCalculadora"), QString(), QStringLiteral("Calculadora"));
    calc->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    auto *ajuda = botao(QStringLiteral("btnAjuda"), QString(), QStringLiteral("Ajuda"));
    ajuda->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    auto *botaoImprimir = botao(QStringLiteral("btnImprimir"), QStringLiteral("&Imprimir    "), QString());
    menuImprimir_ = new QMenu(botaoImprimir);
    menuImprimir_->addAction(QStringLiteral("&Visualizar Impressão"), this, [this] { imprimir(true); });
    menuImprimir_->addAction(QStringLiteral("&Imprimir"), this, [this] { imprimir(false); });
    visualizarInc_ = menuImprimir_->addAction(QStringLiteral("Visualizar In&consistências"), this,
                                              [this] { imprimirInconsistencias(true); });
    imprimirInc_ = menuImprimir_->addAction(QStringLiteral("Imprimir I&nconcistências"), this,
                                            [this] { imprimirInconsistencias(false); });
    botaoImprimir->setMenu(menuImprimir_);
    auto *salvar = botao(QStringLiteral("btnSalvar"), QStringLiteral("&Salvar"), QStringLiteral("Salvar os dados"));
    auto *sair = botao(QStringLiteral("btnSair"), QStringLiteral("Sai&r"), QStringLiteral("Salvar os dados e sair"));
    auto *cancelar =
        botao(QStringLiteral("btnCancelar"), QStringLiteral("&Cancelar"), QStringLiteral("Cancelar todas alterações e sair"));
    b->addWidget(calc);
    b->addWidget(ajuda);
    b->addStretch();
    b->addWidget(botaoImprimir);
    b->addSpacing(12);
    b->addWidget(salvar);
    b->addWidget(sair);
    b->addWidget(cancelar);
    l->addLayout(b);

    connect(salvar, &QPushButton::clicked, this, [this] { btnSalvarClick(); });
    connect(sair, &QPushButton::clicked, this, &TfrmKemKemI3::btnSairClick);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(calc, &QPushButton::clicked, this, [] { abrirCalculadora(); });
    connect(ajuda, &QPushButton::clicked, this, [] { abrirManualKemst(); });
    connect(paginas_, &QTabWidget::currentChanged, this, &TfrmKemKemI3::pgctrlKEMSTChange);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TfrmKemKemI3::limparAreaTransferencia);

    // opening
    atual_.abrirParaEdicao();
    botoes_[QStringLiteral("btnAnexoEC87")]->setEnabled(atual_.chave().periodo() > 201600);
    mostrarDados();
    mostrarEscolhasInconsistencias(false);
    if (daLista_)
        semMovimento_->setFocus();
}

TfrmKemKemI3::~TfrmKemKemI3()
{
    encerrar();
    if (editorAberto() == this)
        editorAberto() = nullptr;
}

QPushButton *TfrmKemKemI3::botao(const QString &nome) const { return botoes_.value(nome); }

Interacao &TfrmKemKemI3::interacao() { return interacaoJanelas(); }

// ------------------------------------------------------------------ screen

void TfrmKemKemI3::mostrarDados()
{
    carregando_ = true;
    const Declaracao &d = atual_.dados;
    const Contribuinte &c = atual_.contribuinte;
    leitura_[QStringLiteral("edtSiglaUF")]->setText(atual_.ufCalc());
    leitura_[QStringLiteral("edtIEUF")]->setText(c.cgcte.isEmpty() ? d.chave.gcgcte : c.cgcte);
    leitura_[QStringLiteral("edtPeriodo")]->setText(atual_.periodoCalc());
    leitura_[QStringLiteral("edtNome")]->setText(c.nome);
    leitura_[QStringLiteral("edtEndereco")]->setText(c.endereco);
    leitura_[QStringLiteral("edtMunicipio")]->setText(c.municipio);
    leitura_[QStringLiteral("edtUF")]->setText(c.uf ? SiglaDaUF(c.uf) : QString());
    leitura_[QStringLiteral("edtCEP")]->setText(textoCEP(c.cep));
    leitura_[QStringLiteral("edtDDD")]->setText(textoDDD(c.dddFone));
    leitura_[QStringLiteral("edtTelefone")]->setText(textoTelefone(c.nroFone));
    leitura_[QStringLiteral("edtCNPJ")]->setText(
        c.cnpj ? FormatarCNPJ(QString::number(c.cnpj).rightJustified(14, u'0')) : QString());

    semMovimento_->setChecked(d.semMovimento == S);
    retificacao_->setChecked(d.retificacao == S);
    ec87_->setChecked(d.ec87 == S);

    // declarers
    cpf_->clear();
    try {
        QVector<Declarante> lista = atual_.dm().declGrid();
        std::sort(lista.begin(), lista.end(), [](const Declarante &a, const Declarante &b) { return a.cpf < b.cpf; });
        for (const Declarante &x : lista)
            cpf_->addItem(FormatarCPF(QString::number(x.cpf).rightJustified(11, u'0')), x.cpf);
    } catch (const banco::ErroBanco &e) {
        avisarErroBanco(QStringLiteral("ler os declarantes cadastrados"), e);
    }
    cpf_->setCurrentIndex(cpf_->findData(atual_.declarante.cpf));
    mostrarDeclarante();
    local_->setText(d.local);
    data_->definirArmazenada(d.data);

    for (const CampoValor &cv : camposValores)
        valores_[cv.numero]->definirValor(d.*cv.membro);
    valores_[0]->definirValor(atual_.recolherFcp);
    for (const CampoEC &ce : camposEC)
        valores_[ce.numero]->definirValor(d.*ce.membro);

    observacao_->setPlainText(d.observacao);
    campo37_->setCurrentIndex(d.distribuidor == S ? 0 : 1);
    campo38_->setCurrentIndex(d.transferencia == S ? 0 : 1);
    botoes_[QStringLiteral("btnAnexo3")]->setEnabled(d.transferencia == S);
    carregando_ = false;
}

void TfrmKemKemI3::mostrarDeclarante()
{
    const Declarante &x = atual_.declarante;
    leitura_[QStringLiteral("edtNomeDeclarante")]->setText(x.nome);
    leitura_[QStringLiteral("edtCargo")]->setText(x.cargo);
    leitura_[QStringLiteral("edtDDDFone")]->setText(x.dddFone ? textoDDD(x.dddFone) : QString());
    leitura_[QStringLiteral("edtFoneDeclarante")]->setText(textoTelefone(x.nroFone));
    leitura_[QStringLiteral("edtDDDFax")]->setText(textoDDD(x.dddFax));
    leitura_[QStringLiteral("edtFax")]->setText(textoTelefone(x.nroFax));
    leitura_[QStringLiteral("edtEmail")]->setText(x.email);
}

void TfrmKemKemI3::escolherDeclarante(int indice)
{
    if (indice < 0)
        return;
    atual_.escolherDeclarante(cpf_->itemData(indice).toLongLong());
    mostrarDeclarante();
}

void TfrmKemKemI3::sairDoValor(int campo)
{
    if (carregando_)
        return;
    for (const CampoValor &cv : camposValores) {
        if (cv.numero != campo)
            continue;
        atual_.dados.*cv.membro = valores_[campo]->valor();
        if (cv.recalcula)
            atual_.calcularTotais();
    }
    for (int n : {18, 20, 21})
        for (const CampoValor &cv : camposValores)
            if (cv.numero == n)
                valores_[n]->definirValor(atual_.dados.*cv.membro);
    if (campo == 8) {
        if (auto f = atual_.sairDoCampoIpi(interacao())) {
            f->mostrar(interacao());
            valores_[8]->setFocus();
        }
    }
}

void TfrmKemKemI3::mudouValorEC87(int campo)
{
    if (carregando_)
        return;
    atual_.dados.*camposEC[-campo - 1].membro = valores_[campo]->valor();
    atual_.regraTotalEC87(false);
    valores_[-4]->definirValor(atual_.dados.totIcmsDevEc);
    ec87_->setChecked(atual_.dados.ec87 == S);
}

void TfrmKemKemI3::sairDaData()
{
    if (carregando_)
        return;
    atual_.dados.data = data_->armazenada();
    // one warning per typed date: leaving the box again with the same date says nothing more
    const QString digitada = data_->text();
    if (digitada == dataAvisada_)
        return;
    const auto f = atual_.sairDoCampoData(QString(digitada).replace(u'_', u' '));
    if (!f) {
        dataAvisada_.clear();
        return;
    }
    dataAvisada_ = digitada;
    // the warning does not stop a command: a click on one of the window's buttons that
    // moved the cursor out of the box still does its work once the warning is closed
    QPointer<QPushButton> destino = qobject_cast<QPushButton *>(QApplication::focusWidget());
    if (destino
        && !QStringList{QStringLiteral("btnSalvar"), QStringLiteral("btnSair"), QStringLiteral("btnCancelar")}.contains(
            destino->objectName()))
        destino = nullptr;
    f->mostrar(interacao());
    if (!destino) {
        data_->setFocus();
        return;
    }
    // the box took the mouse release: the button was pressed but never released
    QTimer::singleShot(0, destino, [destino] {
        if (destino && destino->isDown() && destino->isEnabled()) {
            destino->setDown(false);
            destino->click();
        }
    });
}

void TfrmKemKemI3::clicarSemMovimento(bool marcado)
{
    if (!marcado) {
        atual_.desmarcarSemMovimento();
        return;
    }
    const bool ficou = atual_.marcarSemMovimento(interacao());
    mostrarDados();
    semMovimento_->setChecked(ficou);
    if (!ficou)
        semMovimento_->setFocus();
}

void TfrmKemKemI3::escolherCampo38(int indice)
{
    if (indice == 0) {
        atual_.transferenciaSim();
        botoes_[QStringLiteral("btnAnexo3")]->setEnabled(true);
        return;
    }
    const bool continuaSim = atual_.transferenciaNao(interacao(), paginas_->currentIndex() == PagComplemento);
    campo38_->setCurrentIndex(continuaSim ? 0 : 1);
    botoes_[QStringLiteral("btnAnexo3")]->setEnabled(continuaSim);
}

void TfrmKemKemI3::definirDatasEC87(const QString &icms, const QString &fcp)
{
    dataVencIcms_->setText(icms);
    dataVencFcp_->setText(fcp);
}

void TfrmKemKemI3::limparAreaTransferencia()
{
    if (limpandoClipboard_)
        return;
    QClipboard *c = QGuiApplication::clipboard();
    const QString t = c->text();
    QString limpo = t;
    limpo.remove(u'.').remove(u'-').remove(u'(').remove(u')');
    if (limpo == t)
        return;
    limpandoClipboard_ = true;
    c->setText(limpo);
    limpandoClipboard_ = false;
}

bool TfrmKemKemI3::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == totalFcpRotulo_ || obj == valores_.value(-5)) {
        auto *w = static_cast<QWidget *>(obj);
        if (ev->type() == QEvent::Enter)
            QToolTip::showText(w->mapToGlobal(QPoint(0, w->height())),
                               QStringLiteral("<b>Total ICMS FCP</b><br>") +
                                   QStringLiteral("O valor para o campo Total ICMS FCP é calculado automaticamente\ra partir "
                                                  "do preenchimento do campo ICMS FCP do Anexo EC 87/15.")
                                       .replace(u'\r', QStringLiteral("<br>")),
                               w, QRect(), 15000);
        else if (ev->type() == QEvent::Leave)
            QToolTip::hideText();
        else if (ev->type() == QEvent::ToolTip)
            return true;
    }
    return QDialog::eventFilter(obj, ev);
}

// ------------------------------------------------------------------ pages and findings

void TfrmKemKemI3::limparArvore()
{
    arvore_->clear();
    if (auto *s = CtrlInconsistencias())
        s->Limpa();
    storeLocal_.Limpa();
}

void TfrmKemKemI3::preencherArvore(const QVector<LinhaArvore> &linhas)
{
    arvore_->clear();
    QTreeWidgetItem *cab = nullptr, *grupo = nullptr;
    for (const LinhaArvore &l : linhas) {
        QTreeWidgetItem *item = nullptr;
        switch (l.tipo) {
        case LinhaArvore::Cabecalho:
            item = new QTreeWidgetItem(arvore_, {l.texto});
            item->setIcon(0, TfrmVErrosC1::icone(2));
            cab = item;
            grupo = nullptr;
            break;
        case LinhaArvore::Grupo:
            item = cab ? new QTreeWidgetItem(cab, {l.texto}) : new QTreeWidgetItem(arvore_, {l.texto});
            item->setIcon(0, TfrmVErrosC1::icone(0));
            grupo = item;
            break;
        case LinhaArvore::Item: {
            QTreeWidgetItem *pai = grupo ? grupo : cab;
            item = pai ? new QTreeWidgetItem(pai, {l.texto}) : new QTreeWidgetItem(arvore_, {l.texto});
            item->setIcon(0, TfrmVErrosC1::icone(TfrmVErrosC1::iconeDoItem(l.texto)));
            item->setData(0, Qt::UserRole + 1, l.codigo);
            item->setData(0, Qt::UserRole + 2, l.adicional);
            break;
        }
        }
        item->setToolTip(0, l.texto);
        if (l.tipo != LinhaArvore::Item) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
        }
    }
    arvore_->expandAll();
}

void TfrmKemKemI3::mostrarEscolhasInconsistencias(bool mostrar)
{
    visualizarInc_->setVisible(mostrar);
    imprimirInc_->setVisible(mostrar);
}

void TfrmKemKemI3::pgctrlKEMSTChange(int indice)
{
    QToolTip::hideText();
    TCtrlInconsistencias &store = CtrlInconsistencias() ? *CtrlInconsistencias() : storeLocal_;
    if (!salvo_) {
        limparArvore();
        preencherArvore(InconsistenciasDoEditor(atual_.dm(), atual_.chave(), false, store));
        mostrarEscolhasInconsistencias(true);
    } else if (indice == PagInconsistencias) {
        limparArvore();
        mostrarEscolhasInconsistencias(true);
        try {
            preencherArvore(InconsistenciasDoEditor(atual_.dm(), atual_.chave(), true, store));
        } catch (const banco::ErroBanco &e) {
            interacao().erro(QStringLiteral("Erro"), textoErroBanco(e, CaminhoBanco));
        }
    } else {
        limparArvore();
        mostrarEscolhasInconsistencias(false);
    }
    if (indice == PagValores) {
        try {
            atual_.atualizarRecolherFcp();
        } catch (const banco::ErroBanco &e) {
            avisarErroBanco(QStringLiteral("somar o ICMS-ST FCP dos vencimentos"), e);
        }
        valores_[0]->definirValor(atual_.recolherFcp);
        valores_[7]->setFocus();
    } else if (indice == PagEC87) {
        try {
            const auto linhas = atual_.dm().anxEC87Select(atual_.chave());
            if (linhas.size() == 1) {
                dataVencIcms_->setText(textoParaDataExibida(linhas[0].dtVencIcms));
                if (!linhas[0].dtVencAmpara.trimmed().isEmpty())
                    dataVencFcp_->setText(textoParaDataExibida(linhas[0].dtVencAmpara));
            }
        } catch (const banco::ErroBanco &e) {
            avisarErroBanco(QStringLiteral("ler o Anexo EC 87/15"), e);
        }
    }
}

// ------------------------------------------------------------------ save, exit, cancel

void TfrmKemKemI3::avisarErroBanco(const QString &oque, const banco::ErroBanco &e)
{
    interacao().erro(QStringLiteral("Erro"),
                     QStringLiteral("Não foi possível ") + oque + QStringLiteral(".\rErro: ") + textoErroBanco(e, CaminhoBanco));
}

bool TfrmKemKemI3::recusarEntrada()
{
    // what is being typed in the focused box counts; an amount that cannot be read is
    // refused by its own leave check and keeps the cursor
    QWidget *antes = focusWidget();
    if (qobject_cast<QLineEdit *>(antes))
        semMovimento_->setFocus();
    auto irPara = [this](QWidget *w) {
        for (QWidget *p = w; p; p = p->parentWidget())
            if (paginas_->indexOf(p) >= 0)
                paginas_->setCurrentWidget(p);
        w->setFocus();
    };
    for (CaixaValor *c : std::as_const(valores_))
        if (!c->isReadOnly() && !c->legivel()) {
            if (c != antes)
                interacao().aviso(QStringLiteral("Atenção"), mensagemValorIlegivel(c->nomeCampo(), c->text()));
            irPara(c);
            return true;
        }
    if (auto f = atual_.verificarTextos()) {
        f->mostrar(interacao());
        irPara(f->campo == CampoEditor::Local ? static_cast<QWidget *>(local_) : static_cast<QWidget *>(observacao_));
        return true;
    }
    return false;
}

bool TfrmKemKemI3::gravar()
{
    salvo_ = true;
    try {
        atual_.gravar();
        atual_.dm().commit();
        return true;
    } catch (const banco::ErroBanco &e) {
        interacao().erro(QStringLiteral("Atenção"),
                         QStringLiteral("Não foi possível completar a transação. Os dados da KEM-ST não foram salvos.     "
                                        "\rErro: ")
                             + textoErroBanco(e, CaminhoBanco));
        return false;
    }
}

void TfrmKemKemI3::validar(bool mostrarPagina)
{
    TDMKEMST &dm = atual_.dm();
    try {
        const bool achou = ValidaGuia(dm, atual_.chave(), atual_.declarante.cpf, &interacao());
        if (achou)
            limparArvore();
        dm.commit();
    } catch (const banco::ErroBanco &e) {
        interacao().erro(QStringLiteral("Atenção"),
                         QStringLiteral("Não foi possível completar a transação. Os dados da validação da KEM-ST não foram "
                                        "salvos.     \rErro: ")
                             + textoErroBanco(e, CaminhoBanco));
    } catch (const std::exception &e) {
        interacao().erro(QStringLiteral("Erro"), QString::fromUtf8(e.what()));
    }
    dm.avisarListas(ListaDeclaracoes);
    if (mostrarPagina) {
        if (paginas_->currentIndex() == PagInconsistencias)
            pgctrlKEMSTChange(PagInconsistencias);
        else
            paginas_->setCurrentIndex(PagInconsistencias);
    }
}

void TfrmKemKemI3::recarregar()
{
    const qint64 cpf = atual_.declarante.cpf;
    const ChaveDeclaracao chave = atual_.chave();
    try {
        atual_.carregar(chave);
        atual_.escolherDeclarante(cpf);
        atual_.emEdicao = true;
        atual_.atualizarRecolherFcp();
    } catch (const banco::ErroBanco &e) {
        avisarErroBanco(QStringLiteral("ler de novo a KEM-ST gravada"), e);
    }
    mostrarDados();
}

bool TfrmKemKemI3::btnSalvarClick()
{
    // refused input stops here: nothing is written, nothing validated, the cursor stays
    if (recusarEntrada())
        return false;
    const bool ok = gravar();
    validar(true);
    recarregar();
    return ok;
}

void TfrmKemKemI3::btnSairClick()
{
    if (recusarEntrada() || !gravar())
        return;
    validar(false);
    accept();
}

void TfrmKemKemI3::encerrar()
{
    if (encerrado_)
        return;
    encerrado_ = true;
    QToolTip::hideText();
    TDMKEMST &dm = atual_.dm();
    // what was not saved is taken back; a rollback that fails is said, never thrown
    if (desfazerTransacao(dm, &interacao())) {
        try {
            atual_.carregar(atual_.chave());
        } catch (const banco::ErroBanco &e) {
            avisarErroBanco(QStringLiteral("reler a KEM-ST depois de desfazer as alterações não salvas"), e);
        } catch (const std::exception &e) {
            interacao().erro(QStringLiteral("Erro"),
                             QStringLiteral("Não foi possível reler a KEM-ST depois de desfazer as alterações não salvas.\rErro: ")
                                 + QString::fromUtf8(e.what()));
        }
    }
    limparArvore();
    if (editorAberto() == this)
        editorAberto() = nullptr;
    dm.avisarListas(ListaDeclaracoes);
}

void TfrmKemKemI3::closeEvent(QCloseEvent *ev)
{
    encerrar();
    QDialog::closeEvent(ev);
}

void TfrmKemKemI3::done(int r)
{
    encerrar();
    QDialog::done(r);
}

// ------------------------------------------------------------------ windows and printing

void TfrmKemKemI3::abrirAnexo(int anexo)
{
    const QString linha = std::exchange(inscricaoAnexo_, QString());
    if (anexo == 3) {
        TfrmKemAnxI3 w(atual_, this);
        w.posicionarNaInscricao(linha);
        exibirModal(w);
    } else {
        TfrmKemAnxI1 w(atual_, anexo, this);
        w.posicionarNaInscricao(linha);
        exibirModal(w);
    }
    carregando_ = true;
    for (int n : {14, 15, 18, 20, 21})
        for (const CampoValor &cv : camposValores)
            if (cv.numero == n)
                valores_[n]->definirValor(atual_.dados.*cv.membro);
    carregando_ = false;
}

void TfrmKemKemI3::irParaAchado(int codigo, const QString &adicional)
{
    const DestinoAchado d = destinoDoAchado(codigo, adicional);
    const int pagina = d.pagina == DestinoAchado::Valores       ? PagValores
                       : d.pagina == DestinoAchado::Complemento ? PagComplemento
                       : d.pagina == DestinoAchado::EC87        ? PagEC87
                                                                : PagIdentificacao;
    paginas_->setCurrentIndex(pagina);
    if (QWidget *w = d.campo.isEmpty() ? nullptr : findChild<QWidget *>(d.campo))
        w->setFocus(Qt::OtherFocusReason);
    if (d.anexo == 0)
        return;
    QPushButton *b = botao(d.anexo == 1   ? QStringLiteral("btnAnexo1")
                           : d.anexo == 2 ? QStringLiteral("btnAnexo2")
                           : d.anexo == 3 ? QStringLiteral("btnAnexo3")
                                          : QStringLiteral("btnAnexoEC87"));
    // an annex the declaration does not use now (field 38 "Não", a period before 2016)
    // stays closed: its button, in focus, says where it is
    if (!b || !b->isEnabled())
        return;
    inscricaoAnexo_ = d.inscricaoLinha;
    // the annex opens over the editor once the editor is on screen
    QTimer::singleShot(0, b, [b] { b->click(); });
}

void TfrmKemKemI3::abrirAnexoEC87()
{
    TfrmKemAnxEC87 w(atual_, this);
    exibirModal(w);
    valores_[-5]->definirValor(atual_.dados.totIcmsAmpara);
}

void TfrmKemKemI3::abrirVencimentos()
{
    TfrmKemKemI4 w(atual_, this);
    exibirModal(w);
    valores_[0]->definirValor(atual_.recolherFcp);
}

void TfrmKemKemI3::imprimir(bool previa)
{
    ImprimirDeclaracoes(atual_.dm(), {atual_.chave()}, previa, interacao());
}

void TfrmKemKemI3::imprimirInconsistencias(bool previa)
{
    relatorioInconsistencias(previa, interacao());
}

} // namespace kemst
