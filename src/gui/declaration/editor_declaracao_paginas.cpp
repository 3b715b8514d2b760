// The pages of the declaration editor: Identificação, Valores, Complemento, EC N° 87/15
// and Inconsistências. Each builder creates its widgets in tab order and connects them.
#include "gui/declaration/editor_declaracao.h"

#include "gui/comum/caixas.h"
#include "gui/comum/campos.h"
#include "declaration/declaracao_atual.h"
#include "gui/declaration/editor_declaracao_campos.h"
#include "gui/validation/visualizador_erros.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kemst {

using namespace editor;

QWidget *TfrmKemKemI3::criarIdentificacao()
{
    auto *p = new QWidget;
    auto *l = new QVBoxLayout(p);

    auto *gc = new QGroupBox(QStringLiteral(" Contribuinte "), p);
    auto *g = new QGridLayout(gc);
    auto campo = [&](const QString &rotulo, const QString &nome, int lin, int col, int span = 1) {
        g->addWidget(new QLabel(rotulo, gc), lin, col);
        auto *e = caixaLeitura(gc, nome);
        leitura_[nome] = e;
        g->addWidget(e, lin + 1, col, 1, span);
    };
    campo(QStringLiteral("Nome, Firma ou razão Social"), QStringLiteral("edtNome"), 0, 0, 6);
    campo(QStringLiteral("Endereço completo"), QStringLiteral("edtEndereco"), 2, 0, 6);
    campo(QStringLiteral("Município"), QStringLiteral("edtMunicipio"), 4, 0, 2);
    campo(QStringLiteral("UF"), QStringLiteral("edtUF"), 4, 2);
    campo(QStringLiteral("CEP"), QStringLiteral("edtCEP"), 4, 3);
    campo(QStringLiteral("DDD"), QStringLiteral("edtDDD"), 6, 0);
    campo(QStringLiteral("Telefone"), QStringLiteral("edtTelefone"), 6, 1);
    campo(QStringLiteral("CNPJ"), QStringLiteral("edtCNPJ"), 6, 2, 2);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(2, 1);
    g->setColumnStretch(3, 1);
    l->addWidget(gc);

    auto *marcas = new QHBoxLayout;
    semMovimento_ = new QCheckBox(QStringLiteral(" 1. KEM-ST sem Movimento"), p);
    semMovimento_->setObjectName(QStringLiteral("chkSemMovimento"));
    retificacao_ = new QCheckBox(QStringLiteral(" 2. KEM-ST Retificação"), p);
    retificacao_->setObjectName(QStringLiteral("chkRetificacao"));
    ec87_ = new QCheckBox(QStringLiteral(" EC Nº 87/15 com Movimento"), p);
    ec87_->setObjectName(QStringLiteral("chkEC87"));
    marcas->addWidget(semMovimento_);
    marcas->addWidget(retificacao_);
    marcas->addWidget(ec87_);
    marcas->addStretch();
    l->addLayout(marcas);
    connect(semMovimento_, &QCheckBox::clicked, this, &TfrmKemKemI3::clicarSemMovimento);
    connect(retificacao_, &QCheckBox::clicked, this, [this](bool m) { atual_.dados.retificacao = m ? S : N; });
    connect(ec87_, &QCheckBox::clicked, this, [this](bool m) {
        atual_.dados.ec87 = m ? S : N;
        if (m)
            paginas_->setCurrentIndex(PagEC87);
    });

    auto *gd = new QGroupBox(QStringLiteral(" Declarante "), p);
    auto *d = new QGridLayout(gd);
    d->addWidget(new QLabel(QStringLiteral("CPF"), gd), 0, 0);
    cpf_ = new QComboBox(gd);
    cpf_->setObjectName(QStringLiteral("cmbCPF"));
    cpf_->setMinimumWidth(150);
    d->addWidget(cpf_, 1, 0);
    connect(cpf_, &QComboBox::activated, this, &TfrmKemKemI3::escolherDeclarante);
    auto campoD = [&](const QString &rotulo, const QString &nome, int lin, int col, int span = 1) {
        d->addWidget(new QLabel(rotulo, gd), lin, col);
        auto *e = caixaLeitura(gd, nome);
        leitura_[nome] = e;
        d->addWidget(e, lin + 1, col, 1, span);
        return e;
    };
    campoD(QStringLiteral("Nome do declarante"), QStringLiteral("edtNomeDeclarante"), 0, 1, 4);
    campoD(QStringLiteral("Cargo do declarante na empresa"), QStringLiteral("edtCargo"), 2, 0, 2);
    campoD(QStringLiteral("DDD"), QStringLiteral("edtDDDFone"), 2, 2)->setMaximumWidth(60);
    campoD(QStringLiteral("Telefone"), QStringLiteral("edtFoneDeclarante"), 2, 3);
    campoD(QStringLiteral("DDD"), QStringLiteral("edtDDDFax"), 4, 2)->setMaximumWidth(60);
    campoD(QStringLiteral("Fax"), QStringLiteral("edtFax"), 4, 3);
    campoD(QStringLiteral("E-mail"), QStringLiteral("edtEmail"), 4, 0, 2);
    d->addWidget(new QLabel(QStringLiteral("Local"), gd), 6, 0);
    local_ = new QLineEdit(gd);
    local_->setObjectName(QStringLiteral("edtLocal"));
    local_->setMaxLength(30);
    d->addWidget(local_, 7, 0, 1, 2);
    d->addWidget(new QLabel(QStringLiteral("Data"), gd), 6, 2);
    data_ = new CaixaData(gd);
    data_->setObjectName(QStringLiteral("edtData"));
    d->addWidget(data_, 7, 2, 1, 2, Qt::AlignLeft);
    d->setColumnStretch(1, 1);
    d->setColumnStretch(3, 1);
    l->addWidget(gd);
    l->addStretch();
    connect(local_, &QLineEdit::textEdited, this, [this](const QString &t) { atual_.dados.local = t; });
    connect(data_, &CaixaData::saiu, this, &TfrmKemKemI3::sairDaData);
    return p;
}

CaixaValor *TfrmKemKemI3::novaCaixa(int campo, bool leituraSo)
{
    auto *c = new CaixaValor;
    c->setObjectName(QStringLiteral("edtValor%1").arg(campo < 0 ? QStringLiteral("EC%1").arg(-campo) : QString::number(campo)));
    c->somenteLeitura(leituraSo);
    c->setFixedWidth(150);
    valores_[campo] = c;
    return c;
}

QWidget *TfrmKemKemI3::criarValores()
{
    auto *p = new QWidget;
    auto *l = new QHBoxLayout(p);
    auto *g = new QGridLayout;
    g->setVerticalSpacing(3);
    int lin = 0;
    for (const CampoValor &c : camposValores) {
        auto *rotulo = new QLabel(QString::fromUtf8(c.rotulo), p);
        g->addWidget(rotulo, lin, 0);
        CaixaValor *caixa = novaCaixa(c.numero, c.leitura);
        caixa->setParent(p);
        caixa->definirNomeCampo(rotulo->text().trimmed().chopped(1));
        g->addWidget(caixa, lin, 1);
        const int numero = c.numero;
        if (!c.leitura)
            connect(caixa, &CaixaValor::saiu, this, [this, numero] { sairDoValor(numero); });
        ++lin;
    }
    g->addWidget(new QLabel(QStringLiteral("      Total do ICMS-ST FCP a Recolher:"), p), lin, 0);
    CaixaValor *fcp = novaCaixa(0, true);
    fcp->setParent(p);
    g->addWidget(fcp, lin, 1);
    g->setRowStretch(lin + 1, 1);
    l->addLayout(g);
    l->addSpacing(20);

    auto *b = new QVBoxLayout;
    auto botao = [&](const QString &nome, const QString &texto) {
        auto *x = new QPushButton(texto, p);
        x->setObjectName(nome);
        x->setAutoDefault(false);
        x->setMinimumWidth(160);
        botoes_[nome] = x;
        b->addWidget(x);
        return x;
    };
    b->addStretch();
    connect(botao(QStringLiteral("btnAnexo1"), QStringLiteral("Anexo I")), &QPushButton::clicked, this,
            [this] { abrirAnexo(1); });
    connect(botao(QStringLiteral("btnAnexo2"), QStringLiteral("Anexo II")), &QPushButton::clicked, this,
            [this] { abrirAnexo(2); });
    b->addSpacing(20);
    connect(botao(QStringLiteral("btnVencimentos"), QStringLiteral("Campo 3 Vencimentos")), &QPushButton::clicked, this,
            &TfrmKemKemI3::abrirVencimentos);
    b->addStretch();
    l->addLayout(b);
    l->addStretch();
    return p;
}

QWidget *TfrmKemKemI3::criarComplemento()
{
    auto *p = new QWidget;
    auto *l = new QVBoxLayout(p);
    l->addWidget(new QLabel(QStringLiteral("36. Informações Complementares:"), p));
    observacao_ = new QPlainTextEdit(p);
    observacao_->setObjectName(QStringLiteral("memObservacao"));
    observacao_->setToolTip(QStringLiteral("Tamanho máximo de 180 caracteres"));
    observacao_->setMaximumHeight(90);
    l->addWidget(observacao_);
    connect(observacao_, &QPlainTextEdit::textChanged, this, [this] {
        QString t = observacao_->toPlainText();
        if (t.size() > 190) {
            t.truncate(190);
            const QSignalBlocker b(observacao_);
            observacao_->setPlainText(t);
            observacao_->moveCursor(QTextCursor::End);
        }
        if (!carregando_)
            atual_.dados.observacao = t;
    });

    auto *g = new QGridLayout;
    auto simNao = [p](const QString &nome) {
        auto *c = new QComboBox(p);
        c->setObjectName(nome);
        c->addItems({QStringLiteral("Sim"), QStringLiteral("Não")});
        c->setCurrentIndex(1);
        c->setFixedWidth(80);
        return c;
    };
    auto *r37 = new QLabel(QStringLiteral("37. Distribuidor de combustíveis derivados de petróleo ou Transportador "
                                          "Revendedor Retalhista (T.R.R.) com operações para a UF favorecida?"),
                           p);
    r37->setWordWrap(true);
    campo37_ = simNao(QStringLiteral("cmbCampo37"));
    auto *r38 = new QLabel(QStringLiteral("38. Efetuou transferências para a UF favorecida?"), p);
    r38->setWordWrap(true);
    campo38_ = simNao(QStringLiteral("cmbCampo38"));
    g->addWidget(r37, 0, 0);
    g->addWidget(campo37_, 0, 1, Qt::AlignTop);
    g->addWidget(r38, 1, 0);
    g->addWidget(campo38_, 1, 1);
    auto *anexo3 = new QPushButton(QStringLiteral("Anexo III"), p);
    anexo3->setObjectName(QStringLiteral("btnAnexo3"));
    anexo3->setAutoDefault(false);
    anexo3->setMinimumWidth(120);
    botoes_[QStringLiteral("btnAnexo3")] = anexo3;
    g->addWidget(anexo3, 1, 2);
    g->setColumnStretch(0, 1);
    l->addLayout(g);
    l->addStretch();
    connect(campo37_, &QComboBox::activated, this, [this](int k) { atual_.distribuidor(k == 0); });
    connect(campo38_, &QComboBox::activated, this, &TfrmKemKemI3::escolherCampo38);
    connect(anexo3, &QPushButton::clicked, this, [this] { abrirAnexo(3); });
    return p;
}

QWidget *TfrmKemKemI3::criarEC87()
{
    auto *p = new QWidget;
    auto *l = new QVBoxLayout(p);
    auto *g = new QGridLayout;
    const QStringList rotulos = {QStringLiteral("Valor do ICMS Devido à UF de Destino:"),
                                 QStringLiteral("Devoluções ou Anulações:"), QStringLiteral("Pagamentos Antecipados:"),
                                 QStringLiteral("Total do ICMS Devido à UF de Destino:"), QStringLiteral("Total ICMS FCP:")};
    for (int k = 0; k < 5; ++k) {
        auto *r = new QLabel(rotulos[k], p);
        g->addWidget(r, k, 0);
        CaixaValor *c = novaCaixa(-(k + 1), k >= 3);
        c->setParent(p);
        c->definirNomeCampo(rotulos[k].chopped(1));
        g->addWidget(c, k, 1);
        const int numero = -(k + 1);
        if (k < 3) {
            connect(c, &QLineEdit::textEdited, this, [this, numero] { mudouValorEC87(numero); });
            connect(c, &CaixaValor::saiu, this, [this] {
                for (int n : {-1, -2, -3})
                    atual_.dados.*camposEC[-n - 1].membro = valores_[n]->valor();
                atual_.regraTotalEC87(true);
                valores_[-4]->definirValor(atual_.dados.totIcmsDevEc);
                ec87_->setChecked(atual_.dados.ec87 == S);
            });
        }
        if (k == 4) {
            totalFcpRotulo_ = r;
            r->installEventFilter(this);
            c->installEventFilter(this);
        }
    }
    g->addWidget(new QLabel(QStringLiteral("Data de Vencimento do ICMS Devido à UF de Destino:"), p), 5, 0);
    dataVencIcms_ = caixaLeitura(p, QStringLiteral("edtDataVencIcms"));
    dataVencIcms_->setFixedWidth(100);
    g->addWidget(dataVencIcms_, 5, 1);
    g->addWidget(new QLabel(QStringLiteral("Data de Vencimento FCP:"), p), 6, 0);
    dataVencFcp_ = caixaLeitura(p, QStringLiteral("edtDataVencFcp"));
    dataVencFcp_->setFixedWidth(100);
    g->addWidget(dataVencFcp_, 6, 1);
    auto *anexo = new QPushButton(QStringLiteral("Anexo EC 87/15"), p);
    anexo->setObjectName(QStringLiteral("btnAnexoEC87"));
    anexo->setAutoDefault(false);
    anexo->setMinimumWidth(140);
    botoes_[QStringLiteral("btnAnexoEC87")] = anexo;
    g->addWidget(anexo, 0, 2, 2, 1, Qt::AlignTop);
    g->setColumnStretch(3, 1);
    l->addLayout(g);
    connect(anexo, &QPushButton::clicked, this, &TfrmKemKemI3::abrirAnexoEC87);

    auto *info = new QLabel(
        QStringLiteral("Emenda Constitucional n° 87/15.\n\nNas operações e prestações que destinem bens e serviços a "
                       "consumidor final não contribuinte do ICMS localizado em outra unidade federada, cabe ao estado "
                       "de destino o imposto correspondente à diferença entre a alíquota interna do estado destinatário "
                       "e a alíquota interestadual, partilhado entre os estados de origem e de destino durante o período "
                       "de transição, acrescido do adicional destinado ao Fundo de Combate à Pobreza (FCP)."),
        p);
    info->setObjectName(QStringLiteral("lblInfoEC87"));
    info->setWordWrap(true);
    info->setFrameShape(QFrame::StyledPanel);
    info->setMargin(8);
    l->addSpacing(10);
    l->addWidget(info);
    l->addStretch();
    return p;
}

QWidget *TfrmKemKemI3::criarInconsistencias()
{
    auto *p = new QWidget;
    auto *l = new QVBoxLayout(p);
    l->addWidget(new QLabel(QStringLiteral("Lista de Inconsistências encontradas:"), p));
    arvore_ = new QTreeWidget(p);
    arvore_->setObjectName(QStringLiteral("tvInconsistencias"));
    // a double click on a finding goes to what it is about
    connect(arvore_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (const int codigo = item ? item->data(0, Qt::UserRole + 1).toInt() : 0; codigo > 0)
            irParaAchado(codigo, item->data(0, Qt::UserRole + 2).toString());
    });
    arvore_->setHeaderHidden(true);
    arvore_->setContextMenuPolicy(Qt::CustomContextMenu);
    TfrmVErrosC1::prepararArvore(arvore_);
    l->addWidget(arvore_, 1);
    auto *nota = new QLabel(QStringLiteral("<b>ATENÇÃO:</b><br>Sem a resolução das inconsistências, caso existam, o "
                                           "arquivo de transmissão não poderá ser gerado.\r\n"),
                            p);
    nota->setObjectName(QStringLiteral("lblAtencao"));
    nota->setWordWrap(true);
    l->addWidget(nota);
    connect(arvore_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu m;
        m.addAction(QStringLiteral("&Expandir"), arvore_, &QTreeWidget::expandAll);
        m.addAction(QStringLiteral("&Contrair"), arvore_, &QTreeWidget::collapseAll);
        m.addAction(QStringLiteral("&Visualizar Inconsistências"), this, [this] { imprimirInconsistencias(true); });
        m.addAction(QStringLiteral("&Imprimir Inconsistências"), this, [this] { imprimirInconsistencias(false); });
        m.exec(arvore_->viewport()->mapToGlobal(pos));
    });
    return p;
}

} // namespace kemst
