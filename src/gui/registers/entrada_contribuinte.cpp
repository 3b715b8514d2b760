#include "entrada_contribuinte.h"

#include "auxiliares.h"
#include "caixas.h"
#include "dmkemst.h"
#include "interacao.h"
#include "transacao.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kemst {

namespace {

QLabel *rotulo(const QString &t, QWidget *buddy, QWidget *pai)
{
    auto *l = new QLabel(t, pai);
    l->setBuddy(buddy);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

int larguraCaracteres(const QWidget *w, int n) { return w->fontMetrics().horizontalAdvance(QLatin1Char('9')) * n + 16; }

} // namespace

TfrmKemConI2::TfrmKemConI2(TDMKEMST &dm, QWidget *pai) : QDialog(pai), dm_(dm)
{
    setWindowTitle(QStringLiteral("Cadastros"));
    marcarJanelaDeEdicao(this);
    definirJanelaAtiva(this);

    auto *grupo = new QGroupBox(QStringLiteral("Contribuinte"), this);
    uffav_ = new QComboBox(grupo);
    cgcte_ = new QLineEdit(grupo);
    cnpj_ = new QLineEdit(grupo);
    nome_ = new QLineEdit(grupo);
    endereco_ = new QLineEdit(grupo);
    municipio_ = new QLineEdit(grupo);
    uf_ = new QComboBox(grupo);
    cep_ = new QLineEdit(grupo);
    ddd_ = new QLineEdit(grupo);
    fone_ = new QLineEdit(grupo);
    uffav_->setObjectName(QStringLiteral("cmbUFFav"));
    cgcte_->setObjectName(QStringLiteral("edtCGCTE"));
    cnpj_->setObjectName(QStringLiteral("edtCNPJ"));
    nome_->setObjectName(QStringLiteral("edtNome"));
    endereco_->setObjectName(QStringLiteral("edtEndereco"));
    municipio_->setObjectName(QStringLiteral("edtMunicipio"));
    uf_->setObjectName(QStringLiteral("cmbUF"));
    cep_->setObjectName(QStringLiteral("edtCEP"));
    ddd_->setObjectName(QStringLiteral("edtDDD"));
    fone_->setObjectName(QStringLiteral("edtFone"));

    caixaDigitos(cgcte_, 14);
    caixaDigitos(cnpj_, 14, FormatoDigitos::CNPJ);
    caixaDigitos(cep_, 8, FormatoDigitos::CEP);
    caixaDigitos(ddd_, 2);
    caixaDigitos(fone_, 9, FormatoDigitos::Telefone);
    nome_->setMaxLength(50);
    endereco_->setMaxLength(50);
    municipio_->setMaxLength(30);

    uffav_->setMinimumWidth(larguraCaracteres(this, 6));
    uf_->setMinimumWidth(larguraCaracteres(this, 6));
    cgcte_->setMinimumWidth(larguraCaracteres(this, 15));
    cnpj_->setFixedWidth(larguraCaracteres(this, 18));
    cep_->setFixedWidth(larguraCaracteres(this, 10));
    ddd_->setFixedWidth(larguraCaracteres(this, 3));
    fone_->setFixedWidth(larguraCaracteres(this, 11));
    nome_->setMinimumWidth(larguraCaracteres(this, 40));

    auto *g = new QGridLayout(grupo);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(8);
    g->addWidget(rotulo(QStringLiteral("UF &Favorecida:"), uffav_, grupo), 0, 0);
    g->addWidget(uffav_, 0, 1, Qt::AlignLeft);
    g->addWidget(rotulo(QStringLiteral("&Inscrição Estadual:"), cgcte_, grupo), 0, 2);
    g->addWidget(cgcte_, 0, 3);
    g->addWidget(rotulo(QStringLiteral("CNP&J:"), cnpj_, grupo), 1, 0);
    g->addWidget(cnpj_, 1, 1, 1, 3, Qt::AlignLeft);
    g->addWidget(rotulo(QStringLiteral("Ra&zão Social:"), nome_, grupo), 2, 0);
    g->addWidget(nome_, 2, 1, 1, 3);
    g->addWidget(rotulo(QStringLiteral("&Endereço:"), endereco_, grupo), 3, 0);
    g->addWidget(endereco_, 3, 1, 1, 3);
    g->addWidget(rotulo(QStringLiteral("&Município:"), municipio_, grupo), 4, 0);
    g->addWidget(municipio_, 4, 1);
    g->addWidget(rotulo(QStringLiteral("&UF:"), uf_, grupo), 4, 2);
    g->addWidget(uf_, 4, 3, Qt::AlignLeft);
    g->addWidget(rotulo(QStringLiteral("CE&P:"), cep_, grupo), 5, 0);
    g->addWidget(cep_, 5, 1, Qt::AlignLeft);
    auto *tel = new QHBoxLayout;
    tel->setSpacing(4);
    tel->addWidget(ddd_);
    tel->addWidget(fone_);
    tel->addStretch();
    g->addWidget(rotulo(QStringLiteral("&Telefone:"), ddd_, grupo), 5, 2);
    g->addLayout(tel, 5, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    auto *bSalvar = new QPushButton(QStringLiteral("&Salvar"), this);
    auto *bNovo = new QPushButton(QStringLiteral("Salvar e &Novo"), this);
    auto *bSair = new QPushButton(QStringLiteral("Sai&r "), this);
    auto *bCancelar = new QPushButton(QStringLiteral("&Cancelar  "), this);
    bSalvar->setObjectName(QStringLiteral("btnSalvar"));
    bNovo->setObjectName(QStringLiteral("btnSalvarNovo"));
    bSair->setObjectName(QStringLiteral("btnSair"));
    bCancelar->setObjectName(QStringLiteral("btnCancelar"));
    for (auto *b : {bSalvar, bNovo, bSair, bCancelar})
        b->setAutoDefault(false);
    connect(bSalvar, &QPushButton::clicked, this, &TfrmKemConI2::salvar);
    connect(bNovo, &QPushButton::clicked, this, &TfrmKemConI2::salvarENovo);
    connect(bSair, &QPushButton::clicked, this, &TfrmKemConI2::salvarESair);
    connect(bCancelar, &QPushButton::clicked, this, &TfrmKemConI2::cancelar);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bSalvar);
    botoes->addWidget(bNovo);
    botoes->addWidget(bSair);
    botoes->addWidget(bCancelar);

    auto *l = new QVBoxLayout(this);
    l->addWidget(grupo);
    l->addLayout(botoes);

    setTabOrder(uffav_, cgcte_);
    setTabOrder(cgcte_, cnpj_);
    setTabOrder(cnpj_, nome_);
    setTabOrder(nome_, endereco_);
    setTabOrder(endereco_, municipio_);
    setTabOrder(municipio_, uf_);
    setTabOrder(uf_, cep_);
    setTabOrder(cep_, ddd_);
    setTabOrder(ddd_, fone_);
    setTabOrder(fone_, bSalvar);

    // switching to an existing taxpayer while a new one is typed
    connect(cgcte_, &QLineEdit::textChanged, this, [this] { verificarTroca(); });
    connect(uffav_, &QComboBox::activated, this, [this] { verificarTroca(); });
    uffav_->installEventFilter(this);
    connect(cnpj_, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (t.size() == 14 && !t.contains(u'.'))
            verificarTroca();
    });

    carregarEstados();
}

TfrmKemConI2::~TfrmKemConI2()
{
    if (JanelaAtiva() == this)
        definirJanelaAtiva(nullptr);
}

void TfrmKemConI2::carregarEstados()
{
    const QString a = uffav_->currentText(), b = uf_->currentText();
    uffav_->clear();
    uf_->clear();
    uffav_->addItem(QString());
    uf_->addItem(QString());
    for (const DadosUF &e : TabelaEstados()) {
        uffav_->addItem(e.sigla);
        uf_->addItem(e.sigla);
    }
    uffav_->setCurrentIndex(std::max(0, uffav_->findText(a)));
    uf_->setCurrentIndex(std::max(0, uf_->findText(b)));
}

QWidget *TfrmKemConI2::campo(CampoContribuinte c) const
{
    switch (c) {
    case CampoContribuinte::UFFav: return uffav_;
    case CampoContribuinte::CGCTE: return cgcte_;
    case CampoContribuinte::CNPJ: return cnpj_;
    case CampoContribuinte::Nome: return nome_;
    case CampoContribuinte::Endereco: return endereco_;
    case CampoContribuinte::Municipio: return municipio_;
    case CampoContribuinte::UF: return uf_;
    case CampoContribuinte::CEP: return cep_;
    case CampoContribuinte::DDD: return ddd_;
    case CampoContribuinte::Fone: return fone_;
    case CampoContribuinte::Nenhum: break;
    }
    return nullptr;
}

EntradaContribuinte TfrmKemConI2::entrada() const
{
    EntradaContribuinte e;
    e.uffav = uffav_->currentText();
    e.cgcte = cgcte_->text();
    e.cnpj = cnpj_->text();
    e.nome = nome_->text();
    e.endereco = endereco_->text();
    e.municipio = municipio_->text();
    e.uf = uf_->currentText();
    e.cep = cep_->text();
    e.ddd = ddd_->text();
    e.fone = fone_->text();
    return e;
}

void TfrmKemConI2::preencher(const EntradaContribuinte &e)
{
    carregando_ = true;
    uffav_->setCurrentIndex(std::max(0, uffav_->findText(e.uffav)));
    cgcte_->setText(e.cgcte);
    cnpj_->setText(e.cnpj);
    nome_->setText(e.nome);
    endereco_->setText(e.endereco);
    municipio_->setText(e.municipio);
    uf_->setCurrentIndex(std::max(0, uf_->findText(e.uf)));
    cep_->setText(e.cep);
    ddd_->setText(e.ddd);
    fone_->setText(e.fone);
    carregando_ = false;
}

void TfrmKemConI2::NovoContribuinte()
{
    alteracao_ = false;
    uffav_->setEnabled(true);
    cgcte_->setEnabled(true);
    cnpj_->setEnabled(true);
    carregarEstados();
    preencher({});
    cgcte_->setFocus();
}

bool TfrmKemConI2::abrirParaAlteracao(int uffav, const QString &cgcte)
{
    carregarEstados();
    const auto c = dm_.contSelect(uffav, cgcte);
    if (!c)
        return false;
    preencher(paraEntrada(*c));
    alteracao_ = true;
    uffav_->setEnabled(false);
    cgcte_->setEnabled(false);
    cnpj_->setEnabled(false);
    nome_->setFocus();
    return true;
}

void TfrmKemConI2::verificarTroca()
{
    if (carregando_ || alteracao_)
        return;
    const EntradaContribuinte e = entrada();
    if (e.cnpj.trimmed().isEmpty() || e.cgcte.trimmed().isEmpty() || e.uffav.trimmed().isEmpty())
        return;
    const int codigo = CodigoDaUF(e.uffav);
    std::optional<Contribuinte> c;
    try {
        c = dm_.contSelect(codigo, e.cgcte.trimmed());
    } catch (const banco::ErroBanco &) {
        return;
    }
    if (!c)
        return;
    preencher(paraEntrada(*c));
    alteracao_ = true;
    uffav_->setEnabled(false);
    cgcte_->setEnabled(false);
    nome_->setFocus();
}

bool TfrmKemConI2::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == uffav_ && ev->type() == QEvent::FocusOut)
        verificarTroca();
    return QDialog::eventFilter(obj, ev);
}

bool TfrmKemConI2::SalvarContribuinte()
{
    const ResultadoGravacao r = kemst::SalvarContribuinte(dm_, entrada());
    if (!r)
        return true;
    interacaoJanelas().mensagem(r->titulo, r->mensagem, r->icone);
    if (QWidget *w = campo(CampoContribuinte(r->campo)); w && w->isEnabled())
        w->setFocus();
    return false;
}

void TfrmKemConI2::salvar()
{
    if (!SalvarContribuinte())
        return;
    alteracao_ = true;
    uffav_->setEnabled(false);
    cgcte_->setEnabled(false);
    cnpj_->setEnabled(false);
    nome_->setFocus();
}

void TfrmKemConI2::salvarENovo()
{
    if (SalvarContribuinte())
        NovoContribuinte();
}

void TfrmKemConI2::salvarESair()
{
    if (SalvarContribuinte())
        accept();
}

void TfrmKemConI2::cancelar()
{
    desfazerTransacao(dm_, &interacaoJanelas());
    reject();
}

void TfrmKemConI2::done(int r)
{
    QDialog::done(r);
    if (JanelaAtiva() == this)
        definirJanelaAtiva(nullptr);
    dm_.avisarListas(ListaContribuintes);
}

} // namespace kemst
