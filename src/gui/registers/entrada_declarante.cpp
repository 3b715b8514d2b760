/*
 * Builds the declarer entry dialog on JanelaEntrada: eight fields, with CPF as the only key,
 * converted to and from EntradaDeclarante. Each change of the CPF text runs verificarTroca. In a
 * new entry, verificarTroca looks the CPF up and, when the declarer exists, loads it and switches
 * to change mode. preencher sets the fields under carregando_ so that those lookups stay quiet,
 * then takes the unchanged snapshot. Saving goes through SalvarDeclarante, and a refusal moves the
 * cursor to its field.
 */
#include "gui/registers/entrada_declarante.h"

#include "storage/dmkemst.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace kemst {

TfrmKemDecI2::TfrmKemDecI2(TDMKEMST &dm, QWidget *pai)
    : JanelaEntrada(dm, QStringLiteral("Declarante"), ListaDeclarantes, pai)
{
    QGroupBox *grupo = this->grupo();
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
    cpf_->setFixedWidth(larguraCaracteres(15));
    dddFone_->setFixedWidth(larguraCaracteres(3));
    dddFax_->setFixedWidth(larguraCaracteres(3));
    fone_->setFixedWidth(larguraCaracteres(11));
    fax_->setFixedWidth(larguraCaracteres(11));
    nome_->setMinimumWidth(larguraCaracteres(38));

    QGridLayout *g = grade();
    g->addWidget(rotulo(QStringLiteral("C&PF:"), cpf_), 0, 0);
    g->addWidget(cpf_, 0, 1, Qt::AlignLeft);
    g->addWidget(rotulo(QStringLiteral("N&ome:"), nome_), 1, 0);
    g->addWidget(nome_, 1, 1);
    g->addWidget(rotulo(QStringLiteral("C&argo:"), cargo_), 2, 0);
    g->addWidget(cargo_, 2, 1);
    g->addWidget(rotulo(QStringLiteral("&Telefone:"), dddFone_), 3, 0);
    g->addLayout(par(dddFone_, fone_), 3, 1);
    g->addWidget(rotulo(QStringLiteral("&Fax:"), dddFax_), 4, 0);
    g->addLayout(par(dddFax_, fax_), 4, 1);
    g->addWidget(rotulo(QStringLiteral("&e-mail:"), email_), 5, 0);
    g->addWidget(email_, 5, 1);
    // Only the field column stretches; the labels keep their natural width.
    g->setColumnStretch(1, 1);

    montar({cpf_, nome_, cargo_, dddFone_, fone_, dddFax_, fax_, email_});
    definirChaves({cpf_}, nome_);

    // Every CPF edit, whether typed or set by preencher, reaches verificarTroca, which filters out
    // the ones that should not search.
    connect(cpf_, &QLineEdit::textChanged, this, &TfrmKemDecI2::verificarTroca);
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
    // Nenhum gives no widget, so a refusal without a field leaves the cursor where it is.
    return nullptr;
}

EntradaDeclarante TfrmKemDecI2::entrada() const
{
    // The braced values follow the order cpf, nome, cargo, dddFone, fone, dddFax, fax, email, and
    // EntradaDeclarante must take its values in that order.
    return {cpf_->text(), nome_->text(), cargo_->text(), dddFone_->text(), fone_->text(),
            dddFax_->text(), fax_->text(), email_->text()};
}

void TfrmKemDecI2::preencher(const EntradaDeclarante &e)
{
    // Suppresses the lookup that setText on the CPF box would otherwise start.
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
    marcarSemAlteracoes();
}

void TfrmKemDecI2::NovoDeclarante()
{
    modoNovo();
    // The entry is emptied after modoNovo() has enabled the CPF box, so the cursor can go into it
    // next.
    preencher({});
    cpf_->setFocus();
}

bool TfrmKemDecI2::abrirParaAlteracao(qint64 cpf)
{
    // declSelect may throw banco::ErroBanco, which reaches the caller.
    const auto d = dm_.declSelect(cpf);
    if (!d)
        return false;
    preencher(paraEntrada(*d));
    modoAlteracao();
    return true;
}

void TfrmKemDecI2::verificarTroca(const QString &cpf)
{
    // Skipped while loading, in change mode, or while cpfCompletoParaBusca rejects the text.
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
    // modoAlteracao() disables the CPF box, so no further edit there can start another lookup.
    modoAlteracao();
}

bool TfrmKemDecI2::SalvarDeclarante()
{
    // A non-empty result is the refusal with its field. An empty result means the row was written.
    const ResultadoGravacao<CampoDeclarante> r = kemst::SalvarDeclarante(dm_, entrada());
    if (r)
        mostrarFalha(*r, campo(r->campo));
    return !r;
}

} // namespace kemst
