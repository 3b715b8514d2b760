/*
 * Builds the taxpayer entry dialog on JanelaEntrada and moves values between its ten fields and
 * EntradaContribuinte. The favoured state, the registration and the CNPJ are the key fields. While
 * a new entry is typed, verificarTroca looks up the state and registration; when that taxpayer
 * already exists, it loads the taxpayer and locks those two boxes. preencher fills the fields
 * under the carregando_ flag, so its own text changes start no lookup, and then takes the
 * unchanged snapshot. Saving hands entrada() to SalvarContribuinte and moves the cursor to the
 * field that a refusal names.
 */
#include "gui/registers/entrada_contribuinte.h"

#include "storage/auxiliares.h"
#include "storage/dmkemst.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace kemst {

TfrmKemConI2::TfrmKemConI2(TDMKEMST &dm, QWidget *pai)
    : JanelaEntrada(dm, QStringLiteral("Contribuinte"), ListaContribuintes, pai)
{
    QGroupBox *grupo = this->grupo();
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

    uffav_->setMinimumWidth(larguraCaracteres(6));
    uf_->setMinimumWidth(larguraCaracteres(6));
    cgcte_->setMinimumWidth(larguraCaracteres(15));
    cnpj_->setFixedWidth(larguraCaracteres(18));
    cep_->setFixedWidth(larguraCaracteres(10));
    ddd_->setFixedWidth(larguraCaracteres(3));
    fone_->setFixedWidth(larguraCaracteres(11));
    nome_->setMinimumWidth(larguraCaracteres(40));

    QGridLayout *g = grade();
    g->addWidget(rotulo(QStringLiteral("UF &Favorecida:"), uffav_), 0, 0);
    g->addWidget(uffav_, 0, 1, Qt::AlignLeft);
    g->addWidget(rotulo(QStringLiteral("&Inscrição Estadual:"), cgcte_), 0, 2);
    g->addWidget(cgcte_, 0, 3);
    g->addWidget(rotulo(QStringLiteral("CNP&J:"), cnpj_), 1, 0);
    g->addWidget(cnpj_, 1, 1, 1, 3, Qt::AlignLeft);
    g->addWidget(rotulo(QStringLiteral("Ra&zão Social:"), nome_), 2, 0);
    g->addWidget(nome_, 2, 1, 1, 3);
    g->addWidget(rotulo(QStringLiteral("&Endereço:"), endereco_), 3, 0);
    g->addWidget(endereco_, 3, 1, 1, 3);
    g->addWidget(rotulo(QStringLiteral("&Município:"), municipio_), 4, 0);
    g->addWidget(municipio_, 4, 1);
    g->addWidget(rotulo(QStringLiteral("&UF:"), uf_), 4, 2);
    g->addWidget(uf_, 4, 3, Qt::AlignLeft);
    g->addWidget(rotulo(QStringLiteral("CE&P:"), cep_), 5, 0);
    g->addWidget(cep_, 5, 1, Qt::AlignLeft);
    g->addWidget(rotulo(QStringLiteral("&Telefone:"), ddd_), 5, 2);
    g->addLayout(par(ddd_, fone_), 5, 3);
    // Columns 1 and 3 take the extra width, while the labels in columns 0 and 2 keep their natural
    // size.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    montar({uffav_, cgcte_, cnpj_, nome_, endereco_, municipio_, uf_, cep_, ddd_, fone_});
    // State, registration and CNPJ are the key fields, locked in change mode. In that mode the
    // cursor starts at the company name.
    definirChaves({uffav_, cgcte_, cnpj_}, nome_);

    // switching to an existing taxpayer while a new one is typed
    connect(cgcte_, &QLineEdit::textChanged, this, [this] { verificarTroca(); });
    // activated fires only when the user picks an item, not on setCurrentIndex, so filling the
    // combo from code starts no lookup from here.
    connect(uffav_, &QComboBox::activated, this, [this] { verificarTroca(); });
    // Leaving the state box also starts a lookup; see eventFilter.
    uffav_->installEventFilter(this);
    connect(cnpj_, &QLineEdit::textChanged, this, [this](const QString &t) {
        // A lookup starts only for a text of exactly 14 characters with no dot in it. Any other
        // length, or a text that contains '.', is ignored.
        if (t.size() == 14 && !t.contains(u'.'))
            verificarTroca();
    });

    carregarEstados();
}

void TfrmKemConI2::carregarEstados()
{
    // The current choices survive the refill. Each combo gets an empty first item plus one item
    // per entry of TabelaEstados, and findText restores the old text. A text no longer listed
    // gives -1, which std::max turns into index 0, the empty item.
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
    // CampoContribuinte::Nenhum maps to no widget. mostrarFalha then shows the failure without
    // moving the cursor.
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
    // Raised while the fields are set, so the textChanged signals from setText make verificarTroca
    // return at once.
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
    // The values just loaded become the unchanged snapshot, so closing right away asks nothing.
    marcarSemAlteracoes();
}

void TfrmKemConI2::NovoContribuinte()
{
    modoNovo();
    carregarEstados();
    // An empty EntradaContribuinte clears every text box, and both combos land on index 0, the
    // empty item.
    preencher({});
    cgcte_->setFocus();
}

bool TfrmKemConI2::abrirParaAlteracao(int uffav, const QString &cgcte)
{
    carregarEstados();
    // contSelect may throw banco::ErroBanco; this method lets the exception reach the caller.
    const auto c = dm_.contSelect(uffav, cgcte);
    if (!c)
        return false;
    // The fields are filled before modoAlteracao(), which moves the cursor to the name field.
    preencher(paraEntrada(*c));
    modoAlteracao();
    return true;
}

void TfrmKemConI2::verificarTroca()
{
    // No lookup runs while preencher is filling the fields, or once the entry already shows an
    // existing taxpayer.
    if (carregando_ || alteracao_)
        return;
    const EntradaContribuinte e = entrada();
    // All three keys must be non-blank after trimming.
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
    // Change mode is set by hand here: the flag, plus the state and registration boxes disabled,
    // with the cursor in the name field.
    alteracao_ = true;
    uffav_->setEnabled(false);
    cgcte_->setEnabled(false);
    nome_->setFocus();
}

bool TfrmKemConI2::eventFilter(QObject *obj, QEvent *ev)
{
    // The event is only observed and then passed to the base filter, so the focus change goes
    // ahead as usual.
    if (obj == uffav_ && ev->type() == QEvent::FocusOut)
        verificarTroca();
    return QDialog::eventFilter(obj, ev);
}

bool TfrmKemConI2::SalvarContribuinte()
{
    // A non-empty result is a refusal that carries the message and the field to focus. An empty
    // result means the row was written.
    const ResultadoGravacao<CampoContribuinte> r = kemst::SalvarContribuinte(dm_, entrada());
    if (r)
        mostrarFalha(*r, campo(r->campo));
    return !r;
}

} // namespace kemst
