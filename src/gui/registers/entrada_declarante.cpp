#include "entrada_declarante.h"

#include "caixas.h"
#include "dmkemst.h"
#include "interacao.h"
#include "transacao.h"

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

QHBoxLayout *par(QWidget *a, QWidget *b)
{
    auto *h = new QHBoxLayout;
    h->setSpacing(4);
    h->addWidget(a);
    h->addWidget(b);
    h->addStretch();
    return h;
}

} // namespace

TfrmKemDecI2::TfrmKemDecI2(TDMKEMST &dm, QWidget *pai) : QDialog(pai), dm_(dm)
{
    setWindowTitle(QStringLiteral("Cadastros"));
    marcarJanelaDeEdicao(this);
    definirJanelaAtiva(this);

    auto *grupo = new QGroupBox(QStringLiteral("Declarante"), this);
    cpf_ = new QLineEdit(grupo);
    nome_ = new QLineEdit(grupo);
    cargo_ = new QLineEdit(grupo);
    dddFone_ = new QLineEdit(grupo);
    fone_ = new QLineEdit(grupo);
    dddFax_ = new QLineEdit(grupo);
    fax_ = new QLineEdit(grupo);
    email_ = new QLineEdit(grupo);
    cpf_->setObjectName(QStringLiteral("edtCPF"));
    nome_->setObjectName(QStringLiteral("edtNome"));
    cargo_->setObjectName(QStringLiteral("edtCargo"));
    dddFone_->setObjectName(QStringLiteral("edtDDDFone"));
    fone_->setObjectName(QStringLiteral("edtFone"));
    dddFax_->setObjectName(QStringLiteral("edtDDDFax"));
    fax_->setObjectName(QStringLiteral("edtFax"));
    email_->setObjectName(QStringLiteral("edtEmail"));

    caixaDigitos(cpf_, 11, FormatoDigitos::CPF);
    caixaDigitos(dddFone_, 2);
    caixaDigitos(fone_, 9, FormatoDigitos::Telefone);
    caixaDigitos(dddFax_, 2);
    caixaDigitos(fax_, 9, FormatoDigitos::Telefone);
    nome_->setMaxLength(46);
    cargo_->setMaxLength(30);
    email_->setMaxLength(80);
    cpf_->setFixedWidth(larguraCaracteres(this, 15));
    dddFone_->setFixedWidth(larguraCaracteres(this, 3));
    dddFax_->setFixedWidth(larguraCaracteres(this, 3));
    fone_->setFixedWidth(larguraCaracteres(this, 11));
    fax_->setFixedWidth(larguraCaracteres(this, 11));
    nome_->setMinimumWidth(larguraCaracteres(this, 38));

    auto *g = new QGridLayout(grupo);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(8);
    g->addWidget(rotulo(QStringLiteral("C&PF:"), cpf_, grupo), 0, 0);
    g->addWidget(cpf_, 0, 1, Qt::AlignLeft);
    g->addWidget(rotulo(QStringLiteral("N&ome:"), nome_, grupo), 1, 0);
    g->addWidget(nome_, 1, 1);
    g->addWidget(rotulo(QStringLiteral("C&argo:"), cargo_, grupo), 2, 0);
    g->addWidget(cargo_, 2, 1);
    g->addWidget(rotulo(QStringLiteral("&Telefone:"), dddFone_, grupo), 3, 0);
    g->addLayout(par(dddFone_, fone_), 3, 1);
    g->addWidget(rotulo(QStringLiteral("&Fax:"), dddFax_, grupo), 4, 0);
    g->addLayout(par(dddFax_, fax_), 4, 1);
    g->addWidget(rotulo(QStringLiteral("&e-mail:"), email_, grupo), 5, 0);
    g->addWidget(email_, 5, 1);
    g->setColumnStretch(1, 1);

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
    connect(bSalvar, &QPushButton::clicked, this, &TfrmKemDecI2::salvar);
    connect(bNovo, &QPushButton::clicked, this, &TfrmKemDecI2::salvarENovo);
    connect(bSair, &QPushButton::clicked, this, &TfrmKemDecI2::salvarESair);
    connect(bCancelar, &QPushButton::clicked, this, &TfrmKemDecI2::cancelar);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bSalvar);
    botoes->addWidget(bNovo);
    botoes->addWidget(bSair);
    botoes->addWidget(bCancelar);

    auto *l = new QVBoxLayout(this);
    l->addWidget(grupo);
    l->addLayout(botoes);

    setTabOrder(cpf_, nome_);
    setTabOrder(nome_, cargo_);
    setTabOrder(cargo_, dddFone_);
    setTabOrder(dddFone_, fone_);
    setTabOrder(fone_, dddFax_);
    setTabOrder(dddFax_, fax_);
    setTabOrder(fax_, email_);
    setTabOrder(email_, bSalvar);

    connect(cpf_, &QLineEdit::textChanged, this, &TfrmKemDecI2::verificarTroca);
}

TfrmKemDecI2::~TfrmKemDecI2()
{
    if (JanelaAtiva() == this)
        definirJanelaAtiva(nullptr);
}

QWidget *TfrmKemDecI2::campo(CampoDeclarante c) const
{
    switch (c) {
    case CampoDeclarante::CPF: return cpf_;
    case CampoDeclarante::Nome: return nome_;
    case CampoDeclarante::Cargo: return cargo_;
    case CampoDeclarante::DDDFone: return dddFone_;
    case CampoDeclarante::Fone: return fone_;
    case CampoDeclarante::DDDFax: return dddFax_;
    case CampoDeclarante::Fax: return fax_;
    case CampoDeclarante::Email: return email_;
    case CampoDeclarante::Nenhum: break;
    }
    return nullptr;
}

EntradaDeclarante TfrmKemDecI2::entrada() const
{
    return {cpf_->text(), nome_->text(), cargo_->text(), dddFone_->text(), fone_->text(),
            dddFax_->text(), fax_->text(), email_->text()};
}

void TfrmKemDecI2::preencher(const EntradaDeclarante &e)
{
    carregando_ = true;
    cpf_->setText(e.cpf);
    nome_->setText(e.nome);
    cargo_->setText(e.cargo);
    dddFone_->setText(e.dddFone);
    fone_->setText(e.fone);
    dddFax_->setText(e.dddFax);
    fax_->setText(e.fax);
    email_->setText(e.email);
    carregando_ = false;
}

void TfrmKemDecI2::NovoDeclarante()
{
    alteracao_ = false;
    cpf_->setEnabled(true);
    preencher({});
    cpf_->setFocus();
}

bool TfrmKemDecI2::abrirParaAlteracao(qint64 cpf)
{
    const auto d = dm_.declSelect(cpf);
    if (!d)
        return false;
    preencher(paraEntrada(*d));
    alteracao_ = true;
    cpf_->setEnabled(false);
    nome_->setFocus();
    return true;
}

void TfrmKemDecI2::verificarTroca(const QString &cpf)
{
    if (carregando_ || alteracao_ || !cpfCompletoParaBusca(cpf))
        return;
    std::optional<Declarante> d;
    try {
        d = dm_.declSelect(cpf.toLongLong());
    } catch (const banco::ErroBanco &) {
        return;
    }
    if (!d)
        return;
    preencher(paraEntrada(*d));
    alteracao_ = true;
    cpf_->setEnabled(false);
    nome_->setFocus();
}

bool TfrmKemDecI2::SalvarDeclarante()
{
    const ResultadoGravacao r = kemst::SalvarDeclarante(dm_, entrada());
    if (!r)
        return true;
    interacaoJanelas().mensagem(r->titulo, r->mensagem, r->icone);
    if (QWidget *w = campo(CampoDeclarante(r->campo)); w && w->isEnabled())
        w->setFocus();
    return false;
}

void TfrmKemDecI2::salvar()
{
    if (!SalvarDeclarante())
        return;
    alteracao_ = true;
    cpf_->setEnabled(false);
    nome_->setFocus();
}

void TfrmKemDecI2::salvarENovo()
{
    if (SalvarDeclarante())
        NovoDeclarante();
}

void TfrmKemDecI2::salvarESair()
{
    if (SalvarDeclarante())
        accept();
}

void TfrmKemDecI2::cancelar()
{
    desfazerTransacao(dm_, &interacaoJanelas());
    reject();
}

void TfrmKemDecI2::done(int r)
{
    QDialog::done(r);
    if (JanelaAtiva() == this)
        definirJanelaAtiva(nullptr);
    dm_.avisarListas(ListaDeclarantes);
}

} // namespace kemst
