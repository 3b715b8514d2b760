/*
 * Builds the field-3 dialog: one row for each of MaximoVencimentos due dates, each with a date
 * box, a calendar button and ICMS-ST and FCP value boxes, followed by read-only totals. The rows
 * are filled from CarregarVencimentos. Every total is recomputed from caixas(), which turns the
 * boxes into a CaixasVencimento. Leaving a date checks it first with lerData and then with
 * SairDaDataVencimento. Typing an FCP amount writes the new FCP total back into atual_.recolherFcp
 * straight away. "&Salvar" first requires every value box to be readable, then hands the rows to
 * SalvarVencimentos and accepts only when no failure comes back.
 */
#include "gui/declaration/vencimentos_janela.h"

#include "gui/comum/caixas.h"
#include "gui/comum/campos.h"
#include "declaration/declaracao_atual.h"
#include "storage/dmkemst.h"
#include "storage/interacao.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace kemst {

namespace {

// Reads the stored eight-character form: characters 0–1 are the day, 2–3 the month and 4–7 the
// year. Any other length, or a day or month out of range, such as day 31 with month 02, gives an
// invalid QDate.
QDate lerData(const QString &armazenada)
{
    if (armazenada.size() != 8)
        return {};
    return QDate(armazenada.mid(4, 4).toInt(), armazenada.mid(2, 2).toInt(), armazenada.mid(0, 2).toInt());
}

} // namespace

TfrmKemKemI4::TfrmKemKemI4(DeclaracaoAtual &atual, QWidget *pai) : QDialog(pai), atual_(atual)
{
    setWindowTitle(QStringLiteral("Campo 3. Detalhamento dos Vencimentos"));
    setObjectName(QStringLiteral("frmKemKemI4"));
    auto *l = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    g->setHorizontalSpacing(8);
    auto *t1 = new QLabel(QStringLiteral("ICMS-ST"), this);
    auto *t2 = new QLabel(QStringLiteral("ICMS-ST FCP"), this);
    t1->setAlignment(Qt::AlignCenter);
    t2->setAlignment(Qt::AlignCenter);
    g->addWidget(t1, 0, 3);
    g->addWidget(t2, 0, 4);
    // Row k sits on grid row k + 1, because grid row 0 holds the two column titles.
    for (int k = 0; k < MaximoVencimentos; ++k) {
        g->addWidget(new QLabel(QString::number(k + 1) + QStringLiteral("º vencimento"), this), k + 1, 0);
        datas_[k] = new CaixaData(this);
        datas_[k]->setObjectName(QStringLiteral("edtData%1").arg(k + 1));
        g->addWidget(datas_[k], k + 1, 1);
        auto *cal = new QToolButton(this);
        cal->setObjectName(QStringLiteral("btnCalendario%1").arg(k + 1));
        cal->setText(QStringLiteral("..."));
        cal->setToolTip(QStringLiteral("Selecione uma Data"));
        // NoFocus keeps a click on the button from taking the focus away from the date box, so
        // that box's leave check is not triggered by opening the calendar.
        cal->setFocusPolicy(Qt::NoFocus);
        g->addWidget(cal, k + 1, 2);
        icms_[k] = new CaixaValor(this);
        icms_[k]->setObjectName(QStringLiteral("edtValor%1").arg(k + 1));
        icms_[k]->definirNomeCampo(QStringLiteral("ICMS-ST do ") + QString::number(k + 1) + QStringLiteral("º vencimento"));
        icms_[k]->setFixedWidth(140);
        fcp_[k] = new CaixaValor(this);
        fcp_[k]->setObjectName(QStringLiteral("edtValorFCP%1").arg(k + 1));
        fcp_[k]->definirNomeCampo(QStringLiteral("ICMS-ST FCP do ") + QString::number(k + 1) + QStringLiteral("º vencimento"));
        fcp_[k]->setFixedWidth(140);
        // Only the first row's value boxes keep the content CaixaValor starts with; later rows
        // start cleared.
        if (k > 0) {
            icms_[k]->clear();
            fcp_[k]->clear();
        }
        g->addWidget(icms_[k], k + 1, 3);
        g->addWidget(fcp_[k], k + 1, 4);
        connect(datas_[k], &CaixaData::saiu, this, [this, k] { sairDaData(k); });
        connect(cal, &QToolButton::clicked, this, [this, k] { escolherNoCalendario(k); });
        // Typing in an ICMS box refreshes the ICMS total, and typing in an FCP box refreshes the
        // FCP total and atual_.recolherFcp. Leaving either kind of value box refreshes the ICMS
        // total.
        connect(icms_[k], &QLineEdit::textEdited, this, &TfrmKemKemI4::atualizarTotal);
        connect(icms_[k], &CaixaValor::saiu, this, &TfrmKemKemI4::atualizarTotal);
        connect(fcp_[k], &QLineEdit::textEdited, this, &TfrmKemKemI4::atualizarFcp);
        connect(fcp_[k], &CaixaValor::saiu, this, &TfrmKemKemI4::atualizarTotal);
    }
    l->addLayout(g);

    auto *gt = new QGridLayout;
    total_ = caixaLeitura(this, QStringLiteral("edtTotal"), FormaLeitura::Valor);
    recolher_ = caixaLeitura(this, QStringLiteral("edtRecolher"), FormaLeitura::Valor);
    totalFcp_ = caixaLeitura(this, QStringLiteral("edtTotalFCP"), FormaLeitura::Valor);
    gt->addWidget(new QLabel(QStringLiteral("Total:"), this), 0, 0, Qt::AlignRight);
    gt->addWidget(total_, 0, 1);
    gt->addWidget(new QLabel(QStringLiteral("21. Total ICMS-ST a recolher:"), this), 1, 0, Qt::AlignRight);
    gt->addWidget(recolher_, 1, 1);
    gt->addWidget(new QLabel(QStringLiteral("Total ICMS-ST FCP a recolher:"), this), 2, 0, Qt::AlignRight);
    gt->addWidget(totalFcp_, 2, 1);
    gt->setColumnStretch(0, 1);
    l->addSpacing(8);
    l->addLayout(gt);

    auto *lb = new QHBoxLayout;
    salvar_ = new QPushButton(QStringLiteral("&Salvar"), this);
    salvar_->setObjectName(QStringLiteral("btnSalvar"));
    cancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar_->setObjectName(QStringLiteral("btnCancelar"));
    // Neither button is auto-default, so Enter pressed in a box does not trigger Save or Cancel.
    salvar_->setAutoDefault(false);
    cancelar_->setAutoDefault(false);
    lb->addStretch();
    lb->addWidget(salvar_);
    lb->addWidget(cancelar_);
    l->addLayout(lb);
    connect(salvar_, &QPushButton::clicked, this, &TfrmKemKemI4::btnSalvarClick);
    connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);

    // the stored rows, in the order they were saved
    const CaixasVencimento c = CarregarVencimentos(atual_.dm(), atual_.chave());
    // Row 0 is always filled. A later row is filled only when its stored date is not blank, so the
    // boxes of a row with a blank date stay cleared.
    for (int k = 0; k < MaximoVencimentos; ++k) {
        if (c[k].data.trimmed().isEmpty() && k > 0)
            continue;
        datas_[k]->setText(c[k].data);
        icms_[k]->definirValor(c[k].icms);
        fcp_[k]->definirValor(c[k].fcp);
    }
    // The amount to collect and the FCP total start from the stored values; only the ICMS total is
    // recomputed from the boxes here.
    recolher_->setText(atual_.dados.recolher.formatado());
    totalFcp_->setText(atual_.recolherFcp.formatado());
    atualizarTotal();
    datas_[0]->setFocus();
}

CaixasVencimento TfrmKemKemI4::caixas() const
{
    CaixasVencimento c;
    for (int k = 0; k < MaximoVencimentos; ++k) {
        QString t = datas_[k]->text();
        // Underscores are the empty places of the date mask. A box showing only slashes and spaces
        // counts as no date: "__/__/____" becomes "" here, while a partial "12/__/____" stays "12/
        // /    ".
        t.replace(u'_', u' ');
        if (QString(t).remove(u'/').trimmed().isEmpty())
            t.clear();
        c[k] = {t, icms_[k]->valor(), fcp_[k]->valor()};
    }
    return c;
}

void TfrmKemKemI4::atualizarTotal() { total_->setText(TotalIcmsVencimentos(caixas()).formatado()); }

void TfrmKemKemI4::atualizarFcp()
{
    atual_.recolherFcp = TotalFcpVencimentos(caixas());
    totalFcp_->setText(atual_.recolherFcp.formatado());
}

void TfrmKemKemI4::focar(const CampoVencimento &c)
{
    if (c.data)
        datas_[c.caixa]->setFocus();
    else
        icms_[c.caixa]->setFocus();
}

void TfrmKemKemI4::sairDaData(int k)
{
    // the cursor put back below makes the box it left lose the focus: that is not the user
    // leaving it, so one warning per leave and never a check inside another
    if (verificandoData_ || QApplication::focusWidget() == cancelar_)
        return;
    const QString armazenada = datas_[k]->armazenada();
    // A blank date is not checked on leaving.
    if (armazenada.isEmpty())
        return;
    // Set around the message boxes and the setFocus below, which move the focus again; without it
    // each of those moves would start another check.
    verificandoData_ = true;
    // An unreadable date is cleared after the warning. A readable one goes on to the core check,
    // which sees all the rows and row k; on a failure the focus returns to the same box.
    if (!lerData(armazenada).isValid()) {
        interacaoJanelas().aviso(QStringLiteral("Atenção"), QStringLiteral("Data incorreta. Verifique e tente novamente."));
        datas_[k]->clear();
    } else if (auto f = SairDaDataVencimento(atual_, caixas(), k)) {
        f->mostrar(interacaoJanelas());
        datas_[k]->setFocus();
    }
    verificandoData_ = false;
}

void TfrmKemKemI4::escolherNoCalendario(int k)
{
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Selecione uma Data"));
    auto *l = new QVBoxLayout(&d);
    auto *cal = new QCalendarWidget(&d);
    cal->setObjectName(QStringLiteral("calendario"));
    const QDate atual = lerData(datas_[k]->armazenada());
    // with no date yet, the calendar opens on the declaration's period
    cal->setSelectedDate(atual.isValid() ? atual : QDate(atual_.chave().gano, atual_.chave().gmes, 1));
    l->addWidget(cal);
    auto *bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    l->addWidget(bb);
    connect(bb, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // Activating a day, by double click or Enter, accepts the dialog just like OK.
    connect(cal, &QCalendarWidget::activated, &d, &QDialog::accept);
    if (exibirModal(d) == QDialog::Accepted) {
        // The chosen date is written in the display form dd/MM/yyyy and the box gets the focus
        // back.
        datas_[k]->setText(cal->selectedDate().toString(QStringLiteral("dd/MM/yyyy")));
        datas_[k]->setFocus();
    }
}

void TfrmKemKemI4::btnSalvarClick()
{
    // The boxes are checked row by row, ICMS before FCP; the first unreadable one takes the focus
    // and nothing is saved.
    for (int k = 0; k < MaximoVencimentos; ++k)
        for (CaixaValor *c : {icms_[k], fcp_[k]})
            if (!c->legivel()) {
                c->setFocus(); // its own leave check says why
                return;
            }
    const QVector<Falha<CampoVencimento>> falhas = SalvarVencimentos(atual_, interacaoJanelas(), caixas());
    // An empty failure list means the rows were saved, so the dialog closes as accepted.
    if (falhas.isEmpty()) {
        accept();
        return;
    }
    // Every failure is shown in order, and the focus goes to the field of the last one.
    for (const auto &f : falhas)
        f.mostrar(interacaoJanelas());
    focar(falhas.last().campo);
}

} // namespace kemst
